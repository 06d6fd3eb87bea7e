/*
 * Turns a props array into TTftpSettings by position and checks ranges as it goes. It stops at the
 * first bad element with a reason text. ParseTftpProps wraps it, so a conversion that throws
 * EVariantError becomes a fixed reason that quotes no value.
 */
#include "transports/tftp/tftp_props.h"

#include "core/model/transport_task.h"

namespace trelon {

namespace {

std::optional<TTftpSettings> Parse(const TVariant& props, std::string& error) {
    if (!props.IsArray() || props.Dims() != 1 || props.Size() == 0) {
        error = "не одномерный массив";
        return std::nullopt;
    }
    const std::vector<TVariant>& items = props.Items();
    // items[0] exists because an empty array was refused above; a non-numeric kind throws
    // EVariantError and is caught by ParseTftpProps.
    if (items[0].ToInt() != tkTrivialFTP) {
        error = "вид транспорта " + items[0].ToText() + " вместо 3";
        return std::nullopt;
    }
    auto has = [&](size_t i) { return items.size() > i; };
    TTftpSettings s;
    if (has(1)) s.Host = items[1].ToText();
    if (has(2)) {
        int64_t port = items[2].ToInt64();
        // For example, [3, "gw", 70000] fails here and keeps none of the earlier elements.
        if (port < 1 || port > 65535) {
            error = "порт " + std::to_string(port) + " вне диапазона 1-65535";
            return std::nullopt;
        }
        s.Port = int32_t(port);
    }
    if (has(3)) {
        int64_t ms = items[3].ToInt64();
        if (ms < 1 || ms > kMaxTftpReadTimeout) {
            error = "время ожидания " + std::to_string(ms) + " мс вне диапазона 1-" +
                    std::to_string(kMaxTftpReadTimeout);
            return std::nullopt;
        }
        s.ReadTimeout = int32_t(ms);
    }
    if (has(4)) s.UseSocks = items[4].ToBool();
    if (has(5)) s.ProxyHost = items[5].ToText();
    if (has(6)) {
        int64_t port = items[6].ToInt64();
        // Unlike the gateway port, 0 is accepted, and it is also ProxyPort's default.
        if (port < 0 || port > 65535) {
            error = "порт прокси " + std::to_string(port) + " вне диапазона 0-65535";
            return std::nullopt;
        }
        s.ProxyPort = uint16_t(port);
    }
    if (has(7)) s.ProxyUser = items[7].ToText();
    if (has(8)) s.ProxyPassword = items[8].ToText();
    // This is checked last, so [3, ""] fails here even though every range check passed.
    if (s.Host.empty()) {
        error = "пустое имя узла";
        return std::nullopt;
    }
    return s;
}

}  // namespace

std::optional<TTftpSettings> ParseTftpProps(const TVariant& props, std::string* error) {
    std::string reason;
    std::optional<TTftpSettings> s;
    try {
        s = Parse(props, reason);
    } catch (const EVariantError&) {
        // The conversion's own text may quote a value, and a value may be a password.
        reason = "элемент неверного типа";
    }
    // error is written only on failure and only when given; SameProps passes nullptr.
    if (!s && error) *error = reason;
    return s;
}

}  // namespace trelon
