// The 52x9 progress window shown while one file is copied or unpacked:
// "von" and "nach" lines, a 48-cell bar and the percentage. The window is
// opened by the constructor and closed by close() or the destructor; when
// the run ends while it is open (an exception unwinds through it) it stays
// on the screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace dosinst {

class Screen;

class ProgressWindow {
 public:
  static constexpr int BAR_CELLS = 48;

  ProgressWindow(Screen& screen, std::string_view title, std::string_view from, std::string_view to);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Shows `done` of `total` bytes. Nothing is redrawn when neither the
  // percentage nor the bar changed, so a long copy costs little per block.
  void update(uint32_t done, uint32_t total);
  // Closes the window (restoring what it covered); later calls do nothing.
  void close();

  // The figures that update() shows for done of total bytes (0 when the
  // total is 0). Computed in 64 bits: files above 21 MB would overflow a
  // 32-bit product.
  static int32_t percent_of(uint32_t done, uint32_t total);
  static int filled_cells(uint32_t done, uint32_t total);

 private:
  void draw_percent(int32_t percent);
  void draw_bar(int filled);

  Screen& screen_;
  int exceptions_at_open_ = 0;
  bool open_ = false;
  int32_t shown_percent_ = 0;
  int shown_filled_ = 0;
};

}  // namespace dosinst
