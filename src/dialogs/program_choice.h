// Which way the program an exec command names is started, after what the
// user allows: a DOS program in DOSBox or through the runner command, a
// host program on its own terminal; or not at all, and then standard
// error is told once a run why and which option would start it.
#pragma once

#include <optional>
#include <string>

namespace dosinst {

struct Run;

enum class StartWay {
  dosbox,        // a DOS program, in DOSBox
  host_command,  // a host program, or a DOS program through the runner command
};

struct ProgramChoice {
  StartWay way = StartWay::host_command;
  std::string host_path;  // the program found
};

// None when the program is not found or may not start.
std::optional<ProgramChoice> choose_program(Run& run, const std::string& name);

// The host's PATH of this process.
std::string host_search_path();

}  // namespace dosinst
