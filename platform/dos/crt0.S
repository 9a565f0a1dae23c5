// Start-up and the few routines that must be written in assembly: the
// interrupt call with its register block, and the Ctrl-Break, Ctrl-C and
// critical-error handlers. The compiled code is 32-bit code with size
// prefixes, so it needs a 386, the high word of ESP clear, DS = SS = ES (the
// data group) and the direction flag clear.
        .code16
        .section .start, "ax", @progbits
        .globl  _start
_start:
        // A short jump over the record the MZ writer reads: the data group's
        // paragraph (initial SS), the initial SP, and the paragraphs needed
        // beyond the load module.
        .byte   0xEB, 0x06
        .word   __data_paragraph
        .word   __stack_top
        .word   __extra_paragraphs
        // A 386 or later, tested with 8086 instructions only: flag bits 12-15
        // stay set on an 8086 and cannot be set in real mode on a 286.
        pushfw
        popw    %ax
        movw    %ax, %cx
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      .Lnot386
        movw    %cx, %ax
        orw     $0x7000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        pushw   %cx
        popfw
        testw   $0x7000, %ax
        jnz     .L386
.Lnot386:
        pushw   %cs
        popw    %ds
        movw    $.Lneeds386, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4CFF, %ax
        int     $0x21
.Lneeds386:
        .ascii  "This program needs a 386 or later.\r\n$"
.L386:
        cli
        movw    %ss, %ax
        movw    %ax, %ds
        movzwl  %sp, %esp
        sti
        cld
        movw    %es, %bx                // the PSP
        movw    %ax, %es
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorw    %ax, %ax
        rep stosb
        movw    %bx, DosPspSegment
        movw    %ds, DosDataSegment
        // Keep only what the program needs: code, data group, stack.
        movw    %ds, %ax
        subw    %bx, %ax
        addw    $__stack_paragraphs, %ax
        pushw   %es
        movw    %bx, %es
        movw    %ax, %bx
        movb    $0x4A, %ah
        int     $0x21
        popw    %es
        calll   DosMain
        movw    $0x4CFF, %ax
        int     $0x21

        .text
// void DosInterrupt(uint8_t number, DosRegisters* registers)
// Loads ax, bx, cx, dx, si, di, ds, es from the block, calls the interrupt
// and stores them back with the flags. The stack position, the data group
// and FS/GS are restored whatever the interrupt does to them (program
// execution and the resident interpreter's hook keep none of them).
        .globl  DosInterrupt
DosInterrupt:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movb    44(%esp), %al
        movb    %al, %cs:.Lnumber
        movl    48(%esp), %ebx
        movw    %bx, %cs:.Lblock
        movw    %ss, %cs:.Lsaved_ss
        movl    %esp, %cs:.Lsaved_esp
        movw    0(%bx), %ax
        movw    4(%bx), %cx
        movw    6(%bx), %dx
        movw    8(%bx), %si
        movw    10(%bx), %di
        movw    14(%bx), %es
        pushw   12(%bx)
        movw    2(%bx), %bx
        popw    %ds
        jmp     .Lcall                  // the patched byte is fetched afresh
.Lcall:
        .byte   0xCD
.Lnumber:
        .byte   0x21
        pushfw
        popw    %cs:.Lflags
        cli
        movw    %cs:.Lsaved_ss, %ss
        movl    %cs:.Lsaved_esp, %esp
        sti
        cld
        movw    %bx, %cs:.Lresult_bx
        movw    %ds, %cs:.Lresult_ds
        movw    6(%esp), %ds            // the data group, pushed on entry
        movw    %cs:.Lblock, %bx
        movw    %ax, 0(%bx)
        movw    %cs:.Lresult_bx, %ax
        movw    %ax, 2(%bx)
        movw    %cx, 4(%bx)
        movw    %dx, 6(%bx)
        movw    %si, 8(%bx)
        movw    %di, 10(%bx)
        movw    %cs:.Lresult_ds, %ax
        movw    %ax, 12(%bx)
        movw    %es, 14(%bx)
        movw    %cs:.Lflags, %ax
        movw    %ax, 16(%bx)
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        retl

// Ctrl-Break (1Bh) and Ctrl-C (23h): note it for the program to act on at
// its next key read, console write or instruction. No register changes.
        .globl  DosBreakHandler
DosBreakHandler:
        movb    $1, %cs:.Lbreak
        iret

// Critical errors (24h): fail the call, so it returns an error code.
        .globl  DosCriticalErrorHandler
DosCriticalErrorHandler:
        movb    $3, %al
        iret

// bool DosTakeBreak(): whether Ctrl-Break came since the last call.
        .globl  DosTakeBreak
DosTakeBreak:
        xorl    %eax, %eax
        xchgb   %al, %cs:.Lbreak
        retl

// The storage these routines reach without a data segment or a stack.
.Lsaved_ss:     .word 0
.Lsaved_esp:    .long 0
.Lblock:        .word 0
.Lflags:        .word 0
.Lresult_bx:    .word 0
.Lresult_ds:    .word 0
.Lbreak:        .byte 0

        .bss
        .globl  DosPspSegment
        .globl  DosDataSegment
DosPspSegment:  .word 0
DosDataSegment: .word 0
