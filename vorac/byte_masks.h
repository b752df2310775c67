// Where a few byte values lie within a block of 16 bytes, as a mask with a
// bit per byte: the search that the line cutter, the escape decoder and the
// source stream share. Lines and the runs of plain bytes in them are short, so a library
// search per line or per run costs more than the search itself; where the
// host has SSE2, the 16 bytes are compared at once.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr std::size_t mask_block_size = 16;

// Bit i is set where block[i] is one of `wanted`, a byte at a time; the
// bits above the 16th are clear. A mask is as wide as the processor's own
// comparison gives it, which spares narrowing it.
template <std::uint8_t... wanted>
std::uint32_t byte_mask_plain(const std::uint8_t* block) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < mask_block_size; ++i)
        mask |= static_cast<std::uint32_t>(((block[i] == wanted) || ...)) << i;
    return mask;
}

// The same mask, 16 bytes at once where the host has SSE2.
template <std::uint8_t... wanted>
std::uint32_t byte_mask(const std::uint8_t* block) {
#if defined(__SSE2__)
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    __m128i found = _mm_setzero_si128();
    ((found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(wanted))))),
     ...);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(found));
#else
    return byte_mask_plain<wanted...>(block);
#endif
}

// Bit i is set where block[i] lies in the upper half (128 to 255) or is one
// of `wanted`, a byte at a time.
template <std::uint8_t... wanted>
std::uint32_t upper_or_byte_mask_plain(const std::uint8_t* block) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < mask_block_size; ++i)
        mask |= static_cast<std::uint32_t>(block[i] >= 128 || ((block[i] == wanted) || ...)) << i;
    return mask;
}

// The same mask, 16 bytes at once where the host has SSE2, whose byte mask
// takes the upper half from the bytes' top bits.
template <std::uint8_t... wanted>
std::uint32_t upper_or_byte_mask(const std::uint8_t* block) {
#if defined(__SSE2__)
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    __m128i found = bytes;
    ((found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(wanted))))),
     ...);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(found));
#else
    return upper_or_byte_mask_plain<wanted...>(block);
#endif
}
