#include "decode_escapes.h"

#include <cstring>

#include "read_number.h"

namespace {

// The byte that a backslash and `escaped` stand for. A numeric escape takes
// its digits from `read` on and moves it past them.
std::uint8_t unescape(std::uint8_t escaped, const std::uint8_t*& read,
                      std::uint8_t* first_unknown) {
    switch (escaped) {
    case 'b': return ' ';
    case 'n': return '\n';
    case 'r': return '\r';
    case '0': return static_cast<std::uint8_t>(read_number(read, 8, &read));
    case 'x':
    case 'X': return static_cast<std::uint8_t>(read_number(read, 16, &read));
    case '\\':
    case ';': return escaped;  // the backslash is dropped
    default:                   // no escape: the backslash is dropped all the same
        if (first_unknown != nullptr && *first_unknown == 0) *first_unknown = escaped;
        return escaped;
    }
}

}  // namespace

std::int16_t decode_escapes(std::uint8_t* text, std::uint8_t* first_unknown) {
    // Every escape is at least as long as what it yields, so writing over the
    // text never overtakes reading it.
    const std::uint8_t* read = text;
    std::uint8_t* write = text;
    if (first_unknown != nullptr) *first_unknown = 0;
    for (;;) {
        std::size_t run = std::strcspn(reinterpret_cast<const char*>(read), "\n;\\");
        if (write != read) std::memmove(write, read, run);
        write += run;
        read += run;
        if (*read != '\\') break;  // the zero byte, a line feed or ";" ends the text
        std::uint8_t escaped = *++read;
        if (escaped == 0 || escaped == '\n') break;
        ++read;
        *write++ = unescape(escaped, read, first_unknown);
    }
    *write = 0;
    return static_cast<std::int16_t>(write - text);
}
