#pragma once

#include <cstdint>

// Reads a number in base 8, 10 or 16 from a zero-terminated text: white
// space, an optional sign, with base 16 an optional "0x", then every digit
// there is. Magnitudes past the 32-bit range give +/-(2^31 - 1). *next gets
// the first byte not taken; with no digit the value is 0 and *next is start.
std::int32_t read_number(const std::uint8_t* start, int base, const std::uint8_t** next);

// The same from a text that also ends at `limit`: the bytes from there on
// are never taken, as though a zero byte stood there.
std::int32_t read_number(const std::uint8_t* start, const std::uint8_t* limit, int base,
                         const std::uint8_t** next);
