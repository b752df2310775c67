#include "printf_conversions.h"

#include <cstring>

namespace {

bool is_flag(char byte) { return byte != '\0' && std::strchr("-+ #0", byte) != nullptr; }
bool is_length(char byte) { return byte != '\0' && std::strchr("hlLFN", byte) != nullptr; }
bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

ArgumentKind n_kind(std::uint8_t length) {
    switch (length) {
    case 'F': return ArgumentKind::far_int_pointer;
    case 'N': return ArgumentKind::near_int_pointer;
    case 'h': return ArgumentKind::short_pointer;
    case 'l': return ArgumentKind::long_pointer;
    default: return ArgumentKind::int_pointer;
    }
}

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
    case 'X': return length == 'l' ? ArgumentKind::long_value : ArgumentKind::int_value;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G': return length == 'L' ? ArgumentKind::long_double_value : ArgumentKind::double_value;
    case 's':
        return length == 'F'   ? ArgumentKind::far_string
               : length == 'N' ? ArgumentKind::near_string
                               : ArgumentKind::string;
    case 'p':
        return length == 'F'   ? ArgumentKind::far_pointer
               : length == 'N' ? ArgumentKind::near_pointer
                               : ArgumentKind::pointer;
    case 'n': return n_kind(length);
    default: known = false; return ArgumentKind::none;
    }
}

// Moves `at` past a width or a precision: a '*', or digits, or nothing.
bool take_star_or_digits(std::string_view text, std::size_t& at) {
    if (at < text.size() && text[at] == '*') {
        ++at;
        return true;
    }
    while (at < text.size() && is_digit(text[at])) ++at;
    return false;
}

bool is_ascii_letter(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// What other printfs read inside a conversion: argument positions, digit
// grouping, and lengths of one letter or two.
bool may_go_on(char byte) {
    return byte != '\0' && (is_digit(byte) || std::strchr(".*$'hlLFNjztqIw", byte) != nullptr);
}

// Past an unknown conversion character that another printf reads inside a
// conversion, the spelling goes on to the letter that ends it.
std::size_t end_of_spelling(std::string_view text, std::size_t next, std::uint8_t character) {
    if (!may_go_on(static_cast<char>(character))) return next;
    while (next < text.size() && may_go_on(text[next])) ++next;
    if (next < text.size() && is_ascii_letter(text[next])) ++next;
    return next;
}

}  // namespace

bool next_printf_conversion(std::string_view text, std::size_t& at, PrintfConversion& conversion) {
    std::size_t percent = text.find('%', at);
    if (percent == std::string_view::npos) {
        at = text.size();
        return false;
    }
    conversion = PrintfConversion{};
    conversion.start = percent;
    std::size_t next = percent + 1;
    while (next < text.size() && is_flag(text[next])) ++next;
    conversion.star_width = take_star_or_digits(text, next);
    conversion.has_precision = next < text.size() && text[next] == '.';
    if (conversion.has_precision) conversion.star_precision = take_star_or_digits(text, ++next);
    conversion.length_at = next;
    if (next < text.size() && is_length(text[next]))
        conversion.length = static_cast<std::uint8_t>(text[next++]);
    if (next < text.size()) {
        conversion.character = static_cast<std::uint8_t>(text[next++]);
        conversion.kind = kind_of(conversion.character, conversion.length, conversion.known);
        if (!conversion.known) next = end_of_spelling(text, next, conversion.character);
    }
    conversion.size = next - percent;
    at = next;
    return true;
}

bool next_printf_argument(PrintfArguments& arguments, PrintfArgument& argument) {
    for (;;) {
        const PrintfConversion& conversion = arguments.conversion;
        while (arguments.next_part < 3) {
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
    case ArgumentKind::far_string: return "a far string";
    case ArgumentKind::near_string: return "a near string";
    case ArgumentKind::pointer: return "a pointer";
    case ArgumentKind::far_pointer: return "a far pointer";
    case ArgumentKind::near_pointer: return "a near pointer";
    case ArgumentKind::int_pointer: return "a pointer to int";
    case ArgumentKind::far_int_pointer: return "a far pointer to int";
    case ArgumentKind::near_int_pointer: return "a near pointer to int";
    case ArgumentKind::short_pointer: return "a pointer to short";
    case ArgumentKind::long_pointer: return "a pointer to long";
    case ArgumentKind::none: break;
    }
    return "nothing";
}

Signedness argument_signedness(const PrintfArgument& argument) {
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

bool same_unknown_conversion(std::string_view text, const PrintfConversion& conversion,
                             std::string_view other_text, const PrintfConversion& other) {
    auto rest = [](std::string_view of, const PrintfConversion& c) {
        return of.substr(c.length_at, c.start + c.size - c.length_at);
    };
    return conversion.star_width == other.star_width &&
           conversion.has_precision == other.has_precision &&
           conversion.star_precision == other.star_precision &&
           rest(text, conversion) == rest(other_text, other);
}
