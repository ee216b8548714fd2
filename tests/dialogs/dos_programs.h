// Small DOS programs for the tests of the DOSBox runner, assembled with
// nasm from a few lines each: macros that print text, the command tail, a
// number or an environment variable, write a file, and end with a code.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/headless_run.h"

namespace dosinst::test {

// The program's lines go between this start and the routines at the end.
inline const std::string DOS_PROGRAM_START = R"(
        org 100h
        jmp main
%macro print 1+
        jmp %%after
%%text: db %1, '$'
%%after:
        mov dx, %%text
        mov ah, 9
        int 21h
%endmacro
%macro quit 1
        mov ax, 4C00h + %1
        int 21h
%endmacro
main:
)";

inline const std::string DOS_PROGRAM_ROUTINES = R"(
; The command tail between brackets.
print_tail:
        mov dl, '['
        mov ah, 2
        int 21h
        mov cl, [80h]
        xor ch, ch
        mov si, 81h
.next:  jcxz .done
        lodsb
        mov dl, al
        mov ah, 2
        int 21h
        dec cx
        jmp .next
.done:  mov dl, ']'
        mov ah, 2
        int 21h
        ret
; AX in decimal.
print_number:
        mov bx, 10
        xor cx, cx
.divide:
        xor dx, dx
        div bx
        push dx
        inc cx
        or ax, ax
        jnz .divide
.digit: pop dx
        add dl, '0'
        mov ah, 2
        int 21h
        loop .digit
        ret
; The zero-terminated text at DS:SI.
print_asciiz:
        lodsb
        or al, al
        jz .done
        mov dl, al
        mov ah, 2
        int 21h
        jmp print_asciiz
.done:  ret
; The value of the variable whose "NAME=" is at DS:DI (CX bytes), or "-".
print_variable:
        mov es, [2Ch]
        xor si, si
.entry: cmp byte [es:si], 0
        je .missing
        push si
        push di
        push cx
.compare:
        mov al, [es:si]
        cmp al, [di]
        jne .differ
        inc si
        inc di
        loop .compare
        add sp, 6
.out:   mov dl, [es:si]
        or dl, dl
        jz .done
        mov ah, 2
        int 21h
        inc si
        jmp .out
.done:  ret
.differ:
        pop cx
        pop di
        pop si
.skip:  cmp byte [es:si], 0
        je .skipped
        inc si
        jmp .skip
.skipped:
        inc si
        jmp .entry
.missing:
        mov dl, '-'
        mov ah, 2
        int 21h
        ret
)";

// Assembles the program's lines (between the start and the routines)
// and writes the .COM file below `dir`.
inline void write_dos_program(const TempDir& dir, const std::string& name, const std::string& lines) {
  TempDir work;
  work.write("prog.asm", DOS_PROGRAM_START + lines + "\n" + DOS_PROGRAM_ROUTINES);
  const std::string command =
      "nasm -f bin -o '" + work.path() + "/prog.com' '" + work.path() + "/prog.asm' 2>'" + work.path() + "/err.txt'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("nasm failed: " + work.read("err.txt"));
  dir.write(name, work.read("prog.com"));
}

}  // namespace dosinst::test
