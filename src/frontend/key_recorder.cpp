#include "frontend/key_recorder.h"

#include <cstdio>

#include "platform/cp437.h"
#include "frontend/key_names.h"

namespace dosinst {

namespace {

std::string cell(const MouseState& s) { return std::to_string(s.x / 8 + 1) + " " + std::to_string(s.y / 8 + 1); }

bool left_down(const MouseState& s) { return (s.buttons & 1) != 0; }

bool same_cell(const MouseState& a, const MouseState& b) { return a.x / 8 == b.x / 8 && a.y / 8 == b.y / 8; }

}  // namespace

std::optional<uint8_t> KeyRecorder::text_character(uint16_t word) {
  const auto c = static_cast<uint8_t>(word & 0xFF);
  // Enter, Tab, Esc and Backspace carry control characters and keep
  // their names; 7Fh has no key that types it.
  if (c < 0x20 || c == 0x7F) return std::nullopt;
  const auto back = cp437_of_glyph(cp437_glyph(c));
  if (!back || *back != c) return std::nullopt;
  return c;
}

std::string KeyRecorder::word_token(uint16_t word) {
  if (auto name = key_name_of(word)) return *name;
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(word));
  return buf;
}

void KeyRecorder::key(uint16_t word) {
  flush_move();
  // A typed character goes into the run: the program sees its code, the
  // character, the same from a text as from the key. A lone Space keeps
  // its name; inside a run it is one of its blanks.
  const bool space = word == named_key_word("Space");
  if (const auto c = text_character(word); c && (!space || !text_.empty())) {
    text_ += static_cast<char>(*c);
    return;
  }
  flush_text();
  entry(word_token(word));
}

void KeyRecorder::mouse(const MouseState& state) {
  const MouseState before = mouse_;
  mouse_ = state;
  const bool moved = !same_cell(before, state);
  if (left_down(state) == left_down(before)) {
    if (!moved) return;  // another button or the same cell: nothing to repeat
    if (left_down(state)) {
      flush_text();
      entry("move " + cell(state));
    } else {
      pending_move_ = state;  // merged with the moves after it
    }
    return;
  }
  flush_text();
  if (left_down(state)) {
    pending_move_.reset();  // the press carries its own cell
    entry("press " + cell(state));
    return;
  }
  // A release has no cell of its own: a move to it comes first.
  if (moved) pending_move_ = state;
  flush_move();
  entry("release");
}

void KeyRecorder::finish() {
  flush_move();
  flush_text();
  out_.flush();
}

void KeyRecorder::flush_text() {
  if (text_.empty()) return;
  std::string token = "\"";
  for (char c : text_) {
    if (c == '"' || c == '\\') token += '\\';
    append_utf8(token, cp437_glyph(static_cast<uint8_t>(c)));
  }
  token += '"';
  text_.clear();
  entry(token);
}

void KeyRecorder::flush_move() {
  if (!pending_move_) return;
  const MouseState s = *pending_move_;
  pending_move_.reset();
  flush_text();
  entry("move " + cell(s));
}

void KeyRecorder::disk(int drive, int number) {
  flush_text();
  flush_move();
  entry("disk " + std::string(1, static_cast<char>('A' + drive)) + " " + std::to_string(number));
}

void KeyRecorder::entry(const std::string& token) {
  out_ << token << '\n';
  out_.flush();  // the record survives a run that ends abruptly
}

}  // namespace dosinst
