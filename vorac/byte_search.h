// Searches of the reader's hot paths: the line feed that ends a line and the
// bytes that stop a plain run of text. Lines are short, so a library call per
// search costs more than the search; these look at 16 bytes at a time where
// the host has SSE2 and one byte at a time elsewhere.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_search {

inline bool stops_text(std::uint8_t byte) { return byte == '\n' || byte == ';' || byte == '\\'; }

#if defined(__SSE2__)
inline unsigned equal_mask(__m128i block, char byte) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(byte))));
}

// The first byte in [from, to) whose bit block_mask sets; to when none.
// The last step overlaps the one before rather than reading past `to`.
template <typename BlockMask>
const std::uint8_t* find_in_blocks(const std::uint8_t* from, const std::uint8_t* to,
                                   BlockMask block_mask) {
    for (const std::uint8_t* at = from;; at += 16) {
        if (to - at < 16) at = to - 16;
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (unsigned mask = block_mask(block)) return at + std::countr_zero(mask);
        if (at == to - 16) return to;
    }
}
#endif

// Bit i is set where block[i] is a line feed, for the 64 bytes at block.
inline std::uint64_t line_feed_mask(const std::uint8_t* block) {
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    for (std::size_t part = 0; part < 4; ++part) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        mask |= static_cast<std::uint64_t>(equal_mask(bytes, '\n')) << (16 * part);
    }
#else
    for (int i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(block[i] == '\n') << i;
#endif
    return mask;
}

// The first line feed, ";" or backslash in [from, to); to when none.
inline const std::uint8_t* find_text_stop(const std::uint8_t* from, const std::uint8_t* to) {
#if defined(__SSE2__)
    if (to - from >= 16)
        return find_in_blocks(from, to, [](__m128i block) {
            return equal_mask(block, '\n') | equal_mask(block, ';') | equal_mask(block, '\\');
        });
#endif
    while (from < to && !stops_text(*from)) ++from;
    return from;
}

}  // namespace byte_search
