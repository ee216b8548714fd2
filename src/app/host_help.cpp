/*
 * Supplies the two texts that host_main prints for --help and --version before it returns 0, ahead
 * of any drive set-up. Neither function takes input or keeps state; each builds a new string per
 * call that already ends with a line end, so the caller adds none. The help is plain text and is
 * not generated from the option parser, the key-script parser or the exit code constants. A change
 * to an option, its default, a key name or an exit code therefore has to be made here by hand as
 * well.
 */
#include "app/host_help.h"

namespace dosinst {

// The text is one raw string literal: backslashes, quotes and line breaks between the opening and
// closing marks are printed exactly as typed, so A:\SETUP.SCR needs no doubled backslash. A
// closing parenthesis directly followed by a double quote would end the literal early and must not
// appear in the text. Usage starts right after the opening mark because a line break there would
// print as an empty first line. Indentation is output too, so new entries should keep the
// description column. Exit code 1 is described with --check and --undo, not in the list at the
// end.
std::string host_help_text() {
  return R"(Usage: dosinst [HOST OPTIONS] [INSTALLER OPTIONS]

Runs a DOS installer script on an emulated 80x25 PC, in this terminal or
headless. Arguments starting with "--" are host options (value after "=" or
as the next argument); all other arguments go, in order, to the installer:
  -c  colour attributes    -m  monochrome attributes
  -saaaa,m  video segment aaaa (hex), type m (c = colour)
  -fNAME    run the script file NAME (a DOS path such as A:\SETUP.SCR)

Host options:
  --drive X=DIR[,hd|floppy|net|cdrom][,label=NAME][,ro]
                     map drive X: to the host folder DIR (repeatable; default
                     hd). "A=,floppy" is a floppy drive without a disk. Without
                     any --drive, C: is the current folder. A DIR that is a
                     file is a FAT12/FAT16 disk image (floppy, or hard disk
                     with a partition table), read-only and write-protected;
                     its type comes from its size unless named. A floppy or
                     CD-ROM letter given again forms a disk set (Ctrl-F4 or
                     the key-script entry "disk X N" change disks)
  --program FILE     the program file: its linked records are read, its DOS
                     path gives the default script (.SCR) and FDD. Its folder
                     is found on the mapped drives, else mapped as a floppy
                     under the first free letter from A:. FILE may be a DOS
                     path (A:\INSTALL.EXE) on any mapped drive, an image too.
                     Default: C:\INSTALL.EXE
  --headless         no terminal: keys from --keys, snapshots to --screen,
                     virtual clock
  --keys FILE        key script for --headless ("-" reads standard input)
  --screen FILE      write screen snapshots to FILE
  --record FILE      terminal: write everything typed and clicked as a key
                     script to FILE, so the run can be repeated with
                     --headless --keys FILE
  --screen-attrs     snapshots also carry attributes and the cursor
  --screen-html FILE write the snapshots as one HTML page in their colours
                     (headless: every snap and the final screen; terminal:
                     the final screen, and F12 adds one unless the script
                     has a hot key for F12)
  --video ADAPTERS   vga (default), vga-mono, ega, ega-colour, ega-mono, cga,
                     mda, hercules, none; two joined by "+", the one in use
                     first (cga+mda)
  --cpu MODEL        8088 8086 v20 v30 80188 80186 286 386 486 modern (default)
  --dos-version X.YY DOS version reported (default 6.22)
  --mouse, --no-mouse
                     emulate a mouse or not (terminal: on when the terminal
                     reports the mouse; headless: on with --mouse or when the
                     key script clicks)
  --env NAME=VALUE   set a variable of the DOS environment (repeatable). The
                     DOS environment is the host's, with PATH taken from the
                     host variable DOSPATH.
  --max-steps N      end with exit code 4 after N script commands
  --log FILE         write one line per change the run makes on the emulated
                     drives (files and directories created, written, edited,
                     renamed, deleted) and per program it runs, with DOS and
                     host paths
  --journal DIR      keep in DIR (made; absent or empty) what is needed to
                     reverse every change of the run: first states of the
                     files and directories it touches, an intent line before
                     each change and its completion after
  --undo DIR         reverse the run of journal DIR, latest change first,
                     one line per action; refused (exit 1, nothing changed)
                     when a file changed since the run
  --force            with --undo: undo files changed since the run too
  --dry-run          with --undo: print the actions, change nothing
  --allow-host-programs
                     let the exec commands start host programs (found on the
                     drives, then on the host PATH); without it they fail to
                     start, so the installer never leaves its drives
  --dos-runner dosbox|none|CMD
                     how DOS programs (MZ or .COM) started by the exec
                     commands run: in DOSBox (dosbox on the PATH), not at all
                     (none, the default), or through the host command CMD
                     with the program's host path and its arguments added
                     (needs --allow-host-programs)
  --dos-timeout SECONDS
                     DOSBox without a window: end a DOS program that runs
                     longer than this, as if by a signal (default 300, 0 for
                     no limit)
  --trace FILE       write one line per command executed to FILE: the file's
                     own line, the command word, the values its expressions
                     gave (strings quoted), and a note where it did nothing
                     or fell back in silence (a copy/del pattern that matched
                     nothing, a missing Log.../Err... label, an ignored hot
                     key, a variable name cut to 8 characters)
  --check            check the installer's script (the program file's linked
                     SELF.SCR, -fNAME or the default .SCR file) without running
                     anything: one line per finding on standard output,
                     "FILE:LINE:COL: error: ..." or "... warning: ...", with
                     the file's own line and column; exit code 0 without
                     errors, 1 with one, 2 when the script cannot be read
  --scramble-key M,A read every scrambled record with the pair M,A (the key of
                     byte p is the low byte of p * M + A; decimal or 0x hex).
                     Without it our own pair is used when it fits, else the
                     pair is recovered from each record
  --help             this text
  --version          the version

Key script (--keys): entries separated by blanks or line ends, "#" starts a
comment to the end of the line, names in any letter case:
  Enter Esc Tab BackTab Space Backspace Del Ins Home End PgUp PgDn
  Up Down Left Right F1 ... F12 Ctrl-Left Ctrl-Right Ctrl-PgUp Ctrl-PgDn
  Ctrl-Home Ctrl-End Ctrl-A ... Ctrl-Z Alt-A ... Alt-Z Alt-F1 ... Alt-F10
  Shift-F1 ... Shift-F10 (the hyphen after a modifier may be left out)
  "text"          types each character (\" is a quote, \\ a backslash)
  expect "text"   the screen must show the text within one row, else the
                  run ends with exit code 5
  0xNNNN          a raw keystroke word (scan code * 256 + character)
  press COL ROW   mouse button down at a screen cell (1-based)
  move COL ROW    mouse moves there      release   mouse button up
  click COL ROW   press, then release at the next delivery
  snap            write a snapshot of the screen
  disk X N        put disk N of drive X's disk set in the drive
Entries are delivered one at a time, only while the installer waits for
input. A snapshot is 25 lines of UTF-8 text followed by a form-feed line;
one is written at each snap and one when the program ends.

Exit codes:
  0       the script ended with quit (or the installer showed its usage)
  10, 20  a start-up or run-time error of the script
  2       a host set-up error (bad option, missing folder or file, bad key
          script, mouse entries with --no-mouse), or an output file of a
          host option that could not be written in full (said on standard
          error with the cause and the installer's own exit code)
  3       headless: the key script ran out while the installer waited
  4       --max-steps reached
  5       headless: an expect of the key script did not find its text
  128+N   ended by signal N (Ctrl-\ in the terminal ends with 131; Ctrl-C
          is a key, a second one within two seconds ends with 130)
)";
}

// The leading std::string makes the + signs join text; two plain character pointers could not be
// added. DOSINST_VERSION is a macro that must be defined when this line is compiled, as something
// that can be appended to a string, such as a quoted literal.
std::string host_version_text() { return std::string("dosinst ") + DOSINST_VERSION + "\n"; }

}  // namespace dosinst
