// The command loop: one keyword at a time to its handler, the return stack
// shared by subroutines and loops, and the label calls other commands use.
#include "interpreter/interpreter.h"
#include "interpreter/run_error.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "startup/run.h"

namespace dosinst {

namespace {

// What the command loop met instead of a command, for the standard-error
// line: the word, or a string literal with its quotes.
std::string found_note(int16_t token, const std::string& text) {
  return token == TOK_STRING ? "found '\"" + text + "\"'" : "found '" + text + "'";
}

}  // namespace

void Interpreter::push_return(ReturnKind kind, ScriptPos pos) {
  if (returns_.size() >= static_cast<size_t>(RETURN_STACK_SIZE)) {
    switch (kind) {
      case ReturnKind::gosub: run_error(run_, 0x214, "RUNTIME: stack overflow in gosub"); break;
      case ReturnKind::repeat_loop: run_error(run_, 0x214, "RUNTIME: stack overflow in repeat"); break;
      case ReturnKind::while_loop: run_error(run_, 0x214, "RUNTIME: stack overflow in while"); break;
    }
  }
  returns_.push_back({kind, pos});
}

bool Interpreter::gosub_if_label(const std::string& name) {
  ScriptPos target;
  if (!find_label(name, target)) {
    if (command_trace != nullptr) trace_note("no label '" + name + "'");
    return false;
  }
  push_return(ReturnKind::gosub, prev_);
  jump_to(target);
  return true;
}

bool Interpreter::run_label(const std::string& name, int& caller_quit) {
  ScriptPos target;
  if (!find_label(name, target)) {
    if (command_trace != nullptr) trace_note("no label '" + name + "'");
    return false;
  }
  const int depth = return_depth();
  const uint16_t calling_command = command_line_;
  push_return(ReturnKind::gosub, prev_);
  jump_to(target);
  int quit = 0;
  while (quit == 0 && return_depth() > depth) dispatch_command(quit);
  command_line_ = calling_command;
  if (quit != 0) caller_quit = 1;
  return true;
}

void Interpreter::dispatch_command(int& quit) {
  if (max_steps != 0 && steps >= max_steps) throw ProgramExit{EXIT_MAX_STEPS};
  if (stop_signal != nullptr && *stop_signal != 0) throw ProgramExit{128 + *stop_signal};
  ++steps;
  command_line_ = pos_.line;
  run_.machine.command_began();
  if (command_trace != nullptr) [[unlikely]] {
    dispatch_traced(quit);
    return;
  }
  execute_command(quit);
}

// A command's trace line is begun before it runs and written when it
// returns; one that ends the run is written by the trace's end of the run.
void Interpreter::dispatch_traced(int& quit) {
  if (is_char(':')) return execute_command(quit);
  command_trace->begin(file_line(command_line_), text());
  execute_command(quit);
  command_trace->end();
}

void Interpreter::execute_command(int& quit) {
  if (token_ >= TOK_KEYWORD) {
    if (token_ == KW_QUIT) {
      quit = 1;
      return;
    }
    CommandHandler h = table_.commands[token_ - TOK_KEYWORD];
    if (h != nullptr) {
      h(run_);
      return;
    }
  } else if (is_char(':')) {
    next_token();
    expect_ident();
    next_token();
    return;
  } else if (token_ == TOK_END) {
    run_error(run_, 0x20A, "RUNTIME: run over last line");
  }
  run_error_noting(run_, found_note(token_, text()), 0x10A, "RUNTIME: command expected");
}

void Interpreter::run_command_loop() {
  jump_to(ScriptPos{0, 0});
  int quit = 0;
  while (quit == 0) dispatch_command(quit);
  if (run_.dialogs.background) {
    for (int i = 0; i < 10; ++i) run_.screen.close_window();
    run_.screen.set_attr(7);
    run_.screen.clear_window();
  }
}

}  // namespace dosinst
