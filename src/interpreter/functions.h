// The built-in functions of the expressions (except fileread, fileeof and
// iniread, which belong to the script's file commands). Each reads its own
// parenthesised arguments, starting at its keyword.
#pragma once

#include <cstdint>
#include <string>

namespace dosinst {

struct Run;

// string functions
std::string fn_curdir(Run& run);
std::string fn_curdrive(Run& run);
std::string fn_drive(Run& run);
std::string fn_path(Run& run);
std::string fn_name(Run& run);
std::string fn_ext(Run& run);
std::string fn_getenv(Run& run);
std::string fn_label(Run& run);
std::string fn_lower(Run& run);
std::string fn_upper(Run& run);
std::string fn_scopy(Run& run);
std::string fn_search(Run& run);
std::string fn_str(Run& run);

// numeric functions
int32_t fn_abs(Run& run);
int32_t fn_len(Run& run);
int32_t fn_pos(Run& run);
int32_t fn_strcmp(Run& run);
int32_t fn_sign(Run& run);
int32_t fn_diskfree(Run& run);
int32_t fn_disktotal(Run& run);
int32_t fn_diskused(Run& run);
int32_t fn_memfree(Run& run);
int32_t fn_fddtest(Run& run);

}  // namespace dosinst
