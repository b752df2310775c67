// The lines of a language source. The compiler reads at most 253 bytes at a
// time, the line feed included; a longer line is cut after its 253rd byte,
// and every piece is a line of its own, handled by its own first byte. A
// line of 253 bytes leaves only its line feed to the next read, an empty
// line that is skipped without a warning, so a text may fill all 253.
#pragma once

#include <cstddef>
#include <string>

#include "language_file_format.h"

// Only the carriage return right before the line feed is dropped, so a
// line whose last byte is a carriage return of its own ends with a second
// one.
inline std::string line_end_after(const std::string& bytes) {
    return !bytes.empty() && bytes.back() == '\r' ? "\r\n" : "\n";
}

// A line in a form other than the readable one, which may look odd: only
// the escapes that the line needs, or a product line without the blank
// after its code. A comment before it says why.
inline std::string shortest_source_line(const std::string& bytes) {
    return "; the next line is in its shortest form, so that it fits into one line\n" + bytes;
}
