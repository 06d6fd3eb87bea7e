// The flow simulator's status as the operator reads it: state, error and last command.
#pragma once

#include <QString>

namespace trelon::wizard {

// The device's texts for state S, error E and last command C in three lines joined by
// "\r"; "???" for a code it has no text for (a state after a failed read, 255, included).
QString ImrStateText(int state, int error, int command);

}  // namespace trelon::wizard
