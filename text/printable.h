// Text read from a file or given on the command line, made safe to show on a
// terminal.
#ifndef K10_TEXT_PRINTABLE_H_
#define K10_TEXT_PRINTABLE_H_

#include <string>
#include <string_view>

// The text with every C0 control byte, DEL, C1 control (U+0080 to U+009F),
// bidirectional control (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069) and byte that is not part of valid UTF-8 shown as "?": what a
// terminal can show without moving the cursor, changing colours or turning
// the text around.
std::string printable(std::string_view text);

#endif  // K10_TEXT_PRINTABLE_H_
