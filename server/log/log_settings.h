// The log keeper's settings: section "LogKeeper" of the server's settings file.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace trelon {

class TIniFile;

inline constexpr const char* kLogSection = "LogKeeper";

struct TLogSettings {
    bool NoDebugMessages = false;  // drop debug records
    std::string LogDir;            // folder of the log file; empty: DefaultLogDir()
    bool KeepLog = false;          // write records at all
};

TLogSettings ReadLogSettings(const TIniFile& ini);
// The three keys with the given values, as they are written.
std::vector<std::pair<std::string, std::string>> LogSettingsKeys(const TLogSettings& settings);

// $XDG_STATE_HOME/TrelonSrv/Logs, or ~/.local/state/TrelonSrv/Logs when that is not set.
std::string DefaultLogDir();

}  // namespace trelon
