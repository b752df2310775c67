// The printf conversions of a message, as printf reads them: every flag,
// width, precision, '*', length and conversion character, the arguments
// each takes, and the forms printf does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printf_conversions.h"

namespace {

const char* short_name(ArgumentKind kind) {
    switch (kind) {
    case ArgumentKind::int_value: return "int";
    case ArgumentKind::long_value: return "long";
    case ArgumentKind::double_value: return "double";
    case ArgumentKind::long_double_value: return "ldouble";
    case ArgumentKind::string: return "string";
    case ArgumentKind::far_string: return "farstring";
    case ArgumentKind::near_string: return "nearstring";
    case ArgumentKind::pointer: return "pointer";
    case ArgumentKind::far_pointer: return "farpointer";
    case ArgumentKind::near_pointer: return "nearpointer";
    case ArgumentKind::int_pointer: return "intptr";
    case ArgumentKind::far_int_pointer: return "farintptr";
    case ArgumentKind::near_int_pointer: return "nearintptr";
    case ArgumentKind::short_pointer: return "shortptr";
    case ArgumentKind::long_pointer: return "longptr";
    case ArgumentKind::none: break;
    }
    return "none";
}

// Each conversion as "SPELLING=ARGUMENTS", its arguments as printf takes
// them, "?" after one whose character printf does not know; conversions
// apart by blanks.
std::string conversions_of(const std::string& format) {
    std::string described;
    PrintfArguments arguments(format);
    PrintfArgument argument;
    bool have_argument = next_printf_argument(arguments, argument);
    std::size_t at = 0;
    PrintfConversion conversion;
    while (next_printf_conversion(format, at, conversion)) {
        if (!described.empty()) described += ' ';
        described += format.substr(conversion.start, conversion.size) + "=";
        std::string kinds;
        while (have_argument && argument.conversion.start == conversion.start) {
            if (!kinds.empty()) kinds += ',';
            kinds += short_name(argument.kind);
            have_argument = next_printf_argument(arguments, argument);
        }
        described += kinds;
        if (!conversion.known) described += '?';
    }
    EXPECT_FALSE(have_argument) << "an argument of no conversion in " << format;
    return described;
}

struct ConversionCase {
    const char* format;
    const char* conversions;
};

class Conversions : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, AreReadAsPrintfReadsThem) {
    EXPECT_EQ(conversions_of(GetParam().format), GetParam().conversions)
        << "format: " << GetParam().format;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    testing::Values(
        ConversionCase{"", ""}, ConversionCase{"no conversion at all", ""},
        // Every conversion character, and what it takes.
        ConversionCase{"%c %d %i %o %u %x %X", "%c=int %d=int %i=int %o=int %u=int %x=int %X=int"},
        ConversionCase{"%e %E %f %g %G", "%e=double %E=double %f=double %g=double %G=double"},
        ConversionCase{"%s %p %n", "%s=string %p=pointer %n=intptr"},
        ConversionCase{"100%% sure", "%%="}, ConversionCase{"%%d", "%%="},
        ConversionCase{"%d%%%s", "%d=int %%= %s=string"},
        // Flags, alone and together, in any order.
        ConversionCase{"%-d %+d % d %#x %0d", "%-d=int %+d=int % d=int %#x=int %0d=int"},
        ConversionCase{"%-+ #0d %0#- +5d", "%-+ #0d=int %0#- +5d=int"},
        // A blank is a flag, so a percent sign before a word reads it.
        ConversionCase{"50% done", "% d=int"}, ConversionCase{"100% sure", "% s=string"},
        // Width and precision, as digits or '*'.
        ConversionCase{"%5d %12s %05u", "%5d=int %12s=string %05u=int"},
        ConversionCase{"%.3f %.s %.0d %7.2e", "%.3f=double %.s=string %.0d=int %7.2e=double"},
        ConversionCase{"%*d", "%*d=int,int"}, ConversionCase{"%.*s", "%.*s=int,string"},
        ConversionCase{"%-*.*ld", "%-*.*ld=int,int,long"},
        ConversionCase{"%0*.3f %5.*g", "%0*.3f=int,double %5.*g=int,double"},
        // Lengths: l makes the integers long, L the doubles long double; F
        // and N size the pointers of s, p and n, h and l the integer that n
        // writes; else h, F and N change no kind.
        ConversionCase{"%ld %li %lo %lu %lx %lX",
                       "%ld=long %li=long %lo=long %lu=long %lx=long %lX=long"},
        ConversionCase{"%lc %lf %le %ls %lp %ln",
                       "%lc=int %lf=double %le=double %ls=string "
                       "%lp=pointer %ln=longptr"},
        ConversionCase{"%Le %LE %Lf %Lg %LG",
                       "%Le=ldouble %LE=ldouble %Lf=ldouble %Lg=ldouble %LG=ldouble"},
        ConversionCase{"%Ld %Lu %hd %hu %hx %hn",
                       "%Ld=int %Lu=int %hd=int %hu=int %hx=int %hn=shortptr"},
        ConversionCase{"%Fs %Ns %Fp %Np %Fn %Nn %Nd %Fx %Ff %Fc",
                       "%Fs=farstring %Ns=nearstring %Fp=farpointer %Np=nearpointer "
                       "%Fn=farintptr %Nn=nearintptr %Nd=int %Fx=int %Ff=double %Fc=int"},
        ConversionCase{"%-10.4Fs", "%-10.4Fs=farstring"},
        ConversionCase{"%hs %Ls %hp %Lp %Ln",
                       "%hs=string %Ls=string %hp=pointer %Lp=pointer "
                       "%Ln=intptr"},
        // Forms that printf does not know. Only one length is read, so a
        // second one is the conversion character; a '*' before an unknown
        // character still takes its int. What other printfs read inside a
        // conversion (positions, grouping, their lengths) goes on to the
        // letter that ends it; any other unknown character ends it at once.
        ConversionCase{"%", "%=?"}, ConversionCase{"at 100%", "%=?"},
        ConversionCase{"%-5", "%-5=?"}, ConversionCase{"%.", "%.=?"}, ConversionCase{"%l", "%l=?"},
        ConversionCase{"%F", "%F=?"}, ConversionCase{"%*", "%*=int?"},
        ConversionCase{"%.*", "%.*=int?"}, ConversionCase{"%y", "%y=?"},
        ConversionCase{"%D %U %O", "%D=? %U=? %O=?"}, ConversionCase{"%lld", "%lld=?"},
        ConversionCase{"%hhd", "%hhd=?"}, ConversionCase{"%hhn", "%hhn=?"},
        ConversionCase{"%Lld", "%Lld=?"}, ConversionCase{"%1$s", "%1$s=?"},
        ConversionCase{"%5.2.3f", "%5.2.3f=?"}, ConversionCase{"%zu %jd %td", "%zu=? %jd=? %td=?"},
        ConversionCase{"%I64d %qd %'d", "%I64d=? %qd=? %'d=?"}, ConversionCase{"%ll", "%ll=?"},
        ConversionCase{"%1$ s", "%1$=?"}, ConversionCase{"%-*-d", "%-*-=int?"},
        ConversionCase{"%**d", "%**d=int?"}, ConversionCase{"%\xe9t\xe9", "%\xe9=?"},
        ConversionCase{"%\n", "%\n=?"}, ConversionCase{"%ytes %s", "%y=? %s=string"}));

TEST(PrintfArguments, AreNumberedFromOneInTheOrderPrintfTakesThem) {
    PrintfArguments arguments("%s at %*.*lu %% and %p");
    std::vector<std::pair<std::size_t, ArgumentRole>> taken;
    PrintfArgument argument;
    while (next_printf_argument(arguments, argument))
        taken.emplace_back(argument.number, argument.role);
    const std::vector<std::pair<std::size_t, ArgumentRole>> expected = {
        {1, ArgumentRole::value},
        {2, ArgumentRole::width},
        {3, ArgumentRole::precision},
        {4, ArgumentRole::value},
        {5, ArgumentRole::value}};
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(printf_argument_count("%s at %*.*lu %% and %p"), 5u);
    EXPECT_EQ(printf_argument_count("100%% and %y"), 0u);
}

TEST(PrintfArguments, SignedAndUnsignedAreTheIntegersOnly) {
    struct Case {
        const char* format;
        Signedness signedness;
    };
    const Case cases[] = {
        {"%d", Signedness::is_signed},    {"%li", Signedness::is_signed},
        {"%hd", Signedness::is_signed},   {"%o", Signedness::is_unsigned},
        {"%lu", Signedness::is_unsigned}, {"%x", Signedness::is_unsigned},
        {"%X", Signedness::is_unsigned},  {"%c", Signedness::neither},
        {"%s", Signedness::neither},      {"%f", Signedness::neither},
        {"%n", Signedness::neither},      {"%p", Signedness::neither},
    };
    for (const Case& c : cases) {
        PrintfArguments arguments(c.format);
        PrintfArgument argument;
        ASSERT_TRUE(next_printf_argument(arguments, argument)) << c.format;
        EXPECT_EQ(argument_signedness(argument), c.signedness) << c.format;
    }
    // The '*' of a width is an int, neither signed nor unsigned.
    PrintfArguments arguments("%*u");
    PrintfArgument width;
    ASSERT_TRUE(next_printf_argument(arguments, width));
    EXPECT_EQ(width.role, ArgumentRole::width);
    EXPECT_EQ(argument_signedness(width), Signedness::neither);
}

}  // namespace

namespace {

// The first conversion of each.
bool same_unknown(const std::string& text, const std::string& other) {
    std::size_t at = 0;
    std::size_t other_at = 0;
    PrintfConversion conversion;
    PrintfConversion other_conversion;
    EXPECT_TRUE(next_printf_conversion(text, at, conversion));
    EXPECT_TRUE(next_printf_conversion(other, other_at, other_conversion));
    return same_unknown_conversion(text, conversion, other, other_conversion);
}

TEST(PrintfConversions, UnknownOnesAreTheSameOnlyWhenSpelledTheSame) {
    struct Case {
        const char* text;
        const char* other;
        bool same;
    };
    const Case cases[] = {
        {"%y", "%y", true},      {"%5y", "%y", true},    {"%-05.3y", "%.7y", true},
        {"%.y", "%y", false},    {"%*y", "%y", false},   {"%.*y", "%.3y", false},
        {"%y", "%z", false},     {"%1$d", "%1$d", true}, {"%1$d", "%1$s", false},
        {"%lls", "%lld", false}, {"%zs", "%zu", false},  {"%hhn", "%hhd", false},
        {"%'d", "%'d", true},    {"%'d", "%'i", false},  {"100%", "bei 100%", true},
        {"%-", "%", true},       {"%l", "%F", false},    {"%ly", "%Ly", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(same_unknown(c.text, c.other), c.same) << c.text << " against " << c.other;
}

}  // namespace
