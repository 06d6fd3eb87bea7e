/*
 * Reads the three LogKeeper keys and turns them back into strings for writing. It also works out
 * the default log folder: XDG_STATE_HOME when that is an absolute path, else the home directory
 * taken from HOME or the password database, with /tmp as the last resort.
 */
#include "log/log_settings.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

#include "ini_file.h"

namespace trelon {

namespace {

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    // If this buffer is too small, getpwuid_r fails and the result falls through to /tmp.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found)
        return found->pw_dir;
    return "/tmp";
}

}  // namespace

TLogSettings ReadLogSettings(const TIniFile& ini) {
    TLogSettings s;
    s.NoDebugMessages = ini.ReadBool(kLogSection, "NoDebugMessages", false);
    s.LogDir = ini.ReadString(kLogSection, "LogDir", "");
    s.KeepLog = ini.ReadBool(kLogSection, "KeepLog", false);
    return s;
}

std::vector<std::pair<std::string, std::string>> LogSettingsKeys(const TLogSettings& s) {
    // Bools are written as "1" or "0".
    return {{"NoDebugMessages", s.NoDebugMessages ? "1" : "0"},
            {"LogDir", s.LogDir},
            {"KeepLog", s.KeepLog ? "1" : "0"}};
}

std::string DefaultLogDir() {
    // Relative values are invalid by the XDG rules and are ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base = (state && state[0] == '/') ? state : HomeDir() + "/.local/state";
    return base + "/TrelonSrv/Logs";
}

}  // namespace trelon
