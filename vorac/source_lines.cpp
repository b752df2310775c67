#include "source_lines.h"

#include <cstring>

namespace {

constexpr std::size_t chunk_size = 256 * 1024;
constexpr std::uint8_t ctrl_z = 26;

// Drops each carriage return that stands directly before a line feed in
// chunk[from, to) and returns the new end. A carriage return at the very end
// cannot be judged yet; the caller holds it back.
std::size_t drop_returns(std::uint8_t* chunk, std::size_t from, std::size_t to) {
    std::uint8_t* write = chunk + from;
    const std::uint8_t* read = chunk + from;
    const std::uint8_t* stop = chunk + to;
    while (read < stop) {
        auto* found = static_cast<const std::uint8_t*>(std::memchr(read, '\r', stop - read));
        const std::uint8_t* run_end = found == nullptr ? stop : found;
        std::memmove(write, read, run_end - read);
        write += run_end - read;
        read = run_end;
        if (found == nullptr) break;
        if (found + 1 < stop && found[1] == '\n') {
            read = found + 1;
        } else {
            *write++ = '\r';
            read = found + 1;
        }
    }
    return write - chunk;
}

// Reads more of the stream behind the bytes still to be handed out.
// Returns false when the read fails.
bool refill(SourceLines& lines) {
    std::uint8_t* chunk = lines.chunk.get();
    std::size_t kept = lines.end - lines.begin + (lines.held_return ? 1 : 0);
    std::memmove(chunk, chunk + lines.begin, kept);
    lines.begin = 0;
    lines.end = kept - (lines.held_return ? 1 : 0);

    std::size_t got = std::fread(chunk + kept, 1, chunk_size - kept, lines.stream);
    if (got == 0 && std::ferror(lines.stream)) return false;
    std::size_t fresh_end = kept + got;
    if (auto* z = static_cast<std::uint8_t*>(std::memchr(chunk + kept, ctrl_z, got))) {
        fresh_end = z - chunk;
        lines.input_ended = true;
    } else if (got == 0) {
        lines.input_ended = true;
    }
    std::size_t translated = drop_returns(chunk, lines.end, fresh_end);
    lines.held_return = !lines.input_ended && translated > lines.end && chunk[translated - 1] == '\r';
    lines.end = translated - (lines.held_return ? 1 : 0);
    return true;
}

}  // namespace

void start_source_lines(SourceLines& lines, std::FILE* stream) {
    lines = SourceLines{};
    lines.stream = stream;
    lines.chunk = std::make_unique<std::uint8_t[]>(chunk_size);
}

LineStatus next_source_line(SourceLines& lines, SourceLine& line) {
    for (;;) {
        std::size_t available = lines.end - lines.begin;
        std::size_t window = available < max_line_bytes ? available : max_line_bytes;
        const std::uint8_t* start = lines.chunk.get() + lines.begin;
        auto* feed = static_cast<const std::uint8_t*>(std::memchr(start, '\n', window));
        std::size_t size = feed != nullptr ? feed - start + 1 : 0;
        if (size == 0 && (window == max_line_bytes || (lines.input_ended && window > 0)))
            size = window;
        if (size > 0) {
            line = {start, size};
            lines.begin += size;
            return LineStatus::line;
        }
        if (lines.input_ended) return LineStatus::end_of_input;
        if (!refill(lines)) return LineStatus::read_failed;
    }
}
