// Start-up and termination steps of the file commands, called by the
// start-up logic: the edit buffer is reserved before the script runs, and
// at every end of the program the held INI file and the numbered files
// are closed so that what the script wrote reaches the disk.
#pragma once

namespace dosinst {

struct Run;

void reserve_edit_buffer(Run& run);
void close_ini_file(Run& run);
void close_numbered_files(Run& run);

}  // namespace dosinst
