// The compiled language file is made of 16-bit little-endian words and
// 32-bit text addresses; these helpers put them into byte blocks so the file
// comes out the same on any host.
#pragma once

#include <cstdint>

inline void write16le(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void write32le(std::uint8_t* at, std::uint32_t value) {
    write16le(at, static_cast<std::uint16_t>(value));
    write16le(at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline std::uint16_t read16le(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

inline std::uint32_t read32le(const std::uint8_t* at) {
    return read16le(at) | static_cast<std::uint32_t>(read16le(at + 2)) << 16;
}
