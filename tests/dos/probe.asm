; SPDX-License-Identifier: MIT
; A DOS .COM program for the tests: writes the current drive and directory,
; then its command tail, to RESULT.TXT in the current directory.
        org 100h
        mov ah, 19h
        int 21h
        add al, 'A'
        mov [text], al
        mov byte [text+1], ':'
        mov byte [text+2], '\'
        mov ah, 47h
        mov dl, 0
        mov si, text+3
        int 21h
        mov di, text+3
find:   cmp byte [di], 0
        je found
        inc di
        jmp find
found:  mov word [di], 0A0Dh
        add di, 2
        mov cl, [80h]
        xor ch, ch
        mov si, 81h
        rep movsb
        mov word [di], 0A0Dh
        add di, 2
        mov ah, 3Ch
        xor cx, cx
        mov dx, name
        int 21h
        jc done
        mov bx, ax
        mov ah, 40h
        mov cx, di
        sub cx, text
        mov dx, text
        int 21h
        mov ah, 3Eh
        int 21h
done:   mov ax, 4C00h
        int 21h
name    db 'RESULT.TXT', 0
text    times 256 db 0
