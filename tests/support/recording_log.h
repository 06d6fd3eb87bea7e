// The operator's log of a test: the lines and the last status text, the full log off
// unless the test turns it on.
#pragma once

#include <QStringList>

#include "operator_log.h"

namespace trelon::wizard::test {

class TRecordingLog : public TOperatorLog {
  public:
    void AddLog(const QString& text) override { Lines << text; }
    void ShowStatus(const QString& text) override { Status = text; }
    bool FullLog() const override { return Full; }

    QStringList Lines;
    QString Status;
    bool Full = false;
};

}  // namespace trelon::wizard::test
