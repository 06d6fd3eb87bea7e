// The console side of the simulator tools: termination signals taken as a descriptor, and
// commands read from standard input a line at a time.
#pragma once

#include <functional>
#include <string>

namespace trelon {

// Blocks SIGINT and SIGTERM (threads started afterwards inherit the mask) and returns a
// descriptor that becomes readable when one arrives.
int BlockTerminationSignals();

// Passes each line of standard input to `run` until a signal arrives on `signals` or `run`
// returns false (quit). At the end of input the last unfinished line is run and the tool
// keeps running until a signal.
void ServeCommands(int signals, const std::function<bool(const std::string&)>& run);

}  // namespace trelon
