// The settings of a modem transport as they come in a props array (kind 2):
//   [2, port name, speed code, flow control, answer timeout, min gap unit, *,
//    init string, pulse dialling, phone, dial timeout s, dial attempts, redial pause s, *, *, *]
// (* accepted and not used). Elements 0 to 6 are those of an RS-232 line.
#pragma once

#include <optional>
#include <string>

#include "core/model/transport_task.h"
#include "transports/com_props.h"
#include "variant.h"

namespace trelon {

// Limits of the dialling settings; props outside them are refused.
inline constexpr int32_t kMaxDialTimeoutSeconds = 600;
inline constexpr int32_t kMaxDialAttempts = 100;
inline constexpr int32_t kMaxRedialPauseSeconds = 3600;
inline constexpr size_t kModemPropsCount = 13;  // elements 13 to 15 may be left out
// The longest initialisation string and phone whose commands ("\r" after the string,
// "ATDT" and "\r" around the phone) fit in one task.
inline constexpr size_t kMaxInitStringLength = size_t(kTaskDataCapacity) - 1;
inline constexpr size_t kMaxPhoneLength = size_t(kTaskDataCapacity) - 5;

struct TModemProps {
    TComProps Line;
    std::string InitString;  // without the final carriage return
    bool PulseDial = false;
    std::string Phone;
    int32_t DialTimeout = 0;  // ms
    int32_t DialAttempts = 0;
    int32_t RedialPause = 0;  // ms
};

// The settings, or nothing with the reason in *error: the RS-232 part refused, elements
// missing, a time or count outside its range, an initialisation string or phone too long for
// its command, or a control character in either (it would end the command early and smuggle
// in another one).
std::optional<TModemProps> ParseModemProps(const TVariant& props, std::string* error);
// Element 9 of a props array, or nothing when it has none.
std::optional<std::string> PhoneOf(const TVariant& props);

}  // namespace trelon
