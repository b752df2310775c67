// The language source as DOS text: a carriage return directly before a line
// feed is dropped, a Ctrl-Z byte ends the input, and the input is cut into
// lines of at most 253 bytes, each ending after its line feed where it has
// one. The bytes are read in large chunks, and the line feeds of a chunk are
// marked as a bit per byte a little ahead of the line being cut; a line that
// is skipped then costs a few bit operations. Lines are numbered as the
// file's physical lines, which end at their line feeds: every piece of a
// line longer than 253 bytes keeps the number of the line it was cut from.
// The bytes come through the source stream, which converts them from UTF-8
// or UTF-16 where a code page is given; its faults and the places of its
// Greek question marks wait here for the reader to come to their lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "language_file_format.h"
#include "source_stream.h"

// The source is read this many bytes at a time.
inline constexpr std::size_t source_chunk_size = std::size_t{256} * 1024;
// A line handed out may be read this many bytes past its last byte, which
// hold whatever was read there before: so a reader that looks at bytes 64
// at a time can read the line where it lies.
inline constexpr std::size_t line_read_ahead = 64;
// How many bytes at the start of the source are looked at for control bytes.
inline constexpr std::size_t opening_size = 4096;

// A fault of the source stream at its place; only the first of each piece
// of 253 bytes of a line is kept, as each piece is read as a line of its own.
struct SourceFault {
    std::int64_t line = 0;
    std::size_t column = 0;  // in the converted line
    StreamFaultKind kind = StreamFaultKind::not_utf8;
    char32_t character = 0;  // as the stream's fault has it
    std::uint8_t byte = 0;
};

// Of the first opening_size bytes of the source, how many there are, how
// many of them are control bytes (those below 32 other than tab, line feed
// and carriage return, and 127), and the line of the first of those; 0 with
// none.
struct OpeningControls {
    std::size_t bytes = 0;
    std::size_t controls = 0;
    std::int64_t first_line = 0;
};

// The line of the Ctrl-Z that ended the input, 0 with none, and how many
// lines after it hold text: any byte but blank, tab, CR, LF and Ctrl-Z.
struct TextAfterCtrlZ {
    std::int64_t ctrl_z_line = 0;
    std::int64_t lines = 0;
};

// Without a code page, where the source is UTF-8 text: its first character
// of more than one byte, and the line of it.
struct FirstMultibyte {
    std::int64_t line = 0;
    char32_t character = 0;
};

// The state of the cut, which only the line cutter reads: the reader asks
// its questions of SourceLines below.
struct LineCutter {
    SourceStream stream;
    std::uint8_t* chunk = nullptr;
    std::uint64_t* feeds = nullptr;  // bit i of word w: chunk[64 w + i] is a line feed
    std::size_t begin = 0;           // first byte not yet handed out
    std::size_t end = 0;             // end of the bytes read so far
    std::size_t marked = 0;          // end of the bytes whose line feeds are marked
    bool input_ended = false;        // end of file or Ctrl-Z seen
    std::int64_t line_number = 1;    // the physical line that chunk[begin] belongs to
    std::size_t column = 1;          // and its column there: past 1 after a cut

    // Signs of a file that is not text at all. Control bytes are the bytes
    // below 32 other than tab, line feed and carriage return, and 127.
    std::int64_t zero_byte_line = 0;  // line of the first zero byte read; 0 while none
    bool opening_counted = false;     // the first chunk has been looked at
    OpeningControls opening;

    // The faults that the reader has not taken yet, and the line and piece
    // of the last fault kept. The reader takes those of the lines passed
    // over before the next read; those of the line being cut, of at most one
    // piece and so at most one fault, are kept over it.
    SourceFault faults[stream_fault_room + 1];
    std::size_t faults_taken = 0;
    std::size_t fault_count = 0;
    std::int64_t last_fault_line = 0;
    std::size_t last_fault_piece = 0;

    // The places in the chunk of the Greek question marks not taken yet;
    // as for the faults, those of the line being cut are kept over a read.
    std::size_t question_marks[stream_fault_room + max_line_bytes];
    std::size_t question_marks_taken = 0;
    std::size_t question_mark_count = 0;

    // Without a code page: how far the chunk has been looked at for UTF-8,
    // and the line of the first character of more than one byte, or 0.
    std::size_t utf8_looked_to = 0;
    std::int64_t first_multibyte_line = 0;

    // The bytes after a Ctrl-Z are never handed out, but they are looked at
    // to the end of the file: lines added after a final Ctrl-Z are lost.
    TextAfterCtrlZ after_ctrl_z;
};

// faults_waiting: no more can be read until the reader has taken the faults
// of the lines passed over (take_passed_fault).
enum class LineStatus { line, end_of_input, read_failed, faults_waiting };

// A line is its first size - 1 bytes, where they lie in the chunk, and then
// its last byte: for a line that ends with CR LF, the line feed that stands
// for the two. The chunk itself is never written to, which keeps reading
// it fast. Valid until the next call.
struct SourceLine {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::uint8_t last = 0;
    std::int64_t number = 0;  // its physical line
    std::size_t column = 1;   // where it starts there: past 1 for the rest of a cut line
};

// A line handed out many at a time: it starts its physical line and ends
// with a line feed, so that only its bytes and their number need telling.
struct PlainLine {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::int64_t number = 0;
};

inline SourceLine source_line(const PlainLine& line) {
    return {line.bytes, line.size, '\n', line.number, 1};
}

// The first bytes of the lines a caller wants to see, by byte value.
using FirstBytes = std::array<bool, 256>;

// The lines of one source, as they are cut. Takes over an open file; the
// caller closes it. One source is read at a time: the chunk and its line
// feed marks are the same for every source. `code_page` null: the bytes are
// taken as they stand. `head`: the bytes read from the file already, as for
// start_source_stream. Reads go straight into the chunk, so the file is
// best unbuffered from its open on.
class SourceLines {
public:
    SourceLines(std::FILE* file, const CodePage* code_page, std::string_view head = {});
    SourceLines(const SourceLines&) = delete;
    SourceLines& operator=(const SourceLines&) = delete;

    // Hands out the next line whose first byte is wanted, or that is the
    // rest of a cut line; the lines before it are cut and passed over,
    // which keeps a source of comments quick to read.
    LineStatus next(const FirstBytes& wanted, SourceLine& line);

    // Hands out, as next() would, up to `room` of the wanted lines ahead,
    // while each lies whole in the bytes read and ends with a line feed
    // within 253 bytes, no fault and no Greek question mark waits, and the
    // line before was not cut; returns how many, 0 where next() must take
    // the next line. Most lines of a long source are of this kind, and
    // cutting them many at a time costs a few operations each.
    std::size_t next_plain_lines(const FirstBytes& wanted, PlainLine* lines, std::size_t room);

    // Whether a fault waits to be taken: a test per line, as most sources
    // have none.
    bool has_fault() const { return cut_.faults_taken < cut_.fault_count; }
    // Takes the next fault that lies in `line` or before it; false when none
    // waits there. The reader takes the faults of each line handed out
    // before it asks for the next; those before the line lie in lines
    // passed over.
    bool take_fault(const SourceLine& line, SourceFault& fault);
    // Takes the next fault that lies in the lines passed over before the
    // line being cut, or at the end of the input in any line; false when
    // none is left.
    bool take_passed_fault(SourceFault& fault);

    // Takes the place, from the start of `line`, of the next Greek question
    // mark that lies in it, passing over those before it; false when none is
    // left in it.
    bool take_question_mark(const SourceLine& line, std::size_t& offset) {
        // Most sources have none, and so cost a test per line.
        return cut_.question_marks_taken < cut_.question_mark_count &&
               take_waiting_question_mark(line, offset);
    }

    // What the bytes read so far show of the file; all but the first are
    // told in full once the input has ended.
    std::uint16_t utf16_mark() const { return cut_.stream.utf16_mark; }  // 0 for none
    std::int64_t zero_byte_line() const { return cut_.zero_byte_line; }  // 0 for none
    const OpeningControls& opening_controls() const { return cut_.opening; }
    const TextAfterCtrlZ& text_after_ctrl_z() const { return cut_.after_ctrl_z; }
    // Without a code page, whether the input, read to its end, is UTF-8 text
    // with a character of more than one byte: then the board shows each of
    // its bytes as a character of its own.
    bool is_utf8_text(FirstMultibyte& first) const;

private:
    bool take_waiting_question_mark(const SourceLine& line, std::size_t& offset);

    LineCutter cut_;
};
