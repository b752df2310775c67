/*
 * Splits a format into its conversions and lists the arguments they take. next_printf_conversion
 * scans the text from one '%' to the next; next_printf_argument calls it whenever the current
 * conversion has no argument left to give, and keeps its place in PrintfArguments between calls.
 * The count of arguments comes from running that walk to its end.
 */
#include "printf_conversions.h"

#include <cstring>

namespace {

// strchr also finds the zero byte that ends its list, so a zero byte must be ruled out first.
bool is_flag(char byte) { return byte != '\0' && std::strchr("-+ #0", byte) != nullptr; }
bool is_length(char byte) { return byte != '\0' && std::strchr("hlLFN", byte) != nullptr; }
bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// The kind of argument that the conversion character takes with its length;
// `known` tells whether printf knows the character at all.
ArgumentKind kind_of(std::uint8_t character, std::uint8_t length, bool& known) {
    known = true;
    switch (character) {
    case '%': return ArgumentKind::none;
    case 'c': return ArgumentKind::int_value;
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    // Only l widens the argument; with h it is still an int, as C promotes a short passed to
    // printf.
    case 'X': return length == 'l' ? ArgumentKind::long_value : ArgumentKind::int_value;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G': return length == 'L' ? ArgumentKind::long_double_value : ArgumentKind::double_value;
    case 's': return ArgumentKind::string;
    case 'p': return ArgumentKind::pointer;
    case 'n': return ArgumentKind::int_pointer;
    default: known = false; return ArgumentKind::none;
    }
}

// Moves `at` past a width or a precision: a '*', or digits, or nothing.
bool take_star_or_digits(std::string_view text, std::size_t& at) {
    // Returns true only for '*', which takes an argument; digits are passed over and give false.
    if (at < text.size() && text[at] == '*') {
        ++at;
        return true;
    }
    while (at < text.size() && is_digit(text[at])) ++at;
    return false;
}

}  // namespace

bool next_printf_conversion(std::string_view text, std::size_t& at, PrintfConversion& conversion) {
    std::size_t percent = text.find('%', at);
    if (percent == std::string_view::npos) {
        at = text.size();
        return false;
    }
    // Clears what the previous conversion left, as the steps below set only the fields they find.
    conversion = PrintfConversion{};
    conversion.start = percent;
    std::size_t next = percent + 1;
    while (next < text.size() && is_flag(text[next])) ++next;
    conversion.star_width = take_star_or_digits(text, next);
    // The '.' is stepped over before the call, so a lone '.' without digits or '*' is a precision
    // too.
    if (next < text.size() && text[next] == '.')
        conversion.star_precision = take_star_or_digits(text, ++next);
    if (next < text.size() && is_length(text[next]))
        conversion.length = static_cast<std::uint8_t>(text[next++]);
    // When the text ends here, as in "%-5", character stays 0, known false and kind none, and size
    // is 3.
    if (next < text.size()) {
        conversion.character = static_cast<std::uint8_t>(text[next++]);
        conversion.kind = kind_of(conversion.character, conversion.length, conversion.known);
    }
    // For "%-*.3ld" next ends at 7: the size is 7, star_width is set and the kind is long_value.
    conversion.size = next - percent;
    at = next;
    return true;
}

bool next_printf_argument(PrintfArguments& arguments, PrintfArgument& argument) {
    for (;;) {
        const PrintfConversion& conversion = arguments.conversion;
        while (arguments.next_part < 3) {
            // Advanced before the return, so that the next call goes on with the part after this
            // one. "%*d%%%s" gives an int width, an int value, nothing for "%%", then a string as
            // number 3.
            int part = arguments.next_part++;
            bool taken = (part == 0 && conversion.star_width) ||
                         (part == 1 && conversion.star_precision) ||
                         (part == 2 && conversion.kind != ArgumentKind::none);
            if (!taken) continue;
            argument.number = ++arguments.taken;
            argument.kind = part == 2 ? conversion.kind : ArgumentKind::int_value;
            argument.role = part == 0   ? ArgumentRole::width
                            : part == 1 ? ArgumentRole::precision
                                        : ArgumentRole::value;
            argument.conversion = conversion;
            return true;
        }
        // At the end next_part stays 3 and `at` is the text's size, so further calls return false
        // again.
        if (!next_printf_conversion(arguments.text, arguments.at, arguments.conversion))
            return false;
        arguments.next_part = 0;
    }
}

std::size_t printf_argument_count(std::string_view format) {
    PrintfArguments arguments(format);
    PrintfArgument argument;
    while (next_printf_argument(arguments, argument)) {
    }
    return arguments.taken;
}

const char* argument_kind_name(ArgumentKind kind) {
    switch (kind) {
    case ArgumentKind::int_value: return "an int";
    case ArgumentKind::long_value: return "a long";
    case ArgumentKind::double_value: return "a double";
    case ArgumentKind::long_double_value: return "a long double";
    case ArgumentKind::string: return "a string";
    case ArgumentKind::pointer: return "a pointer";
    case ArgumentKind::int_pointer: return "a pointer to int";
    case ArgumentKind::none: break;
    }
    return "nothing";
}

Signedness argument_signedness(const PrintfArgument& argument) {
    // A '*' carries the character of its conversion, so the width of "%*u" would pass for unsigned
    // without this test.
    if (argument.role != ArgumentRole::value) return Signedness::neither;
    switch (argument.conversion.character) {
    case 'd':
    case 'i': return Signedness::is_signed;
    case 'o':
    case 'u':
    case 'x':
    case 'X': return Signedness::is_unsigned;
    default: return Signedness::neither;
    }
}
