// The language source as DOS text: a carriage return directly before a line
// feed is dropped, a Ctrl-Z byte ends the input, and the input is cut into
// lines of at most 253 bytes, each ending after its line feed where it has
// one. The bytes are read in large chunks and every line is handed out where
// it lies in the chunk, so a line costs little more than the search for its
// line feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

inline constexpr std::size_t max_line_bytes = 253;

struct SourceLines {
    std::FILE* stream = nullptr;
    std::unique_ptr<std::uint8_t[]> chunk;
    std::size_t begin = 0;            // first byte not yet handed out
    std::size_t end = 0;              // end of the bytes read so far
    bool input_ended = false;         // end of file or Ctrl-Z seen
    std::uint8_t* terminator = nullptr;  // the zero put after the last line handed out
    std::uint8_t covered_byte = 0;       // the byte that zero stands on
};

enum class LineStatus { line, end_of_input, read_failed };

// A line with a zero byte after it, writable in place until the next call.
struct SourceLine {
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// Takes over an open stream; the caller closes it.
void start_source_lines(SourceLines& lines, std::FILE* stream);

LineStatus next_source_line(SourceLines& lines, SourceLine& line);
