# cmake -DINPUT=BATRUN.EXE -DOUTPUT=dos_runtime_bytes.cpp -P embed_runtime.cmake
# Writes the DOS runtime's bytes as the array that batrun carries.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from the DOS runtime by platform/dos/embed_runtime.cmake.\n"
  "#include \"tools/dos_runtime.h\"\n\n"
  "const uint8_t kDosRuntime[] = {\n${bytes}\n};\n"
  "const size_t kDosRuntimeSize = ${size};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
