// Token codes and the 93 keywords of the script language, in table order:
// keyword i has the code 1000 + i.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dosinst {

// Negative, so it cannot collide with the token kinds from 0 or the keyword codes from 1000; one
// int16_t can hold them all.
inline constexpr int16_t TOK_END = -1;
inline constexpr int16_t TOK_STRING = 0;
inline constexpr int16_t TOK_NUMBER = 1;
inline constexpr int16_t TOK_IDENT = 2;
// The code does not tell which character was read; that is in the token's text, as
// build_label_table uses it to find ":".
inline constexpr int16_t TOK_CHAR = 3;
inline constexpr int16_t TOK_KEYWORD = 1000;
// Also sizes the handler arrays of CommandTable, so it must grow together with the enum and the
// name table.
inline constexpr int KEYWORD_COUNT = 93;

// Values count up from KW_ABS, so a name inserted in the middle shifts the codes after it. The
// order must match KEYWORD_NAMES: KW_CURDIR is 1005 and "curdir" stands at index 5.
enum Keyword : int16_t {
  KW_ABS = 1000, KW_BEEP, KW_CD, KW_CHDRIVE, KW_COPY, KW_CURDIR, KW_CURDRIVE, KW_DEL,
  KW_DISKFREE, KW_DISKTOTAL, KW_DISKUSED, KW_DRIVE, KW_ELSE, KW_ENDIF, KW_ENDMASK,
  KW_ENDMENU, KW_ENDMSG, KW_ENDWHILE, KW_EXEC, KW_EXECP, KW_EXT, KW_FIELD, KW_FILECLOSE,
  KW_FILEOPEN, KW_FILEREAD, KW_FILEWRITE, KW_GETENV, KW_GETHD, KW_GOSUB, KW_GOTO, KW_IF,
  KW_INIREAD, KW_INIWRITE, KW_LABEL, KW_LEAVE, KW_LEN, KW_LET, KW_LIST, KW_LOWER, KW_MASK,
  KW_MD, KW_MENU, KW_MSG, KW_MSGOPT, KW_NAME, KW_PATH, KW_POPD, KW_POS, KW_PUSHD, KW_QUIT,
  KW_RD, KW_REN, KW_REPEAT, KW_RETURN, KW_SEARCH, KW_SELECT, KW_SETHELP, KW_SIGN,
  KW_STRCMP, KW_TEXT, KW_THEN, KW_UNTIL, KW_UPPER, KW_WHILE, KW_ECHO, KW_ECHOWIN,
  KW_ECHOOFF, KW_STR, KW_BACK, KW_SCOPY, KW_EXTRACT, KW_WAITKEY, KW_BUTTON, KW_CHECK,
  KW_FILEEOF, KW_INICHANGE, KW_CPUDETECT, KW_VIDEODETECT, KW_MEMFREE, KW_FDDTEST,
  KW_EXECWIN, KW_EXECQUIET, KW_DELTREE, KW_HOTKEY, KW_MODOPEN, KW_MODCLOSE, KW_MODGETVAL,
  KW_MODSETVAL, KW_MODGETPROG, KW_MODSETPROG, KW_TOP, KW_BOTTOM, KW_MODPATH,
};
// The last code must be 1000 + 93 - 1. This catches a name added or dropped before KW_MODPATH, but
// not two names that changed places.
static_assert(KW_MODPATH == 1092);

// Too many names fail to compile, but too few would leave empty entries at the end without an
// error.
inline constexpr std::array<std::string_view, KEYWORD_COUNT> KEYWORD_NAMES = {
    "abs", "beep", "cd", "chdrive", "copy", "curdir", "curdrive", "del", "diskfree",
    "disktotal", "diskused", "drive", "else", "endif", "endmask", "endmenu", "endmsg",
    "endwhile", "exec", "execp", "ext", "field", "fileclose", "fileopen", "fileread",
    "filewrite", "getenv", "gethd", "gosub", "goto", "if", "iniread", "iniwrite", "label",
    "leave", "len", "let", "list", "lower", "mask", "md", "menu", "msg", "msgopt", "name",
    "path", "popd", "pos", "pushd", "quit", "rd", "ren", "repeat", "return", "search",
    "select", "sethelp", "sign", "strcmp", "text", "then", "until", "upper", "while", "echo",
    "echowin", "echooff", "str", "back", "scopy", "extract", "waitkey", "button", "check",
    "fileeof", "inichange", "cpudetect", "videodetect", "memfree", "fddtest", "execwin",
    "execquiet", "deltree", "hotkey", "modopen", "modclose", "modgetval", "modsetval",
    "modgetprog", "modsetprog", "top", "bottom", "modpath",
};

// The built-in functions whose value is a string, and those whose value is
// a number: an expression of that kind may begin with them.
constexpr bool is_string_function(int16_t token) {
  // Command keywords, literals and identifiers fall to the default, so a caller must test
  // separately for a string literal or variable.
  switch (token) {
    case KW_CURDIR: case KW_CURDRIVE: case KW_DRIVE: case KW_EXT: case KW_FILEREAD:
    case KW_GETENV: case KW_INIREAD: case KW_LABEL: case KW_LOWER: case KW_NAME: case KW_PATH:
    case KW_SEARCH: case KW_UPPER: case KW_STR: case KW_SCOPY:
      return true;
    default:
      return false;
  }
}

// Shares no keyword with is_string_function, so a function keyword has one kind of value.
constexpr bool is_number_function(int16_t token) {
  switch (token) {
    case KW_ABS: case KW_DISKFREE: case KW_DISKTOTAL: case KW_DISKUSED: case KW_LEN:
    case KW_POS: case KW_SIGN: case KW_STRCMP: case KW_FILEEOF: case KW_MEMFREE: case KW_FDDTEST:
      return true;
    default:
      return false;
  }
}

}  // namespace dosinst
