/*
 * Runs each queued task as one TFTP read through a single TMyTFTPClient. SetProps parses the
 * settings, AddTask copies them into each task, and ExchangeTask turns them into client fields and
 * addresses, then opens and closes the client itself. Connect only resolves names to check them;
 * ExchangeTask calls GiveAddresses again before each read. settings_ and configured_ are touched
 * only under TasksLock(), and InterruptWaits reaches the client from outside the exchange.
 */
#include "transports/tftp/tftp_transport.h"

#include <algorithm>

#include "core/model/server_factory.h"
#include "log/logging.h"
#include "transports/tftp/tftp_errors.h"

namespace trelon {

TTrivialFTPTransport::TTrivialFTPTransport() : TBaseTransport(tkTrivialFTP) {}

TTrivialFTPTransport::~TTrivialFTPTransport() {
    // The thread calls into this class: it ends before the members go.
    Stop();
}

TTransportTaskPtr TTrivialFTPTransport::NewTask() {
    return std::make_unique<TTrivialFTPTransportTask>();
}

bool TTrivialFTPTransport::AddTask(TTransportTaskPtr& task) {
    std::lock_guard lock(TasksLock());
    // A task of another type carries no settings; ExchangeTask then falls back to the transport's
    // current ones.
    if (auto* t = dynamic_cast<TTrivialFTPTransportTask*>(task.get())) t->Settings = settings_;
    task->TriesLeft = 0;  // one attempt: the master retries
    task->IsService = false;
    return TBaseTransport::AddTask(task);
}

void TTrivialFTPTransport::SetProps(const TVariant& props) {
    std::string error;
    std::optional<TTftpSettings> s = ParseTftpProps(props, &error);
    if (!s) {
        LogError("параметры отвергнуты: " + error);
        return;
    }
    std::lock_guard lock(TasksLock());
    // Props that arrive while the transport is closing are dropped.
    if (Closing()) return;
    settings_ = *s;
    configured_ = true;
}

TTftpSettings TTrivialFTPTransport::Settings() const {
    std::lock_guard lock(TasksLock());
    return settings_;
}

bool TTrivialFTPTransport::Connect(TEvent*) {
    TTftpSettings s;
    {
        std::lock_guard lock(TasksLock());
        // Without valid props there is no name to resolve.
        if (!configured_) return false;
        s = settings_;
    }
    // No lock held while the resolver answers.
    try {
        GiveAddresses(s);
    } catch (const EMySockError& e) {
        LogError(e.what());
        return false;
    }
    return true;
}

void TTrivialFTPTransport::GiveAddresses(const TTftpSettings& s) {
    if (s.UseSocks) {
        // With SOCKS only the proxy must resolve. The gateway's address may stay empty, and the
        // client then accepts relayed datagrams from any address at the gateway's port.
        client_.ProxyAddress = names_.Address(s.ProxyHost);
        // A gateway name only the proxy knows is passed to it as it is.
        client_.HostAddress = names_.TryAddress(s.Host);
    } else {
        client_.HostAddress = names_.Address(s.Host);
        // Cleared so that a proxy address from earlier props is not kept.
        client_.ProxyAddress.reset();
    }
}

void TTrivialFTPTransport::Disconnect() {}

bool TTrivialFTPTransport::SameProps(const TVariant& props) const {
    std::optional<TTftpSettings> other = ParseTftpProps(props, nullptr);
    if (!other) return false;
    std::lock_guard lock(TasksLock());
    // Only host and port are compared, so props that differ only in proxy or timeout count as the
    // same.
    return other->Host == settings_.Host && other->Port == settings_.Port;
}

void TTrivialFTPTransport::Configure(const TTftpSettings& s) {
    client_.Host = s.Host;
    client_.Port = uint16_t(s.Port);
    client_.ReadTimeout = s.ReadTimeout;
    client_.UseSocks = s.UseSocks;
    client_.ProxyHost = s.ProxyHost;
    client_.ProxyPort = s.ProxyPort;
    client_.ProxyUser = s.ProxyUser;
    client_.ProxyPassword = s.ProxyPassword;
}

bool TTrivialFTPTransport::ExchangeTask(TBaseTransportTask& task) {
    // Cleared first so that a failed exchange leaves no answer from an earlier one.
    RxLen = 0;
    auto* own = dynamic_cast<TTrivialFTPTransportTask*>(&task);
    const TTftpSettings s = own ? own->Settings : Settings();
    Configure(s);
    try {
        GiveAddresses(s);
        client_.Connect();
        // DataLen is clamped to 0..kTaskDataCapacity. For example, bytes 1, 3, 0, 10 with DataLen
        // 4 ask for the file "=0103000A", and a negative DataLen asks for "=".
        size_t count = size_t(std::clamp(task.DataLen, 0, kTaskDataCapacity));
        TBytes answer =
            client_.ReadFile(RequestFileName(std::span<const uint8_t>(task.Data.data(), count)));
        if (task.NeedAnswer) {
            // An answer longer than the task buffer is cut to kTaskDataCapacity bytes.
            RxLen = int32_t(std::min(answer.size(), size_t(kTaskDataCapacity)));
            std::copy_n(answer.begin(), RxLen, RxData.begin());
        }
        client_.Disconnect();
        return true;
    } catch (const std::exception& e) {
        // The client is closed on every failure before TSilentAbort is passed on; any other error
        // is logged and reported as false.
        client_.Disconnect();
        if (dynamic_cast<const TSilentAbort*>(&e)) throw;
        LogError(e.what());
        return false;
    }
}

void TTrivialFTPTransport::InterruptWaits() {
    client_.Interrupt();
}

}  // namespace trelon
