/*
 * Runs the script's jumps, branches and loops by moving the interpreter's token position.
 * Subroutines and loops share one return stack: gosub, repeat and while push an entry, and return,
 * until, endwhile and leave check its kind and pop it. Branches keep nothing on that stack; they
 * find their other end by scanning forward with skip_to. Each handler starts with its own keyword
 * as the current token and must finish on the first token of the next command to run.
 */
#include "interpreter/control_flow.h"

#include "interpreter/run_error.h"
#include "startup/run.h"

namespace dosinst {

namespace {

// Skips forward to the `stop` keyword of the same depth, counting `open`
// and `close` as nesting; returns false at the end of the script.
bool skip_to(Interpreter& in, int16_t stop, int16_t also_stop, int16_t open, int16_t close) {
  int depth = 0;
  while (in.token() != TOK_END) {
    int16_t t = in.token();
    // Tested before the counting, so that a closing keyword at depth 0 is a match and does not
    // take depth to -1. After a false condition, "if 1 then endif else" goes to depth 1 at the
    // inner if, back to 0 at its endif, and stops at the else.
    if (depth == 0 && (t == stop || t == also_stop)) return true;
    if (t == open) ++depth;
    else if (t == close) --depth;
    in.next_token();
  }
  return false;
}

}  // namespace

void cmd_let(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  in.expect_ident();
  const bool numeric = in.text().back() == '&';
  if (in.command_trace != nullptr) in.command_trace->word(in.text() + " =");
  // The name must be taken while the variable is still the current token; reading the expression
  // moves on to other tokens.
  const Interpreter::VariableName name = in.variable_name();
  in.next_token();
  in.expect_char('=');
  if (numeric) {
    in.assign_number(name, in.number_expression());
  } else {
    in.assign_string(name, in.string_expression());
  }
}

void cmd_goto(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  std::string name = in.string_argument();
  ScriptPos target;
  if (!in.find_label(name, target)) run_error(run, 0x114, "RUNTIME: label %s not found", name.c_str());
  in.jump_to(target);
}

void cmd_gosub(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  std::string name = in.string_argument();
  if (!in.gosub_if_label(name)) run_error(run, 0x114, "RUNTIME: label %s not found", name.c_str());
}

void cmd_return(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  for (;;) {
    const ReturnEntry* top = in.top_return();
    if (top == nullptr) run_error(run, 0x214, "RUNTIME: stack underflow in return");
    // Copied before pop_return() removes the entry that top points to. Entries of loops are
    // dropped on the way, so a return from inside a loop still reaches the gosub around it.
    ReturnEntry e = *top;
    in.pop_return();
    if (e.kind == ReturnKind::gosub) {
      in.jump_to(e.pos);
      return;
    }
  }
}

void cmd_if(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  if (in.number_expression() != 0) {
    if (in.token() != KW_THEN) run_error(run, 0x10A, "RUNTIME: 'then' expected");
    in.next_token();
    return;
  }
  // Stops at whichever comes first at this depth, else or endif, and the step below passes it, so
  // an if without an else simply continues behind its endif.
  if (!skip_to(in, KW_ELSE, KW_ENDIF, KW_IF, KW_ENDIF)) run_error(run, 0x10A, "RUNTIME: 'else' expected");
  in.next_token();
}

void cmd_else(Run& run) {
  Interpreter& in = run.interp;
  // An else is run as a command only when the then part has been carried out up to it, so
  // everything to the matching endif is skipped.
  if (!skip_to(in, KW_ENDIF, KW_ENDIF, KW_IF, KW_ENDIF)) run_error(run, 0x10A, "RUNTIME: 'endif' expected");
  in.next_token();
}

void cmd_endif(Run& run) { run.interp.next_token(); }

void cmd_repeat(Run& run) {
  Interpreter& in = run.interp;
  // Taken before next_token(), so the position is that of repeat itself. A false until pops the
  // entry and jumps here, and repeat then pushes it afresh.
  in.push_return(ReturnKind::repeat_loop, in.previous_position());
  in.next_token();
}

void cmd_until(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  const ReturnEntry* top = in.top_return();
  if (top == nullptr) run_error(run, 0x214, "RUNTIME: stack underflow in until");
  ReturnEntry e = *top;
  in.pop_return();
  if (e.kind != ReturnKind::repeat_loop) run_error(run, 0x114, "RUNTIME: until without repeat");
  if (in.number_expression() == 0) in.jump_to(e.pos);
}

void cmd_while(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  if (in.return_depth() >= RETURN_STACK_SIZE) run_error(run, 0x214, "RUNTIME: stack overflow in while");
  // Taken after next_token(), so the position is that of the condition, which endwhile jumps to
  // and evaluates.
  in.push_return(ReturnKind::while_loop, in.previous_position());
  // The first test of the condition is made by the matching endwhile.
  if (!skip_to(in, KW_ENDWHILE, KW_ENDWHILE, KW_WHILE, KW_ENDWHILE)) {
    run_error(run, 0x114, "RUNTIME: endwhile expected");
  }
}

void cmd_endwhile(Run& run) {
  Interpreter& in = run.interp;
  const ScriptPos after = in.position();
  const ReturnEntry* top = in.top_return();
  if (top == nullptr) run_error(run, 0x214, "RUNTIME: stack underflow in endwhile");
  if (top->kind != ReturnKind::while_loop) run_error(run, 0x114, "RUNTIME: endwhile without while");
  in.jump_to(top->pos);
  // When the condition holds, the current token is the first of the body, and the entry stays on
  // the stack for the next round.
  if (in.number_expression() != 0) return;
  in.pop_return();
  in.jump_to(after);
}

void cmd_leave(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  const ReturnEntry* top = in.top_return();
  if (top == nullptr) run_error(run, 0x214, "RUNTIME: stack underflow in leave");
  ReturnKind kind = top->kind;
  in.pop_return();
  if (kind == ReturnKind::gosub) run_error(run, 0x214, "RUNTIME: can't use leave outside loop");
  const bool repeat = kind == ReturnKind::repeat_loop;
  int depth = 0;
  while (in.token() != TOK_END) {
    int16_t t = in.token();
    if (depth == 0 && ((repeat && t == KW_UNTIL) || (!repeat && t == KW_ENDWHILE))) break;
    // Both kinds of loop count as nesting, so a while inside the repeat being left does not end
    // the search.
    if (t == KW_REPEAT || t == KW_WHILE) ++depth;
    else if (t == KW_UNTIL || t == KW_ENDWHILE) --depth;
    in.next_token();
  }
  if (in.token() == TOK_END) {
    if (repeat) run_error(run, 0x20A, "RUNTIME: until after leave expected");
    run_error(run, 0x20A, "RUNTIME: endwhile after leave expected");
  }
  in.next_token();
  // The condition behind until is read only to get past it; its value does not matter once the
  // loop is left.
  if (repeat) in.number_expression();
}

}  // namespace dosinst
