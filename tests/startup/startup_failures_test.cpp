// Start-up failures while the script is read: a linked script whose record
// is shorter than its length field, and a script file whose read fails.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "startup/linked_record_format.h"
#include "support/in_process_run.h"

namespace dosinst::test {
namespace {

// A minimal MZ file (records start at offset 64) with one plain record
// named SELF.SCR whose length field says `claimed` bytes but which holds
// only `data`.
std::string program_with_short_record(const std::string& data, uint32_t claimed) {
  namespace rec = linked_record;
  std::string file(64, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  file[2] = 64;
  file += rec::MAGIC;
  for (uint32_t v : {rec::LAST, claimed}) {
    for (int b = 0; b < 4; ++b) file.push_back(static_cast<char>(v >> (8 * b)));
  }
  std::string name = "SELF.SCR";
  name.resize(rec::NAME_SIZE, '\0');
  file += name;
  file.push_back(0);
  return file + data;
}

TEST(StartUpReading, ShortDataIsAReadError) {
  struct Case {
    const char* what;
    uint32_t claimed;
    int code;
    std::string console;
  };
  const std::string script = "quit";
  for (const Case& c : {Case{"length as stored", 4, 0, ""},
                        Case{"one byte missing", 5, 10, "ERROR: Read error while reading script.\n"},
                        Case{"far beyond the file", 30000, 10, "ERROR: Read error while reading script.\n"}}) {
    ScratchDir dir;
    dir.put("INSTALL.EXE", program_with_short_record(script, c.claimed));
    dir.put("INSTALL.SCR", "quit");  // never the fallback once the record is found
    InProcessResult r = run_in_process(dir);
    EXPECT_EQ(r.exit_code, c.code) << c.what;
    EXPECT_EQ(r.console, c.console) << c.what;
  }
}

TEST(StartUpReading, FailedFileReadIsAReadError) {
  ScratchDir dir;
  dir.put("INSTALL.SCR", "let a = 'x' quit");
  InProcessOptions o;
  o.faults = {DosFault{DosOp::read, "INSTALL.SCR", doserr::ACCESS_DENIED, 0, -1}};
  InProcessResult r = run_in_process(dir, o);
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.console, "ERROR: Read error while reading script.\n");
}

}  // namespace
}  // namespace dosinst::test
