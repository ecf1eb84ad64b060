# cmake -DINPUT=file -DOUTPUT=file.cpp -P EmbedFile.cmake
# Writes a C++ source that holds INPUT's bytes as render::demoVocalBytes.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include \"DemoVocal.h\"\n\n"
  "namespace render {\n\n"
  "const unsigned char demoVocalBytes[] = {\n${bytes}\n};\n"
  "const size_t demoVocalSize = ${size};\n\n"
  "}  // namespace render\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
