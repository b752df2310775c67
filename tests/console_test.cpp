/*
 * Feeds UTF-8 to one converter in pieces, cut at awkward places, and compares the joined UTF-16
 * with the expected text. On Windows it also checks which handles count as a console, the only
 * kind that is to get UTF-16.
 */
#include "console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "captured_report.h"

namespace {

struct Pieces {
    const char* name;
    std::vector<std::string> writes;
    std::u16string shown;
};

void PrintTo(const Pieces& pieces, std::ostream* os) { *os << pieces.name; }

class ConsoleText : public testing::TestWithParam<Pieces> {};

// Each write is converted as it comes; what it cuts short is shown with
// the write that completes it, and what never is, at the end.
TEST_P(ConsoleText, ShowsEveryCharacterOnceWhereverTheWritesCutIt) {
    // One converter must serve all the writes of a case, since it holds the bytes of an unfinished
    // character from one call to the next.
    Utf16FromUtf8 converter;
    std::u16string shown;
    for (const std::string& bytes : GetParam().writes) shown += converter.convert(bytes);
    // For "ab\xe2\x80" the two held bytes come out here as a single U+FFFD.
    shown += converter.finish();
    EXPECT_EQ(shown, GetParam().shown);
}

// U+1F600 lies above FFFF and so becomes the pair D83D DE00. The bytes ed a0 80 would encode half
// of such a pair, which UTF-8 forbids, and give three U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleText,
    testing::Values(Pieces{"ascii", {"K", "oln\n"}, u"Koln\n"},
                    Pieces{
                        "whole_characters", {"K\xc3\xb6ln \xe2\x80\x93\n"}, u"K\u00f6ln \u2013\n"},
                    Pieces{"two_bytes_cut", {"K\xc3", "\xb6ln"}, u"K\u00f6ln"},
                    Pieces{"three_bytes_cut_twice", {"\xe2", "\x80", "\x93"}, u"\u2013"},
                    Pieces{"four_bytes_as_a_pair", {"\xf0\x9f", "\x98\x80"}, u"\U0001F600"},
                    Pieces{"cut_and_never_ended", {"ab\xe2\x80"}, u"ab\ufffd"},
                    Pieces{"not_utf8",
                           {"\xff", "a\x80", "\xc3(", "\xed\xa0\x80"},
                           u"\ufffda\ufffd\ufffd(\ufffd\ufffd\ufffd"},
                    Pieces{"cut_then_broken", {"\xc3", "a"}, u"\ufffda"}),
    [](const testing::TestParamInfo<Pieces>& param_info) {
        return std::string(param_info.param.name);
    });

#ifdef _WIN32
// The handle still belongs to the stream, so the caller must not close it.
HANDLE handle_of(std::FILE* file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

// Only a console gets UTF-16: a file or a pipe, where the tests' output
// goes, keeps the bytes.
TEST(Console, IsNeitherAFileNorAPipe) {
    CapturedReport file;
    EXPECT_FALSE(is_console(handle_of(file.streams().out)));
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_NE(CreatePipe(&read_end, &write_end, nullptr, 0), 0);
    EXPECT_FALSE(is_console(read_end));
    EXPECT_FALSE(is_console(write_end));
    CloseHandle(read_end);
    CloseHandle(write_end);
    EXPECT_FALSE(is_console(INVALID_HANDLE_VALUE));
}

TEST(Console, IsTheConsoleWhereThereIsOne) {
    // CONOUT$ names the console itself, even when the standard output is redirected; opening it
    // fails if the process has none.
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the tests run without a console";
    EXPECT_TRUE(is_console(console));
    CloseHandle(console);
}
#endif

}  // namespace
