#include "source_lines.h"

#include <cstring>

#include "byte_search.h"

namespace {

constexpr std::size_t chunk_size = 256 * 1024;
constexpr std::uint8_t ctrl_z = 26;

// Reads more of the stream behind the bytes still to be handed out.
// Returns false when the read fails.
bool refill(SourceLines& lines) {
    std::uint8_t* chunk = lines.chunk.get();
    std::size_t kept = lines.end - lines.begin;
    std::memmove(chunk, chunk + lines.begin, kept);
    lines.begin = 0;
    std::size_t got = std::fread(chunk + kept, 1, chunk_size - kept, lines.stream);
    if (got == 0 && std::ferror(lines.stream)) return false;
    lines.end = kept + got;
    if (auto* z = static_cast<std::uint8_t*>(std::memchr(chunk + kept, ctrl_z, got))) {
        lines.end = static_cast<std::size_t>(z - chunk);
        lines.input_ended = true;
    } else if (got == 0) {
        lines.input_ended = true;
    }
    return true;
}

// The size of the next line and how many bytes of the chunk it uses up, or
// a size of 0 when more input is needed to tell. A dropped carriage return
// does not count towards the 253 bytes, so one more byte is looked at.
std::size_t cut_line(SourceLines& lines, std::size_t& used) {
    std::uint8_t* start = lines.chunk.get() + lines.begin;
    std::size_t available = lines.end - lines.begin;
    std::size_t window = available < max_line_bytes + 1 ? available : max_line_bytes + 1;
    auto* feed = const_cast<std::uint8_t*>(byte_search::find_line_feed(start, start + window));
    if (feed != start + window) {
        auto before = static_cast<std::size_t>(feed - start);
        if (before > 0 && feed[-1] == '\r') {
            feed[-1] = '\n';
            used = before + 1;
            return before;
        }
        if (before < max_line_bytes) return used = before + 1;
    }
    if (window > max_line_bytes) return used = max_line_bytes;
    if (lines.input_ended) return used = window;  // the last line, without a line feed
    return used = 0;
}

}  // namespace

void start_source_lines(SourceLines& lines, std::FILE* stream) {
    lines = SourceLines{};
    lines.stream = stream;
    lines.chunk = std::make_unique<std::uint8_t[]>(chunk_size + 1);  // + the last line's zero
}

LineStatus next_source_line(SourceLines& lines, SourceLine& line) {
    if (lines.terminator != nullptr) *lines.terminator = lines.covered_byte;
    lines.terminator = nullptr;
    for (;;) {
        std::size_t used = 0;
        std::size_t size = cut_line(lines, used);
        if (size > 0) {
            line = {lines.chunk.get() + lines.begin, size};
            lines.begin += used;
            lines.terminator = line.bytes + size;
            lines.covered_byte = *lines.terminator;
            *lines.terminator = 0;
            return LineStatus::line;
        }
        if (lines.input_ended) return LineStatus::end_of_input;
        if (!refill(lines)) return LineStatus::read_failed;
    }
}
