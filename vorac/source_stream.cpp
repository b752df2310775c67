#include "source_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "byte_masks.h"
#include "code_pages.h"
#include "language_file_format.h"
#include "little_endian.h"

namespace {

constexpr std::uint8_t byte_order_mark[] = {0xef, 0xbb, 0xbf};

// The file is read this many bytes at a time for converting; the converted
// bytes go straight into the line cutter's chunk.
constexpr std::size_t raw_size = std::size_t{64} * 1024;

// The start of the file, where the few marks that tell its encoding stand.
// Returns how many of the bytes to pass over.
std::size_t look_at_start(SourceStream& stream, const std::uint8_t* bytes, std::size_t size) {
    stream.started = true;
    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) stream.utf16_mark = 0xfffe;
    if (size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff) stream.utf16_mark = 0xfeff;
    stream.utf16 = stream.utf16_mark != 0 && stream.code_page != nullptr;
    if (stream.utf16) return 2;
    bool marked = size >= sizeof byte_order_mark &&
                  std::memcmp(bytes, byte_order_mark, sizeof byte_order_mark) == 0;
    return marked ? sizeof byte_order_mark : 0;
}

// The length of the run of bytes below 128 other than Ctrl-Z at `bytes`,
// up to `size`.
std::size_t plain_run(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    for (; at + mask_block_size <= size; at += mask_block_size)
        if (std::uint32_t found = upper_or_byte_mask<ctrl_z>(bytes + at))
            return at + static_cast<std::size_t>(std::countr_zero(found));
    while (at < size && bytes[at] < 128 && bytes[at] != ctrl_z) ++at;
    return at;
}

// Completes the character begun at the end of the bytes looked at before.
// Returns how many of these bytes it takes.
std::size_t complete_pending(SourceStream& stream, const std::uint8_t* bytes, std::size_t size,
                             std::ptrdiff_t& first_at) {
    std::size_t taken = std::min(size, longest_utf8_character - stream.pending_size);
    std::uint8_t joined[longest_utf8_character];
    std::memcpy(joined, stream.pending, stream.pending_size);
    std::memcpy(joined + stream.pending_size, bytes, taken);
    char32_t character = 0;
    int length = decode_utf8(joined, stream.pending_size + taken, character);
    if (length < 0) {
        std::memcpy(stream.pending + stream.pending_size, bytes, taken);
        stream.pending_size += taken;
        return taken;
    }
    std::size_t own = stream.pending_size;
    stream.pending_size = 0;
    if (length == 0) {
        stream.utf8 = false;
        return 0;
    }
    std::size_t used = static_cast<std::size_t>(length) - own;
    if (stream.first_multibyte == 0) {
        stream.first_multibyte = character;
        first_at = static_cast<std::ptrdiff_t>(used) - 1;
    }
    return used;
}

// The head first, then the file.
std::size_t read_file(SourceStream& stream, std::uint8_t* into, std::size_t room) {
    std::size_t from_head = std::min(room, stream.head.size());
    if (from_head > 0) std::memcpy(into, stream.head.data(), from_head);
    stream.head.remove_prefix(from_head);
    if (from_head == room) return from_head;
    return from_head + std::fread(into + from_head, 1, room - from_head, stream.file);
}

bool read_as_it_stands(SourceStream& stream, std::uint8_t* into, std::size_t room,
                       StreamRead& read) {
    std::size_t got = read_file(stream, into, room);
    if (got == 0 && std::ferror(stream.file)) return false;
    if (!stream.started) {
        std::size_t skipped = look_at_start(stream, into, got);
        got -= skipped;
        std::memmove(into, into + skipped, got);
    }
    read.size = got;
    return true;
}

// Reads more of the file behind the bytes not yet converted, which are at
// most the start of one character. Returns false when the read fails.
bool read_raw(SourceStream& stream) {
    std::size_t kept = stream.raw_end - stream.raw_begin;
    std::memmove(stream.raw, stream.raw + stream.raw_begin, kept);
    stream.raw_begin = 0;
    std::size_t got = read_file(stream, stream.raw + kept, raw_size - kept);
    if (got == 0 && std::ferror(stream.file)) return false;
    stream.file_ended = got == 0;
    stream.raw_end = kept + got;
    if (!stream.started) stream.raw_begin = look_at_start(stream, stream.raw, stream.raw_end);
    const void* ctrl_z_found = std::memchr(stream.raw, ctrl_z, stream.raw_end);
    stream.raw_ctrl_z =
        ctrl_z_found != nullptr
            ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(ctrl_z_found) - stream.raw)
            : stream.raw_end;
    return true;
}

void add_fault(StreamRead& read, std::size_t at, StreamFaultKind kind, char32_t character,
               std::uint8_t byte) {
    read.faults[read.fault_count++] = {at, kind, character, byte};
}

bool has_room(const StreamRead& read) {
    return read.fault_count < stream_fault_room && read.question_mark_count < stream_fault_room;
}

// Composes a combining mark with the character that went on last in this
// read, where the page has what they compose to. The character is that of
// the byte, or the one that a fault there names, which the page lacks.
bool compose_with_last(const SourceStream& stream, std::uint8_t* into, std::size_t out,
                       StreamRead& read, char32_t mark) {
    if (out == 0 || mark < 0x300 || mark > 0x36f) return false;
    StreamFault* fault = read.fault_count > 0 ? &read.faults[read.fault_count - 1] : nullptr;
    bool on_fault = fault != nullptr && fault->at == out - 1;
    char32_t last =
        on_fault ? fault->character : code_page_character(*stream.code_page, into[out - 1]);
    char32_t composed = composed_character(last, mark);
    std::int16_t byte = composed != 0 ? code_page_byte(*stream.code_page, composed) : -1;
    if (byte < 0) return false;
    if (on_fault) --read.fault_count;
    into[out - 1] = static_cast<std::uint8_t>(byte);
    return true;
}

// A character that was read whole goes on as its byte in the page.
void put_character(const SourceStream& stream, std::uint8_t* into, std::size_t& out,
                   StreamRead& read, char32_t character, std::uint8_t first_byte) {
    if (character == greek_question_mark) {
        read.question_marks[read.question_mark_count++] = out;
        into[out++] = ';';
        return;
    }
    if (compose_with_last(stream, into, out, read, character)) return;
    std::int16_t byte = code_page_byte(*stream.code_page, character);
    if (byte < 0) add_fault(read, out, StreamFaultKind::not_in_code_page, character, first_byte);
    into[out++] = byte < 0 ? stand_in_byte : static_cast<std::uint8_t>(byte);
}

// Converts one character, or the one byte that is not UTF-8, at the start
// of the raw bytes. Returns false when the raw bytes end inside a character
// that the rest of the file may complete.
bool convert_character(SourceStream& stream, std::uint8_t* into, std::size_t& out,
                       StreamRead& read) {
    const std::uint8_t* at = stream.raw + stream.raw_begin;
    char32_t character = 0;
    int length = decode_utf8(at, stream.raw_end - stream.raw_begin, character);
    if (length < 0 && !stream.file_ended) return false;
    if (length <= 0) {
        add_fault(read, out, StreamFaultKind::not_utf8, 0, *at);
        into[out++] = stand_in_byte;
        ++stream.raw_begin;
        return true;
    }
    put_character(stream, into, out, read, character, *at);
    stream.raw_begin += static_cast<std::size_t>(length);
    return true;
}

// The byte of the character of two bytes at `lead`; 0 where the page lacks
// it, where the two bytes are a longer form than needed, or where the first
// begins a character of three or four bytes.
std::uint8_t short_byte(const SourceStream& stream, const std::uint8_t* lead) {
    return stream.short_bytes[(lead[0] & 0x3f) << 6 | (lead[1] & 0x3f)];
}

// A block of 16 bytes whose characters each take one byte or two, all
// within the block. It is copied whole, then for each character of two
// bytes its byte goes in, and the rest of the block after it is copied
// again one place nearer: each copy writes ahead of the bytes given, which
// the next block writes over. `given` receives how many bytes it gives.
// Returns false where the page lacks a character; then no byte given counts.
bool convert_block(const SourceStream& stream, const std::uint8_t* in, std::uint8_t* to,
                   std::uint32_t leads, std::size_t& given) {
    std::memcpy(to, in, mask_block_size);
    given = mask_block_size;
    bool all_in_page = true;
    for (std::uint32_t rest = leads; rest != 0; rest &= rest - 1) {
        auto at = static_cast<std::size_t>(std::countr_zero(rest));
        std::uint8_t byte = short_byte(stream, in + at);
        all_in_page &= byte != 0;
        std::uint8_t* place = to + at - (mask_block_size - given);
        *place = byte;
        std::memcpy(place + 1, in + at + 2, mask_block_size);
        --given;
    }
    return all_in_page;
}

// The same for a block with at most two characters of two bytes, which is
// most blocks of a text in a Latin alphabet, without a branch that depends
// on how many there are: a character that is not there is taken to stand
// just past the bytes given, so that what is done for it is written over.
bool convert_sparse_block(const SourceStream& stream, const std::uint8_t* in, std::uint8_t* to,
                          std::uint32_t leads, std::size_t& given) {
    std::uint32_t after_first = leads & (leads - 1);
    std::size_t count = std::size_t{leads != 0} + std::size_t{after_first != 0};
    given = mask_block_size - count;
    auto first = static_cast<std::size_t>(std::countr_zero(leads | 0x10000));
    auto second = static_cast<std::size_t>(std::countr_zero(after_first | 0x20000));
    std::uint8_t first_byte = short_byte(stream, in + first);
    std::uint8_t second_byte = short_byte(stream, in + second);
    std::memcpy(to, in, mask_block_size);
    to[first] = first_byte;
    std::memcpy(to + first + 1, in + first + 2, mask_block_size);
    to[second - 1] = second_byte;
    std::memcpy(to + second, in + second + 2, mask_block_size);
    // Worked out rather than tested, as the processor could not predict the
    // tests of how many characters there are.
    unsigned first_found = first_byte | unsigned{count < 1};
    unsigned second_found = second_byte | unsigned{count < 2};
    return (unsigned{first_found != 0} & unsigned{second_found != 0}) != 0;
}

// Converts what most of a text is, plain bytes and characters of two bytes
// that the page has, a block of 16 at a time, while both sides have room for
// what a block reads and writes ahead.
void convert_common(SourceStream& stream, std::uint8_t* into, std::size_t room, std::size_t& out) {
    constexpr std::ptrdiff_t read_ahead = 2 * mask_block_size + 3;
    constexpr std::ptrdiff_t written_ahead = 2 * mask_block_size + 1;
    const std::uint8_t* in = stream.raw + stream.raw_begin;
    const std::uint8_t* in_end = stream.raw + stream.raw_ctrl_z;
    std::uint8_t* to = into + out;
    std::uint8_t* to_end = into + room;
    while (in_end - in >= read_ahead && to_end - to >= written_ahead) {
        Utf8Masks masks = utf8_masks(in);
        std::uint32_t leads = masks.upper & ~masks.continuation;
        bool pairs_within = (leads & 0x8000) == 0 && masks.continuation == ((leads << 1) & 0xffff);
        if (!pairs_within) break;
        std::uint32_t after_two = leads & (leads - 1);
        after_two &= after_two - 1;
        std::size_t given = 0;
        bool in_page = after_two == 0 ? convert_sparse_block(stream, in, to, leads, given)
                                      : convert_block(stream, in, to, leads, given);
        if (!in_page) break;
        in += mask_block_size;
        to += given;
    }
    stream.raw_begin = static_cast<std::size_t>(in - stream.raw);
    out = static_cast<std::size_t>(to - into);
}

// Converts raw bytes into `into` until either is used up or the faults fill
// their room. Returns false when the raw bytes end inside a character.
bool convert_raw(SourceStream& stream, std::uint8_t* into, std::size_t room, std::size_t& out,
                 StreamRead& read) {
    while (stream.raw_begin < stream.raw_end && out < room && has_room(read)) {
        if (!stream.past_ctrl_z) convert_common(stream, into, room, out);
        std::size_t left = std::min(stream.raw_end - stream.raw_begin, room - out);
        const std::uint8_t* at = stream.raw + stream.raw_begin;
        std::size_t run = stream.past_ctrl_z ? left : plain_run(at, left);
        std::memcpy(into + out, at, run);
        out += run;
        stream.raw_begin += run;
        if (run == left) continue;
        if (at[run] == ctrl_z) {
            into[out++] = ctrl_z;
            ++stream.raw_begin;
            stream.past_ctrl_z = true;
            continue;
        }
        if (!convert_character(stream, into, out, read)) return false;
    }
    return true;
}

// The UTF-16 unit at `at`, in the order that the mark gave.
char32_t utf16_unit(const SourceStream& stream, const std::uint8_t* at) {
    return stream.utf16_mark == 0xfeff ? char32_t{at[0]} << 8 | at[1]
                                       : char32_t{at[1]} << 8 | at[0];
}

bool is_high_surrogate(char32_t unit) { return unit >= 0xd800 && unit < 0xdc00; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xdc00 && unit < 0xe000; }

// Converts the units below 128 at the start of the raw bytes, a block of 16
// at a time, which is what most of a source is, and between the blocks the
// characters below U+0800 that the page has, which are most of the rest.
// Each block writes 16 bytes, of which those past its plain units are
// written over.
void narrow_plain_units(SourceStream& stream, std::uint8_t* into, std::size_t room,
                        std::size_t& out) {
    bool big_endian = stream.utf16_mark == 0xfeff;
    const std::uint8_t* in = stream.raw + stream.raw_begin;
    const std::uint8_t* in_end = stream.raw + stream.raw_end;
    std::uint8_t* to = into + out;
    std::uint8_t* to_end = into + room;
    while (in_end - in >= 2 * static_cast<std::ptrdiff_t>(mask_block_size) &&
           to_end - to >= static_cast<std::ptrdiff_t>(mask_block_size)) {
        std::size_t plain = narrow_utf16_block(in, to, big_endian);
        to += plain;
        in += 2 * plain;
        if (plain == mask_block_size) continue;
        char32_t unit = big_endian ? char32_t{in[0]} << 8 | in[1] : char32_t{in[1]} << 8 | in[0];
        std::uint8_t byte = unit < 0x800 ? stream.short_bytes[unit] : 0;
        if (byte == 0) break;
        *to++ = byte;
        in += 2;
    }
    stream.raw_begin = static_cast<std::size_t>(in - stream.raw);
    out = static_cast<std::size_t>(to - into);
}

// After the Ctrl-Z a unit goes on as one byte, only for telling the lines
// that hold text.
std::uint8_t unit_past_input(char32_t unit) {
    return unit < 128 ? static_cast<std::uint8_t>(unit) : stand_in_byte;
}

// Converts one unit, or a surrogate pair, at the start of the raw bytes.
// Returns false when the raw bytes end inside it and the rest of the file
// may complete it.
bool convert_unit(SourceStream& stream, std::uint8_t* into, std::size_t& out, StreamRead& read) {
    const std::uint8_t* at = stream.raw + stream.raw_begin;
    std::size_t left = stream.raw_end - stream.raw_begin;
    if (left < 2) {
        if (!stream.file_ended) return false;
        if (!stream.past_ctrl_z) add_fault(read, out, StreamFaultKind::utf16_cut_short, 0, *at);
        into[out++] = stand_in_byte;
        ++stream.raw_begin;
        return true;
    }
    char32_t unit = utf16_unit(stream, at);
    if (stream.past_ctrl_z || unit < 128) {
        into[out++] = unit_past_input(unit);
        stream.past_ctrl_z |= unit == ctrl_z;
        stream.raw_begin += 2;
        return true;
    }
    // Most other characters of a text are of the table of those below
    // U+0800, which the page has; the marks that compose and the Greek
    // question mark are not in it.
    std::uint8_t short_byte = unit < 0x800 ? stream.short_bytes[unit] : 0;
    if (short_byte != 0) {
        into[out++] = short_byte;
        stream.raw_begin += 2;
        return true;
    }
    if (is_high_surrogate(unit) && left < 4 && !stream.file_ended) return false;
    char32_t low = is_high_surrogate(unit) && left >= 4 ? utf16_unit(stream, at + 2) : 0;
    if (is_high_surrogate(unit) && is_low_surrogate(low)) {
        put_character(stream, into, out, read, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00),
                      *at);
        stream.raw_begin += 4;
        return true;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit))
        add_fault(read, out, StreamFaultKind::unpaired_surrogate, unit, *at);
    if (is_high_surrogate(unit) || is_low_surrogate(unit))
        into[out++] = stand_in_byte;
    else
        put_character(stream, into, out, read, unit, *at);
    stream.raw_begin += 2;
    return true;
}

bool convert_utf16(SourceStream& stream, std::uint8_t* into, std::size_t room, std::size_t& out,
                   StreamRead& read) {
    while (stream.raw_begin < stream.raw_end && out < room && has_room(read)) {
        if (!stream.past_ctrl_z) narrow_plain_units(stream, into, room, out);
        if (stream.raw_begin == stream.raw_end || out == room) continue;
        if (!convert_unit(stream, into, out, read)) return false;
    }
    return true;
}

// The next character of the raw bytes, without taking it: its length, or 0
// where the raw bytes hold none whole.
std::size_t next_character(const SourceStream& stream, char32_t& character) {
    const std::uint8_t* at = stream.raw + stream.raw_begin;
    std::size_t left = stream.raw_end - stream.raw_begin;
    if (!stream.utf16) {
        int length = decode_utf8(at, left, character);
        return length > 0 ? static_cast<std::size_t>(length) : 0;
    }
    // Every mark that composes is a unit of its own.
    if (left < 2) return 0;
    character = utf16_unit(stream, at);
    return 2;
}

// A read that ends for want of room must not part a letter from the marks
// that compose with it: they are taken into it first. Returns false when
// reading the file failed.
bool take_composing_marks(SourceStream& stream, std::uint8_t* into, std::size_t out,
                          StreamRead& read) {
    while (!stream.past_ctrl_z) {
        if (stream.raw_end - stream.raw_begin < longest_utf8_character && !stream.file_ended &&
            !read_raw(stream))
            return false;
        char32_t character = 0;
        std::size_t length = next_character(stream, character);
        if (length == 0 || !compose_with_last(stream, into, out, read, character)) return true;
        stream.raw_begin += length;
    }
    return true;
}

bool read_converted(SourceStream& stream, std::uint8_t* into, std::size_t room, StreamRead& read) {
    std::size_t out = 0;
    while (out < room && has_room(read)) {
        bool whole = stream.utf16 ? convert_utf16(stream, into, room, out, read)
                                  : convert_raw(stream, into, room, out, read);
        bool more_needed = !whole || stream.raw_begin == stream.raw_end;
        if (!more_needed) continue;
        if (stream.file_ended && stream.raw_begin == stream.raw_end) break;
        if (!read_raw(stream)) {
            read.size = out;
            return out > 0;
        }
    }
    read.size = out;
    return take_composing_marks(stream, into, out, read) || out > 0;
}

// After the Ctrl-Z, the units of a UTF-16 file go on as a byte each, in
// place; an odd last byte as one more.
std::size_t narrow_past_input(const SourceStream& stream, std::uint8_t* bytes, std::size_t size) {
    std::size_t units = size / 2;
    for (std::size_t i = 0; i < units; ++i)
        bytes[i] = unit_past_input(utf16_unit(stream, bytes + 2 * i));
    if (size % 2 != 0) bytes[units++] = stand_in_byte;
    return units;
}

}  // namespace

void start_source_stream(SourceStream& stream, std::FILE* file, const CodePage* code_page,
                         std::string_view head) {
    stream = SourceStream{};
    stream.file = file;
    stream.head = head;
    stream.code_page = code_page;
    // Static, as the line cutter's chunk is, so that reading a source never
    // fails for want of memory.
    static std::uint8_t raw[raw_size];
    stream.raw = raw;
    if (code_page == nullptr) return;
    for (char32_t character = 0x80; character < 0x800; ++character) {
        std::int16_t byte = code_page_byte(*code_page, character);
        stream.short_bytes[character] = byte < 0 ? 0 : static_cast<std::uint8_t>(byte);
    }
}

bool read_source_stream(SourceStream& stream, std::uint8_t* into, std::size_t room,
                        StreamRead& read) {
    read.size = 0;
    read.fault_count = 0;
    if (stream.code_page == nullptr) return read_as_it_stands(stream, into, room, read);
    return read_converted(stream, into, room, read);
}

std::size_t read_past_input(SourceStream& stream, const std::uint8_t*& bytes) {
    std::size_t read_ahead = stream.raw_end - stream.raw_begin;
    std::uint8_t* at = stream.raw + stream.raw_begin;
    stream.raw_begin = 0;
    stream.raw_end = 0;
    // The buffer of the bytes to convert is free once they are taken, so
    // the rest of the file goes through it.
    std::size_t got = read_ahead > 0 ? read_ahead : read_file(stream, stream.raw, raw_size);
    if (read_ahead == 0) at = stream.raw;
    bytes = at;
    return stream.utf16 ? narrow_past_input(stream, at, got) : got;
}

std::ptrdiff_t look_at_utf8(SourceStream& stream, const std::uint8_t* bytes, std::size_t size) {
    std::ptrdiff_t first_at = -1;
    std::size_t at = 0;
    if (stream.utf8 && stream.pending_size > 0)
        at = complete_pending(stream, bytes, size, first_at);
    while (stream.utf8 && at < size) {
        at += plain_run(bytes + at, size - at);
        if (at == size) break;
        char32_t character = 0;
        int length = decode_utf8(bytes + at, size - at, character);
        if (length == 0) stream.utf8 = false;
        if (length < 0) {
            stream.pending_size = size - at;
            std::memcpy(stream.pending, bytes + at, stream.pending_size);
            break;
        }
        if (length > 1 && stream.first_multibyte == 0) {
            stream.first_multibyte = character;
            first_at = static_cast<std::ptrdiff_t>(at) + length - 1;
        }
        at += static_cast<std::size_t>(std::max(length, 0));
    }
    return first_at;
}

bool stream_is_utf8_text(const SourceStream& stream) {
    return stream.utf8 && stream.pending_size == 0 && stream.first_multibyte != 0;
}
