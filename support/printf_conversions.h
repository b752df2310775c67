// A message's printf conversions, read as the C library's printf reads its
// format: '%', flags "-+ #0", a width of digits or '*', a precision of '.'
// and digits or '*', one length of h, l, L or the DOS compilers' F (far)
// and N (near), then the conversion character. Each conversion takes its
// arguments in order: an int for each '*', then one of the conversion's own
// kind, or none for "%%" and for a conversion character printf does not
// know.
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
    pointer,
    int_pointer,
};

struct PrintfConversion {
    std::size_t start = 0;  // offset of its '%' in the text
    std::size_t size = 0;   // its bytes, from the '%' to the conversion character
    bool star_width = false;
    bool star_precision = false;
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

// "an int", "a long", "a double", "a long double", "a string", "a pointer",
// "a pointer to int"
const char* argument_kind_name(ArgumentKind kind);

enum class Signedness : std::uint8_t { neither, is_signed, is_unsigned };

// d and i are signed, o u x X unsigned; the rest, and a '*', neither.
Signedness argument_signedness(const PrintfArgument& argument);
