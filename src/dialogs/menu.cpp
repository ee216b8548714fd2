/*
 * Reads a menu from the script, shows it as a dialog and acts on the entry chosen. The whole block
 * up to `endmenu` is parsed before the window opens, so the script already stands behind the menu
 * when a label is called or nothing is chosen. The items answer with their row number, counted
 * from 1, and that number leads back to the entry's target.
 */
#include "dialogs/menu.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "dialogs/hotkeys.h"
#include "dialogs/messages.h"
#include "interpreter/run_error.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "startup/run.h"

namespace dosinst {

namespace {

constexpr const char* RETURN_TARGET = ";";

struct MenuEntry {
  uint16_t key = 0;
  std::string text;
  std::string target;  // a label name, or ";" for `return`
};

// Letters a-z compare without case; every other code exactly.
uint16_t upper_key(uint16_t key) { return key >= 'a' && key <= 'z' ? static_cast<uint16_t>(key - 32) : key; }

// The width comes in as the title's length and leaves as the longest of title and texts: a title
// of 8 with texts of 12 and 5 gives 12.
std::vector<MenuEntry> read_entries(Run& run, int& width) {
  Interpreter& in = run.interp;
  std::vector<MenuEntry> entries;
  while (in.starts_string()) {
    // The menu has rows for twenty entries.
    if (entries.size() == MAX_MENU_ENTRIES) run_error(run, ERR_LINE | 20, "RUNTIME: endmenu expected");
    MenuEntry e;
    e.key = single_char_key(in.string_argument());
    e.text = in.string_argument();
    width = std::max(width, static_cast<int>(e.text.size()));
    if (in.token() == KW_RETURN) {
      e.target = RETURN_TARGET;
    } else {
      in.expect_ident();
      // A longer name is looked up by its first 20 characters.
      e.target = in.text().substr(0, MAX_MENU_TARGET);
    }
    in.next_token();
    entries.push_back(std::move(e));
  }
  return entries;
}

// Exactly what the `return` command does here.
void return_from_subroutine(Run& run) {
  Interpreter& in = run.interp;
  for (;;) {
    const ReturnEntry* top = in.top_return();
    if (top == nullptr) run_error(run, ERR_NEAR_LINE | 20, "RUNTIME: stack underflow in return");
    // Copied before the pop, because the pointer refers to the entry about to be removed. Entries
    // of other kinds lying above the nearest gosub are dropped on the way.
    const ReturnEntry entry = *top;
    in.pop_return();
    if (entry.kind == ReturnKind::gosub) {
      in.jump_to(entry.pos);
      return;
    }
  }
}

// The items keep references to the texts in the entries, so the vector must stay unchanged until
// the dialog has ended.
int show_menu(Run& run, const std::string& title, const std::vector<MenuEntry>& entries, int width) {
  Screen& s = run.screen;
  const int n = static_cast<int>(entries.size());
  // Centred on 80 by 25 with the frame counted: width 20 and five entries give column 29, row 10
  // and a window of 24 by 7.
  s.open_window((78 - width) / 2, (25 - n) / 2, width + 4, n + 2, s.colour_of(30));
  s.draw_shadow();
  s.draw_frame(1, s.colour_of(28));
  s.draw_title(title, s.colour_of(29));
  for (int i = 0; i < n; ++i) {
    const MenuEntry& e = entries[static_cast<size_t>(i)];
    run.levels.add(std::make_unique<MenuItem>(s, i + 1, width, e.text, e.key));
  }
  const int chosen = run_dialog(run.levels, s, run.input);
  s.close_window();
  return chosen;
}

}  // namespace

MenuItem::MenuItem(Screen& screen, int number, int width, const std::string& text, uint16_t key)
    : DialogItem(screen, 2, number, width + 1, number), text_(text), key_(key), number_(number), width_(width) {}

void MenuItem::draw(int mode) {
  Screen& s = screen();
  // The focused row keeps its highlight in whatever mode it is drawn, except the inactive one.
  if (focused && mode != DRAW_INACTIVE) mode = DRAW_PRESSED;
  uint8_t text = s.colour_of(30), letter = s.colour_of(31);
  if (mode == DRAW_INACTIVE) text = letter = s.colour_of(32);
  else if (mode == DRAW_PRESSED) text = s.colour_of(33), letter = s.colour_of(34);
  s.put_text_left(2, number_, width_, text_, text, letter);
}

int MenuItem::handle_key(uint16_t& key) {
  // The focus is not asked for, so a hot key picks its entry from any row. Key 0 stands for no hot
  // key and must not match.
  if (key_ != 0 && upper_key(key) == upper_key(key_)) return number_;
  if (key == KEY_UP) {
    key = KEY_SHIFT_TAB;
    return KEY_HANDLED;
  }
  if (key == KEY_DOWN) {
    key = KEY_TAB;
    return KEY_HANDLED;
  }
  return 0;
}

void cmd_menu(Run& run) {
  Interpreter& in = run.interp;
  in.next_token();
  const std::string title = in.string_argument();
  int width = static_cast<int>(title.size());
  const std::vector<MenuEntry> entries = read_entries(run, width);
  if (in.token() != KW_ENDMENU) run_error(run, ERR_LINE | 20, "RUNTIME: endmenu expected");
  in.next_token();

  const int chosen = show_menu(run, title, entries, width);
  // Must come before the choice is acted on, since a jump or call would move the script away from
  // the pending `quit`.
  if (resume_pending_quit(run)) return;
  // A result that is no row number leaves the script to go on behind `endmenu`.
  if (chosen < 1 || chosen > static_cast<int>(entries.size())) return;
  const std::string& target = entries[static_cast<size_t>(chosen - 1)].target;
  if (target == RETURN_TARGET) {
    return_from_subroutine(run);
    return;
  }
  run.interp.gosub_if_label(target);  // a missing label is passed over
}

}  // namespace dosinst
