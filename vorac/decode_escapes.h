#pragma once

#include <cstdint>

// Decodes the backslash escapes of a message or ANSI translation text in
// place. The text ends at its zero byte, its line feed or an unescaped ";".
// Returns the decoded length, zero bytes written by numeric escapes
// included; a zero byte closes the decoded text. Where `first_unknown` is
// given, it receives the byte after the first backslash that starts no
// escape (the "t" of "\t"), or 0 when the text holds none.
std::int16_t decode_escapes(std::uint8_t* text, std::uint8_t* first_unknown = nullptr);
