#include "source_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "byte_masks.h"
#include "code_pages.h"

namespace {

constexpr std::uint8_t ctrl_z = 26;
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

void found_multibyte(SourceStream& stream, char32_t character, std::size_t last_byte,
                     StreamRead& read) {
    if (stream.first_multibyte != 0) return;
    stream.first_multibyte = character;
    read.first_multibyte_at = static_cast<std::ptrdiff_t>(last_byte);
}

// Completes the character begun at the end of the last read. Returns how
// many bytes of this one it takes.
std::size_t complete_pending(SourceStream& stream, const std::uint8_t* bytes, std::size_t size,
                             StreamRead& read) {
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
    found_multibyte(stream, character, used - 1, read);
    return used;
}

// Without a code page the bytes are only looked at, up to the first Ctrl-Z,
// and only until one of them shows that the source is no UTF-8 text.
void check_utf8(SourceStream& stream, const std::uint8_t* bytes, std::size_t size,
                StreamRead& read) {
    std::size_t at = 0;
    if (stream.utf8 && !stream.past_ctrl_z && stream.pending_size > 0)
        at = complete_pending(stream, bytes, size, read);
    while (stream.utf8 && !stream.past_ctrl_z && at < size) {
        at += plain_run(bytes + at, size - at);
        if (at == size) break;
        if (bytes[at] == ctrl_z) {
            stream.past_ctrl_z = true;
            break;
        }
        char32_t character = 0;
        int length = decode_utf8(bytes + at, size - at, character);
        if (length == 0) stream.utf8 = false;
        if (length < 0) {
            stream.pending_size = size - at;
            std::memcpy(stream.pending, bytes + at, stream.pending_size);
            break;
        }
        if (length > 0) {
            found_multibyte(stream, character, at + static_cast<std::size_t>(length) - 1, read);
            at += static_cast<std::size_t>(length);
        }
    }
}

bool read_as_it_stands(SourceStream& stream, std::uint8_t* into, std::size_t room,
                       StreamRead& read) {
    std::size_t got = std::fread(into, 1, room, stream.file);
    if (got == 0 && std::ferror(stream.file)) return false;
    if (!stream.started) {
        std::size_t skipped = look_at_start(stream, into, got);
        got -= skipped;
        std::memmove(into, into + skipped, got);
    }
    read.size = got;
    check_utf8(stream, into, got, read);
    return true;
}

// Reads more of the file behind the bytes not yet converted, which are at
// most the start of one character. Returns false when the read fails.
bool read_raw(SourceStream& stream) {
    std::size_t kept = stream.raw_end - stream.raw_begin;
    std::memmove(stream.raw, stream.raw + stream.raw_begin, kept);
    stream.raw_begin = 0;
    std::size_t got = std::fread(stream.raw + kept, 1, raw_size - kept, stream.file);
    if (got == 0 && std::ferror(stream.file)) return false;
    stream.file_ended = got == 0;
    stream.raw_end = kept + got;
    if (!stream.started) stream.raw_begin = look_at_start(stream, stream.raw, stream.raw_end);
    return true;
}

void add_fault(StreamRead& read, std::size_t at, char32_t character, std::uint8_t byte) {
    read.faults[read.fault_count++] = {at, character, byte};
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
        add_fault(read, out, 0, *at);
        into[out++] = stand_in_byte;
        ++stream.raw_begin;
        return true;
    }
    std::int16_t byte = code_page_byte(*stream.code_page, character);
    if (byte < 0) add_fault(read, out, character, *at);
    into[out++] = byte < 0 ? stand_in_byte : static_cast<std::uint8_t>(byte);
    stream.raw_begin += static_cast<std::size_t>(length);
    return true;
}

// Converts raw bytes into `into` until either is used up or the faults fill
// their room. Runs of plain bytes are copied whole. Returns false when the
// raw bytes end inside a character.
bool convert_raw(SourceStream& stream, std::uint8_t* into, std::size_t room, std::size_t& out,
                 StreamRead& read) {
    while (stream.raw_begin < stream.raw_end && out < room &&
           read.fault_count < stream_fault_room) {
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

bool read_converted(SourceStream& stream, std::uint8_t* into, std::size_t room,
                    StreamRead& read) {
    std::size_t out = 0;
    while (out < room && read.fault_count < stream_fault_room) {
        bool whole = convert_raw(stream, into, room, out, read);
        bool more_needed = !whole || stream.raw_begin == stream.raw_end;
        if (!more_needed) continue;
        if (stream.file_ended && stream.raw_begin == stream.raw_end) break;
        if (!read_raw(stream)) {
            read.size = out;
            return out > 0;
        }
    }
    read.size = out;
    return true;
}

}  // namespace

void start_source_stream(SourceStream& stream, std::FILE* file, const CodePage* code_page) {
    stream = SourceStream{};
    stream.file = file;
    stream.code_page = code_page;
    // Static, as the line cutter's chunk is, so that reading a source never
    // fails for want of memory.
    static std::uint8_t raw[raw_size];
    stream.raw = raw;
}

bool read_source_stream(SourceStream& stream, std::uint8_t* into, std::size_t room,
                        StreamRead& read) {
    read.size = 0;
    read.fault_count = 0;
    read.first_multibyte_at = -1;
    if (stream.code_page == nullptr) return read_as_it_stands(stream, into, room, read);
    return read_converted(stream, into, room, read);
}

bool stream_is_utf8_text(const SourceStream& stream) {
    return stream.utf8 && stream.pending_size == 0 && stream.first_multibyte != 0;
}
