// The names of the PC keyboard's codes, as the BIOS gives a key: its scan
// code in the high byte, its character in the low byte, 0 for a key that
// has none (the cursor keys, the function keys, the Alt letters).
#pragma once

#include <cstdint>
#include <string>

// "Up" for 4800, "Esc" for 011B, "F1" for 3B00, "Alt-X" for 2D00; empty
// for a value that is no key's code.
std::string key_name(std::uint16_t code);
