// The flow log of the verification by flow rate: when the settings switch it on, every
// flow the flowmeter reports during a run is appended as one line to a file named after
// the flowmeter's serial number in the report folder.
#pragma once

#include <QString>
#include <QtGlobal>

namespace trelon::wizard {

// Whether "logq" of the section "StabilFrm" in the settings file is on (off by default).
bool FlowLogSwitchedOn(const QString& settingsFile);

// The report folder + the serial number of the electronic unit + ".logq".
QString FlowLogPath(const QString& reportFolder, quint32 serial);

// The flow in scientific notation 23 characters wide: the sign's position (blank for a
// positive value), one digit, the point, 14 digits, "E", the exponent's sign and four
// exponent digits: " 1.30000000000000E+0001".
QString FlowLogText(double flow);

// Appends the flow as one line, creating the file when it is missing; false when the file
// cannot be written.
bool AppendFlowLog(const QString& path, double flow);

}  // namespace trelon::wizard
