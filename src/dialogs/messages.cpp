/*
 * Carries out the script commands that show text, wait for the user or sound the speaker. Each
 * command first steps over its own keyword, then reads its arguments and works on the screen, the
 * input or the timer ports. The message box is the one that can move the script: its button number
 * selects an option, whose label is jumped to. The echo window outlives its command, and a flag in
 * the run's dialog state pairs its opening with its closing.
 */
#include "dialogs/messages.h"

#include <vector>

#include "dialogs/hotkeys.h"
#include "interpreter/run_error.h"
#include "screen/message_box.h"
#include "startup/run.h"

namespace dosinst {

namespace {

struct MsgOption {
  uint16_t key = 0;
  std::string button;
  std::string label;
};

std::string cut(std::string s, size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

// Window numbers are 16-bit in the screen driver's arguments.
int16_t window_number(Interpreter& in) { return static_cast<int16_t>(in.number_expression()); }

// Joins consecutive strings into one text and cuts it after each of them, so it stays within the
// limit however many follow. Each bar then becomes a line break.
std::string read_msg_text(Interpreter& in) {
  std::string text;
  while (in.starts_string()) {
    text += in.string_expression();
    if (text.size() > MAX_MSG_TEXT) text.resize(MAX_MSG_TEXT);
  }
  for (char& c : text)
    if (c == '|') c = '\n';
  return text;
}

// Options after `msgopt`, three items each, until a token that cannot
// begin a string. A ninth option has no room and is refused like a block
// that is not closed.
std::vector<MsgOption> read_msg_options(Run& run) {
  Interpreter& in = run.interp;
  std::vector<MsgOption> options;
  for (;;) {
    // Steps over `msgopt` the first time and over the previous option's label after that.
    in.next_token();
    if (!in.starts_string()) break;
    if (options.size() == MAX_MSG_OPTIONS) run_error(run, ERR_LINE | 10, "RUNTIME: endmsg expected");
    MsgOption o;
    o.key = single_char_key(in.string_argument());
    o.button = cut(in.string_argument(), MAX_BUTTON_TEXT);
    in.expect_ident();
    o.label = cut(in.text(), MAX_MSG_LABEL);
    options.push_back(std::move(o));
  }
  return options;
}

// A plain jump: no return entry is pushed here, unlike the call a menu entry makes. The token
// after the label's position is read at once, so the command loop finds it current.
void jump_to_option(Run& run, const std::string& label) {
  ScriptPos pos;
  if (!run.interp.find_label(label, pos))
    run_error(run, ERR_LINE | 20, "RUNTIME: label %s not found", label.c_str());
  run.interp.set_position(pos);
  run.interp.next_token();
}

// Reads and discards keys while any mouse button is held, then the keys
// typed ahead.
void settle_input(Input& input) {
  while (input.mouse_buttons() != 0) {
  }
  while (input.key_waiting()) input.get_key();
}

}  // namespace

uint16_t single_char_key(const std::string& text) {
  // The cast keeps codes above 127 positive: 0x81 stays 0x81 and is not sign-extended to 0xFF81.
  // An empty or longer string gives 0, no key.
  return text.size() == 1 ? static_cast<uint8_t>(text[0]) : 0;
}

// Halves doubled percent signs from left to right: "100%%" is shown as "100%", "%%%" as "%%", and
// a single sign stays.
std::string msg_text_shown(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    shown += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  return shown;
}

void cmd_msg(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  const std::string title = in.string_argument();
  const std::string text = read_msg_text(in);
  std::vector<MsgOption> options;
  if (in.token() == KW_MSGOPT) options = read_msg_options(run);
  if (in.token() != KW_ENDMSG) run_error(run, ERR_LINE | 10, "RUNTIME: endmsg expected");
  // Done before the box opens, so that without a jump the script goes on behind `endmsg`.
  in.next_token();

  Screen& s = run.screen;
  MessageBoxStyle style;
  style.window_attr = s.colour_of(25);
  style.frame_style = 1;
  style.frame_attr = s.colour_of(26);
  style.title = title;
  style.title_attr = s.colour_of(27);
  std::vector<MessageButton> buttons;
  // Same order as the options, so button n belongs to options[n - 1].
  for (const MsgOption& o : options) buttons.push_back(MessageButton{o.button, o.key});

  const int chosen = message_box(s, run.input, run.levels, style, msg_text_shown(text), buttons);
  if (resume_pending_quit(run)) return;
  if (options.empty() || chosen < 1 || chosen > static_cast<int>(options.size())) return;
  jump_to_option(run, options[static_cast<size_t>(chosen - 1)].label);
}

void cmd_back(Run& run) {
  Interpreter& in = run.interp;
  Screen& s = run.screen;
  in.next_token();
  const std::string title = in.string_argument();
  const std::string version = in.string_argument();
  const uint8_t bar = s.colour_of(3);
  s.put_text_left(1, 1, 69, title, bar, bar);
  const uint8_t before = s.get_attr();
  // put_chars takes no colour argument, so the bar's colour is set for this one cell between title
  // and version and then put back.
  s.set_attr(bar);
  s.put_chars(70, 1, 0xB3, 1);  // │
  s.set_attr(before);
  s.put_text_right(71, 1, 10, version, bar, bar);
  s.set_attr(s.colour_of(4));
  for (int row = 2; row <= 24; ++row) s.put_chars(1, row, 0xB0, 80);  // ░
  const std::string bottom = in.string_argument();
  const uint8_t foot = s.colour_of(5);
  s.put_text_centred(1, 25, 80, bottom, foot, foot);
  s.set_cursor_shape(0x2020);
  run.dialogs.background = true;
}

void cmd_echowin(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  const int x = window_number(in);
  const int y = window_number(in);
  const int width = window_number(in);
  const int height = window_number(in);
  // Tested only after the four numbers are read, so an ignored command still leaves the script
  // behind its arguments.
  if (run.dialogs.echo_window) return;  // one echo window at a time
  Screen& s = run.screen;
  // The script names the inside; the frame lies one cell further out. Position 10, 5 with size 40
  // by 10 opens a window at 9, 4 of 42 by 12.
  s.open_window(x - 1, y - 1, width + 2, height + 2, s.colour_of(6));
  s.draw_shadow();
  s.draw_frame(0, s.colour_of(7));
  run.dialogs.echo_window = true;
}

void cmd_echo(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  const std::string line = in.string_argument();
  // The line goes in as an argument, so percent signs in it are not taken as format codes.
  run.screen.write_format("%s\n", line.c_str());
}

void cmd_echooff(Run& run) {
  run.interp.next_token();
  // Without this test a stray `echooff` would close a window that is not the echo window.
  if (!run.dialogs.echo_window) return;
  run.screen.close_window();
  run.dialogs.echo_window = false;
}

void cmd_waitkey(Run& run) {
  run.interp.next_token();
  wait_for_key_prompt(run);
}

void wait_for_key_prompt(Run& run) {
  Screen& s = run.screen;
  Input& input = run.input;
  const uint8_t prompt = s.colour_of(35);
  s.open_window(1, 25, 80, 1, prompt);
  // The literal is split because the hex escape would otherwise take the following "c" as another
  // digit.
  s.put_text_centred(1, 1, 80, "Bitte eine Taste dr\x81" "cken oder Mausclick", prompt, prompt);
  // Clears earlier keys and a button still held, so that only a new press ends the prompt. The
  // second call removes that press before the next dialog can see it.
  settle_input(input);
  while (!input.key_waiting() && input.mouse_buttons() == 0) {
  }
  settle_input(input);
  s.close_window();
}

void cmd_beep(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  // Takes any number of frequency and duration pairs and plays them in order.
  while (in.starts_number()) {
    const uint16_t frequency = static_cast<uint16_t>(in.number_expression());
    const int32_t duration = in.number_expression();
    play_tone(run, frequency, duration);
  }
}

void play_tone(Run& run, uint16_t frequency, int32_t ticks) {
  Machine& m = run.machine;
  // Such a frequency gives a silent pause of the same length: 18 would need divisor 66287, while
  // 19 needs 62799.
  if (frequency <= 18) {  // the divisor would not fit the timer's 16 bits
    run.input.wait_ticks(ticks);
    return;
  }
  const uint32_t divisor = 0x1234DDu / frequency;
  const uint8_t port61 = m.in(0x61);
  if ((port61 & 0x03) == 0) m.out(0x43, 0xB6);  // channel 2, square wave
  // Low byte first, then high, as the mode byte 0xB6 selects: 440 Hz gives 2711, sent as 0x97 and
  // 0x0A.
  m.out(0x42, static_cast<uint8_t>(divisor));
  m.out(0x42, static_cast<uint8_t>(divisor >> 8));
  // Bits 0 and 1 open the timer's gate and connect it to the speaker; the other bits of the port
  // are kept.
  m.out(0x61, static_cast<uint8_t>(m.in(0x61) | 0x03));
  run.input.wait_ticks(ticks);
  m.out(0x61, static_cast<uint8_t>(m.in(0x61) & ~0x03));
}

}  // namespace dosinst
