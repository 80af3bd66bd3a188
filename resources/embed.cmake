# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<function> -P embed.cmake
# Writes a C++ source whose function resources::<SYMBOL>() returns the file's bytes.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "embed.cmake: ${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Twenty bytes a line (CMake's regular expressions have no counted repetition).
string(REPEAT "0x[0-9a-f][0-9a-f]," 20 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Made from resources/${name} at build time; do not edit.\n"
  "#include \"resources/artwork.h\"\n\n"
  "namespace resources {\n"
  "namespace {\n"
  "constexpr std::uint8_t kBytes[] = {\n    ${bytes}\n};\n"
  "}  // namespace\n\n"
  "std::span<const std::uint8_t> ${SYMBOL}() { return kBytes; }\n\n"
  "}  // namespace resources\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
