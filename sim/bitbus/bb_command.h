// The text commands that set the instrument's knobs and values (typed into bbsim or given
// as options). Free of I/O.
#pragma once

#include <string>

#include "bb_instrument.h"

namespace trelon::bbsim {

struct TCommandResult {
    std::string Text;  // what to print, lines ending in "\n"
    bool Error = false;
    bool Quit = false;
};

TCommandResult RunCommand(const std::string& line, TBBInstrument& instrument);
std::string CommandHelp();

}  // namespace trelon::bbsim
