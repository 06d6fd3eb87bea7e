// The console side of the simulator tools: options, termination signals taken as a
// descriptor, and commands read from standard input a line at a time.
#pragma once

#include <getopt.h>

#include <functional>
#include <optional>
#include <string>

namespace trelon {

// Reads the long options in order, passing each to `take` with its value (null for an option
// without one); option 'h' prints `help()` instead. Returns the exit status when the program
// should end now: 0 after the help, 2 for an unknown option, a value `take` refuses or a
// stray argument.
std::optional<int> ReadLongOptions(int argc, char** argv, const option* longOptions,
                                   const std::function<std::string()>& help,
                                   const std::function<bool(int, const char*)>& take);

// Blocks SIGINT and SIGTERM (threads started afterwards inherit the mask) and returns a
// descriptor that becomes readable when one arrives.
int BlockTerminationSignals();

// Passes each line of standard input to `run` until a signal arrives on `signals` or `run`
// returns false (quit). At the end of input the last unfinished line is run and the tool
// keeps running until a signal.
void ServeCommands(int signals, const std::function<bool(const std::string&)>& run);

}  // namespace trelon
