// The keyword -> handler table of every command and built-in function.
#pragma once

#include "interpreter/interpreter.h"

namespace dosinst {

const CommandTable& command_table();

}  // namespace dosinst
