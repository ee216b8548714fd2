// The `menu` command: a framed, centred list of entries, one per row,
// chosen with the arrow keys, a hot key or the mouse. An entry calls its
// label as a subroutine, or returns from the subroutine showing the menu.
#pragma once

#include <cstdint>
#include <string>

#include "screen/dialog.h"

namespace dosinst {

struct Run;

inline constexpr size_t MAX_MENU_ENTRIES = 20;
inline constexpr size_t MAX_MENU_TARGET = 20;

// One menu row: columns 2 .. width + 1 of row `number` inside the frame.
class MenuItem : public DialogItem {
 public:
  MenuItem(Screen& screen, int number, int width, const std::string& text, uint16_t key);

  void draw(int mode) override;
  int result() override { return number_; }
  int handle_key(uint16_t& key) override;

 private:
  const std::string& text_;  // owned by the menu command, which outlives the item
  uint16_t key_;
  int number_;
  int width_;
};

void cmd_menu(Run& run);

}  // namespace dosinst
