#include "dialogs/mask.h"

#include <memory>
#include <string>

#include "dialogs/mask_items.h"
#include "interpreter/run_error.h"
#include "startup/run.h"

namespace dosinst {

namespace {

// Colour elements of the mask window.
constexpr int MASK_INSIDE = 36, MASK_FRAME = 37, MASK_TITLE = 38;
constexpr int DOUBLE_FRAME = 1;

struct ItemPosition {
  int x, y;
};

// Window and item numbers are 16-bit in the screen driver's arguments, as
// for the echo window; so no position or size can overflow a sum.
int16_t window_number(Interpreter& in) { return static_cast<int16_t>(in.number_expression()); }

// Every item starts with its keyword, then column and row.
ItemPosition read_position(Interpreter& in) {
  in.next_token();
  const int x = window_number(in);
  const int y = window_number(in);
  return {x, y};
}

void ensure_number_var(Interpreter& in, const std::string& name) {
  if (in.get_number_var(name) == nullptr) in.set_number_var(name, 0);
}

void read_text(Run& run) {
  Interpreter& in = run.interp;
  const ItemPosition p = read_position(in);
  const std::string text = in.string_argument();
  run.screen.move_cursor(p.x, p.y);
  run.screen.write_text(text);
}

void read_field(Run& run) {
  Interpreter& in = run.interp;
  const ItemPosition p = read_position(in);
  const std::string name = in.string_argument();
  const int length = window_number(in);
  std::string tmpl = in.starts_string() ? in.string_argument() : std::to_string(length) + "T";
  std::string& value = in.string_var_ref(name);
  run.levels.add(std::make_unique<MaskField>(run.screen, run.templates, p.x, p.y, length, std::move(tmpl), value));
}

// Button numbers are 16-bit like every dialog result.
int16_t dialog_result(int32_t number) { return static_cast<int16_t>(static_cast<uint16_t>(number)); }

// A result that ends the dialog: 0 and the two key answers never do.
bool ends_dialog(int result) { return result != 0 && result != KEY_HANDLED && result != KEY_CONSUMED; }

void read_button(Run& run, bool& has_exit) {
  Interpreter& in = run.interp;
  const ItemPosition p = read_position(in);
  const std::string caption = in.string_argument();
  const int result = in.starts_number() ? dialog_result(in.number_expression()) : 1;
  if (ends_dialog(result)) has_exit = true;
  run.levels.add(std::make_unique<MaskButton>(run.screen, p.x, p.y, caption, run.screen.colour_of(MASK_INSIDE), result));
}

void read_check(Run& run) {
  Interpreter& in = run.interp;
  const ItemPosition p = read_position(in);
  std::string caption = in.string_argument();
  std::string name = in.string_argument();
  ensure_number_var(in, name);
  run.levels.add(std::make_unique<MaskCheck>(run.screen, in, p.x, p.y, std::move(caption), std::move(name)));
}

void read_select(Run& run) {
  Interpreter& in = run.interp;
  const ItemPosition p = read_position(in);
  std::string caption = in.string_argument();
  std::string name = in.string_argument();
  ensure_number_var(in, name);
  auto select = std::make_unique<MaskSelect>(run.screen, in, p.x, p.y, std::move(caption), std::move(name));
  while (in.starts_string()) select->add_choice(in.string_argument());
  run.levels.add(std::move(select));
}

// Reads items up to `endmask`. Anything else ends the block: it cannot be
// read further. A mask that no button can end would never close, so it is
// refused before it runs.
void read_items(Run& run) {
  Interpreter& in = run.interp;
  bool has_exit = false;
  while (in.token() != KW_ENDMASK) {
    switch (in.token()) {
      case KW_TEXT: read_text(run); break;
      case KW_FIELD: read_field(run); break;
      case KW_BUTTON: read_button(run, has_exit); break;
      case KW_CHECK: read_check(run); break;
      case KW_SELECT: read_select(run); break;
      default: run_error(run, 0x10A, "RUNTIME: endmask expected");
    }
  }
  if (!has_exit) run_error(run, 0x10A, "RUNTIME: mask has no button");
}

}  // namespace

void init_template_classes(Run& run) { run.templates.init_classes(); }

void cmd_mask(Run& run) {
  Interpreter& in = run.interp;
  Screen& s = run.screen;
  in.next_token();
  const std::string title = in.string_argument();
  bool placed = false;
  int x = 0, y = 0;
  if (in.token() == KW_POS) {
    in.next_token();
    x = window_number(in);
    y = window_number(in);
    placed = true;
  }
  const int w = window_number(in);
  const int h = window_number(in);
  if (!placed) {
    x = (78 - w) / 2;
    y = (25 - h) / 2;
  }
  s.open_window(x, y, w + 2, h + 2, s.colour_of(MASK_INSIDE));
  s.draw_shadow();
  s.draw_frame(DOUBLE_FRAME, s.colour_of(MASK_FRAME));
  s.draw_title(title, s.colour_of(MASK_TITLE));
  read_items(run);
  in.next_token();
  const int result = run_dialog(run.levels, s, run.input);
  s.close_window();
  in.set_number_var("MaskRet&", result);
}

}  // namespace dosinst
