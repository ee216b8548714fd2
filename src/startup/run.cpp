#include "startup/run.h"

namespace dosinst {

Run::Run(Machine& m, const CommandTable& table)
    : machine(m), levels(), screen(m, levels), input(m), interp(*this, table) {}

}  // namespace dosinst
