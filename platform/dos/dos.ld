/* The DOS runtime as a small-model MZ load module: the code segment from
   load offset 0, then one data group (initialised data, then .bss, the heap
   and the stack) in a segment of its own that starts on a paragraph.
   Offsets in each segment start at 0 for code and at 16 for data, so that no
   object of the data group sits at offset 0, where it would compare equal to
   a null pointer. The script image lives in a third segment, allocated at
   start (platform/dos/). */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

/* The heap (the variable texts) and the stack share one region: the heap
   grows up from its start, the stack down from its top, and each stops at
   the other (platform/dos/dos_heap.cpp). At the top level it holds all ten
   parameters and all 26 letters at 127 characters (4,608 bytes of heap);
   with few texts Calls nest about 120 deep. */
__heap_stack_bytes = 6480;

SECTIONS {
  .text 0 : AT(0) {
    KEEP(*(.start))
    *(.text .text.*)
  }
  __code_end = .;

  /* The data group's paragraph within the load module, less one: its
     offset 16 is the first byte after the code. */
  __data_load = ALIGN(__code_end, 16);
  __data_paragraph = __data_load / 16 - 1;

  .data 16 : AT(__data_load) {
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(16);
  }
  __load_end = __data_load + SIZEOF(.data);

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  __heap_start = .;
  __stack_top = ALIGN(__heap_start + __heap_stack_bytes, 16);
  __heap_end = __stack_top;
  __stack_paragraphs = __stack_top / 16;
  /* Paragraphs the program needs beyond its load module: .bss, heap, stack. */
  __extra_paragraphs = (__stack_top - 16 - SIZEOF(.data)) / 16;
  /* Paragraphs of the whole program from the start of its load module. */
  __program_paragraphs = __data_paragraph + __stack_top / 16;

  /* Nothing runs static constructors here: the core has none. */
  .init_array : { *(.init_array*) *(.ctors*) }
  ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run on DOS")
  ASSERT(__stack_top <= 0x10000, "the data group exceeds 64 KiB")
  ASSERT(__code_end <= 0x10000, "the code segment exceeds 64 KiB")

  /DISCARD/ : {
    *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*)
  }
}
