// Random field templates (pictures and field-local class definitions) and
// random texts against them: no crash, no sanitizer report, and the
// answers hold together: the empty text and every beginning of an
// accepted text are accepted, an accepted text is no longer than the
// typed positions, the answer follows the parsed positions, no state of an
// earlier template leaks into a later one, the built-in classes never
// change, and a case conversion only ever changes the letter case.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "screen/templates.h"

namespace {

using namespace dosinst;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// The test as the positions say it, from the parsed picture and the class
// table of the same template.
bool accepts_by_positions(FieldTemplate& t, const std::string& tmpl, const std::string& text) {
  t.template_accepts(tmpl, "");  // rebuilds the field-local classes
  t.parse_picture(tmpl);
  size_t k = 0;
  for (int p = 0; p < t.position_count() && k < text.size(); ++p) {
    const TemplatePosition& pos = t.position(p);
    const uint8_t c = static_cast<uint8_t>(text[k]);
    if (pos.kind == PositionKind::fixed) continue;
    if (pos.kind == PositionKind::literal) {
      if (c != pos.value) return false;
    } else if (pos.value == NO_CLASS || !t.class_contains(pos.value, c)) {
      return false;
    }
    ++k;
  }
  return k == text.size();
}

int typed_positions(FieldTemplate& t, const std::string& tmpl) {
  t.parse_picture(tmpl);
  int n = 0;
  for (int p = 0; p < t.position_count(); ++p)
    if (t.position(p).kind != PositionKind::fixed) ++n;
  return n;
}

// A text that follows the picture for `length` typed positions, with the
// lowest code of each class, so that accepted texts are common.
std::string fitting_text(FieldTemplate& t, const std::string& tmpl, int length) {
  t.template_accepts(tmpl, "");
  t.parse_picture(tmpl);
  std::string text;
  for (int p = 0; p < t.position_count() && static_cast<int>(text.size()) < length; ++p) {
    const TemplatePosition& pos = t.position(p);
    if (pos.kind == PositionKind::fixed) continue;
    if (pos.kind == PositionKind::literal) {
      text.push_back(static_cast<char>(pos.value));
      continue;
    }
    int code = 0;
    while (code < 256 && (pos.value == NO_CLASS || !t.class_contains(pos.value, static_cast<uint8_t>(code)))) ++code;
    text.push_back(static_cast<char>(code < 256 ? code : 'x'));
  }
  return text;
}

bool same_builtins(const FieldTemplate& a, const FieldTemplate& b) {
  for (int e = 0; e < BUILTIN_CLASSES; ++e) {
    const CharClass& x = a.class_entry(e);
    const CharClass& y = b.class_entry(e);
    if (x.name != y.name || x.set != y.set || x.flags != y.flags) return false;
  }
  return true;
}

void check_text(FieldTemplate& fresh, FieldTemplate& used, const std::string& tmpl, const std::string& text) {
  const bool accepted = fresh.template_accepts(tmpl, text);
  require(used.template_accepts(tmpl, text) == accepted, "an earlier template changed the answer");
  require(accepts_by_positions(fresh, tmpl, text) == accepted, "the answer does not follow the positions");
  if (!accepted) return;
  require(static_cast<int>(text.size()) <= typed_positions(fresh, tmpl), "accepted a text longer than the picture");
  for (size_t n = 0; n < text.size(); ++n)
    require(fresh.template_accepts(tmpl, text.substr(0, n)), "refused the beginning of an accepted text");
}

void check_case(FieldTemplate& t, const std::string& tmpl, int index, uint8_t c) {
  const uint8_t out = t.template_case(tmpl, index, c);
  require(out == c || out == cp437_upper(c) || out == cp437_lower(c), "a case conversion changed more than case");
  const bool letter = cp437_upper(c) != c || cp437_lower(c) != c;
  require(letter || out == c, "a character without case was changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  FieldTemplate reference;
  reference.init_classes();
  FieldTemplate fresh;
  fresh.init_classes();
  FieldTemplate used;
  used.init_classes();

  const std::string earlier = in.ConsumeRandomLengthString(300);
  const std::string tmpl = in.ConsumeRandomLengthString(600);
  // `used` has worked on another template first.
  used.template_length(earlier);
  used.template_accepts(earlier, in.ConsumeRandomLengthString(40));
  used.template_case(earlier, 0, 'a');

  const int length = fresh.template_length(tmpl);
  require(length >= 0 && length <= MAX_POSITIONS, "template length out of range");
  fresh.parse_picture(tmpl);
  require(fresh.position_count() == length, "template_length is not the number of positions");
  require(used.template_length(tmpl) == length, "an earlier template changed the length");

  check_text(fresh, used, tmpl, "");
  require(fresh.template_accepts(tmpl, ""), "the empty text was refused");
  check_text(fresh, used, tmpl, fitting_text(fresh, tmpl, in.ConsumeIntegralInRange(0, 210)));
  for (int n = 0; n < 6 && in.remaining_bytes() > 0; ++n) {
    std::string text = in.ConsumeRandomLengthString(220);
    if (in.ConsumeBool()) text = fitting_text(fresh, tmpl, static_cast<int>(text.size())) + text.substr(0, 2);
    check_text(fresh, used, tmpl, text);
    check_case(fresh, tmpl, in.ConsumeIntegralInRange(-2, 210), in.ConsumeIntegral<uint8_t>());
  }
  require(fresh.local_count() >= 0 && fresh.local_count() <= LOCAL_CLASSES, "too many field-local classes");
  require(same_builtins(fresh, reference) && same_builtins(used, reference), "a built-in class changed");
  for (int e = 0; e < CLASS_TABLE_SIZE; ++e)
    for (int c = 0; c < 256; ++c) fresh.class_contains(e, static_cast<uint8_t>(c));
  return 0;
}
