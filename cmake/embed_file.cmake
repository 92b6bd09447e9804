# Turns a file into C++ source that holds its bytes, so that the program
# carries it whole (the HTML page's style sheet):
#   cmake -DINPUT=style.css -DOUTPUT=style_css.cc -DNAME=page_style_sheet -DHEADER=report/html/style_sheet.h -P embed_file.cmake
# The source defines `std::string_view NAME()`, declared in HEADER.
file(READ "${INPUT}" bytes HEX)
get_filename_component(input_name "${INPUT}" NAME)
string(LENGTH "${bytes}" hex_length)
math(EXPR size "${hex_length} / 2")
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
string(REGEX REPLACE "(('[^']*',){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Made by cmake/embed_file.cmake from ${input_name}: edit that file, not this one.
#include \"${HEADER}\"

namespace {
constexpr char bytes[${size} + 1] = {
    ${bytes}'\\0'};
}  // namespace

std::string_view ${NAME}() { return std::string_view(bytes, ${size}); }
")
# Rewritten only when it changes, so that an unchanged style rebuilds nothing.
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.tmp" "${OUTPUT}")
file(REMOVE "${OUTPUT}.tmp")
