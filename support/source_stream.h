// The bytes of the language source on their way from the file to the line
// cutter. A UTF-8 byte order mark at the very start is passed over. With a
// code page, the source is read as UTF-8, or as UTF-16 where it begins with
// that one's mark, and every character goes on as its byte in that page, so
// that the reader sees the bytes of the same source saved in the page; a
// letter and the combining marks after it go on as the one character they
// compose to, where the page has that. Without a code page, the bytes go on
// as they stand, and are looked at for whether they are UTF-8 text, which
// the board would show otherwise than it was meant. Both look only up to the
// first Ctrl-Z, which ends the input: whatever follows it goes on unchanged
// (UTF-16 as a byte for each unit, ASCII as itself and the rest as one byte
// of the upper half), and the line cutter hands over for the look only the
// bytes before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

struct CodePage;
struct PairWindow;

// A byte that is not UTF-8, or a character that the code page lacks: it
// goes on as this one byte, which the reader takes as it takes any byte of
// the upper half, so that the lines around it read as they would with a
// character of the page in its place.
inline constexpr std::uint8_t stand_in_byte = 0xff;

enum class StreamFaultKind : std::uint8_t {
    not_utf8,            // byte: the first byte that is not UTF-8
    not_in_code_page,    // character: the character that the page lacks
    unpaired_surrogate,  // character: the half of a UTF-16 surrogate pair without the other
    utf16_cut_short,     // byte: the file's last byte, half of a UTF-16 unit
};

struct StreamFault {
    std::size_t at = 0;  // where it goes on, in the bytes of the read that found it
    StreamFaultKind kind = StreamFaultKind::not_utf8;
    char32_t character = 0;  // what could not be converted; 0 for a byte
    std::uint8_t byte = 0;   // the first byte of what could not be converted
};

// A read stops at this many faults, or at this many Greek question marks,
// so that they can wait for the reader to come to their lines without the
// memory growing with the source.
inline constexpr std::size_t stream_fault_room = 64;

// The Greek question mark goes on as the byte ';', which the reader takes
// as a ';' of the text and never as its end, as it takes '\;'.
inline constexpr char32_t greek_question_mark = 0x037e;

struct SourceStream {
    std::FILE* file = nullptr;
    std::string_view head;  // bytes read from the file before the stream began, not yet handed on
    const CodePage* code_page = nullptr;  // null: the bytes go on as they stand
    bool started = false;                 // the start of the file has been looked at
    std::uint16_t utf16_mark = 0;         // 0xfffe for a file beginning FF FE, 0xfeff for FE FF
    bool utf16 = false;                   // read as UTF-16: it has the mark, and a code page
    bool past_ctrl_z = false;             // the input has ended; the rest goes on unchanged

    // Without a code page: whether the bytes so far are UTF-8, the start of
    // a character that the next read completes, and whether a character of
    // more than one byte has been seen.
    bool utf8 = true;
    std::uint8_t pending[4] = {};
    std::size_t pending_size = 0;
    char32_t first_multibyte = 0;

    // With a code page: the byte of each character below U+0800 (0: the page
    // lacks it, or it is one that goes a character at a time); the same by
    // UTF-16 unit, a plain one as itself (0x100: the page lacks it, it is
    // Ctrl-Z or one that goes a character at a time, or it is U+0800 or
    // above), from when the mark has been seen; the same by the first two
    // bytes of a character in UTF-8, a plain byte but 0 and Ctrl-Z for
    // itself (0x100: none such), from when the start has been seen without
    // the mark; and the bytes read from the file and not yet converted.
    std::uint8_t short_bytes[0x800] = {};
    const std::uint16_t* unit_bytes = nullptr;
    const std::uint16_t* pair_bytes = nullptr;
    // The window of the characters of two bytes in UTF-8 that the page has
    // most of, for blocks of UTF-8 or UTF-16 converted at once; null where
    // the processor lacks what that takes.
    const PairWindow* pair_window = nullptr;
    std::uint8_t* raw = nullptr;
    std::size_t raw_begin = 0;
    std::size_t raw_end = 0;
    bool file_ended = false;
};

// What one read handed on.
struct StreamRead {
    std::size_t size = 0;  // 0 at the end of the file
    StreamFault faults[stream_fault_room];
    std::size_t fault_count = 0;
    std::size_t question_marks[stream_fault_room];  // where a Greek question mark goes on
    std::size_t question_mark_count = 0;
};

// `code_page` null: the bytes go on as they stand. `head` holds the bytes
// read from the file already, which go before the rest; it must outlive
// the stream.
void start_source_stream(SourceStream& stream, std::FILE* file, const CodePage* code_page,
                         std::string_view head = {});

// Hands on up to `room` bytes. Returns false when reading the file failed.
bool read_source_stream(SourceStream& stream, std::uint8_t* into, std::size_t room,
                        StreamRead& read);

// Once the input has ended: the next bytes of the file that no read has
// handed on, among them those read ahead for converting, as they stand,
// neither converted nor looked at. Returns how many lie at `bytes`, valid
// until the next call; 0 at the end of the file or where a read fails.
std::size_t read_past_input(SourceStream& stream, const std::uint8_t*& bytes);

// Without a code page: looks at the next bytes of the input for whether it
// is UTF-8 text. The line cutter hands them over in order, each once, up to
// the Ctrl-Z that ends the input; it may leave out bytes below 128 where no
// character begun before goes on. Returns the offset of the last byte of
// the first character of more than one byte, where these bytes hold it; -1
// otherwise.
std::ptrdiff_t look_at_utf8(SourceStream& stream, const std::uint8_t* bytes, std::size_t size);

// Whether the input, read to its end, is UTF-8 text with a character of
// more than one byte: then the board shows each of its bytes as a character
// of its own. Without a code page only.
bool stream_is_utf8_text(const SourceStream& stream);
