#pragma once

#include <cstddef>
#include <cstdint>

// The decoder looks at the text 64 bytes at a time, so the bytes that hold
// it must be readable this many bytes past its end. Those bytes are read,
// never taken into the text.
inline constexpr std::size_t decoding_overrun = 63;

// A message or ANSI translation text as written: `size` bytes, which end it
// unless a zero byte, a line feed or an unescaped ';' ends it before.
struct RawText {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// Where the text as written ended: its length up to the byte that ended it,
// and that byte (the zero byte, a line feed, ';', or a backslash before one
// of the first two; 0 where the text ran to its size).
struct DecodedEnd {
    std::size_t written = 0;
    std::uint8_t byte = 0;
};

// What decoding the backslash escapes of a text gives: its decoded length,
// zero bytes written by numeric escapes included, and the length up to the
// first zero byte, which closes the decoded text; the byte after the first
// backslash that starts no escape (the "t" of "\t"), or 0 when the text
// holds none; the last byte decoded (0 for none), and whether an escape
// gave an ESC byte, which lets a reader that only measures tell when it
// needs the decoded bytes after all.
struct DecodedText {
    std::size_t length = 0;
    std::size_t before_zero = 0;
    std::uint8_t first_unknown = 0;
    std::uint8_t last = 0;
    bool escape_gave_esc = false;
    DecodedEnd end;
};

// Decodes into `out`, which has room for the raw text and a zero byte after
// it and may be where the raw text is: every escape is at least as long as
// what it yields. Writes the zero byte after the decoded text.
DecodedText decode_escapes(RawText raw, std::uint8_t* out);

// The same, without writing the decoded text: for a text that is counted
// but not stored.
DecodedText measure_escapes(RawText raw);
