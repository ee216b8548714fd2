/*
 * Turns the command-line arguments into an Options value and supplies the matching usage text.
 * Each argument is checked for its switch character and then dispatched on its second character. A
 * bad one adds a message and sets usage_error, but the loop goes on, so one run reports them all.
 * Settings not given stay empty.
 */
#include "startup/options.h"

namespace dosinst {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "-sB800,c": the hex digits after the letter, then the type letter as the
// eighth character of the argument (only a lower-case "c" means colour).
void read_segment_option(const std::string& arg, Options& o) {
  uint16_t segment = 0;
  for (size_t i = 2; i < arg.size() && hex_digit(arg[i]) >= 0; ++i) {
    // Only the low 16 bits survive, so of "1B800" the last four digits count; no digits at all
    // give segment 0.
    segment = static_cast<uint16_t>(segment * 16u + static_cast<unsigned>(hex_digit(arg[i])));
  }
  o.video_segment = segment;
  // Always sets colour, so "-c" followed by "-sB000,m" ends up monochrome.
  o.colour = arg.size() >= 8 && arg[7] == 'c';
}

void bad_option(Options& o, const std::string& arg) {
  o.messages.push_back("FEHLER: unbekannter Schalter '" + arg + "'\n");
  o.usage_error = true;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args, bool linked_script) {
  Options o;
  for (const std::string& arg : args) {
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) {
      o.messages.push_back("FEHLER: unbekanntes Schalter-Zeichen '" + arg + "'\n");
      o.usage_error = true;
      continue;
    }
    // A lone "-" yields the zero character and ends in the default case as a bad option.
    const char letter = arg.size() > 1 ? arg[1] : '\0';
    switch (letter) {
      case 'c': o.colour = true; break;
      case 'm': o.colour = false; break;
      case 's': read_segment_option(arg, o); break;
      case 'f':
        if (linked_script) bad_option(o, arg);
        else o.script = arg.substr(2);
        break;
      default: bad_option(o, arg); break;
    }
  }
  return o;
}

std::string usage_text(bool linked_script) {
  std::string t =
      "\n"
      "Aufruf: INSTALL <Optionen>\n"
      "        Optionen: -Zeichen<Opt> oder /Zeichen<Opt>\n"
      "\n"
      "   -m        Monochrom-Anzeige\n"
      "   -c        Farbanzeige\n"
      "   -saaaa,m  Bildschirmadapter an Adresse aaaa (hex),             Typ m (M oder C)\n"
      "\n";
  if (!linked_script) t += "   -fname    bearbeite Script <Name>\n";
  return t;
}

}  // namespace dosinst
