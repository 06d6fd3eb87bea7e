// Whether the server can have a window: the GUI library aborts the process when it finds no
// display, so the server looks for one itself before it builds a QApplication.
#pragma once

#include <functional>
#include <string>

namespace trelon {

// What the decision looks at, replaceable in tests.
struct TDisplayProbe {
    std::function<std::string(const char* name)> Env;          // "" when unset
    std::function<bool(const std::string& path)> UnixAnswers;  // a local socket accepts
    std::function<bool(const std::string& host, int port)> TcpAnswers;
    std::function<bool()> WaylandPluginPresent;
};

struct TDisplayChoice {
    bool Reachable = false;
    // Platform list to put into QT_QPA_PLATFORM ("" leaves the library's own choice).
    std::string Platform;
    std::string Reason;  // for the log
};

// A platform named in QT_QPA_PLATFORM is taken at its word when it needs no display server
// (offscreen, minimal, ...) and checked otherwise; without it, an X server behind DISPLAY or
// a Wayland compositor behind WAYLAND_DISPLAY (with the Wayland plugin installed) must answer.
TDisplayChoice ChooseDisplay(const TDisplayProbe& probe);

// The probe of this process: its environment, real sockets and the installed plugins.
TDisplayProbe SystemDisplayProbe();

// Looks once and sets QT_QPA_PLATFORM when the choice names a platform.
bool PrepareDisplay(std::string* reason);

}  // namespace trelon
