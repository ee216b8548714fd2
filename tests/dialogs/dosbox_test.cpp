// DOS programs started by the exec commands run in DOSBox (--dos-runner
// dosbox), headless: small programs assembled with nasm by the tests, and
// the run's exit code, screen and files checked afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "dialogs/dos_programs.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "startup/startup.h"
#include "dialogs/screen_text.h"
#include "support/disk_images.h"
#include "support/headless_run.h"
#include "support/in_process_run.h"

extern char** environ;

namespace dosinst::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> DOSBOX{"--dos-runner", "dosbox"};

std::vector<std::string> with(std::vector<std::string> more) {
  std::vector<std::string> options = DOSBOX;
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// Entries of a folder whose names begin with `prefix`.
std::vector<std::string> entries_starting(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
  return out;
}

// Processes whose parent is this test process (what a run may leave).
std::vector<int> our_children() {
  std::vector<int> out;
  DIR* d = opendir("/proc");
  while (const dirent* e = d != nullptr ? readdir(d) : nullptr) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 1));
    char state = 0;
    int parent = 0;
    fields >> state >> parent;
    if (parent == getpid()) out.push_back(pid);
  }
  if (d != nullptr) closedir(d);
  return out;
}

TEST(DosBox, ExitCodesComeBackExactly) {
  TempDir c;
  for (const int code : {0, 3, 200, 255}) write_dos_program(c, "EXIT" + std::to_string(code) + ".COM", "quit " + std::to_string(code));
  std::string script;
  for (const int code : {0, 3, 200, 255})
    script += "let retcode& = 77\nexecquiet \"EXIT" + std::to_string(code) + "\"\nlet r = r + str(retcode&) + \",\"\n";
  const RunResult r = run_script(script + "echo \"codes:\" + r\nquit\n", "", DOSBOX, &c);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(screen_contains(r.last_screen(), "codes:0,3,200,255,")) << r.last_screen()[0];
}

// A front end for in-process runs that keeps the displayed screen each
// time it is reported drawn, and the notices for standard error.
class RecordingFrontEnd : public QuietFrontEnd {
 public:
  void screen_drawn(Machine& m) override {
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) {
      std::string text;
      for (int column = 0; column < 80; ++column) text += static_cast<char>(m.displayed_screen()[2 * (row * 80 + column)]);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
      rows.push_back(text);
    }
    screens.push_back(rows);
  }
  void notice(const std::string& line) override { notices.push_back(line); }
  std::vector<std::vector<std::string>> screens;
  std::vector<std::string> notices;
};

struct InProcessDosBox {
  Machine m;
  RecordingFrontEnd front;
  int exit_code = -1;
  InProcessDosBox(const TempDir& c, const std::string& script) : m(config(c)) {
    m.set_front_end(&front);
    RunSettings s;
    s.exec.dos_runner = DosRunnerKind::dosbox;
    exit_code = run_script_text(m, command_table(), script, s);
  }
  static MachineConfig config(const TempDir& c) {
    MachineConfig k;
    k.dos.drives.push_back(DriveMapping{'C', c.path(), DriveType::hard_disk, "", false});
    return k;
  }
  // The last screen shown whose row (1-based) has the text at the column,
  // or none.
  const std::vector<std::string>* shown(const std::string& text, int row, int column) const {
    for (auto it = front.screens.rbegin(); it != front.screens.rend(); ++it) {
      const auto& s = *it;
      const std::string& r = s[static_cast<size_t>(row - 1)];
      if (r.size() >= static_cast<size_t>(column - 1) && r.compare(static_cast<size_t>(column - 1), text.size(), text) == 0)
        return &s;
    }
    return nullptr;
  }
};

// What the program left on its text screen is what exec and execp show,
// execwin shows the rows around its cursor in its window, execquiet
// nothing.
TEST(DosBox, TheProgramsScreenIsShownWhereTheCommandShowsOutput) {
  TempDir c;
  write_dos_program(c, "SHOW.COM", "print 'Erste Zeile', 13, 10, 'Zweite Zeile'\nquit 1");
  const std::string back = "back \"Installation\" \"V1\" \"Unten\"\n";
  struct Case {
    const char* command;
    int row, column;  // where "Erste Zeile" shows; 0 for nowhere
  };
  const Case cases[] = {{"exec", 1, 1}, {"execwin 20 5 40 10", 5, 20}, {"execquiet", 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    InProcessDosBox r(c, back + k.command + " \"SHOW\"\nquit\n");
    ASSERT_EQ(r.exit_code, 0);
    if (k.row == 0) {
      for (const auto& s : r.front.screens)
        for (const auto& row : s) EXPECT_EQ(row.find("Zeile"), std::string::npos);
      continue;
    }
    const std::vector<std::string>* s = r.shown("Erste Zeile", k.row, k.column);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ((*s)[static_cast<size_t>(k.row)].substr(static_cast<size_t>(k.column - 1), 12), "Zweite Zeile");
  }
  // execp: its key prompt stands under the program's screen.
  const RunResult r = run_script("execp \"SHOW\"\necho \"rc=\" + str(retcode&)\nquit\n", "snap Enter", DOSBOX, &c);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto& during = r.screens.front();
  EXPECT_EQ(row_of(during, 1), "Erste Zeile");
  EXPECT_EQ(row_of(during, 2), "Zweite Zeile");
  for (int row = 3; row <= 24; ++row) EXPECT_EQ(row_of(during, row), "") << row;
  EXPECT_EQ(columns(row_of(during, 25), 21, 39), "Bitte eine Taste drücken oder Mausclick");
  EXPECT_TRUE(screen_contains(r.last_screen(), "rc=1"));
}

// The command tail as DOS gives it: the arguments text after one blank,
// quotes and all, cut at 126 characters.
TEST(DosBox, ArgumentsReachTheProgramAsItsCommandTail) {
  TempDir c;
  write_dos_program(c, "TAIL.COM", "call print_tail\nprint ' '\nmov al, [80h]\nxor ah, ah\ncall print_number\nquit 0");
  const std::string long_text(200, 'x');
  struct Case {
    std::string arguments;
    std::string shown;
  };
  const Case cases[] = {
      {"eins \"zwei drei\" vier", "[ eins \"zwei drei\" vier] 22"},
      {"", "[] 0"},
      {long_text, "[ " + std::string(125, 'x') + "] 126"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.arguments);
    const std::string args = k.arguments.empty() ? "" : " '" + k.arguments + "'";
    const RunResult r = run_script("execp \"TAIL\"" + args + "\nquit\n", "snap Enter", DOSBOX, &c);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string text;
    for (int row = 1; row <= 3; ++row) text += row_of(r.screens.front(), row);
    EXPECT_EQ(text, k.shown);
  }
}

// A file the program writes on C: is on the host afterwards and the
// script reads it through the emulated DOS, also through a handle that
// was open before the program ran.
TEST(DosBox, AFileWrittenOnCIsSeenByTheScript) {
  TempDir c;
  write_dos_program(c, "WRITE.COM", R"(
        mov ah, 3Ch
        xor cx, cx
        mov dx, name
        int 21h
        jc failed
        mov bx, ax
        mov ah, 40h
        mov cx, 14
        mov dx, text
        int 21h
        mov ah, 3Eh
        int 21h
        quit 0
failed: quit 1
name:   db 'C:\NEU\DATEI.TXT', 0
text:   db 'vom Programm', 13, 10
)");
  c.mkdir("NEU");
  const RunResult r = run_script("execquiet \"WRITE\"\nfileopen 1 \"C:\\NEU\\DATEI.TXT\"\nlet z = fileread(1)\n"
                                 "fileclose 1\necho \"rc=\" + str(retcode&) + \" z=\" + z\nquit\n",
                                 "", DOSBOX, &c);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(c.read("NEU/DATEI.TXT"), "vom Programm\r\n");
  EXPECT_TRUE(screen_contains(r.last_screen(), "rc=0 z=vom Programm")) << r.last_screen()[0];
}

// A program that prints the label of drive A: (the volume entry that
// A:\*.* finds) or "kein Name", and ends with `exit_code`.
std::string label_program(int exit_code) {
  const std::string quit = "        quit " + std::to_string(exit_code) + "\n";
  return R"(
        mov ah, 1Ah
        mov dx, 200h
        int 21h
        mov ah, 4Eh
        mov cx, 8
        mov dx, pattern
        int 21h
        jc .none
        mov si, 200h + 1Eh
        call print_asciiz
)" + quit + ".none:  print 'kein Name'\n" + quit + "pattern: db 'A:\\*.*', 0\n";
}

// The machine the installer saw: drive types and labels, the current
// directory of each drive, the environment, the DOS version and the mouse.
TEST(DosBox, TheProgramSeesTheInstallersMachine) {
  TempDir c, floppy, cd;
  floppy.write("README.TXT", "x");
  c.mkdir("SUB");
  write_dos_program(c, "LABEL.COM", label_program(0));
  write_dos_program(c, "SUB/WHERE.COM", R"(
        mov ah, 19h
        int 21h
        add al, 'A'
        mov dl, al
        mov ah, 2
        int 21h
        print ':\'
        mov ah, 47h
        xor dl, dl
        mov si, 200h
        int 21h
        mov si, 200h
        call print_asciiz
        quit 0
)");
  write_dos_program(c, "ENV.COM", R"(
        mov di, name
        mov cx, 6
        call print_variable
        quit 0
name:   db 'GRUSS='
)");
  write_dos_program(c, "VERSION.COM", R"(
        mov ah, 30h
        int 21h
        push ax
        xor ah, ah
        call print_number
        print '.'
        pop ax
        mov al, ah
        xor ah, ah
        call print_number
        quit 0
)");
  write_dos_program(c, "MOUSE.COM", R"(
        xor ax, ax
        int 33h
        or ax, ax
        jz .none
        print 'Maus da'
        quit 0
.none:  print 'keine Maus'
        quit 0
)");
  struct Case {
    const char* script;
    std::vector<std::string> options;
    const char* shown;
  };
  const std::string a = "A=" + floppy.path() + ",floppy,label=DISK1";
  const Case cases[] = {
      {"execp \"LABEL\"", {"--drive", a}, "DISK1"},
      {"cd \"\\SUB\"\nexecp \"WHERE\"", {}, "C:\\SUB"},
      {"execp \"ENV\"", {"--env", "GRUSS=Hallo Welt"}, "Hallo Welt"},
      {"execp \"VERSION\"", {}, "6.22"},
      {"execp \"VERSION\"", {"--dos-version", "5.00"}, "5.0"},
      {"execp \"MOUSE\"", {"--no-mouse"}, "keine Maus"},
      {"execp \"MOUSE\"", {"--mouse"}, "Maus da"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.script);
    const RunResult r = run_script(std::string(k.script) + "\nquit\n", "snap Enter", with(k.options), &c);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(row_of(r.screens.front(), 1), k.shown);
  }
}

// A program that writes a file on R: and then reads C:\NOTE.TXT's first
// line from R:'s README.TXT: what DOSBox let it do.
const std::string TRY_WRITE = R"(
        mov ah, 3Ch
        xor cx, cx
        mov dx, name
        int 21h
        jc .refused
        mov bx, ax
        mov ah, 3Eh
        int 21h
        print 'geschrieben '
        jmp .read
.refused:
        print 'abgelehnt '
.read:  mov ax, 3D00h
        mov dx, readme
        int 21h
        jc .none
        mov bx, ax
        mov ah, 3Fh
        mov cx, 9
        mov dx, 300h
        int 21h
        mov byte [300h + 9], '$'
        mov ah, 9
        mov dx, 300h
        int 21h
        quit 0
.none:  print '-'
        quit 0
name:   db 'R:\NEU.TXT', 0
readme: db 'R:\README.TXT', 0
)";

// Drives nothing may write stay as they were: a CD-ROM refuses the file;
// a small read-only drive and an image drive reach DOSBox as a throw-away
// copy of their own type, whose change is dropped and reported; the files
// are read all the same.
TEST(DosBox, ReadOnlyAndImageDrivesStayAsTheyWere) {
  TempDir c, folder, images;
  write_dos_program(c, "TRY.COM", TRY_WRITE);
  folder.write("README.TXT", "Lies mich\r\n");
  const std::string image = images.path() + "/DISK1.IMG";
  make_fat_image(image, 1440, "DISK1", {{"README.TXT", "Lies mich\r\n", "", 0}});
  const std::string image_bytes = read_bytes(image);
  struct Case {
    std::string drive;
    std::string shown;
    bool dropped;  // standard error tells of a dropped change
  };
  const Case cases[] = {
      {"R=" + folder.path() + ",cdrom", "abgelehnt Lies mich", false},
      {"R=" + folder.path() + ",ro", "geschrieben Lies mich", true},
      {"R=" + image + ",floppy", "geschrieben Lies mich", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.drive);
    const RunResult r = run_script("execp \"TRY\"\nquit\n", "snap Enter", with({"--drive", k.drive}), &c);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(row_of(r.screens.front(), 1), k.shown);
    EXPECT_EQ(r.err.find("C:\\TRY.COM changed the read-only drive R: in DOSBox; the changes were dropped") !=
                  std::string::npos,
              k.dropped)
        << r.err;
    EXPECT_FALSE(folder.exists("NEU.TXT"));
    EXPECT_FALSE(folder.exists("neu.txt"));
    EXPECT_EQ(read_bytes(image), image_bytes);
  }
}

// A DOS program that lies on an image drive runs from there, and sees the
// image's label.
TEST(DosBox, AProgramOnAnImageDriveRuns) {
  TempDir c, images, work;
  write_dos_program(work, "LABEL.COM", label_program(7));
  const std::string image = images.path() + "/SETUP.IMG";
  make_fat_image(image, 1440, "SETUP1", {{"SUB/", "", "", 0}, {"SUB/LABEL.COM", work.read("LABEL.COM"), "", 0}});
  const RunResult r = run_script("execp \"A:\\SUB\\LABEL\"\necho \"rc=\" + str(retcode&)\nquit\n", "snap Enter",
                                 with({"--drive", "A=" + image + ",floppy"}), &c);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(row_of(r.screens.front(), 1), "SETUP1");
  EXPECT_TRUE(screen_contains(r.last_screen(), "rc=7"));
  EXPECT_EQ(r.err, "");
}

// A program that waits for a key which never comes is ended after
// --dos-timeout seconds as by a signal (high byte 2); standard error says
// so, and nothing of DOSBox is left: no process, no private folder, and
// nothing in the user's home.
TEST(DosBox, AWaitingProgramIsEndedAfterTheTimeout) {
  TempDir c, tmp, home;
  write_dos_program(c, "WAIT.COM", "print 'Taste?'\nxor ax, ax\nint 16h\nquit 0");
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home != nullptr ? old_home : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  setenv("HOME", home.path().c_str(), 1);
  const RunResult r = run_script("execquiet \"WAIT\"\necho \"rc=\" + str(retcode&)\nquit\n", "",
                                 with({"--dos-timeout", "2"}), &c);
  unsetenv("TMPDIR");
  if (old_home != nullptr) setenv("HOME", saved_home.c_str(), 1);
  else unsetenv("HOME");
  EXPECT_TRUE(fs::is_empty(home.path())) << "something was written to the home folder";
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(screen_contains(r.last_screen(), "rc=512")) << r.last_screen()[0];
  EXPECT_NE(r.err.find("C:\\WAIT.COM was ended after --dos-timeout 2 s"), std::string::npos) << r.err;
  EXPECT_TRUE(our_children().empty());
  EXPECT_TRUE(entries_starting(tmp.path(), "dosinst-dosbox-").empty());
}

// Causes outside the script: the program does not start (ErrExec runs)
// and standard error says why, once.
TEST(DosBox, ACauseOutsideTheScriptIsAStartFailureThatStandardErrorNames) {
  TempDir c, y;
  write_dos_program(c, "OK.COM", "quit 0");
  const std::string script = "let spur = \"\"\nexecquiet \"OK\"\nexecquiet \"OK\"\necho \"spur=\" + spur\nquit\n"
                             ":ErrExec\nlet spur = spur + \"x\"\nreturn\n";
  struct Case {
    const char* why;
    std::vector<std::string> options;
    const char* path;  // the host PATH during the run
    std::string told;
  };
  const char* host_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  const Case cases[] = {
      {"no DOSBox on the PATH", {}, "/nonexistent",
       "C:\\OK.COM was not started: --dos-runner dosbox needs DOSBox (dosbox on the PATH)"},
      {"no letter above Y: for the helper", {"--drive", "Y=" + y.path()}, host_path,
       "C:\\OK.COM was not started: DOSBox needs a free drive letter above every mapped drive (below Y:)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const std::string saved = host_path != nullptr ? host_path : "";
    setenv("PATH", k.path, 1);
    const RunResult r = run_script(script, "", with(k.options), &c);
    setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(screen_contains(r.last_screen(), "spur=xx")) << r.last_screen()[0];
    const std::string line = "dosinst: " + k.told + "\n";
    const size_t first = r.err.find(line);
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line, first + 1), std::string::npos) << r.err;
  }
}

// Processes whose command line mentions the text (a test's own folder).
std::vector<int> processes_mentioning(const std::string& text) {
  std::vector<int> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const int pid = std::atoi(e.path().filename().c_str());
    if (pid <= 0 || pid == getpid()) continue;
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (line.find(text) != std::string::npos) out.push_back(pid);
  }
  return out;
}

// SIGTERM or SIGINT of the run while DOSBox runs a program: the run ends
// with 128 + the signal, DOSBox with it, and its private folder goes.
TEST(DosBox, ASignalOfTheRunEndsDosBoxToo) {
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    TempDir c, tmp;
    write_dos_program(c, "WAIT.COM", R"(
        mov ah, 3Ch
        xor cx, cx
        mov dx, name
        int 21h
        mov bx, ax
        mov ah, 40h
        mov cx, 2
        mov dx, name
        int 21h
        mov ah, 3Eh
        int 21h
        xor ax, ax
        int 16h
        quit 0
name:   db 'C:\DA.TXT', 0
)");
    c.write("INSTALL.SCR", "execquiet \"WAIT\"\nquit\n");
    const std::string bin = std::string(DOSINST_BINARY_DIR) + "/dosinst";
    std::vector<std::string> args{bin, "--headless", "--drive", "C=" + c.path(), "--dos-runner", "dosbox"};
    std::vector<std::string> env{"TMPDIR=" + tmp.path()};
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    bool started = false;
    for (int i = 0; i < 300 && !started; ++i) {
      started = c.exists("DA.TXT");
      if (!started) usleep(20000);
    }
    EXPECT_TRUE(started) << "the program did not start in DOSBox";
    EXPECT_FALSE(processes_mentioning(tmp.path()).empty()) << "no DOSBox seen";
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    const std::vector<int> left = processes_mentioning(tmp.path());
    for (int p : left) kill(p, SIGKILL);
    EXPECT_TRUE(left.empty()) << "DOSBox was left running";
    EXPECT_TRUE(entries_starting(tmp.path(), "dosinst-dosbox-").empty());
  }
}

// A program that is not there, or that DOS cannot load, fails to start:
// the script's ErrExec label runs, retcode& stays.
TEST(DosBox, AProgramThatCannotStartIsAStartFailure) {
  TempDir c;
  // An EXE whose header asks for more memory than DOS has: DOS refuses
  // to load it (error 8).
  std::string exe(64, '\0');
  const uint8_t header[] = {'M', 'Z', 64, 0, 1, 0, 0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x1C, 0};
  for (size_t i = 0; i < sizeof header; ++i) exe[i] = static_cast<char>(header[i]);
  exe[32] = '\xCD';  // int 20h
  exe[33] = '\x20';
  c.write("HUGE.EXE", exe);
  const std::string err_exec = ":ErrExec\nlet spur = \"errexec\"\nreturn\n";
  for (const char* program : {"NOPE.COM", "HUGE.EXE"}) {
    SCOPED_TRACE(program);
    const RunResult r = run_script("let retcode& = 77\nexec \"" + std::string(program) +
                                       "\"\necho \"weiter:\" + spur + str(retcode&)\nquit\n" + err_exec,
                                   "", DOSBOX, &c);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(screen_contains(r.last_screen(), "weiter:errexec77")) << r.last_screen()[0];
  }
}

}  // namespace
}  // namespace dosinst::test
