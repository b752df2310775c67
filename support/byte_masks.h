// Where a few byte values lie within a block of 16 bytes, as a mask with a
// bit per byte: the search that the line cutter, the escape decoder and the
// source stream share. Lines and the runs of plain bytes in them are short, so a library
// search per line or per run costs more than the search itself; where the
// host has SSE2, the 16 bytes are compared at once.
#pragma once

#include <bit>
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

// Bit i is set where block[i] is `wanted`, for the 64 bytes at block; bits
// are set in `upper` where any of them lies in the upper half, which the
// same loads tell, so that the line cutter learns it for a few instructions
// more.
template <std::uint8_t wanted>
std::uint64_t wide_byte_mask_plain(const std::uint8_t* block, std::uint32_t& upper) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        mask |= std::uint64_t{block[i] == wanted} << i;
        upper |= block[i] >> 7;
    }
    return mask;
}

template <std::uint8_t wanted>
std::uint64_t wide_byte_mask(const std::uint8_t* block, std::uint32_t& upper) {
#if defined(__SSE2__)
    const auto* blocks = reinterpret_cast<const __m128i*>(block);
    __m128i a = _mm_loadu_si128(blocks);
    __m128i b = _mm_loadu_si128(blocks + 1);
    __m128i c = _mm_loadu_si128(blocks + 2);
    __m128i d = _mm_loadu_si128(blocks + 3);
    __m128i want = _mm_set1_epi8(static_cast<char>(wanted));
    auto bits = [&want](__m128i bytes) {
        return static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, want))));
    };
    upper |= static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))));
    return bits(a) | bits(b) << 16 | bits(c) << 32 | bits(d) << 48;
#else
    return wide_byte_mask_plain<wanted>(block, upper);
#endif
}

// The bytes of a block of UTF-8 by their kinds, a bit for each: the bytes of
// the upper half, and among them the continuation bytes (128 to 191).
struct Utf8Masks {
    std::uint32_t upper;
    std::uint32_t continuation;
};

inline Utf8Masks utf8_masks_plain(const std::uint8_t* block) {
    Utf8Masks masks{};
    for (std::size_t i = 0; i < mask_block_size; ++i) {
        std::uint8_t byte = block[i];
        masks.upper |= std::uint32_t{byte >= 128} << i;
        masks.continuation |= std::uint32_t{byte >= 128 && byte < 192} << i;
    }
    return masks;
}

// The same, 16 bytes at once where the host has SSE2, which compares bytes
// as signed numbers: the upper half is below 0, 128 to 191 below -64.
inline Utf8Masks utf8_masks(const std::uint8_t* block) {
#if defined(__SSE2__)
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    return {
        static_cast<std::uint32_t>(_mm_movemask_epi8(bytes)),
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64))))};
#else
    return utf8_masks_plain(block);
#endif
}

// A block of 32 bytes of UTF-16, 16 units in the byte order given: a mask
// with bit i set where unit i is not plain (128 or above, or Ctrl-Z), a
// unit at a time.
inline std::uint32_t utf16_stop_mask_plain(const std::uint8_t* block, bool big_endian) {
    std::uint32_t stops = 0;
    for (std::size_t i = 0; i < mask_block_size; ++i) {
        std::uint8_t high = block[2 * i + (big_endian ? 0 : 1)];
        std::uint8_t low = block[2 * i + (big_endian ? 1 : 0)];
        stops |= std::uint32_t{high != 0 || low >= 128 || low == 26} << i;
    }
    return stops;
}

// The low bytes of the 16 units of such a block go to `to`, a unit at a
// time.
inline void narrow_utf16_block_plain(const std::uint8_t* block, std::uint8_t* to, bool big_endian) {
    for (std::size_t i = 0; i < mask_block_size; ++i) to[i] = block[2 * i + (big_endian ? 1 : 0)];
}

#if defined(__SSE2__)
// The 8 units of 16 bytes in the order of the host.
inline __m128i utf16_units(const std::uint8_t* bytes, bool big_endian) {
    __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return big_endian ? _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8)) : units;
}
#endif

// The same mask, 16 units at once where the host has SSE2. Packing takes
// the units as signed: to bytes without sign, those from 256 to 32767 go to
// 255 and those above to 0; to bytes with sign, those from 128 to 32767 go
// to 127 and those above to -128. Or'ed, the units that are not plain are
// those of the upper half and Ctrl-Z, as in a block of bytes.
inline std::uint32_t utf16_stop_mask(const std::uint8_t* block, bool big_endian) {
#if defined(__SSE2__)
    __m128i first = utf16_units(block, big_endian);
    __m128i second = utf16_units(block + 16, big_endian);
    __m128i kinds = _mm_or_si128(_mm_packus_epi16(first, second), _mm_packs_epi16(first, second));
    __m128i stops = _mm_or_si128(kinds, _mm_cmpeq_epi8(kinds, _mm_set1_epi8(26)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(stops));
#else
    return utf16_stop_mask_plain(block, big_endian);
#endif
}

// The same low bytes, 16 at once where the host has SSE2: packing leaves
// those of the plain units as they are.
inline void narrow_utf16_block(const std::uint8_t* block, std::uint8_t* to, bool big_endian) {
#if defined(__SSE2__)
    __m128i bytes =
        _mm_packus_epi16(utf16_units(block, big_endian), utf16_units(block + 16, big_endian));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
#else
    narrow_utf16_block_plain(block, to, big_endian);
#endif
}
