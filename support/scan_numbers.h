// The number scans of the header, remap and ANSI translation lines, read the
// way a C "%d" or "%x" conversion reads them: white space, an optional sign,
// for hexadecimal an optional "0x", then digits. Each value is kept modulo
// 65536, exactly, however many digits it has.
#pragma once

#include <cstdint>

inline constexpr int unlimited_width = -1;

// On success stores the value, moves `at` past the number and returns true;
// otherwise returns false and leaves both alone.
bool scan_decimal(const std::uint8_t*& at, std::uint16_t& value);

// At most `width` characters after the white space count, sign and "0x"
// included. A "0x" that no digit follows leaves the number unreadable.
bool scan_hexadecimal(const std::uint8_t*& at, int width, std::uint16_t& value);
