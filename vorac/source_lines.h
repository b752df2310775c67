// The language source as DOS text: a carriage return directly before a line
// feed is dropped, a Ctrl-Z byte ends the input, and the input is cut into
// lines of at most 253 bytes, each ending after its line feed where it has
// one. The bytes are read in large chunks, and the line feeds of a chunk are
// found in one pass when it is read, as a bit per byte; a line that is
// skipped then costs a few bit operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

inline constexpr std::size_t max_line_bytes = 253;

struct SourceLines {
    std::FILE* stream = nullptr;
    std::unique_ptr<std::uint8_t[]> chunk;
    std::unique_ptr<std::uint64_t[]> feeds;  // bit i of word w: chunk[64 w + i] is a line feed
    std::size_t begin = 0;                   // first byte not yet handed out
    std::size_t end = 0;                     // end of the bytes read so far
    std::size_t marked = 0;                  // end of the bytes whose line feeds are marked
    bool input_ended = false;                // end of file or Ctrl-Z seen
};

enum class LineStatus { line, end_of_input, read_failed };

// Valid until the next call.
struct SourceLine {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// Takes over an open stream; the caller closes it.
void start_source_lines(SourceLines& lines, std::FILE* stream);

LineStatus next_source_line(SourceLines& lines, SourceLine& line);
