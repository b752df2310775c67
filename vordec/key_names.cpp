#include "key_names.h"

#include <string_view>

namespace {

// Built by appending: GCC 12 misreads an inlined concatenation of a literal
// and a string as an overlapping copy (GCC bug 105329).
std::string joined(std::string_view prefix, std::string_view rest) {
    std::string text(prefix);
    text.append(rest);
    return text;
}

std::string numbered(std::string_view prefix, int number) {
    return joined(prefix, std::to_string(number));
}

// The letters by their scan codes, the keyboard's three rows of them.
char letter_of_scan(std::uint8_t scan) {
    constexpr std::string_view top = "QWERTYUIOP";
    constexpr std::string_view middle = "ASDFGHJKL";
    constexpr std::string_view bottom = "ZXCVBNM";
    if (scan >= 0x10 && scan < 0x10 + top.size()) return top[scan - 0x10];
    if (scan >= 0x1E && scan < 0x1E + middle.size()) return middle[scan - 0x1E];
    if (scan >= 0x2C && scan < 0x2C + bottom.size()) return bottom[scan - 0x2C];
    return 0;
}

// The function keys: F1 to F10 from 3B, then each of them shifted, with
// Ctrl and with Alt; F11 and F12 come later in the same four forms.
std::string function_key(std::uint8_t scan) {
    constexpr const char* shifts[] = {"", "Shift-", "Ctrl-", "Alt-"};
    if (scan >= 0x3B && scan <= 0x44) return numbered("F", scan - 0x3B + 1);
    if (scan >= 0x54 && scan <= 0x71)
        return joined(shifts[(scan - 0x54) / 10 + 1], numbered("F", (scan - 0x54) % 10 + 1));
    if (scan >= 0x85 && scan <= 0x8C)
        return joined(shifts[(scan - 0x85) / 2], numbered("F", (scan - 0x85) % 2 + 11));
    return {};
}

// A key that gives no character: the cursor block, Shift-Tab, the function
// keys, and Alt with a letter, a digit, '-' or '='.
std::string extended_key(std::uint8_t scan) {
    switch (scan) {
    case 0x0F: return "Shift-Tab";
    case 0x47: return "Home";
    case 0x48: return "Up";
    case 0x49: return "PgUp";
    case 0x4B: return "Left";
    case 0x4D: return "Right";
    case 0x4F: return "End";
    case 0x50: return "Down";
    case 0x51: return "PgDn";
    case 0x52: return "Ins";
    case 0x53: return "Del";
    case 0x73: return "Ctrl-Left";
    case 0x74: return "Ctrl-Right";
    case 0x75: return "Ctrl-End";
    case 0x76: return "Ctrl-PgDn";
    case 0x77: return "Ctrl-Home";
    case 0x84: return "Ctrl-PgUp";
    case 0x82: return "Alt--";
    case 0x83: return "Alt-=";
    default: break;
    }
    if (char letter = letter_of_scan(scan); letter != 0)
        return joined("Alt-", std::string_view(&letter, 1));
    if (scan >= 0x78 && scan <= 0x81) return numbered("Alt-", (scan - 0x78 + 1) % 10);
    return function_key(scan);
}

// A key with its character: a letter alone, shifted or with Ctrl, a digit,
// and the keys that name themselves.
std::string character_key(std::uint8_t scan, std::uint8_t character) {
    switch (scan << 8 | character) {
    case 0x011B: return "Esc";
    case 0x0E08: return "Backspace";
    case 0x0F09: return "Tab";
    case 0x1C0D: return "Enter";
    case 0x3920: return "Space";
    default: break;
    }
    if (char letter = letter_of_scan(scan); letter != 0) {
        auto capital = static_cast<std::uint8_t>(letter);
        if (character == capital + ('a' - 'A')) return std::string(1, static_cast<char>(character));
        if (character == capital) return joined("Shift-", std::string_view(&letter, 1));
        if (character == capital - 'A' + 1) return joined("Ctrl-", std::string_view(&letter, 1));
        return {};
    }
    if (scan >= 0x02 && scan <= 0x0B && character == '0' + (scan - 1) % 10)
        return std::string(1, static_cast<char>(character));
    return {};
}

}  // namespace

std::string key_name(std::uint16_t code) {
    auto scan = static_cast<std::uint8_t>(code >> 8);
    auto character = static_cast<std::uint8_t>(code & 0xFF);
    if (scan == 0) return {};
    return character == 0 ? extended_key(scan) : character_key(scan, character);
}
