// Searches of the reader's hot paths: the line feed that ends a line and the
// bytes that stop a plain run of text. Lines are short, so a library call per
// search costs more than the search; these look at 16 bytes a step where the
// host has SSE2 and one byte a step elsewhere. They never read outside
// [from, to).
#pragma once

#include <bit>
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

inline const std::uint8_t* find_line_feed(const std::uint8_t* from, const std::uint8_t* to) {
#if defined(__SSE2__)
    if (to - from >= 16)
        return find_in_blocks(from, to, [](__m128i block) { return equal_mask(block, '\n'); });
#endif
    while (from < to && *from != '\n') ++from;
    return from;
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
