/*
 * Makes temporary names, recognises them again by their shape, and takes one target through its
 * replacement. The order is target_replaceable(), create(), writing and closing through the handle
 * by the caller, then commit(). temp_ and committed_ record how far this got, and the destructor
 * decides from them whether a file has to be removed. Making and recognising names share the same
 * stems, length and extension, so a change to one of these affects both.
 */
#include "files/replacement.h"

#include <random>

#include "files/path_split.h"
#include "platform/dos.h"

namespace dosinst {

namespace {

constexpr int UNIQUE_CHARS = 5;   // 36^5: about 60 million names per stem
constexpr int CREATE_TRIES = 16;  // names already taken are passed over
constexpr std::string_view TEMP_EXT = ".TMP";

std::string_view stem_of(TempKind kind) {
  switch (kind) {
    case TempKind::copy: return "$CP";
    case TempKind::extract: return "$EX";
    case TempKind::ini: return "$IN";
    case TempKind::startup: break;
  }
  return "$MD";
}

std::string_view last_component(std::string_view path) {
  // The colon counts as a cut too, so a name given directly after a drive, as in "C:$CP4KZ7Q.TMP",
  // is also recognised.
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool unique_char(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

std::mt19937_64 seeded_engine() {
  std::random_device random;
  std::seed_seq seed{random(), random(), random(), random()};
  return std::mt19937_64(seed);
}

}  // namespace

TempNames::TempNames() : engine_(seeded_engine()) {}

std::string TempNames::unique_part() {
  static constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Both bounds are inclusive; 35 is the index of "Z".
  std::uniform_int_distribution<int> digit(0, 35);
  std::string s;
  for (int i = 0; i < UNIQUE_CHARS; ++i) s += DIGITS[digit(engine_)];
  return s;
}

bool is_temp_name(std::string_view dos_path, TempKind kind) {
  const std::string_view name = last_component(dos_path);
  const std::string_view stem = stem_of(kind);
  // A full name has 3 + 5 + 4 = 12 characters. This test must come first: for a name shorter than
  // the extension, the subtraction in the next test would wrap round.
  if (name.size() != stem.size() + UNIQUE_CHARS + TEMP_EXT.size()) return false;
  if (name.substr(0, stem.size()) != stem || name.substr(name.size() - TEMP_EXT.size()) != TEMP_EXT) return false;
  for (char c : name.substr(stem.size(), UNIQUE_CHARS))
    if (!unique_char(c)) return false;
  return true;
}

bool is_temp_name(std::string_view dos_path) {
  for (TempKind k : {TempKind::copy, TempKind::extract, TempKind::ini, TempKind::startup})
    if (is_temp_name(dos_path, k)) return true;
  return false;
}

bool replacement_is_edit(std::string_view temp_dos_path) {
  return is_temp_name(temp_dos_path, TempKind::ini) || is_temp_name(temp_dos_path, TempKind::startup);
}

Replacement::Replacement(Dos& dos, TempNames& names, std::string target, TempKind kind)
    : dos_(dos), names_(names), target_(std::move(target)), kind_(kind) {}

Replacement::~Replacement() {
  // temp_ is set only after a successful create, so an attempt that made no file unlinks nothing.
  if (!temp_.empty() && !committed_) dos_.unlink(temp_);
}

bool Replacement::target_replaceable() const {
  uint16_t attr = 0;
  if (dos_.get_attr(target_, attr) != doserr::OK) return true;  // not there yet
  return (attr & (dosattr::READ_ONLY | dosattr::DIRECTORY)) == 0;
}

int Replacement::create(uint16_t& handle) {
  const std::string dir = directory_of(target_);
  // This value lets the loop start, and it is also the result when all 16 names turn out to be
  // taken. A different error from dos_.create ends the loop at once, since another name is tried
  // only for a collision.
  int rc = doserr::FILE_EXISTS;
  for (int i = 0; i < CREATE_TRIES && rc == doserr::FILE_EXISTS; ++i) {
    const std::string name = dir + std::string(stem_of(kind_)) + names_.unique_part() + std::string(TEMP_EXT);
    uint16_t attr = 0;
    if (dos_.get_attr(name, attr) == doserr::OK) continue;  // taken: another run's, or left by one
    rc = dos_.create(name, dosattr::HIDDEN, handle);
    if (rc == doserr::OK) temp_ = name;
  }
  return rc;
}

int Replacement::commit() {
  const int rc = dos_.replace(temp_, target_);
  if (rc == doserr::OK) committed_ = true;
  return rc;
}

}  // namespace dosinst
