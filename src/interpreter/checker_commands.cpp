// The checker's reading of commands: each one's arguments as its handler
// reads them, block nesting, label references and the variables commands
// set.
#include "interpreter/checker_reader.h"

namespace dosinst::checking {

// Reads one command and recovers when its reading stops. The tokens left over are skipped up to
// the next command keyword or ':', so one mistake does not produce a string of follow-up findings.
void Checker::command() {
  const size_t start = i_;
  try {
    dispatch();
  } catch (const Stop&) {
    // Go on at the next command keyword, as a reader would.
    if (i_ == start) advance();
    while (code() != TOK_END && !is_command(code()) && !is_char(':')) advance();
  }
}

// Sorts out labels and tokens that cannot begin a command, then steps past the keyword so that
// each case starts at the first argument. The place of the keyword is kept for findings about the
// command as a whole.
void Checker::dispatch() {
  const int16_t c = code();
  const Place at = here();
  if (c == TOK_END) return;
  if (is_char(':')) {
    advance();
    if (code() != TOK_IDENT) stop("label name expected after ':', found " + shown());
    return advance();
  }
  if (c == TOK_IDENT) stop("unknown command '" + text() + "'");
  if (c >= TOK_KEYWORD && !is_command(c)) stop("'" + text() + "' is not a command");
  if (c < TOK_KEYWORD) stop("command expected, found " + shown());
  advance();
  switch (c) {
    case KW_LET: return let_command();
    case KW_GOTO: case KW_GOSUB: {
      const Place target = here();
      // Only a target whose text is known without running can be checked against the labels; a
      // computed one is read and passed over.
      if (Literal l = string_expression()) use_label(*l, target, c == KW_GOTO ? "goto" : "gosub");
      return;
    }
    case KW_IF:
      number_expression();
      if (code() != KW_THEN) stop("'then' expected, found " + shown());
      advance();
      // The three stacks hold the places of open blocks: 0 for if, 1 for while, 2 for repeat. An
      // if is entered once its 'then' has been read.
      return blocks_[0].push_back(at);
    case KW_ELSE:
      // Looks at the stack without popping it, because the block stays open until endif.
      if (blocks_[0].empty()) add(at, true, "'else' without 'if'");
      return;
    case KW_ENDIF: return close_block(0, at, "'endif' without 'if'");
    case KW_WHILE:
      blocks_[1].push_back(at);
      return number_expression();
    case KW_ENDWHILE: return close_block(1, at, "'endwhile' without 'while'");
    case KW_REPEAT: return blocks_[2].push_back(at);
    case KW_UNTIL:
      // The block closes before the condition is read, so a mistake in the condition does not
      // leave the repeat looking open.
      close_block(2, at, "'until' without 'repeat'");
      return number_expression();
    case KW_MSG: return msg_command(at);
    case KW_MENU: return menu_command(at);
    case KW_MASK: return mask_command(at);
    case KW_BACK: string_argument(); string_argument(); string_argument(); return;
    case KW_ECHOWIN: number_expression(); number_expression(); number_expression(); number_expression(); return;
    case KW_ECHO: string_argument(); return;
    case KW_BEEP:
      // Numbers come in pairs, so four of them take two passes and a bare beep takes none.
      while (starts_number()) {
        number_expression();
        number_expression();
      }
      return;
    case KW_LIST:
      // Recorded before the arguments are read, so a mistake in them does not also make later
      // reads of _p1 look unset.
      set_variable("_p1", at);
      string_argument();
      if (starts_number()) {
        number_expression();
        number_expression();
      }
      return;
    case KW_GETHD: return set_variable("HD", at);
    // Four numbers come first; from there on the arguments are those of exec.
    case KW_EXECWIN: number_expression(); number_expression(); number_expression(); number_expression(); [[fallthrough]];
    case KW_EXEC: case KW_EXECP: case KW_EXECQUIET:
      set_variable("retcode&", at);
      string_argument();
      if (starts_string()) string_argument();
      return;
    case KW_SETHELP:
      if (starts_string()) {
        const Place target = here();
        Literal l = string_argument();
        // An empty literal names no label, so it is not looked up.
        if (l && !l->empty()) use_label(*l, target, "sethelp");
      }
      return;
    case KW_HOTKEY: {
      number_expression();
      number_expression();
      const Place target = here();
      Literal l = string_argument();
      if (l && !l->empty()) use_label(*l, target, "hotkey");
      return;
    }
    case KW_CD: case KW_CHDRIVE: case KW_MD: case KW_RD:
      set_variable("_p1", at);
      string_argument();
      return;
    case KW_DELTREE: case KW_MODOPEN: case KW_MODPATH: string_argument(); return;
    case KW_COPY: case KW_REN: case KW_DEL: return file_group_command(c, at);
    case KW_FILEOPEN: set_variable("_p1", at); number_expression(); string_argument(); return;
    case KW_FILEWRITE: number_expression(); string_argument(); return;
    case KW_FILECLOSE: return number_expression();
    case KW_INIWRITE: case KW_INICHANGE:
      string_argument(); string_argument(); string_argument();
      // The optional number sits between the third string and the last one, and is recognised by
      // how its first token looks.
      if (starts_number()) number_expression();
      string_argument();
      return;
    case KW_EXTRACT: {
      set_variable("_p1", at);
      int names = 0;
      for (; starts_string(); ++names) string_argument();
      // Counts the strings instead of demanding two, so a short list is reported at the keyword
      // and the reading goes on normally.
      if (names < 2) add(at, true, "extract needs an archive and a target directory");
      return;
    }
    case KW_CPUDETECT: return set_variable("cpu", at);
    case KW_VIDEODETECT: return set_variable("video", at);
    // The second string is the name of the variable that receives the value, so it counts as a
    // setting.
    case KW_MODGETVAL: string_argument(); return set_named(string_argument(), at);
    case KW_MODGETPROG: string_argument(); set_named(string_argument(), at); return set_named(string_argument(), at);
    case KW_MODSETVAL: case KW_MODSETPROG:
      if (code() == KW_TOP || code() == KW_BOTTOM) advance();
      string_argument(); string_argument();
      if (c == KW_MODSETPROG) string_argument();
      return;
    default:  // return, leave, quit, pushd, popd, echooff, waitkey, modclose: no arguments
      return;
  }
}

// The trailing '&' decides which kind of value is read. Only the first token of the value is
// tested for a literal of the wrong kind: let n& = "5" and let s = 5 both stop here.
void Checker::let_command() {
  if (code() != TOK_IDENT) stop("variable name expected after 'let', found " + shown());
  const std::string name = text();
  const Place at = here();
  advance();
  expect_char('=');
  const bool numeric = name.back() == '&';
  if (numeric && code() == TOK_STRING) stop("string literal stored in the numeric variable '" + name + "'");
  if (!numeric && code() == TOK_NUMBER) stop("number literal stored in the string variable '" + name + "' (use str())");
  set_variable(name, at);
  if (numeric) return number_expression();
  const Place value = here();
  Literal l = string_expression();
  // The length is known only for a literal result; 127 characters pass and 128 are an error.
  if (l && l->size() > static_cast<size_t>(MAX_STRING)) {
    add(value, true, "value of " + std::to_string(l->size()) + " characters for '" + name + "', which holds 127");
  }
}

void Checker::set_named(const Literal& name, Place at) {
  // A name computed at run time has no literal here, so nothing is recorded for it.
  if (name && !name->empty()) set_variable(*name, at);
}

void Checker::close_block(int kind, Place at, const char* unmatched) {
  // An unmatched end is reported and leaves the stacks as they are.
  if (blocks_[kind].empty()) return add(at, true, unmatched);
  blocks_[kind].pop_back();
}

// Meant for the end of the pass, when whatever is still on a stack was never closed; each such
// block is reported where it opened.
void Checker::report_open_blocks() {
  static const char* const OPEN[] = {"'if' without 'endif'", "'while' without 'endwhile'", "'repeat' without 'until'"};
  for (int kind = 0; kind < 3; ++kind) {
    for (const Place& p : blocks_[kind]) add(p, true, OPEN[kind]);
  }
}

// Reads the texts, then the optional 'msgopt' part, in which each option is two strings and a
// label name, and finally 'endmsg'.
void Checker::msg_command(Place at) {
  string_argument();
  while (starts_string()) string_expression();
  size_t options = 0;
  if (code() == KW_MSGOPT) {
    // The first advance steps over 'msgopt', the later ones over the label that ended the option
    // before.
    for (advance(); starts_string(); advance()) {
      string_expression();
      string_argument();
      if (code() != TOK_IDENT) stop("label name expected in 'msgopt', found " + shown());
      // The name is cut to the label length before it is noted, so the lookup works with the
      // shortened form.
      use_label(text().substr(0, LABEL_CHARS), here(), "msgopt");
      ++options;
    }
  }
  // Too many options do not end the reading, so the ninth and later ones still have their labels
  // checked.
  if (options > MSG_OPTIONS) add(at, true, "msg with " + std::to_string(options) + " options; at most 8");
  if (code() != KW_ENDMSG) stop("'endmsg' expected, found " + shown());
  advance();
}

void Checker::menu_command(Place at) {
  string_argument();
  size_t entries = 0;
  for (; starts_string(); advance(), ++entries) {
    string_expression();
    string_expression();
    // The loop step still runs, so it passes the 'return' and counts the entry towards the limit
    // of 20.
    if (code() == KW_RETURN) continue;
    if (code() != TOK_IDENT) stop("label name or 'return' expected in the menu, found " + shown());
    use_label(text().substr(0, LABEL_CHARS), here(), "menu entry");
  }
  if (entries > MENU_ENTRIES) add(at, true, "menu with " + std::to_string(entries) + " entries; at most 20");
  if (code() != KW_ENDMENU) stop("'endmenu' expected, found " + shown());
  advance();
}

// Reads the optional position, two numbers and then items up to 'endmask'. A missing 'endmask'
// cannot loop forever, because mask_item stops at any token that is not an item, the end of the
// script included. After such a stop neither the button check nor the setting of MaskRet& is
// reached.
void Checker::mask_command(Place at) {
  string_argument();
  if (code() == KW_POS) {
    advance();
    number_expression();
    number_expression();
  }
  number_expression();
  number_expression();
  bool has_exit = false;
  while (code() != KW_ENDMASK) mask_item(has_exit);
  advance();
  if (!has_exit) add(at, true, "mask without a button that ends it");
  set_variable("MaskRet&", at);
}

// Reads one item: its keyword, two numbers and then what its kind needs. It sets has_exit when a
// button can end the mask and otherwise leaves it alone, so one such button is enough for the
// whole mask.
void Checker::mask_item(bool& has_exit) {
  const int16_t item = code();
  const Place at = here();
  if (item != KW_TEXT && item != KW_FIELD && item != KW_BUTTON && item != KW_CHECK && item != KW_SELECT) {
    stop("'endmask' expected, found " + shown());
  }
  advance();
  number_expression();
  number_expression();
  switch (item) {
    case KW_TEXT: string_argument(); return;
    case KW_FIELD: {
      // The first string names the variable the field fills, so a literal one counts as set by the
      // mask.
      set_named(string_argument(), at);
      number_expression();
      if (!starts_string()) return;
      const Place where = here();
      Literal t = string_argument();
      if (t && options_.template_problem) {
        const std::string problem = options_.template_problem(*t);
        if (!problem.empty()) add(where, false, "field template '" + *t + "': " + problem);
      }
      return;
    }
    case KW_BUTTON: {
      string_argument();
      if (!starts_number()) {
        has_exit = true;  // the result is 1
        return;
      }
      // Must look before the expression is read, while the index is still on the number. Only a
      // plain 0 counts as zero: in 0 + 1 a character token follows, so the button is taken as one
      // that may end the mask.
      const bool zero = code() == TOK_NUMBER && tokens_[i_].number == 0 && tokens_[i_ + 1].code != TOK_CHAR;
      number_expression();
      if (!zero) has_exit = true;
      return;
    }
    case KW_CHECK: string_argument(); set_named(string_argument(), at); return;
    default:  // select
      string_argument();
      set_named(string_argument(), at);
      while (starts_string()) string_argument();
      return;
  }
}

// The commands share a list of names that runs as long as strings follow. All three set _p1, copy
// and ren also _p2, and only copy may start with a number.
void Checker::file_group_command(int16_t c, Place at) {
  set_variable("_p1", at);
  if (c != KW_DEL) set_variable("_p2", at);
  if (c == KW_COPY && starts_number()) number_expression();
  int names = 0;
  for (; starts_string(); ++names) string_argument();
  // copy "a" gives one name and is reported; del has no minimum here.
  if (c != KW_DEL && names < 2) add(at, true, std::string(c == KW_COPY ? "copy" : "ren") + " needs a source and a target");
}

}  // namespace dosinst::checking
