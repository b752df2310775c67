// The pieces of support/command_line that the programs' own runs show only
// in part: the distance behind the hint for a misspelt option, and the
// code-page lines of the help texts.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EditDistance, CountsEachKindOfEditOnceAndASwapOfNeighboursAsOne) {
    struct Case {
        const char* from;
        const char* to;
        std::size_t distance;
    };
    const Case cases[] = {
        {"", "", 0},
        {"--help", "--help", 0},
        {"", "--help", 6},
        {"--help", "", 6},
        {"--codepage", "--code-page", 1},   // insertion
        {"--code-page", "--codepage", 1},   // deletion
        {"--code-pafe", "--code-page", 1},  // substitution
        {"--code-pgae", "--code-page", 1},  // swap of neighbours; two for Levenshtein
        {"--refrence", "--reference", 1},
        {"--Code-Page", "--code-page", 2},
        {"--helpme", "--help", 2},
        {"--verison", "--version", 1},
        {"--HELP", "--help", 4},
        {"--verbose", "--version", 4},
        // No text is edited twice: "ca" to "abc" is a swap and then an
        // insertion between the swapped bytes, which this form does not take.
        {"ca", "abc", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edit_distance(c.from, c.to), c.distance) << c.from << " -> " << c.to;
        EXPECT_EQ(edit_distance(c.to, c.from), c.distance) << c.to << " -> " << c.from;
    }
}

TEST(CodePageLines, ListEveryPageUnderItsHeadingInLinesThatFitTheHelp) {
    EXPECT_EQ(code_page_lines(),
              "Code pages: 437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865,\n"
              "            866, 869\n");
}

}  // namespace
