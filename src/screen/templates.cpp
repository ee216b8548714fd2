#include "screen/templates.h"

#include <algorithm>

// How malformed templates are read. Every case is absorbed: nothing is read
// or written past the definition, the picture, the class table or the
// position list, and no template makes an operation fail.
//
// Class definitions:
//  - "^" as the last character is ignored.
//  - "^" with one hexadecimal digit not followed by a second one (or by the
//    end) is the code of that one digit ("^7z" is 07h, then "z").
//  - A range whose end is a flag or the exclude switch ("a-^u") adds its
//    start alone and then applies the flag or switch as written.
//  - A "-" as the last character of the definition is a plain minus.
//  - A range whose end lies below its start ("z-a") adds nothing.
//  - A base class that does not exist copies nothing.
//  - An empty definition between two ";" is skipped; a definition with a
//    new name beyond the tenth field-local class is ignored, so its picture
//    letter falls back to a built-in class or to no class at all.
// Pictures:
//  - A count with no class name after it (end of the picture) adds nothing;
//    a count of 0 adds nothing.
//  - A class letter that names no class gives positions that refuse every
//    character (NO_CLASS); they still count for template_length.
//  - "^" or "/" as the last picture character adds nothing.
//  - Positions beyond the 200th are dropped.

namespace dosinst {

namespace {

// Definitions of the built-in classes, in table order.
constexpr std::array<std::string_view, BUILTIN_CLASSES> BUILTIN_DEFINITIONS = {
    "N=0-9", "T=^20-^fe", "DN=.^m", "UT=^u", "LT=^l", "FN=,", "SF=^-",
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One element of a class definition's item list.
struct Element {
  enum Type { none, character, flag, exclude } type = none;
  uint8_t value = 0;  // the character, or the flag bit
};

Element read_element(std::string_view d, size_t& i) {
  Element e;
  const char c = d[i];
  if (c != '^') {
    e.type = Element::character;
    e.value = static_cast<uint8_t>(c);
    i += 1;
    return e;
  }
  if (i + 1 >= d.size()) {  // trailing "^"
    i = d.size();
    return e;
  }
  const char n = d[i + 1];
  const int high = hex_value(n);
  if (high >= 0) {
    const int low = i + 2 < d.size() ? hex_value(d[i + 2]) : -1;
    e.type = Element::character;
    if (low >= 0) {
      e.value = static_cast<uint8_t>(high * 16 + low);
      i += 3;
    } else {
      e.value = static_cast<uint8_t>(high);
      i += 2;
    }
    return e;
  }
  i += 2;
  switch (n) {
    case 'u': e.type = Element::flag; e.value = CLASS_UPPER; break;
    case 'l': e.type = Element::flag; e.value = CLASS_LOWER; break;
    case 'm': e.type = Element::flag; e.value = CLASS_COMPLETE; break;
    case 'x': e.type = Element::exclude; break;
    default: e.type = Element::character; e.value = static_cast<uint8_t>(n); break;
  }
  return e;
}

void change_codes(CharClass& cls, int first, int last, bool exclude) {
  for (int c = first; c <= last; ++c) {
    const auto byte = static_cast<size_t>(c / 8);
    const auto bit = static_cast<uint8_t>(0x80 >> (c % 8));
    if (exclude) {
      cls.set[byte] = static_cast<uint8_t>(cls.set[byte] & ~bit);
    } else {
      cls.set[byte] = static_cast<uint8_t>(cls.set[byte] | bit);
    }
  }
}

// Applies a flag or exclude element; characters are handled by the caller.
void apply_switch(CharClass& cls, const Element& e, bool& exclude) {
  if (e.type == Element::flag) {
    if (exclude) {
      cls.flags = static_cast<uint8_t>(cls.flags & ~e.value);
    } else {
      cls.flags = static_cast<uint8_t>(cls.flags | e.value);
    }
  } else if (e.type == Element::exclude) {
    exclude = true;
  }
}

void read_items(CharClass& cls, std::string_view d, size_t i) {
  bool exclude = false;
  while (i < d.size()) {
    const Element first = read_element(d, i);
    if (first.type != Element::character) {
      apply_switch(cls, first, exclude);
      continue;
    }
    int last = first.value;
    Element after{};
    if (i + 1 < d.size() && d[i] == '-') {
      ++i;
      after = read_element(d, i);
      if (after.type == Element::character) last = after.value;
    }
    change_codes(cls, first.value, last, exclude);
    exclude = false;
    apply_switch(cls, after, exclude);
  }
}

}  // namespace

void FieldTemplate::init_classes() {
  classes_ = {};
  local_count_ = 0;
  for (int i = 0; i < BUILTIN_CLASSES; ++i) define_class(BUILTIN_DEFINITIONS[static_cast<size_t>(i)], i);
}

void FieldTemplate::define_class(std::string_view definition, int entry) {
  if (definition.empty() || entry < 0 || entry >= CLASS_TABLE_SIZE) return;
  CharClass& cls = classes_[static_cast<size_t>(entry)];
  cls.name = static_cast<uint8_t>(definition[0]);
  size_t i = 1;
  if (i < definition.size() && definition[i] != '=') {
    const int base = find_class(static_cast<uint8_t>(definition[i]));
    if (base >= 0 && base != entry) {
      cls.set = classes_[static_cast<size_t>(base)].set;
      cls.flags = classes_[static_cast<size_t>(base)].flags;
    }
    ++i;
  }
  if (i >= definition.size() || definition[i] != '=') return;
  read_items(cls, definition, i + 1);
}

int FieldTemplate::find_class(uint8_t name) const {
  for (int i = BUILTIN_CLASSES; i < BUILTIN_CLASSES + local_count_; ++i) {
    if (classes_[static_cast<size_t>(i)].name == name) return i;
  }
  for (int i = 0; i < BUILTIN_CLASSES; ++i) {
    if (classes_[static_cast<size_t>(i)].name == name) return i;
  }
  return -1;
}

bool FieldTemplate::class_contains(int entry, uint8_t code) const {
  if (entry < 0 || entry >= CLASS_TABLE_SIZE) return false;
  const CharClass& cls = classes_[static_cast<size_t>(entry)];
  return (cls.set[code / 8] & (0x80 >> (code % 8))) != 0;
}

void FieldTemplate::add_position(uint8_t value, PositionKind kind) {
  if (position_count_ >= MAX_POSITIONS) return;
  positions_[static_cast<size_t>(position_count_++)] = {value, kind};
}

void FieldTemplate::parse_picture(std::string_view tmpl) {
  const std::string_view pic = tmpl.substr(0, tmpl.find('|'));
  position_count_ = 0;
  size_t i = 0;
  while (i < pic.size()) {
    const char c = pic[i];
    if (c >= '0' && c <= '9') {
      int count = 0;
      while (i < pic.size() && pic[i] >= '0' && pic[i] <= '9') {
        count = std::min(count * 10 + (pic[i] - '0'), MAX_POSITIONS + 1);
        ++i;
      }
      if (i >= pic.size()) break;  // count with no class name
      const int cls = find_class(static_cast<uint8_t>(pic[i++]));
      const auto value = cls < 0 ? NO_CLASS : static_cast<uint8_t>(cls);
      for (int k = 0; k < count; ++k) add_position(value, PositionKind::class_position);
    } else if ((c == '^' || c == '/') && i + 1 < pic.size()) {
      add_position(static_cast<uint8_t>(pic[i + 1]), c == '^' ? PositionKind::literal : PositionKind::fixed);
      i += 2;
    } else {
      ++i;  // separators, and a trailing "^" or "/"
    }
  }
}

void FieldTemplate::build_local_classes(std::string_view tmpl) {
  local_count_ = 0;
  const size_t bar = tmpl.find('|');
  if (bar == std::string_view::npos) return;
  const std::string_view defs = tmpl.substr(bar + 1);
  size_t start = 0;
  while (start <= defs.size()) {
    size_t end = start;
    while (end < defs.size() && defs[end] != ';') end += defs[end] == '^' ? 2 : 1;
    end = std::min(end, defs.size());
    const std::string_view def = defs.substr(start, end - start);
    start = end + 1;
    if (def.empty()) continue;
    int entry = -1;
    for (int i = BUILTIN_CLASSES; i < BUILTIN_CLASSES + local_count_; ++i) {
      if (classes_[static_cast<size_t>(i)].name == static_cast<uint8_t>(def[0])) entry = i;
    }
    if (entry < 0) {
      if (local_count_ >= LOCAL_CLASSES) continue;
      entry = BUILTIN_CLASSES + local_count_++;
      classes_[static_cast<size_t>(entry)] = CharClass{};
    }
    define_class(def, entry);
  }
}

int FieldTemplate::template_length(std::string_view tmpl) {
  parse_picture(tmpl);
  return position_count_;
}

bool FieldTemplate::template_accepts(std::string_view tmpl, std::string_view text) {
  build_local_classes(tmpl);
  parse_picture(tmpl);
  size_t t = 0;
  for (int p = 0; p < position_count_ && t < text.size(); ++p) {
    const TemplatePosition& pos = positions_[static_cast<size_t>(p)];
    const auto ch = static_cast<uint8_t>(text[t]);
    switch (pos.kind) {
      case PositionKind::class_position:
        if (pos.value == NO_CLASS || !class_contains(pos.value, ch)) return false;
        ++t;
        break;
      case PositionKind::literal:
        if (ch != pos.value) return false;
        ++t;
        break;
      case PositionKind::fixed:
        break;
    }
  }
  return t == text.size();
}

uint8_t FieldTemplate::template_case(std::string_view tmpl, int index, uint8_t character) {
  build_local_classes(tmpl);
  parse_picture(tmpl);
  if (position_count_ == 0) return character;
  const TemplatePosition* chosen = &positions_[static_cast<size_t>(position_count_ - 1)];
  int typed = 0;
  for (int p = 0; p < position_count_; ++p) {
    const TemplatePosition& pos = positions_[static_cast<size_t>(p)];
    if (pos.kind == PositionKind::fixed) continue;
    if (typed++ == index) {
      chosen = &pos;
      break;
    }
  }
  if (chosen->kind != PositionKind::class_position || chosen->value == NO_CLASS) return character;
  const uint8_t flags = classes_[chosen->value].flags;
  if (flags & CLASS_LOWER) character = cp437_lower(character);
  if (flags & CLASS_UPPER) character = cp437_upper(character);
  return character;
}

}  // namespace dosinst
