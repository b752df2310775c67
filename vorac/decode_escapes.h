#pragma once

#include <cstddef>
#include <cstdint>

// The decoder reads the raw text and writes the decoded text in blocks of
// 16 bytes, so the buffers of both must reach this many bytes past the raw
// text's zero byte. What it writes there carries no meaning.
inline constexpr std::size_t decoding_overrun = 15;

// Decodes the backslash escapes of a message or ANSI translation text from
// `raw` into `decoded`, which does not overlap it. The text ends at its zero
// byte, its line feed or an unescaped ";". Returns the decoded length, zero
// bytes written by numeric escapes included; a zero byte closes the decoded
// text. `before_zero` receives the length up to the first zero byte, and
// `first_unknown` the byte after the first backslash that starts no escape
// (the "t" of "\t"), or 0 when the text holds none.
std::int16_t decode_escapes(const std::uint8_t* raw, std::uint8_t* decoded,
                            std::int16_t& before_zero, std::uint8_t& first_unknown);
