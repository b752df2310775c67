/*
 * Turns UTF-8 that comes in pieces into UTF-16. Each convert appends its piece to held_, decodes
 * from the front and leaves an unfinished character there for the next call; finish empties it.
 */
#include "console.h"

#include <cstdint>

#include "code_pages.h"

namespace {

constexpr char16_t replacement = 0xfffd;

void append_utf16(std::u16string& text, char32_t character) {
    if (character < 0x10000) {
        text += static_cast<char16_t>(character);
        return;
    }
    // U+1F600 less 0x10000 is 0xf600, which gives the pair d83d de00.
    character -= 0x10000;
    text += static_cast<char16_t>(0xd800 + (character >> 10));
    text += static_cast<char16_t>(0xdc00 + (character & 0x3ff));
}

}  // namespace

std::u16string Utf16FromUtf8::convert(std::string_view bytes) {
    held_.append(bytes);
    const auto* data = reinterpret_cast<const std::uint8_t*>(held_.data());
    std::u16string text;
    std::size_t at = 0;
    while (at < held_.size()) {
        char32_t character = 0;
        int length = decode_utf8(data + at, held_.size() - at, character);
        if (length < 0) break;
        if (length == 0) {
            text += replacement;
            ++at;
            continue;
        }
        append_utf16(text, character);
        at += static_cast<std::size_t>(length);
    }
    held_.erase(0, at);
    return text;
}

std::u16string Utf16FromUtf8::finish() {
    // However many bytes are held, they give one U+FFFD, being one cut character.
    std::u16string text(held_.empty() ? 0 : 1, replacement);
    held_.clear();
    return text;
}
