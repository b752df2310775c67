// The PO reader on a table of files, good and malformed, and the writer
// against GNU gettext: msgcat leaves what the writer gives as it is, and
// msgfmt accepts it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "code_pages.h"
#include "po_entry.h"
#include "po_reader.h"
#include "po_writer.h"
#include "process.h"

namespace {

const char* const header_text =
    "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

// One row of the table. The result decides which fields count: a refused file is held to
// fault_line and fault_reason, a file that is read to entries, and the test does not look at the
// other half.
struct ReadCase {
    const char* name;
    std::string file;
    PoRead result;
    std::int64_t fault_line;   // when refused
    const char* fault_reason;  // when refused
    // When read: each entry as context|id|text|flags|id_line|text_line.
    std::vector<std::string> entries;
};

std::string described(const PoEntry& e) {
    std::string flags;
    for (const std::string& flag : e.flags) flags += (flags.empty() ? "" : ",") + flag;
    return (e.has_context ? e.context : "<none>") + "|" + e.id + "|" + e.text + "|" + flags + "|" +
           std::to_string(e.id_line) + "|" + std::to_string(e.text_line);
}

// The table is a local static, built at the first call and alive until the program ends, so the
// reference returned stays good.
const std::vector<ReadCase>& read_cases() {
    // Octal escapes end after three digits: in ContinuedStringsAndEscapes \0101 is byte 8, a
    // backspace, and then the character 1, while \101 is A. The ZeroByte case gives its length, 21
    // (10 for the msgid line and 11 for the msgstr line), because a string built from the bare
    // literal would end at the zero byte.
    static const std::vector<ReadCase> cases = {
        {"Empty", "", PoRead::read, 0, "", {}},
        {"HeaderAndEntry",
         std::string(header_text) +
             "# a comment\n#: file.c:12\n#, fuzzy, c-format\nmsgctxt \"message 0\"\nmsgid \"%d "
             "files\"\nmsgstr \"%d Dateien\"\n",
         PoRead::read,
         0,
         "",
         {"<none>||Content-Type: text/plain; charset=UTF-8\n||1|2",
          "message 0|%d files|%d Dateien|fuzzy,c-format|9|10"}},
        {"ContinuedStringsAndEscapes",
         "msgctxt \"a\"\nmsgid \"\"\n\"one\\n\"\n  \"two\"\nmsgstr "
         "\"\\t\\\"\\\\\\a\\b\\f\\v\\r\\101\\x42\\0101\"\n",
         PoRead::read,
         0,
         "",
         {"a|one\ntwo|\t\"\\\a\b\f\v\rAB\b1||2|5"}},
        {"ObsoleteAndPreviousSkipped",
         "#| msgid \"old\"\nmsgctxt \"a\"\nmsgid \"x\"\nmsgstr \"y\"\n\n#~ msgctxt \"a\"\n#~ msgid "
         "\"x\"\n#~ msgstr \"z\"\n",
         PoRead::read,
         0,
         "",
         {"a|x|y||3|4"}},
        {"CarriageReturnsAtLineEnds",
         "msgctxt \"a\"\r\nmsgid \"x\"\r\nmsgstr \"y\"\r\n",
         PoRead::read,
         0,
         "",
         {"a|x|y||2|3"}},
        {"EntriesWithoutBlankLines",
         "msgctxt \"a\"\nmsgid \"x\"\nmsgstr \"y\"\nmsgctxt \"b\"\nmsgid \"x\"\nmsgstr \"\"\n",
         PoRead::read,
         0,
         "",
         {"a|x|y||2|3", "b|x|||5|6"}},
        {"Unterminated",
         "msgid \"abc\nmsgstr \"\"\n",
         PoRead::refused,
         1,
         "the string has no closing quote",
         {}},
        {"BackslashAtLineEnd",
         "msgid \"abc\\\nmsgstr \"\"\n",
         PoRead::refused,
         1,
         "the string has no closing quote",
         {}},
        {"UnknownEscape",
         "msgid \"a\"\nmsgstr \"\\q\"\n",
         PoRead::refused,
         2,
         "unknown escape \\q (escapes are \\n \\t \\b \\r \\f \\v \\a \\\\ \\\", octal and \\x)",
         {}},
        {"HexWithoutDigits",
         "msgid \"a\"\nmsgstr \"\\xg\"\n",
         PoRead::refused,
         2,
         "the escape \\x has no hexadecimal digit after it",
         {}},
        {"HexPastAByte",
         "msgid \"a\"\nmsgstr \"\\x100\"\n",
         PoRead::refused,
         2,
         "the escape gives a value past 255, which no byte holds",
         {}},
        {"OctalPastAByte",
         "msgid \"a\"\nmsgstr \"\\400\"\n",
         PoRead::refused,
         2,
         "the escape gives a value past 255, which no byte holds",
         {}},
        {"TextAfterString",
         "msgid \"a\" x\nmsgstr \"\"\n",
         PoRead::refused,
         1,
         "text after the closing quote of the string",
         {}},
        {"MsgstrFirst",
         "msgstr \"a\"\n",
         PoRead::refused,
         1,
         "msgstr out of place, where msgctxt or msgid should come",
         {}},
        {"TwoMsgids",
         "msgid \"a\"\nmsgid \"b\"\n",
         PoRead::refused,
         2,
         "msgid out of place, where msgstr should come",
         {}},
        {"ContextThenMsgstr",
         "msgctxt \"a\"\nmsgstr \"b\"\n",
         PoRead::refused,
         2,
         "msgstr out of place, where msgid should come",
         {}},
        {"StringFirst",
         "\"a\"\n",
         PoRead::refused,
         1,
         "a string out of place, where msgctxt or msgid should come",
         {}},
        {"EndsBeforeMsgstr",
         "msgctxt \"a\"\nmsgid \"b\"\n",
         PoRead::refused,
         2,
         "the file ends before the entry's msgstr",
         {}},
        {"UnknownKeyword",
         "domain \"a\"\n",
         PoRead::refused,
         1,
         "a line that is no keyword, string or comment",
         {}},
        {"KeywordWithoutString",
         "msgid\nmsgstr \"\"\n",
         PoRead::refused,
         1,
         "msgid without a string after it",
         {}},
        {"Plural",
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\n",
         PoRead::refused,
         2,
         "a plural entry (msgid_plural), which the board has no use for",
         {}},
        {"PluralMsgstr",
         "msgid \"a\"\nmsgstr[0] \"\"\n",
         PoRead::refused,
         2,
         "a plural entry (msgid_plural), which the board has no use for",
         {}},
        {"SameContextTwice",
         "msgctxt \"message 1\"\nmsgid \"a\"\nmsgstr \"\"\n\nmsgctxt \"message 1\"\nmsgid "
         "\"b\"\nmsgstr \"\"\n",
         PoRead::refused,
         5,
         "a second entry with the context \"message 1\"; the first is at line 1",
         {}},
        {"SameMsgidWithoutContext",
         "msgid \"a\"\nmsgstr \"\"\n\nmsgid \"a\"\nmsgstr \"\"\n",
         PoRead::refused,
         4,
         "a second entry with the msgid \"a\"; the first is at line 1",
         {}},
        {"OtherCharset",
         "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
         PoRead::refused,
         2,
         "the header's charset is ISO-8859-1; only UTF-8 (or ASCII) is read",
         {}},
        {"AsciiCharset",
         "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ASCII\\n\"\n",
         PoRead::read,
         0,
         "",
         {"<none>||Content-Type: text/plain; charset=ASCII\n||1|2"}},
        {"NotUtf8",
         "msgid \"a\"\nmsgstr \"\xe4\"\n",
         PoRead::refused,
         2,
         "bytes that are not UTF-8",
         {}},
        {"NotUtf8InComment",
         "# \xff\nmsgid \"a\"\nmsgstr \"\"\n",
         PoRead::refused,
         1,
         "bytes that are not UTF-8",
         {}},
        {"EscapesNotUtf8",
         "msgid \"a\"\nmsgstr \"\\xe4\"\n",
         PoRead::refused,
         2,
         "the string's escapes give bytes that are not UTF-8",
         {}},
        {"EscapedUtf8",
         "msgid \"a\"\nmsgstr \"\\303\\244\"\n",
         PoRead::read,
         0,
         "",
         {"<none>|a|\xc3\xa4||1|2"}},
        {"EscapedZeroByte",
         "msgid \"a\"\nmsgstr \"b\\0\"\n",
         PoRead::refused,
         2,
         "the escape gives a zero byte, which ends a text",
         {}},
        {"ZeroByte",
         std::string("msgid \"a\"\nmsgstr \"\0\"\n", 21),
         PoRead::refused,
         2,
         "a zero byte in the line",
         {}},
    };
    return cases;
}

// Adds nothing to the base class; it is there to carry one ReadCase as the parameter.
class PoReaderTable : public testing::TestWithParam<ReadCase> {};

TEST_P(PoReaderTable, GivesTheEntriesOrTheFault) {
    const ReadCase& c = GetParam();
    std::vector<PoEntry> entries;
    PoFault fault;
    // The result comes first and ends the test when it is wrong, since it settles which of the
    // other expectations apply. The fault is printed with it, which tells why a good file was
    // refused.
    ASSERT_EQ(read_po_file(c.file, entries, fault), c.result) << fault.line << ": " << fault.reason;
    // What a refused file leaves in entries is not looked at, so the reader is free to have stored
    // some before it met the fault.
    if (c.result == PoRead::refused) {
        EXPECT_EQ(fault.line, c.fault_line);
        EXPECT_EQ(fault.reason, c.fault_reason);
        return;
    }
    std::vector<std::string> got;
    got.reserve(entries.size());
    for (const PoEntry& e : entries) got.push_back(described(e));
    // Comparing the whole lists checks the number and order of the entries as well as their
    // contents.
    EXPECT_EQ(got, c.entries);
}

// GoogleTest takes only letters, digits and underscores in these names and wants each one once, so
// a new case needs a name of its own without blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(Files, PoReaderTable, testing::ValuesIn(read_cases()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(PoHeader, GivesAFieldWithoutItsBlanks) {
    PoEntry header;
    // Covers three shapes: a field with nothing but a blank after its colon, one with blanks on
    // both sides of its value, and a last field whose name starts like the first one's.
    header.text = "Language: \nX-Code-Page:  437 \nLanguage-Team: none\n";
    std::string value;
    ASSERT_TRUE(po_header_field(header, "X-Code-Page", value));
    EXPECT_EQ(value, "437");
    // A field that is there but empty is still found. The variable holds 437 from the call before,
    // so this also shows that the old value is replaced.
    ASSERT_TRUE(po_header_field(header, "Language", value));
    EXPECT_EQ(value, "");
    // The name has to match from the start of a line: Code-Page is the tail of X-Code-Page and
    // must not find it.
    EXPECT_FALSE(po_header_field(header, "Code-Page", value));
}

// Texts of the kinds that wrapping meets: every length around the width,
// blanks and the other break chances, line feeds inside, long words, escapes
// and control bytes, and the characters of every code page.
std::string random_text(std::mt19937& random) {
    // Built once for all calls, since going through every code page for each text would be slow.
    // The order matters: the 33 pieces listed here come first, and the drawing below picks them
    // out by that number, so adding or removing one means changing the 33 as well.
    static const std::vector<std::string> pieces = [] {
        std::vector<std::string> p = {" ",    "  ",   "a",
                                      "word", "-",    "/",
                                      "(",    ")",    "}",
                                      "'",    "\"",   "\\",
                                      "!",    ",",    ".",
                                      "%",    "$",    "1",
                                      "|",    "\n",   "\r",
                                      "\t",   "\a",   "\b",
                                      "\f",   "\v",   "\x1b",
                                      "\x7f", "\x01", "%d",
                                      "%s",   "\r\n", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"};
        // Bytes below 128 are left out; the pieces above stand for that half. A character that
        // several pages share is added once for each of them and so is drawn more often.
        for (std::uint16_t number : code_page_numbers()) {
            const CodePage* page = find_code_page(number);
            for (int byte = 128; byte < 256; ++byte) {
                char32_t c = code_page_character(*page, static_cast<std::uint8_t>(byte));
                // Zero means that the page leaves the byte undefined. Without this line a zero
                // byte would get into the texts, and the reader refuses that.
                if (c == 0) continue;
                std::string utf8;
                append_utf8(utf8, c);
                p.push_back(utf8);
            }
        }
        return p;
    }();
    // Counts pieces, not bytes. Zero is in the range, so a text can come out empty, and the
    // callers have to allow for that.
    std::uniform_int_distribution<std::size_t> length(0, 90);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    // Two draws of three, the values 1 and 2, take one of the 33 fixed pieces; the third takes any
    // piece. The characters of the code pages far outnumber the fixed pieces and would otherwise
    // crowd out the blanks, line feeds and escapes.
    std::uniform_int_distribution<int> plain(0, 2);
    std::string text;
    for (std::size_t n = length(random); n > 0; --n)
        text += plain(random) != 0 ? pieces[piece(random) % 33] : pieces[piece(random)];
    return text;
}

// The id stays empty, which is what makes an entry the header of a PO file. The charset has to be
// UTF-8 because the random texts hold characters beyond ASCII.
PoEntry header_entry() {
    PoEntry header;
    header.text =
        "Project-Id-Version: PACKAGE VERSION\nPO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
        "Last-Translator: FULL NAME <EMAIL@ADDRESS>\nLanguage-Team: LANGUAGE <LL@li.org>\n"
        "Language: \nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
        "Content-Transfer-Encoding: 8bit\n";
    return header;
}

// Gives count + 1 entries, the header being the first. The generator is seeded here, so a seed
// named in a failure gives the same entries again with the same standard library; the
// distributions may draw differently in another one.
std::vector<PoEntry> random_entries(unsigned seed, std::size_t count) {
    std::mt19937 random(seed);
    std::vector<PoEntry> entries = {header_entry()};
    for (std::size_t i = 0; i < count; ++i) {
        PoEntry e;
        e.has_context = true;
        // The running number keeps the contexts apart, as the reader refuses a second entry with
        // the same one.
        e.context = "message " + std::to_string(i);
        e.id = random_text(random);
        // An empty msgid is the header's mark, so an empty draw is replaced.
        if (e.id.empty()) e.id = "x";
        // Every third entry, from 0 on, stays untranslated. The fuzzy mark goes to multiples of 7
        // that have a text: entry 7 gets it if its draw was not empty, while entries 0 and 21 are
        // multiples of 3 as well and go without.
        if (i % 3 != 0) e.text = random_text(random);
        // msgcat drops the mark from an entry without a translation.
        if (i % 7 == 0 && !e.text.empty()) e.flags.emplace_back("fuzzy");
        entries.push_back(e);
    }
    return entries;
}

#if defined(MSGCAT_PATH)
TEST(PoWriter, MsgcatLeavesWhatItWritesAsItIs) {
    TempDir dir;
    // Twenty files of 401 entries each, with a fixed row of seeds so that a failing one can be run
    // again.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::string text = po_file_text(random_entries(seed, 400));
        write_file(dir.file("x.po"), text);
        ProcessResult run = run_process({MSGCAT_PATH, "-o", dir.file("y.po"), dir.file("x.po")});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string again = read_file(dir.file("y.po"));
        if (again != text) {
            // Instead of printing two long files, finds the first byte that differs and shows the
            // entry around it from both.
            std::size_t at = 0;
            while (at < text.size() && at < again.size() && text[at] == again[at]) ++at;
            // Goes back to the blank line before the difference. Both texts agree up to there, so
            // the same offset fits both, and it cannot lie past the end of the shorter one.
            std::size_t from = text.rfind("\n\n", at);
            from = from == std::string::npos ? 0 : from;
            FAIL() << "seed " << seed << ", written:\n"
                   << text.substr(from, 600) << "\nmsgcat:\n"
                   << again.substr(from, 600);
        }
    }
}
#endif

TEST(PoWriter, ReadsBackAsWritten) {
    // Seed 99 is outside the 1 to 20 of the msgcat test, so these are other texts. This test needs
    // no gettext and runs wherever the program is built.
    std::vector<PoEntry> entries = random_entries(99, 300);
    std::vector<PoEntry> read;
    PoFault fault;
    ASSERT_EQ(read_po_file(po_file_text(entries), read, fault), PoRead::read)
        << fault.line << ": " << fault.reason;
    // Ends the test on a wrong count, because the loop below uses one index for both lists.
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].context, entries[i].context);
        EXPECT_EQ(read[i].id, entries[i].id);
        EXPECT_EQ(read[i].text, entries[i].text);
        EXPECT_EQ(read[i].flags, entries[i].flags);
    }
}

TEST(PoWriter, WritesTheLayoutOfMsgcat) {
    PoEntry e;
    e.has_context = true;
    e.context = "message 3";
    // The one line feed is at the end, so the msgid stays on a single line.
    e.id = "Hello, %s!\r\n";
    e.flags = {"c-format"};
    PoEntry empty;
    empty.has_context = true;
    empty.context = "product -1";
    // A line feed inside the text makes the writer open with an empty string and give each line a
    // string of its own.
    empty.id = "First line\nsecond line";
    empty.text = "";
    // Also fixes the order within an entry, with the flags above msgctxt, and the blank line that
    // stands between entries but not after the last.
    EXPECT_EQ(
        po_file_text({e, empty}),
        "#, c-format\nmsgctxt \"message 3\"\nmsgid \"Hello, %s!\\r\\n\"\nmsgstr \"\"\n\n"
        "msgctxt \"product -1\"\nmsgid \"\"\n\"First line\\n\"\n\"second line\"\nmsgstr \"\"\n");
}

}  // namespace
