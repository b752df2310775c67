// A message's printf conversions, read as the board's DOS printf reads its
// format: '%', flags "-+ #0", a width of digits or '*', a precision of '.'
// and digits or '*', one length of h, l, L or the DOS compilers' F (far)
// and N (near), then the conversion character. Each conversion takes its
// arguments in order: an int for each '*', then one of the conversion's own
// kind, or none for "%%" and for a conversion character printf does not
// know. F and N size the pointer of s, p and n, since in every memory model
// one of them is not the default size; h and l size the integer that n
// writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class ArgumentKind : std::uint8_t {
    none,  // "%%", or a conversion character printf does not know
    int_value,
    long_value,
    double_value,
    long_double_value,
    string,
    far_string,
    near_string,
    pointer,
    far_pointer,
    near_pointer,
    int_pointer,
    far_int_pointer,
    near_int_pointer,
    short_pointer,
    long_pointer,
};

struct PrintfConversion {
    std::size_t start = 0;  // offset of its '%' in the text
    // Its bytes, from the '%' to the conversion character; for one that
    // printf does not know, on through what would still spell a conversion
    // in another printf ("%lld", "%1$s", "%'d"), so that it is told as
    // written and compared by its whole spelling.
    std::size_t size = 0;
    bool star_width = false;
    bool has_precision = false;  // a '.', with or without digits or a '*'
    bool star_precision = false;
    std::size_t length_at = 0;               // offset of what follows the width and precision
    std::uint8_t length = 0;                 // 'h', 'l', 'L', 'F', 'N', or 0 for none
    std::uint8_t character = 0;              // the conversion character; 0 when the text ends first
    bool known = false;                      // printf knows the conversion character
    ArgumentKind kind = ArgumentKind::none;  // of the conversion's own argument
};

// `text` is a message up to its first zero byte, so a conversion character
// of 0 can only mean that the text ends inside the conversion.
//
// Reads the conversion that starts at or after `at`: returns false when the
// text holds no more '%'. Otherwise fills `conversion` and moves `at` past
// it, so that repeated calls give every conversion of the text in order.
bool next_printf_conversion(std::string_view text, std::size_t& at, PrintfConversion& conversion);

enum class ArgumentRole : std::uint8_t { width, precision, value };

struct PrintfArgument {
    std::size_t number = 0;  // from 1, in the order printf takes them
    ArgumentKind kind = ArgumentKind::none;
    ArgumentRole role = ArgumentRole::value;
    PrintfConversion conversion;  // the conversion that takes it
};

// Walks the arguments that a format takes, in the order printf takes them.
struct PrintfArguments {
    explicit PrintfArguments(std::string_view format) : text(format) {}

    std::string_view text;
    std::size_t at = 0;
    PrintfConversion conversion;
    int next_part = 3;  // of the conversion: 0 its width, 1 its precision, 2 its own, 3 done
    std::size_t taken = 0;
};

// Gives the next argument, or false when the format takes no more.
bool next_printf_argument(PrintfArguments& arguments, PrintfArgument& argument);

// How many arguments the whole format takes.
std::size_t printf_argument_count(std::string_view format);

// "an int", "a long", "a double", "a long double", "a string", "a far
// string", "a pointer", "a near pointer", "a pointer to int", "a pointer to
// short", ...
const char* argument_kind_name(ArgumentKind kind);

// Whether two conversions that printf does not know are spelled the same,
// apart from their flags and the digits of their width and precision: "%5y"
// is "%y", but "%1$d" is not "%1$s".
bool same_unknown_conversion(std::string_view text, const PrintfConversion& conversion,
                             std::string_view other_text, const PrintfConversion& other);

enum class Signedness : std::uint8_t { neither, is_signed, is_unsigned };

// d and i are signed, o u x X unsigned; the rest, and a '*', neither.
Signedness argument_signedness(const PrintfArgument& argument);
