// Handlers of the control-flow commands: let, goto, gosub, return,
// if/else/endif, repeat/until, while/endwhile and leave. (quit and label
// lines are handled by the command loop itself.)
#pragma once

namespace dosinst {

struct Run;

void cmd_let(Run& run);
void cmd_goto(Run& run);
void cmd_gosub(Run& run);
void cmd_return(Run& run);
void cmd_if(Run& run);
void cmd_else(Run& run);
void cmd_endif(Run& run);
void cmd_repeat(Run& run);
void cmd_until(Run& run);
void cmd_while(Run& run);
void cmd_endwhile(Run& run);
void cmd_leave(Run& run);

}  // namespace dosinst
