// The kinds of line of a language source, each named by the letter that
// begins it; a line that begins with any other byte is skipped. The bytes
// that the reader asks the line cutter for, its reading of each line and
// its count of the pieces of a cut line are all made from the one table of
// letters here, which cannot leave a kind without its letter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class LineKind : std::uint8_t {
    message,
    terminal_remap,
    unattended_remap,
    product,
    ansi,
    skipped,  // last: no letter begins it
};
inline constexpr std::size_t line_kinds = static_cast<std::size_t>(LineKind::skipped) + 1;

// By LineKind.
inline constexpr std::array<char, line_kinds - 1> kind_letters = {'L', 'T', 'U', 'P', 'A'};

constexpr bool every_kind_has_a_letter_of_its_own() {
    for (std::size_t kind = 0; kind < kind_letters.size(); ++kind) {
        if (kind_letters[kind] == 0) return false;
        for (std::size_t other = 0; other < kind; ++other)
            if (kind_letters[other] == kind_letters[kind]) return false;
    }
    return true;
}
static_assert(every_kind_has_a_letter_of_its_own(), "a line kind lacks its letter");

// The kind of a line by its first byte, where no prefix stands before it.
inline constexpr std::array<LineKind, 256> kind_of_first_byte = [] {
    std::array<LineKind, 256> kinds{};
    kinds.fill(LineKind::skipped);
    for (std::size_t kind = 0; kind < kind_letters.size(); ++kind)
        kinds[static_cast<std::uint8_t>(kind_letters[kind])] = static_cast<LineKind>(kind);
    return kinds;
}();

constexpr LineKind line_kind(std::uint8_t first) { return kind_of_first_byte[first]; }

constexpr std::uint8_t kind_letter(LineKind read) {
    return static_cast<std::uint8_t>(kind_letters[static_cast<std::size_t>(read)]);
}
