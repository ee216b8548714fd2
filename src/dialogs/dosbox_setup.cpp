/*
 * Builds the configuration and request that one DOSBox run reads, and decodes the result it
 * leaves, all in memory. The autoexec depends on its order: mounts come before secure mode, which
 * forbids them, and the directory changes need the mounted drives. Labels and directories that
 * fail autoexec_safe are left out, but folder paths are taken as given and must already be plain.
 */
#include "dialogs/dosbox_setup.h"

#include <algorithm>
#include <cctype>

namespace dosinst {

namespace {

constexpr size_t REQUEST_PATH = 0;
constexpr size_t REQUEST_TAIL = 128;
constexpr size_t REQUEST_FLAGS = 256;
constexpr size_t REQUEST_SIZE = 257;
constexpr uint8_t FLAG_NO_MOUSE = 1;
// The length byte sits at 128, so 126 characters fill 129 to 254 and the carriage return lands on
// 255, just below the flags.
constexpr size_t MAX_TAIL = 126;
constexpr size_t MAX_ENVIRONMENT = 32768;  // the most DOS gives an environment

constexpr size_t RESULT_SCREEN = 10;
// 2000 cells of two bytes each follow the ten header bytes.
constexpr size_t RESULT_SIZE = RESULT_SCREEN + 4000;

// NAME=value strings, each ending with a zero byte, and one more zero byte.
std::string environment_block(const std::vector<std::pair<std::string, std::string>>& environment) {
  std::string block;
  for (const auto& [name, value] : environment) {
    const std::string entry = name + "=" + value;
    if (name.empty() || entry.find('\0') != std::string::npos) continue;
    // The 2 counts this entry's zero byte and the block's last one. A skipped entry does not end
    // the loop, so a shorter one later may still fit.
    if (block.size() + entry.size() + 2 > MAX_ENVIRONMENT) continue;  // too long for what is left
    block += entry;
    block += '\0';
  }
  block += '\0';
  // An empty environment thus becomes two zero bytes.
  if (block.size() == 1) block += '\0';
  return block;
}

std::string letter_colon(char letter) { return std::string(1, letter) + ":"; }

const char* mount_type(const DosBoxDrive& d) {
  // Read-only is tested first, so a read-only floppy mounts as a CD-ROM.
  if (d.read_only || d.type == DriveType::cdrom) return "cdrom";
  if (d.type == DriveType::floppy) return "floppy";
  return "dir";
}

void mount_lines(const DosBoxSetup& s, std::string& out) {
  for (const DosBoxDrive& d : s.drives) {
    out += "mount " + std::string(1, d.letter) + " " + d.folder + " -t " + mount_type(d);
    if (!d.label.empty() && autoexec_safe(d.label)) out += " -label " + d.label;
    out += "\r\n";
  }
  out += "mount " + std::string(1, s.helper_letter) + " " + s.helper_folder + "\r\n";
}

void directory_lines(const DosBoxSetup& s, std::string& out) {
  for (const DosBoxDrive& d : s.drives) {
    // A skipped drive stays at its root.
    if (d.current_dir.empty() || !autoexec_safe(d.current_dir)) continue;
    out += letter_colon(d.letter) + "\r\ncd \\" + d.current_dir + "\r\n";
  }
  out += letter_colon(static_cast<char>('A' + s.current_drive)) + "\r\n";
}

}  // namespace

std::optional<char> helper_drive_letter(const std::vector<char>& mapped_letters) {
  char highest = 'B';  // at least C:, as a hard disk would be
  for (char l : mapped_letters) highest = std::max(highest, static_cast<char>(std::toupper(static_cast<unsigned char>(l))));
  // C as the highest letter gives D, X gives Y, and Y or Z gives none; an empty list gives C.
  if (highest >= 'Y') return std::nullopt;
  return static_cast<char>(highest + 1);
}

std::string dosbox_machine(const std::vector<Adapter>& adapters) {
  if (adapters.empty()) return "vgaonly";
  switch (adapters.front()) {
    case Adapter::cga: return "cga";
    case Adapter::ega:
    case Adapter::ega_colour:
    case Adapter::ega_mono: return "ega";
    case Adapter::mda:
    case Adapter::hercules: return "hercules";
    case Adapter::vga:
    case Adapter::vga_mono: break;
  }
  return "vgaonly";
}

bool autoexec_safe(const std::string& text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7F || c == '%' || c == '<' || c == '>' || c == '|' || c == '"') return false;
    if (c == ';' || c == ',' || c == '=') return false;
  }
  return true;
}

std::string dosbox_configuration(const DosBoxSetup& s) {
  std::string out;
  out += "[sdl]\r\nfullscreen=false\r\noutput=surface\r\nautolock=false\r\n";
  out += "[dosbox]\r\nmachine=" + s.machine + "\r\n";
  out += "[cpu]\r\ncycles=max\r\n";
  out += "[mixer]\r\nnosound=true\r\n";
  out += "[midi]\r\nmpu401=none\r\nmididevice=none\r\n";
  out += "[sblaster]\r\nsbtype=none\r\n[gus]\r\ngus=false\r\n";
  out += "[speaker]\r\npcspeaker=false\r\ntandy=off\r\ndisney=false\r\n";
  out += "[autoexec]\r\n@echo off\r\n";
  mount_lines(s, out);
  // From here on the program can mount nothing and change no setting.
  out += "config -securemode\r\n";
  out += "ver set " + std::to_string(s.dos_major) + " " + std::to_string(s.dos_minor) + "\r\n";
  directory_lines(s, out);
  out += letter_colon(s.helper_letter) + "\\" + HELPER_NAME + " " + std::string(1, s.helper_letter) + "\r\n";
  out += "exit\r\n";
  return out;
}

std::string helper_request(const std::string& dos_path, const std::string& arguments, bool hide_mouse,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
  std::string req(REQUEST_SIZE, '\0');
  // Cutting at 127 leaves byte 127 zero, so the path always ends with a zero byte.
  req.replace(REQUEST_PATH, std::min<size_t>(dos_path.size(), 127), dos_path.substr(0, 127));
  // The leading blank counts towards the 126, leaving 125 for the arguments themselves.
  std::string tail = arguments.empty() ? "" : " " + arguments;
  if (tail.size() > MAX_TAIL) tail.resize(MAX_TAIL);
  req[REQUEST_TAIL] = static_cast<char>(tail.size());
  req.replace(REQUEST_TAIL + 1, tail.size(), tail);
  req[REQUEST_TAIL + 1 + tail.size()] = '\r';
  req[REQUEST_FLAGS] = static_cast<char>(hide_mouse ? FLAG_NO_MOUSE : 0);
  const std::string block = environment_block(environment);
  // Low byte first: a block of 300 bytes is stored as 2Ch, 01h. The 32768 limit keeps the size
  // within 16 bits.
  req += static_cast<char>(block.size() & 0xFF);
  req += static_cast<char>(block.size() >> 8);
  return req + block;
}

std::optional<HelperResult> parse_helper_result(const std::string& bytes) {
  // The exact size check keeps every later index in range; the last cell ends at byte 4009.
  if (bytes.size() != RESULT_SIZE || bytes[0] != 'D' || bytes[1] != 'H') return std::nullopt;
  auto byte = [&bytes](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  HelperResult r;
  switch (byte(2)) {
    case 0: r.status = HelperResult::Status::ran; break;
    case 1: r.status = HelperResult::Status::not_started; break;
    case 2: r.status = HelperResult::Status::bad_request; break;
    default: return std::nullopt;
  }
  r.dos_error = byte(3);
  r.return_code = static_cast<uint16_t>(byte(5) << 8 | byte(4));
  r.screen.mode = byte(6);
  r.screen.cursor_column = byte(7);
  r.screen.cursor_row = byte(8);
  r.screen.columns = std::max<uint8_t>(1, byte(9));
  // The character byte comes first, so 41h, 07h becomes the cell 0741h.
  for (size_t i = 0; i < r.screen.cells.size(); ++i)
    r.screen.cells[i] = static_cast<uint16_t>(byte(RESULT_SCREEN + 2 * i + 1) << 8 | byte(RESULT_SCREEN + 2 * i));
  return r;
}

}  // namespace dosinst
