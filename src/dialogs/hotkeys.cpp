#include "dialogs/hotkeys.h"

#include "interpreter/run_error.h"
#include "startup/run.h"

namespace dosinst {

namespace {

// The hooks live in Input as plain callbacks; they are installed the first
// time the script names a help label or a hot key, since before that
// neither can have an effect.
void install_hooks(Run& run) {
  if (!run.input.help_hook) run.input.help_hook = [&run] { help_hook(run); };
  if (!run.input.hotkey_hook) run.input.hotkey_hook = [&run](int index) { return hotkey_hook(run, index); };
}

// Clears a running flag however the label's run is left.
class RunningFlag {
 public:
  explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningFlag() { flag_ = false; }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  bool& flag_;
};

// A `quit` inside the label stops only the label; its keyword stays the
// current token, so the run ends when the command loop is reached again.
void note_quit(Run& run) {
  run.dialogs.quit_pending = true;
  run.dialogs.quit_position = run.interp.previous_position();
}

int find_hotkey(const Input& input, uint16_t key) {
  for (int i = 0; i < input.hotkey_count; ++i)
    if (input.hotkeys[static_cast<size_t>(i)].key == key) return i;
  return -1;
}

}  // namespace

void cmd_sethelp(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  if (in.starts_string()) {
    run.dialogs.help_label = in.string_argument();
  } else {
    run.dialogs.help_label.clear();
  }
  install_hooks(run);
}

void cmd_hotkey(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  const uint32_t scan = static_cast<uint32_t>(in.number_expression());
  const uint32_t character = static_cast<uint32_t>(in.number_expression());
  const std::string name = in.string_argument();
  set_hotkey(run, static_cast<uint16_t>(scan * 256u + character), name);
  install_hooks(run);
}

void set_hotkey(Run& run, uint16_t key, const std::string& label) {
  Input& input = run.input;
  const int found = find_hotkey(input, key);
  if (label.empty()) {
    if (found < 0) return;
    for (int i = found; i + 1 < input.hotkey_count; ++i)
      input.hotkeys[static_cast<size_t>(i)] = input.hotkeys[static_cast<size_t>(i + 1)];
    --input.hotkey_count;
    input.hotkeys[static_cast<size_t>(input.hotkey_count)] = HotKey{};
    return;
  }
  int slot = found;
  if (slot < 0) {
    if (input.hotkey_count >= MAX_HOTKEYS) return;  // the table has room for eight
    slot = input.hotkey_count++;
  }
  HotKey& entry = input.hotkeys[static_cast<size_t>(slot)];
  entry.key = key;
  entry.label = label.substr(0, MAX_HOTKEY_LABEL);
}

void help_hook(Run& run) {
  DialogsState& d = run.dialogs;
  if (d.help_label.empty() || d.help_running) {
    run.interp.trace_note(d.help_running ? "F1 ignored (the help label is running)" : "F1 ignored (no help label)");
    return;
  }
  RunningFlag running(d.help_running);
  int quit = 0;
  if (!run.interp.run_label(d.help_label, quit))
    run_error(run, ERR_LINE | 20, "HELP/Can't find label %s", d.help_label.c_str());
  if (quit) note_quit(run);
}

bool hotkey_hook(Run& run, int index) {
  DialogsState& d = run.dialogs;
  if (d.hotkey_running) {
    run.interp.trace_note("hot key ignored (a hot-key label is running)");
    return false;
  }
  if (index < 0 || index >= run.input.hotkey_count) return false;
  // The label may change the table while it runs: keep a copy of the name.
  const std::string label = run.input.hotkeys[static_cast<size_t>(index)].label;
  RunningFlag running(d.hotkey_running);
  int quit = 0;
  if (!run.interp.run_label(label, quit))
    run_error(run, ERR_LINE | 20, "HOTKEY/Can't find label %s", label.c_str());
  if (quit) note_quit(run);
  return true;
}

bool resume_pending_quit(Run& run) {
  if (!run.dialogs.quit_pending) return false;
  run.interp.set_position(run.dialogs.quit_position);
  run.interp.next_token();
  return true;
}

}  // namespace dosinst
