// The operator's log and status bar as the link and the devices reach them. The main
// window provides them with its log page and status bar; tests record them.
#pragma once

#include <QString>

namespace trelon::wizard {

class TOperatorLog {
  public:
    virtual ~TOperatorLog() = default;
    // Adds a line to the log. Never waits, so it is safe inside a wait.
    virtual void AddLog(const QString& text) = 0;
    // Shows the text in the status bar.
    virtual void ShowStatus(const QString& text) = 0;
    // Whether every Modbus answer is logged, not only those of logged queries.
    virtual bool FullLog() const = 0;
};

}  // namespace trelon::wizard
