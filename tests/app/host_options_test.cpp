// The host command line: which arguments are host options, their values,
// and the message of every bad one.
#include <gtest/gtest.h>

#include <functional>

#include "app/host_options.h"

namespace dosinst {
namespace {

// Two tables of command lines drive parse_host_options: rows that must be accepted, whose callback
// inspects the filled HostOptions, and rows that must be refused with a given fragment in the
// error text. Each row starts with a new HostOptions and an empty error, so nothing carries over
// from the row before. Only the parser runs here, and it doesn't look at the host's file system,
// so folders such as /x or programs such as /opt/run need not exist.
struct GoodCase {
  std::vector<std::string> argv;
  std::function<void(const HostOptions&)> check;
};

TEST(HostOptions, GoodOptionsAreRead) {
  const GoodCase cases[] = {
      {{"--headless"}, [](const HostOptions& o) { EXPECT_TRUE(o.headless); }},
      {{"--drive", "a=/tmp,floppy,label=DISK1,ro"},
       [](const HostOptions& o) {
         // A failed ASSERT in a callback leaves only that callback. It keeps the indexing below
         // from reading an empty list, and the loop still goes on to the next row.
         ASSERT_EQ(o.drives.size(), 1u);
         // The letter is given as 'a' and stored in upper case, in line with the refusal table,
         // where C and c count as the same drive.
         EXPECT_EQ(o.drives[0].letter, 'A');
         EXPECT_EQ(o.drives[0].host_dir, "/tmp");
         EXPECT_EQ(o.drives[0].type, DriveType::floppy);
         EXPECT_EQ(o.drives[0].label, "DISK1");
         EXPECT_TRUE(o.drives[0].read_only);
       }},
      {{"--drive=C=/x,net", "--drive", "D=/y,cdrom", "--drive=E=/z"},
       [](const HostOptions& o) {
         // In --drive=C=/x,net the first = ends the option name and the second ends the letter, so
         // both spellings of an option yield the same kind of value.
         ASSERT_EQ(o.drives.size(), 3u);
         EXPECT_EQ(o.drives[0].type, DriveType::network);
         EXPECT_EQ(o.drives[1].type, DriveType::cdrom);
         // E names no type and no ro, so it shows the defaults: a hard disk that can be written
         // to.
         EXPECT_EQ(o.drives[2].type, DriveType::hard_disk);
         EXPECT_FALSE(o.drives[2].read_only);
       }},
      {{"--drive", "A=,floppy"}, [](const HostOptions& o) { EXPECT_EQ(o.drives.at(0).host_dir, ""); }},
      {{"--dos-version=3.30"},
       [](const HostOptions& o) {
         // The minor version is the two digits after the dot, so 3.30 gives 30. The refusal table
         // has 6.2, which could be taken for 2 or 20.
         EXPECT_EQ(o.dos_major, 3);
         EXPECT_EQ(o.dos_minor, 30);
       }},
      {{"--dos-version", "10.05"},
       [](const HostOptions& o) {
         // A major version may have two digits, and the leading zero of 05 counts as a decimal
         // place: 5, not 50.
         EXPECT_EQ(o.dos_major, 10);
         EXPECT_EQ(o.dos_minor, 5);
       }},
      {{"--cpu", "v20"}, [](const HostOptions& o) { EXPECT_EQ(o.cpu, CpuKind::v20); }},
      {{"--cpu=286"}, [](const HostOptions& o) { EXPECT_EQ(o.cpu, CpuKind::i286); }},
      {{"--video", "cga+mda"}, [](const HostOptions& o) { EXPECT_EQ(o.video.value_or(""), "cga+mda"); }},
      {{"--mouse", "--no-mouse"}, [](const HostOptions& o) { EXPECT_EQ(o.mouse, std::optional<bool>(false)); }},
      {{"--no-mouse", "--mouse"}, [](const HostOptions& o) { EXPECT_EQ(o.mouse, std::optional<bool>(true)); }},
      {{}, [](const HostOptions& o) { EXPECT_FALSE(o.mouse.has_value()); }},
      {{"--env", "TEMP=C:\\TMP", "--env=EMPTY="},
       [](const HostOptions& o) {
         ASSERT_EQ(o.env.size(), 2u);
         // The name ends at the first =. EMPTY= therefore stays as a variable with an empty value,
         // and A=B=C below keeps B=C as its value.
         EXPECT_EQ(o.env[0], (std::pair<std::string, std::string>{"TEMP", "C:\\TMP"}));
         EXPECT_EQ(o.env[1], (std::pair<std::string, std::string>{"EMPTY", ""}));
       }},
      {{"--env", "A=B=C"}, [](const HostOptions& o) { EXPECT_EQ(o.env.at(0).second, "B=C"); }},
      {{"--max-steps", "1000"}, [](const HostOptions& o) { EXPECT_EQ(o.max_steps, 1000u); }},
      {{"--keys", "-", "--screen=out.txt", "--screen-attrs"},
       [](const HostOptions& o) {
         // The parser hands on "-" unchanged. With value_or, an option that was not stored shows
         // up as a plain mismatch with the empty string.
         EXPECT_EQ(o.keys_file.value_or(""), "-");
         EXPECT_EQ(o.screen_file.value_or(""), "out.txt");
         EXPECT_TRUE(o.screen_attrs);
       }},
      {{"--program", "/x/SETUP.EXE"}, [](const HostOptions& o) { EXPECT_EQ(o.program.value_or(""), "/x/SETUP.EXE"); }},
      // Installer arguments keep their order around host options, and a
      // single dash is the installer's.
      {{"-c", "--headless", "/fA:\\X.SCR", "-m"},
       [](const HostOptions& o) {
         EXPECT_EQ(o.installer_args, (std::vector<std::string>{"-c", "/fA:\\X.SCR", "-m"}));
       }},
      {{"--record", "session.keys"}, [](const HostOptions& o) { EXPECT_EQ(o.record_file.value_or(""), "session.keys"); }},
      {{}, [](const HostOptions& o) { EXPECT_FALSE(o.record_file.has_value()); }},
      {{"--help"}, [](const HostOptions& o) { EXPECT_TRUE(o.help); }},
      {{"--version"}, [](const HostOptions& o) { EXPECT_TRUE(o.version); }},
      // Programs: nothing outside the drives by default, DOSBox when asked.
      {{},
       [](const HostOptions& o) {
         EXPECT_FALSE(o.exec.allow_host_programs);
         EXPECT_EQ(o.exec.dos_runner, DosRunnerKind::none);
         // An explicit --dos-runner=none gives the same kind as this default, so only
         // dos_runner_given tells the two apart.
         EXPECT_FALSE(o.exec.dos_runner_given);
         EXPECT_EQ(o.exec.dos_timeout_seconds, 300u);
       }},
      {{"--dos-runner", "dosbox", "--dos-timeout", "0"},
       [](const HostOptions& o) {
         EXPECT_EQ(o.exec.dos_runner, DosRunnerKind::dosbox);
         // Zero is a valid timeout, while --max-steps refuses it.
         EXPECT_EQ(o.exec.dos_timeout_seconds, 0u);
       }},
      {{"--dos-runner=none"},
       [](const HostOptions& o) {
         EXPECT_EQ(o.exec.dos_runner, DosRunnerKind::none);
         EXPECT_TRUE(o.exec.dos_runner_given);
       }},
      // A runner command may come before the option that allows it.
      {{"--dos-runner", "/opt/run \"a b\" -x", "--allow-host-programs"},
       [](const HostOptions& o) {
         EXPECT_TRUE(o.exec.allow_host_programs);
         EXPECT_EQ(o.exec.dos_runner, DosRunnerKind::command);
         // Double quotes group words and are themselves dropped, so the text splits into three
         // arguments and "a b" stays one of them.
         EXPECT_EQ(o.exec.runner_command, (std::vector<std::string>{"/opt/run", "a b", "-x"}));
       }},
      {{"--dos-runner", "/opt/run", "--allow-host-programs", "--dos-runner", "dosbox"},
       [](const HostOptions& o) {
         EXPECT_EQ(o.exec.dos_runner, DosRunnerKind::dosbox);
         // The last --dos-runner wins completely: the words of the earlier command must go too, or
         // a stale command would remain beside the dosbox kind.
         EXPECT_TRUE(o.exec.runner_command.empty());
       }},
  };
  for (const auto& c : cases) {
    HostOptions o;
    std::string error;
    SCOPED_TRACE(testing::PrintToString(c.argv));
    // A refused row ends the whole test here, so no callback ever judges options from a failed
    // parse.
    ASSERT_TRUE(parse_host_options(c.argv, o, error)) << error;
    c.check(o);
  }
}

struct BadCase {
  std::vector<std::string> argv;
  // Searched for anywhere in the error, so a row fixes only the telling words. An empty string
  // would match every message and test nothing.
  std::string message_part;
};

TEST(HostOptions, BadOptionsAreRefusedWithAMessage) {
  // Several rows sit just past a limit: the label TWELVECHARSX has 12 characters where 11 are
  // allowed, the long --max-steps value needs more than 64 bits, and 99999999999 seconds needs
  // more than 32.
  const BadCase cases[] = {
      {{"--frobnicate"}, "unknown host option '--frobnicate'"},
      {{"--"}, "unknown host option"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--drive"}, "--drive needs a value"},
      {{"--drive", "C"}, "X=DIR"},
      {{"--drive", "1=/tmp"}, "drive letter"},
      {{"--drive", "C=/tmp,zip"}, "unknown drive setting 'zip'"},
      {{"--drive", "C=/tmp,hd,floppy"}, "more than one drive type"},
      {{"--drive", "C=,hd"}, "only a floppy"},
      {{"--drive", "A=/a,label=TWELVECHARSX"}, "1 to 11"},
      {{"--drive", "C=/a", "--drive", "c=/b"}, "given twice"},
      {{"--cpu", "z80"}, "unknown processor 'z80'"},
      {{"--video", "tandy"}, "--video"},
      {{"--dos-version", "6"}, "no version X.YY"},
      {{"--dos-version", "6.2"}, "no version X.YY"},
      {{"--dos-version", "0.99"}, "no version X.YY"},
      {{"--dos-version", "a.bc"}, "no version X.YY"},
      {{"--env", "NOVALUE"}, "NAME=VALUE"},
      {{"--env", "=x"}, "NAME=VALUE"},
      {{"--max-steps", "0"}, "positive number"},
      {{"--max-steps", "-5"}, "positive number"},
      {{"--max-steps", "12x"}, "positive number"},
      {{"--max-steps=99999999999999999999999"}, "positive number"},
      {{"--keys="}, "--keys needs"},
      {{"--program="}, "--program needs"},
      {{"--record="}, "--record needs"},
      {{"--record"}, "--record needs a value"},
      {{"--dos-runner", "/opt/run"}, "needs --allow-host-programs"},
      {{"--dos-runner", ""}, "--dos-runner needs dosbox, none or a command"},
      {{"--dos-timeout", "-1"}, "--dos-timeout needs a number of seconds"},
      {{"--dos-timeout", "1.5"}, "--dos-timeout needs a number of seconds"},
      {{"--dos-timeout", "99999999999"}, "--dos-timeout needs a number of seconds"},
      {{"--allow-host-programs=yes"}, "takes no value"},
  };
  for (const auto& c : cases) {
    HostOptions o;
    std::string error;
    SCOPED_TRACE(testing::PrintToString(c.argv));
    // EXPECT rather than ASSERT, so one wrongly accepted row doesn't hide the results of the rows
    // after it.
    EXPECT_FALSE(parse_host_options(c.argv, o, error));
    EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace dosinst
