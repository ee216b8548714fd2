// Field templates: the picture strings that say, position by position, what
// an input field of a mask accepts. A position is a character class (a set
// of allowed codes with an optional case conversion), a literal the user
// must type, or a fixed layout character that is never typed.
//
// The class table and the position list are working storage: every
// operation parses its template afresh, so nothing in them means anything
// between two calls except the seven built-in classes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/cp437.h"  // cp437_upper, cp437_lower: the case conversion of the templates

namespace dosinst {

// Class flags.
inline constexpr uint8_t CLASS_UPPER = 1;     // convert to upper case
inline constexpr uint8_t CLASS_LOWER = 2;     // convert to lower case
inline constexpr uint8_t CLASS_COMPLETE = 4;  // complete-input mark (kept, never evaluated)

struct CharClass {
  uint8_t name = 0;
  // Code c is bit (80h >> (c mod 8)) of byte c / 8.
  std::array<uint8_t, 32> set{};
  uint8_t flags = 0;
};

enum class PositionKind : uint8_t { class_position = 0, literal = 1, fixed = 2 };

struct TemplatePosition {
  uint8_t value = 0;  // class-table index, or the literal / fixed character
  PositionKind kind = PositionKind::class_position;
};

inline constexpr int BUILTIN_CLASSES = 7;
inline constexpr int LOCAL_CLASSES = 10;
inline constexpr int CLASS_TABLE_SIZE = BUILTIN_CLASSES + LOCAL_CLASSES;
inline constexpr int MAX_POSITIONS = 200;
// Value of a class position whose picture letter names no class: such a
// position refuses every character.
inline constexpr uint8_t NO_CLASS = 0xFF;

class FieldTemplate {
 public:
  // Start-up hook: defines the built-in classes N, T, D, U, L, F, S.
  void init_classes();
  // Parses one class definition "name [base] [= items]" into the entry.
  void define_class(std::string_view definition, int entry);
  // Field-local classes first (entry 7 upwards), then the built-in ones.
  int find_class(uint8_t name) const;
  bool class_contains(int entry, uint8_t code) const;
  // Fills the position list from the picture (the template up to its "|").
  void parse_picture(std::string_view tmpl);

  int template_length(std::string_view tmpl);
  bool template_accepts(std::string_view tmpl, std::string_view text);
  uint8_t template_case(std::string_view tmpl, int index, uint8_t character);

  // Read access for tests and the mask field.
  const CharClass& class_entry(int entry) const { return classes_[static_cast<size_t>(entry)]; }
  int local_count() const { return local_count_; }
  int position_count() const { return position_count_; }
  const TemplatePosition& position(int i) const { return positions_[static_cast<size_t>(i)]; }

 private:
  void build_local_classes(std::string_view tmpl);
  void add_position(uint8_t value, PositionKind kind);

  std::array<CharClass, CLASS_TABLE_SIZE> classes_{};
  int local_count_ = 0;
  std::array<TemplatePosition, MAX_POSITIONS> positions_{};
  int position_count_ = 0;
};

}  // namespace dosinst
