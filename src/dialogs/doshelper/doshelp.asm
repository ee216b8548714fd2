; DOSHELP.COM: runs one DOS program inside the emulator and reports how it
; ended, for the exec commands of dosinst.
;
;   DOSHELP X
;
; X is the drive letter of the private folder. The request X:\DOSHELP.IN
; holds the program's DOS path (zero-terminated, in a field of 128 bytes),
; its command tail (length byte, at most 126 characters, CR; a field of 128
; bytes), one flag byte (bit 0: hide the mouse driver), a word with the
; length of the environment block that follows (the program's whole DOS
; environment, up to 32 KB; 0 for the helper's own). The helper clears
; the screen, starts the program with INT 21h 4B00h, takes its return code
; with INT 21h 4Dh and writes X:\DOSHELP.OUT:
;
;   0  'DH'                 magic
;   2  status               0 ran, 1 could not be started, 2 bad request
;   3  DOS error code       of the failed start
;   4  return code          AL of INT 21h 4Dh
;   5  termination type     AH of INT 21h 4Dh (0 normal, 1 Ctrl-C, 2 critical error, 3 resident)
;   6  video mode           BIOS 0040h:0049h
;   7  cursor column        of the active page
;   8  cursor row
;   9  columns              BIOS 0040h:004Ah
;  10  4000 bytes           character and attribute of the first 2000 cells of the active page
;
; The helper writes nothing on the screen, so the final screen is the
; program's own.

        cpu     8086
        org     100h

REQ_PATH        equ     0
REQ_TAIL        equ     128
REQ_FLAGS       equ     256
REQ_SIZE        equ     257
REQ_ENV_SIZE    equ     257
RES_SIZE        equ     4010
FLAG_NO_MOUSE   equ     1

start:
        mov     sp, stack_top
        ; Give back all memory above the helper so the program can load.
        mov     bx, image_end + 15
        mov     cl, 4
        shr     bx, cl
        mov     ah, 4Ah
        int     21h
        ; A result without a screen, until there is one.
        mov     di, result
        mov     cx, RES_SIZE
        xor     al, al
        cld
        rep     stosb

        call    drive_letter
        jc      bad_request
        mov     [in_name], al
        mov     [out_name], al

        ; Read the request.
        mov     ax, 3D00h
        mov     dx, in_name
        int     21h
        jc      bad_request
        mov     bx, ax
        call    read_request
        pushf
        mov     ah, 3Eh
        int     21h
        popf
        jc      bad_request

        test    byte [request + REQ_FLAGS], FLAG_NO_MOUSE
        jz      .mouse_done
        call    hide_mouse
.mouse_done:
        call    clear_screen
        call    make_fcbs
        call    run_program
        jc      not_started
        mov     ah, 4Dh
        int     21h
        mov     [result + 4], ax
        mov     byte [result + 2], 0
        jmp     report

not_started:
        mov     byte [result + 2], 1
        mov     [result + 3], al
        jmp     report

bad_request:
        mov     byte [result + 2], 2

report:
        call    restore_mouse
        call    take_screen
        ; Write the result.
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, out_name
        int     21h
        jc      .done
        mov     bx, ax
        mov     ah, 40h
        mov     cx, RES_SIZE
        mov     dx, result
        int     21h
        mov     ah, 3Eh
        int     21h
.done:
        mov     ax, 4C00h
        int     21h

; The request from the file BX into `request` and the environment block
; into memory of its own; carry when the file is short or memory lacks.
read_request:
        mov     ah, 3Fh
        mov     cx, REQ_SIZE + 2
        mov     dx, request
        int     21h
        jc      .failed
        cmp     ax, REQ_SIZE + 2
        jne     .failed
        mov     cx, [request + REQ_ENV_SIZE]
        jcxz    .done
        push    bx
        mov     bx, cx
        add     bx, 15
        mov     cl, 4
        shr     bx, cl
        mov     ah, 48h
        int     21h
        pop     bx
        jc      .failed
        mov     [environment], ax
        push    ds
        mov     cx, [request + REQ_ENV_SIZE]
        mov     ds, ax
        xor     dx, dx
        mov     ah, 3Fh
        int     21h
        pop     ds
        jc      .failed
        cmp     ax, [request + REQ_ENV_SIZE]
        jne     .failed
.done:  clc
        ret
.failed:
        stc
        ret

; The first letter of the command tail, upper case, in AL; carry when
; there is none.
drive_letter:
        mov     si, 81h
        mov     cl, [80h]
        xor     ch, ch
.next:
        jcxz    .none
        lodsb
        dec     cx
        cmp     al, ' '
        je      .next
        cmp     al, 9
        je      .next
        and     al, 0DFh
        cmp     al, 'A'
        jb      .none
        cmp     al, 'Z'
        ja      .none
        clc
        ret
.none:
        stc
        ret

; The two FCBs a program finds in its PSP, parsed from its command tail as
; the command interpreter does.
make_fcbs:
        mov     si, request + REQ_TAIL + 1
        mov     di, fcb1
        mov     ax, 2901h
        int     21h
        mov     di, fcb2
        mov     ax, 2901h
        int     21h
        ret

; INT 21h 4B00h; carry and the DOS error in AX when the program could not
; be started. DOS may change every register, the stack included.
run_program:
        mov     ax, [environment]               ; 0: the helper's own
        mov     [params + 0], ax
        mov     word [params + 2], request + REQ_TAIL
        mov     [params + 4], cs
        mov     word [params + 6], fcb1
        mov     [params + 8], cs
        mov     word [params + 10], fcb2
        mov     [params + 12], cs
        push    ds
        push    es
        push    bp
        mov     [saved_sp], sp
        mov     ax, cs
        mov     es, ax
        mov     bx, params
        mov     dx, request + REQ_PATH
        mov     ax, 4B00h
        int     21h
        mov     bx, cs
        cli
        mov     ss, bx
        mov     sp, [cs:saved_sp]
        sti
        pop     bp
        pop     es
        pop     ds
        ret

; A mouse driver that answers every call as if no mouse were installed.
hide_mouse:
        push    es
        mov     ax, 3533h
        int     21h
        mov     [old_mouse], bx
        mov     [old_mouse + 2], es
        pop     es
        mov     dx, no_mouse
        mov     ax, 2533h
        int     21h
        mov     byte [mouse_hooked], 1
        ret

restore_mouse:
        cmp     byte [mouse_hooked], 0
        je      .done
        push    ds
        lds     dx, [old_mouse]
        mov     ax, 2533h
        int     21h
        pop     ds
        mov     byte [mouse_hooked], 0
.done:
        ret

no_mouse:
        xor     ax, ax
        xor     bx, bx
        iret

; Blank screen, cursor at the top left, on the active page.
clear_screen:
        mov     ah, 0Fh
        int     10h                             ; AH columns, BH page
        mov     dl, ah
        dec     dl
        mov     dh, 24
        mov     ax, 0600h
        push    bx
        mov     bh, 07h
        xor     cx, cx
        int     10h
        pop     bx
        mov     ah, 02h
        xor     dx, dx
        int     10h
        ret

; Video mode, cursor and the text of the active page into the result.
take_screen:
        push    ds
        push    es
        mov     byte [result + 0], 'D'
        mov     byte [result + 1], 'H'
        mov     ah, 0Fh
        int     10h                             ; AL mode, AH columns, BH page
        mov     [result + 6], al
        mov     [result + 9], ah
        push    ax
        mov     ah, 03h
        int     10h                             ; DH row, DL column
        mov     [result + 7], dl
        mov     [result + 8], dh
        pop     ax
        mov     dx, 0B800h
        and     al, 7Fh
        cmp     al, 7
        jne     .colour
        mov     dx, 0B000h
.colour:
        mov     ax, 40h
        mov     ds, ax
        mov     si, [4Eh]                       ; offset of the active page
        mov     ax, cs
        mov     es, ax
        mov     di, result + 10
        mov     ds, dx
        mov     cx, 2000
        cld
        rep     movsw
        pop     es
        pop     ds
        ret

in_name         db      'X:\DOSHELP.IN', 0
out_name        db      'X:\DOSHELP.OUT', 0
mouse_hooked    db      0
        align   2
environment     dw      0


        section .bss
        alignb  2
old_mouse       resd    1
saved_sp        resw    1
params          resb    14
fcb1            resb    37
fcb2            resb    37
request         resb    REQ_SIZE + 2
result          resb    RES_SIZE
        alignb  2
stack           resb    512
stack_top:
image_end:
