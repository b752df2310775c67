// The lines of a language source: at most 253 bytes each, the line feed
// included. A longer line is cut after its 253rd byte, and every piece is a
// line of its own, handled by its own first byte.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t max_source_line_bytes = 253;

// A text one byte longer than a line ended by a line feed can hold still
// fits into a line of the full 253 bytes that is cut there: the ";" after
// it becomes a comment line of its own, and no carriage return at its end
// is taken for part of a line end. A comment before it says so.
inline std::string cut_source_line(const std::string& bytes) {
    return "; the next line fills all 253 bytes a line holds and is cut before its \";\"\n" +
           bytes + ";\n";
}

// A line in a form other than the readable one, which may look odd: only
// the escapes that the line needs, or a product line without the blank
// after its code. A comment before it says why.
inline std::string shortest_source_line(const std::string& bytes) {
    return "; the next line is in its shortest form, so that it fits into one line\n" + bytes;
}
