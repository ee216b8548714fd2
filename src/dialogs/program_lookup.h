// Finding the program an exec command names, the way DOS looks for a
// command (current directory, then each PATH directory; the name, then
// with .COM and .EXE), over the emulated drives and then the host's own
// PATH; and splitting its arguments string into arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosinst {

class Dos;

// The host path of the program, or none when it is found nowhere.
// `host_search_path` is the host's PATH (colon-separated), searched only
// for a name without a directory part.
std::optional<std::string> find_program(const Dos& dos, const std::string& name,
                                        const std::string& host_search_path);

// An executable host file of that name in a directory of the host's PATH.
std::optional<std::string> find_on_host_path(const std::string& name, const std::string& host_search_path);

// A DOS program (an MZ executable or a .COM file), which runs only through
// the host's DOS runner.
bool is_dos_program(const std::string& host_path);

// Arguments split at blanks; double quotes group blanks into an argument
// and are not part of it. No shell ever sees the text.
std::vector<std::string> split_arguments(std::string_view text);

}  // namespace dosinst
