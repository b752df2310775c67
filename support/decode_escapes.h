#pragma once

#include <cstddef>
#include <cstdint>

// The decoder looks at the text 16 bytes at a time, so the buffer that holds
// it must reach this many bytes past the text's zero byte. Those bytes are
// read, never written.
inline constexpr std::size_t decoding_overrun = 15;

// Where the text as written ended: its length up to the byte that ended it,
// and that byte (the zero byte, a line feed, ';', or a backslash before one
// of the first two). The bytes after it are left as they were.
struct DecodedEnd {
    std::size_t written = 0;
    std::uint8_t byte = 0;
};

// Decodes the backslash escapes of a message or ANSI translation text in
// place. The text ends at its zero byte, its line feed or an unescaped ";".
// Returns the decoded length, zero bytes written by numeric escapes
// included; a zero byte closes the decoded text. `before_zero` receives the
// length up to the first zero byte, and `first_unknown` the byte after the
// first backslash that starts no escape (the "t" of "\t"), or 0 when the
// text holds none; `end`, where given, where the text as written ended.
std::int16_t decode_escapes(std::uint8_t* text, std::int16_t& before_zero,
                            std::uint8_t& first_unknown, DecodedEnd* end = nullptr);
