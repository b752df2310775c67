#include "source_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "byte_masks.h"

namespace {

constexpr std::size_t feed_words = source_chunk_size / 64 + 2;  // + a zero word after the last

// Line feeds are marked a little ahead of the line being cut rather than a
// chunk at a time, so that the bytes of a line are still in the processor's
// nearest cache when the line is handed out.
constexpr std::size_t marking_step = 4096;

// The physical line of chunk[at], which lies at or after chunk[begin].
std::int64_t line_at(const LineCutter& lines, std::size_t at) {
    return lines.line_number + std::count(lines.chunk + lines.begin, lines.chunk + at, '\n');
}

// Bytes taken as they stand are looked at for UTF-8 as their line feeds are
// marked, each once: only where the marks found a byte of the upper half,
// or where a character begun before may go on. So a source without such
// bytes pays a test for each step of the marking.
void look_at_utf8_text(LineCutter& lines, std::size_t from, std::uint32_t upper) {
    from = std::max(from, lines.utf8_looked_to);
    std::size_t to = lines.marked;
    bool needed = upper != 0 || lines.stream.pending_size > 0;
    if (needed && to > from && lines.stream.code_page == nullptr) {
        std::ptrdiff_t first = look_at_utf8(lines.stream, lines.chunk + from, to - from);
        if (first >= 0) lines.first_multibyte_line = line_at(lines, from + first);
    }
    lines.utf8_looked_to = std::max(to, lines.utf8_looked_to);
}

void mark_line_feeds(LineCutter& lines) {
    std::size_t from = lines.marked;
    std::uint32_t upper = 0;
    std::size_t whole_words = lines.end / 64;
    std::size_t stop = std::min(whole_words, (lines.marked + marking_step) / 64);
    line_feed_words(lines.chunk, lines.feeds, lines.marked / 64, stop, upper);
    lines.marked = 64 * stop;
    if (stop < whole_words) {
        look_at_utf8_text(lines, from, upper);
        return;
    }
    std::uint64_t last = 0;
    for (std::size_t at = lines.marked; at < lines.end; ++at) {
        last |= static_cast<std::uint64_t>(lines.chunk[at] == '\n') << (at % 64);
        upper |= lines.chunk[at] >> 7;
    }
    lines.feeds[whole_words] = last;
    lines.feeds[whole_words + 1] = 0;
    lines.marked = lines.end;
    look_at_utf8_text(lines, from, upper);
}

bool is_control_but_tab_or_line_end(std::uint8_t byte) {
    return (byte < 32 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 127;
}

// Looked at once, so a file of text pays nothing after its first chunk.
void count_opening_controls(LineCutter& lines) {
    lines.opening_counted = true;
    lines.opening.bytes = std::min(lines.end, opening_size);
    for (std::size_t at = 0; at < lines.opening.bytes; ++at) {
        if (!is_control_but_tab_or_line_end(lines.chunk[at])) continue;
        if (lines.opening.controls++ == 0) lines.opening.first_line = line_at(lines, at);
    }
}

// Only the bytes just read are searched, and only until a zero byte is found.
void find_zero_byte(LineCutter& lines, std::size_t from) {
    if (lines.zero_byte_line != 0) return;
    const std::uint8_t* chunk = lines.chunk;
    if (const void* zero = std::memchr(chunk + from, 0, lines.end - from))
        lines.zero_byte_line = line_at(
            lines, static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - chunk));
}

bool is_blank_after_ctrl_z(std::uint8_t byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == ctrl_z;
}

// The lines from `from` to `to` that hold text, continuing a line that
// `in_text` says already does. Once a line shows text, the rest of it is
// passed over to its line feed in one search.
std::int64_t count_text_lines(const std::uint8_t* from, const std::uint8_t* to, bool& in_text) {
    std::int64_t lines = 0;
    while (from < to) {
        if (!in_text) {
            std::uint8_t byte = *from++;
            in_text = byte != '\n' && !is_blank_after_ctrl_z(byte);
            continue;
        }
        const void* feed = std::memchr(from, '\n', static_cast<std::size_t>(to - from));
        if (feed == nullptr) break;
        ++lines;
        in_text = false;
        from = static_cast<const std::uint8_t*>(feed) + 1;
    }
    return lines;
}

// Counts the lines after the Ctrl-Z at `ctrl_z_at` that hold text, the rest
// of its own line first, reading the file to its end: the bytes of the read
// after the Ctrl-Z, then what the stream has not handed on, as it stands.
// Nothing of this is read as source, so nothing is converted, and a failing
// read only ends the count.
void look_past_ctrl_z(LineCutter& lines, const std::uint8_t* ctrl_z_at,
                      const std::uint8_t* read_end) {
    lines.after_ctrl_z.ctrl_z_line =
        line_at(lines, static_cast<std::size_t>(ctrl_z_at - lines.chunk));
    bool in_text = false;
    std::int64_t text_lines = count_text_lines(ctrl_z_at + 1, read_end, in_text);
    const std::uint8_t* rest = nullptr;
    while (std::size_t got = read_past_input(lines.stream, rest))
        text_lines += count_text_lines(rest, rest + got, in_text);
    lines.after_ctrl_z.lines = text_lines + (in_text ? 1 : 0);
}

// Gives each fault of the read its line and column, and keeps the first of
// each piece of a line. The faults lie after `kept`, in the bytes just read.
void place_faults(LineCutter& lines, std::size_t kept, const StreamRead& read) {
    const std::uint8_t* chunk = lines.chunk;
    std::size_t from = lines.begin;
    std::int64_t line = lines.line_number;
    std::size_t line_start = from;  // where column `start_column` is
    std::size_t start_column = lines.column;
    for (std::size_t i = 0; i < read.fault_count; ++i) {
        const StreamFault& fault = read.faults[i];
        std::size_t at = kept + fault.at;
        while (const void* feed = std::memchr(chunk + from, '\n', at - from)) {
            from = static_cast<std::size_t>(static_cast<const std::uint8_t*>(feed) - chunk) + 1;
            ++line;
            line_start = from;
            start_column = 1;
        }
        from = at;
        std::size_t column = start_column + (at - line_start);
        std::size_t piece = (column - 1) / max_line_bytes;
        if (line == lines.last_fault_line && piece == lines.last_fault_piece) continue;
        lines.last_fault_line = line;
        lines.last_fault_piece = piece;
        lines.faults[lines.fault_count++] = {line, column, fault.kind, fault.character, fault.byte};
    }
}

// Whether the fault lies before chunk[begin], in a line handed out or
// passed over.
bool lies_before_begin(const LineCutter& lines, const SourceFault& fault) {
    return fault.line < lines.line_number ||
           (fault.line == lines.line_number && fault.column < lines.column);
}

// Keeps the faults and the question marks of the bytes from chunk[begin] on,
// which are about to move to the start of the chunk; the faults before it
// have all been taken.
void keep_what_follows(LineCutter& lines) {
    std::size_t kept = 0;
    for (std::size_t i = lines.faults_taken; i < lines.fault_count; ++i)
        lines.faults[kept++] = lines.faults[i];
    lines.faults_taken = 0;
    lines.fault_count = kept;
    kept = 0;
    for (std::size_t i = lines.question_marks_taken; i < lines.question_mark_count; ++i)
        if (lines.question_marks[i] >= lines.begin)
            lines.question_marks[kept++] = lines.question_marks[i] - lines.begin;
    lines.question_marks_taken = 0;
    lines.question_mark_count = kept;
}

enum class Refill { done, failed, faults_waiting };

// Reads more of the stream behind the bytes still to be handed out, once
// the faults of the lines passed over have been taken.
Refill refill(LineCutter& lines) {
    if (lines.faults_taken < lines.fault_count &&
        lies_before_begin(lines, lines.faults[lines.faults_taken]))
        return Refill::faults_waiting;
    keep_what_follows(lines);
    std::uint8_t* chunk = lines.chunk;
    std::size_t kept = lines.end - lines.begin;
    std::memmove(chunk, chunk + lines.begin, kept);
    lines.begin = 0;
    StreamRead read;
    if (!read_source_stream(lines.stream, chunk + kept, source_chunk_size - kept, read))
        return Refill::failed;
    std::size_t got = read.size;
    lines.end = kept + got;
    place_faults(lines, kept, read);
    for (std::size_t i = 0; i < read.question_mark_count; ++i)
        lines.question_marks[lines.question_mark_count++] = kept + read.question_marks[i];
    lines.utf8_looked_to = kept;
    if (auto* z = static_cast<std::uint8_t*>(std::memchr(chunk + kept, ctrl_z, got))) {
        lines.end = static_cast<std::size_t>(z - chunk);
        lines.input_ended = true;
        look_past_ctrl_z(lines, z, chunk + kept + got);
    } else if (got == 0) {
        lines.input_ended = true;
    }
    lines.marked = 0;
    if (!lines.opening_counted) count_opening_controls(lines);
    find_zero_byte(lines, kept);
    return Refill::done;
}

// The same as line_feed_after below, for a line feed past the word of
// `begin` and the next.
std::size_t line_feed_further(const std::uint64_t* feeds, std::size_t begin, std::size_t window) {
    for (std::size_t word = begin / 64 + 2; 64 * word < begin + window; ++word) {
        if (std::uint64_t bits = feeds[word]) {
            std::size_t offset =
                64 * word + static_cast<std::size_t>(std::countr_zero(bits)) - begin;
            return offset < window ? offset : window;
        }
    }
    return window;
}

// Offset from `begin` of the next line feed, or `window` when none lies
// within it. The line feed nearly always lies in this word or the next;
// choosing between the two without a branch keeps the varying length of
// lines from misleading the processor's branch prediction.
inline std::size_t line_feed_after(const std::uint64_t* feeds, std::size_t begin,
                                   std::size_t window) {
    std::size_t word = begin / 64;
    std::size_t shift = begin % 64;
    std::uint64_t here = feeds[word] >> shift;
    // A word without a line feed counts as one far off, so the nearer of the
    // two is the smaller.
    auto in_here = static_cast<std::size_t>(std::countr_zero(here)) +
                   (static_cast<std::size_t>(here == 0) << 8);
    auto in_next = 64 - shift + static_cast<std::size_t>(std::countr_zero(feeds[word + 1]));
    std::size_t offset = std::min(in_here, in_next);
    if (offset < 128 - shift) return offset < window ? offset : window;
    return line_feed_further(feeds, begin, window);
}

std::size_t next_line_feed(const LineCutter& lines, std::size_t window) {
    return line_feed_after(lines.feeds, lines.begin, window);
}

// Whether the line feed `before` bytes after `start` ends its line with a
// carriage return before it, worked out rather than tested, as half the
// lines of a source may end with CR LF and half with LF alone. Before a
// line feed at the line's start stands nothing of the line: its own byte
// is looked at.
bool carriage_return_before(const std::uint8_t* start, std::size_t before) {
    return start[before - (before > 0 ? 1 : 0)] == '\r';
}

// The size of the next line and how many bytes of the chunk it uses up, or
// a size of 0 when more input is needed to tell. A dropped carriage return
// does not count towards the 253 bytes, so one more byte is looked at.
std::size_t cut_line(LineCutter& lines, std::size_t& used, std::uint8_t& last) {
    const std::uint8_t* start = lines.chunk + lines.begin;
    std::size_t available = lines.end - lines.begin;
    std::size_t window = available < max_line_bytes + 1 ? available : max_line_bytes + 1;
    while (lines.marked < lines.end && lines.marked < lines.begin + window) mark_line_feeds(lines);
    std::size_t before = next_line_feed(lines, window);
    last = '\n';
    if (before < window) {
        bool carriage_return = carriage_return_before(start, before);
        if (carriage_return || before < max_line_bytes) {
            used = before + 1;
            return before + 1 - std::size_t{carriage_return};
        }
    }
    // Until the byte after the 253rd is read, a carriage return as the 253rd
    // may still turn out to stand before a line feed.
    if (window <= max_line_bytes && !lines.input_ended) return used = 0;
    std::size_t size = window > max_line_bytes ? max_line_bytes : window;
    if (size > 0) last = start[size - 1];
    return used = size;  // cut at 253 bytes, or the last line, without a line feed
}

// Whether the line at `at` is passed over without a closer look. A line
// that starts with a carriage return is handed out by its first byte, or,
// where the carriage return stands before its line feed, as the empty line
// whose first byte is that line feed.
bool passed_over(const LineCutter& lines, std::size_t at, const FirstBytes& wanted) {
    if (at + max_line_bytes >= lines.marked) return false;
    std::uint8_t first = lines.chunk[at];
    return !wanted[first] && !(first == '\r' && wanted['\n']);
}

// Passes over the unwanted lines ahead that end with a line feed within 253
// bytes; for them the cutting rules change nothing. Most skipped lines are
// of this kind. Going from one marked line feed to the next, rather than
// cutting each line, keeps the work per line to a few bit operations.
void pass_over_short_lines(LineCutter& lines, const FirstBytes& wanted) {
    std::size_t begin = lines.begin;
    if (lines.column != 1 || !passed_over(lines, begin, wanted)) return;
    std::int64_t line_number = lines.line_number;
    // The line feeds of two words are at hand, so that a line feed in the
    // next word is taken without a branch on where it lies, which the
    // varying lengths of lines would make the processor guess wrong.
    std::size_t word = begin / 64;
    std::uint64_t here = lines.feeds[word] & (~std::uint64_t{0} << (begin % 64));
    std::uint64_t next = lines.feeds[word + 1];
    for (;;) {
        bool in_next = here == 0;
        std::uint64_t bits = in_next ? next : here;
        std::size_t feed =
            64 * (word + std::size_t{in_next}) + static_cast<std::size_t>(std::countr_zero(bits));
        if (bits == 0 || feed - begin >= max_line_bytes) break;  // none near enough
        word += std::size_t{in_next};
        // Passed over, the line's bytes lie far enough before the last
        // marked byte that the word after the next is marked.
        next = in_next ? lines.feeds[word + 1] : next;
        here = bits & (bits - 1);
        begin = feed + 1;
        ++line_number;
        if (!passed_over(lines, begin, wanted)) break;
    }
    lines.begin = begin;
    lines.line_number = line_number;
}

// Moves the count of physical lines past a line that has been cut off: one
// that does not end with a line feed was cut at 253 bytes, or is the last.
void count_line(LineCutter& lines, std::size_t size, std::uint8_t last) {
    bool feed = last == '\n';
    lines.line_number += feed ? 1 : 0;
    lines.column = feed ? 1 : lines.column + size;
}

}  // namespace

SourceLines::SourceLines(std::FILE* file, const CodePage* code_page, std::string_view head) {
    start_source_stream(cut_.stream, file, code_page, head);
    // The chunk is the only buffer that bytes taken as they stand need;
    // reads go straight into it. It is static so that reading a source
    // never fails for want of memory.
    static std::uint8_t chunk[source_chunk_size + line_read_ahead];
    static std::uint64_t feeds[feed_words];
    cut_.chunk = chunk;
    cut_.feeds = feeds;
}

LineStatus SourceLines::next(const FirstBytes& wanted, SourceLine& line) {
    LineCutter& lines = cut_;
    for (;;) {
        pass_over_short_lines(lines, wanted);
        std::size_t used = 0;
        std::uint8_t last = 0;
        std::size_t size = cut_line(lines, used, last);
        if (size > 0) {
            const std::uint8_t* start = lines.chunk + lines.begin;
            lines.begin += used;
            std::int64_t number = lines.line_number;
            std::size_t column = lines.column;
            count_line(lines, size, last);
            std::uint8_t first = size > 1 ? start[0] : last;
            if (!wanted[first] && column == 1) continue;
            line = {start, size, last, number, column};
            return LineStatus::line;
        }
        if (lines.input_ended) return LineStatus::end_of_input;
        Refill refilled = refill(lines);
        if (refilled == Refill::failed) return LineStatus::read_failed;
        if (refilled == Refill::faults_waiting) return LineStatus::faults_waiting;
    }
}

std::size_t SourceLines::next_plain_lines(const FirstBytes& wanted, PlainLine* lines,
                                          std::size_t room) {
    LineCutter& cut = cut_;
    if (cut.column != 1 || has_fault() || cut.question_marks_taken < cut.question_mark_count)
        return 0;
    constexpr std::size_t window = max_line_bytes + 1;
    // Kept apart from the cutter's own, which the lines handed out might
    // share memory with as far as the compiler can tell.
    std::size_t begin = cut.begin;
    std::int64_t line_number = cut.line_number;
    std::size_t handed = 0;
    while (handed < room) {
        if (begin + window > cut.marked) {
            if (cut.marked == cut.end) break;
            cut.begin = begin;
            cut.line_number = line_number;
            mark_line_feeds(cut);
            continue;
        }
        std::size_t before = line_feed_after(cut.feeds, begin, window);
        const std::uint8_t* start = cut.chunk + begin;
        // As cut_line has it, without its tests of how much is read.
        bool carriage_return = carriage_return_before(start, before);
        if (before == window || (before == max_line_bytes && !carriage_return)) break;
        std::size_t size = before + 1 - std::size_t{carriage_return};
        std::uint8_t first = size > 1 ? start[0] : std::uint8_t{'\n'};
        if (wanted[first]) lines[handed++] = {start, size, line_number};
        begin += before + 1;
        ++line_number;
    }
    cut.begin = begin;
    cut.line_number = line_number;
    return handed;
}

bool SourceLines::take_fault(const SourceLine& line, SourceFault& fault) {
    LineCutter& lines = cut_;
    if (lines.faults_taken == lines.fault_count) return false;
    const SourceFault& next = lines.faults[lines.faults_taken];
    bool in_or_before = next.line < line.number ||
                        (next.line == line.number && next.column < line.column + line.size);
    if (!in_or_before) return false;
    fault = next;
    ++lines.faults_taken;
    return true;
}

bool SourceLines::take_passed_fault(SourceFault& fault) {
    LineCutter& lines = cut_;
    if (lines.faults_taken == lines.fault_count) return false;
    const SourceFault& next = lines.faults[lines.faults_taken];
    if (!lines.input_ended && !lies_before_begin(lines, next)) return false;
    fault = next;
    ++lines.faults_taken;
    return true;
}

bool SourceLines::take_waiting_question_mark(const SourceLine& line, std::size_t& offset) {
    LineCutter& lines = cut_;
    auto start = static_cast<std::size_t>(line.bytes - lines.chunk);
    while (lines.question_marks_taken < lines.question_mark_count) {
        std::size_t at = lines.question_marks[lines.question_marks_taken];
        if (at >= start + line.size) return false;
        ++lines.question_marks_taken;
        if (at >= start) {
            offset = at - start;
            return true;
        }
    }
    return false;
}

bool SourceLines::is_utf8_text(FirstMultibyte& first) const {
    if (!stream_is_utf8_text(cut_.stream)) return false;
    first = {cut_.first_multibyte_line, cut_.stream.first_multibyte};
    return true;
}
