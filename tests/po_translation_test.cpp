// A language file through a PO file and back: vordec's entries, the PO
// writer and reader, and the tables that VORAC compiles from the entries,
// with GNU gettext's msgfmt and msgcat as the peers on what vordec writes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "captured_report.h"
#include "code_pages.h"
#include "compile_fixture.h"
#include "compiled_file_reader.h"
#include "escaped_text.h"
#include "po_entries.h"
#include "po_reader.h"
#include "po_translation.h"
#include "po_writer.h"
#include "process.h"
#include "write_language_file.h"

namespace {

// The bytes are copied into the return value before dir goes out of scope and removes the file.
// EXPECT is used because ASSERT cannot stand in a function that returns a value.
std::string written_file(LanguageTables& tables) {
    TempDir dir;
    CapturedReport report;
    FileWritten written = write_language_file(dir.file("out.lng").c_str(), tables,
                                              "/nonexistent/in.po", report.streams());
    EXPECT_EQ(written, FileWritten::written) << report.errors();
    return read_file(dir.file("out.lng"));
}

std::string compiled_source(const std::string& source, std::uint16_t code_page) {
    CompileRun run = compile_source(source, code_page);
    EXPECT_EQ(run.outcome, CompileOutcome::written) << run.out;
    return run.file;
}

CompiledFile read(const std::string& bytes) {
    CompiledFile file;
    FileFault fault;
    EXPECT_EQ(read_compiled_file(bytes, file, fault), CompiledRead::accepted) << fault.what;
    return file;
}

const CodePage& page_437() { return *find_code_page(437); }

// bytes stays empty unless tables_from_po gives compiled, so a test asserts on result before it
// compares bytes.
struct Compiled {
    PoCompiled result = PoCompiled::refused;
    PoTranslation translation;
    std::string bytes;
};

// Goes the whole way from PO text to file bytes: entries, tables, then written_file. Reading the
// entries and creating the tables must succeed; a refusal by tables_from_po is handed back for the
// test to judge.
Compiled compile_po(const std::string& po, const CompiledFile& reference) {
    std::vector<PoEntry> entries;
    PoFault fault;
    EXPECT_EQ(read_po_file(po, entries, fault), PoRead::read) << fault.line << ": " << fault.reason;
    Compiled c;
    LanguageTables tables;
    CapturedReport report;
    EXPECT_EQ(create_language_tables(tables, obtain_zeroed_block, report.streams()),
              TablesCreated::created);
    c.result = tables_from_po(entries, reference, page_437(), tables, c.translation);
    if (c.result == PoCompiled::compiled) c.bytes = written_file(tables);
    return c;
}

// With a null reference the result is a template, its msgid the file's own text and its msgstr
// empty. With one, the msgid is the reference's English. faults and findings are dropped, so only
// the outcome is checked.
std::string po_of(const CompiledFile& file, const CompiledFile* reference) {
    std::vector<PoEntry> entries;
    std::vector<std::string> faults;
    std::vector<std::string> findings;
    EXPECT_EQ(po_entries_of(file, reference, page_437(), entries, faults, findings),
              PoEntriesMade::made);
    return po_file_text(entries);
}

// A doubled backslash leaves one in the source text, so \\n is an escape for the compiler to read,
// while \n ends a line. The first L line is no message: message 0 is the Connected line and
// message 4 the Download line. With products -1, 1 and 17 that makes eight entries.
const std::string english =
    "L5 messages\nLConnected to %s at %u baud\\n\nLNo carrier\nL100%! sure\nLPress \\\\ to "
    "abort\\; Esc\nLDownload \\x1b[1m%s\\x1b[0m complete\\r\\n\nT4800 4900\nU011B 0003\nP-1 "
    "Unknown modem\nP1 Hayes Smartmodem 2400\nP17 Telebit\nA4800 \\x1b[A\n";

// Message 2, products 1 and 17 and the T, U and A lines are the same as in the English. The round
// trip needs this, as what the PO file does not carry can only come from the reference.
const std::string german =
    "L5 messages\nLVerbunden mit %s bei %u Baud\\n\nLKein Träger\nL100%! sure\nLDrücke \\\\ zum "
    "Abbrechen\\; Esc\nLDownload \\x1b[1m%s\\x1b[0m fertig\\r\\n\nT4800 4900\nU011B 0003\nP-1 "
    "Unbekanntes Modem\nP1 Hayes Smartmodem 2400\nP17 Telebit\nA4800 \\x1b[A\n";

TEST(PoTranslation, TemplateFlagsFormatsAndHasTheHeader) {
    const CompiledFile e = read(compiled_source(english, 437));
    const std::string po = po_of(e, nullptr);
    EXPECT_NE(po.find("#, c-format\nmsgctxt \"message 0\"\nmsgid \"Connected to %s at %u "
                      "baud\\n\"\nmsgstr \"\"\n"),
              std::string::npos)
        << po;
    // A percent sign alone does not make a format: %! is no printf conversion.
    EXPECT_NE(po.find("#, no-c-format\nmsgctxt \"message 2\"\nmsgid \"100%! sure\"\n"),
              std::string::npos);
    EXPECT_NE(po.find("msgctxt \"product -1\"\nmsgid \"Unknown modem\"\n"), std::string::npos);
    EXPECT_NE(po.find("msgctxt \"product 17\"\nmsgid \"Telebit\"\n"), std::string::npos);
    EXPECT_NE(po.find("\"X-Code-Page: 437\\n\""), std::string::npos);
    // The text of the A line begins with an escape character and must not become an entry. Message
    // 4 holds escapes too, but begins with Download, so this search passes it by.
    EXPECT_EQ(po.find("msgid \"\\033"), std::string::npos);
}

// The translation, written as a PO file and compiled from it, gives its
// own bytes again.
TEST(PoTranslation, RoundTripGivesTheSameFile) {
    const CompiledFile e = read(compiled_source(english, 437));
    const std::string x = compiled_source(german, 437);
    const std::string po = po_of(read(x), &e);
    Compiled y = compile_po(po, e);
    ASSERT_EQ(y.result, PoCompiled::compiled);
    EXPECT_TRUE(y.translation.findings.empty());
    EXPECT_EQ(y.bytes, x);
    // Messages 0, 1, 3 and 4 and product -1 differ from the English, which makes 5. Message 2 and
    // products 1 and 17 are equal in both files and count as untranslated, which makes 3.
    EXPECT_EQ(y.translation.counts.translated, 5u);
    EXPECT_EQ(y.translation.counts.untranslated, 3u);
    EXPECT_EQ(y.translation.counts.missing, 0u);
}

struct LimitCase {
    const char* name;
    const char* context;
    // Pasted into the msgstr as it stands, so it is PO syntax: a backslash and an n reach the PO
    // reader, which makes a line feed of them.
    std::string text;
    const char* finding;  // "" for none
};

class PoLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(PoLimits, RefuseWhatNoSourceLineGives) {
    const LimitCase& c = GetParam();
    const CompiledFile e = read(compiled_source(english, 437));
    std::string po =
        "msgctxt \"" + std::string(c.context) + "\"\nmsgid \"\"\nmsgstr \"" + c.text + "\"\n";
    std::vector<PoEntry> entries;
    PoFault fault;
    ASSERT_EQ(read_po_file(po, entries, fault), PoRead::read) << fault.reason;
    LanguageTables tables;
    CapturedReport report;
    ASSERT_EQ(create_language_tables(tables, obtain_zeroed_block, report.streams()),
              TablesCreated::created);
    PoTranslation t;
    PoCompiled result = tables_from_po(entries, e, page_437(), tables, t);
    // The msgid is never the reference's here: its warning comes first.
    ASSERT_FALSE(t.findings.empty());
    EXPECT_EQ(t.findings[0].kind, FindingKind::warning);
    if (std::string(c.finding).empty()) {
        EXPECT_EQ(result, PoCompiled::compiled);
        EXPECT_EQ(t.findings.size(), 1u);
        return;
    }
    EXPECT_EQ(result, PoCompiled::refused);
    ASSERT_EQ(t.findings.size(), 2u);
    EXPECT_EQ(t.findings[1].line, 3);
    EXPECT_EQ(t.findings[1].text, c.finding);
}

// The limits for messages and for products 1 and -1 agree on a line of 253 bytes, its letter
// included. A message has 1 + 252, product 1 has 1 + 1 + 251 and product -1 has 1 + 2 + 250, with
// no blank after the code. A text that starts with a digit needs that blank, or the digit would
// join the code: 1 + 2 + 1 + 249. Escapes count as written, so 250 letters and two line feeds take
// 250 + 2 * 2 = 254.
INSTANTIATE_TEST_SUITE_P(
    Texts, PoLimits,
    testing::Values(
        LimitCase{"MessageOf252", "message 1", std::string(252, 'a'), ""},
        LimitCase{"MessageOf253", "message 1", std::string(253, 'a'),
                  "the translation of message 1 takes 253 bytes in an L line, more than the 252 "
                  "that a line holds"},
        LimitCase{"LineFeedsNeedEscapes", "message 1", std::string(250, 'a') + "\\n\\n",
                  "the translation of message 1 takes 254 bytes in an L line, more than the 252 "
                  "that a line holds"},
        LimitCase{"CharacterNotInPage", "message 1", "\xe2\x82\xac",
                  "the translation holds U+20AC, which code page 437 lacks"},
        LimitCase{"DefaultProductOf249", "product -1", std::string(249, 'p'), ""},
        LimitCase{"DefaultProductOf250", "product -1", std::string(250, 'p'), ""},
        LimitCase{"DefaultProductOf251", "product -1", std::string(251, 'p'),
                  "the translation of product -1 is 251 bytes long, more than the 250 that a P "
                  "line holds after its code"},
        LimitCase{"DefaultProductOf250FromADigit", "product -1", "1" + std::string(249, 'p'),
                  "the translation of product -1 is 250 bytes long, more than the 249 that a P "
                  "line holds after its code"},
        LimitCase{"ProductOf251", "product 1", std::string(251, 'p'), ""},
        LimitCase{"ProductOf252", "product 1", std::string(252, 'p'),
                  "the translation of product 1 is 252 bytes long, more than the 251 that a P "
                  "line holds after its code"},
        LimitCase{"ProductZeroWithoutItsNumber", "product 0", std::string(252, 'p'), ""},
        LimitCase{"ProductLineFeed", "product 1", "a\\nb",
                  "the translation of product 1 holds a line feed, which ends a P line"},
        LimitCase{"ProductLeadingBlank", "product 1", " a",
                  "the translation of product 1 starts with a blank, which a P line skips"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(PoTranslation, FuzzyEmptyAndUnknownEntriesKeepTheReference) {
    const CompiledFile e = read(compiled_source(english, 437));
    const std::string po =
        "#, fuzzy\nmsgctxt \"message 1\"\nmsgid \"No carrier\"\nmsgstr \"Kein Träger\"\n\n"
        "msgctxt \"message 9\"\nmsgid \"x\"\nmsgstr \"y\"\n\n"
        "msgctxt \"message 2\"\nmsgid \"99%! sure\"\nmsgstr \"\"\n";
    Compiled c = compile_po(po, e);
    ASSERT_EQ(c.result, PoCompiled::compiled);
    EXPECT_EQ(c.bytes, compiled_source(english, 437));
    ASSERT_EQ(c.translation.findings.size(), 2u);
    EXPECT_EQ(c.translation.findings[0].line, 7);
    EXPECT_EQ(c.translation.findings[0].text,
              "the context \"message 9\" names no message or product of the reference; the entry "
              "is not used");
    EXPECT_EQ(c.translation.findings[1].line, 11);
    EXPECT_EQ(c.translation.findings[1].text,
              "the English of message 2 has changed since this translation was made: run msgmerge "
              "with a new template");
    EXPECT_EQ(c.translation.counts.fuzzy, 1u);
    // This one is message 9, whose msgstr is filled though the entry goes unused; the other two
    // are fuzzy and empty. Missing are the texts without an entry: messages 0, 3 and 4 and the
    // three products, 6 in all.
    EXPECT_EQ(c.translation.counts.translated, 1u);
    EXPECT_EQ(c.translation.counts.untranslated, 1u);
    EXPECT_EQ(c.translation.counts.missing, 6u);
}

// The limit that VORAC sets is the line that vordec would write.
TEST(PoTranslation, ShortestLineIsVordecsShortestForm) {
    std::mt19937 random(7);
    // The literal is split after \x1a because the digits that follow would otherwise be read as
    // part of the hex escape.
    const std::string bytes =
        "ab\\;\n\r\x1a"
        "0123456789\t";
    std::uniform_int_distribution<std::size_t> pick(0, bytes.size() - 1);
    for (int n = 0; n < 2000; ++n) {
        std::string text;
        // Lengths run from 0 to 39, with 50 texts of each, so the empty text is tried too.
        for (int i = n % 40; i > 0; --i) text += bytes[pick(random)];
        EXPECT_EQ(shortest_message_line_bytes(text),
                  escaped_text(text, TextKind::message, Escaping::shortest).size())
            << text;
    }
}

#if defined(MSGFMT_PATH)
// Hands back the error stream, since that is where msgfmt prints its statistics.
std::string run_ok(const std::vector<std::string>& argv) {
    ProcessResult run = run_process(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.err;
}

TEST(PoTranslation, GettextAcceptsWhatVordecWrites) {
    const CompiledFile e = read(compiled_source(english, 437));
    const std::string x = compiled_source(german, 437);
    TempDir dir;
    write_file(dir.file("en.pot"), po_of(e, nullptr));
    write_file(dir.file("de.po"), po_of(read(x), &e));
    for (const char* name : {"en.pot", "de.po"}) {
        run_ok({MSGFMT_PATH, "-o", "/dev/null", dir.file(name)});
        run_ok({MSGFMT_PATH, "-c", "-o", "/dev/null", dir.file(name)});
        run_ok({MSGCAT_PATH, "-o", dir.file("again.po"), dir.file(name)});
        // msgcat writes the file anew in gettext's own layout, so equal bytes mean that vordec
        // already wraps and quotes as gettext does.
        EXPECT_EQ(read_file(dir.file("again.po")), read_file(dir.file(name)));
    }
    Compiled y = compile_po(read_file(dir.file("de.po")), e);
    const std::string statistics =
        run_ok({MSGFMT_PATH, "--statistics", "-o", "/dev/null", dir.file("de.po")});
    // msgfmt leaves the header entry out of its figures, so they can be held against the counts of
    // the eight texts, 5 and 3.
    EXPECT_EQ(statistics,
              std::to_string(y.translation.counts.translated) + " translated messages, " +
                  std::to_string(y.translation.counts.untranslated) + " untranslated messages.\n");
}
#endif

}  // namespace
