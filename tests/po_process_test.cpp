// vordec --po and VORAC with a PO file, run as programs: the PO inputs
// good and malformed with their exact status and lines, the files through
// a PO file and back to the same bytes on every system, and, on Linux,
// GNU gettext's own tools on what vordec writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "banner.h"
#include "code_pages.h"
#include "process.h"

namespace {

// The paths of the programs and fixtures come from the build as macros, so the tests run the
// programs just built and not some installed copy.
const std::string vorac = VORAC_PATH;
const std::string vordec = VORDEC_PATH;
const std::string fixtures = CODE_PAGE_FIXTURES_DIR;
// VORAC puts this on standard error ahead of its messages. The tests compare the whole of standard
// error, so each expected text for VORAC begins with it.
const std::string banner = vorac_banner;
const std::string vorac_usage = "Usage : VORAC language_file_name output_file_name\n";
const std::string vordec_usage =
    "Usage: vordec language_file [source_file]\nTry vordec --help for more.\n";
// Stands in the output file before a run. A refused run must leave it there, and a run that
// succeeds must replace it.
const std::string previous_output = "the previous compiled file\n";

// The reference of the table: message 0 at line 2, message 1 at line 3.
const std::string reference_source =
    "L3 messages\n"
    "LConnected at %u baud\\n\n"
    "LNo carrier\n"
    "LDone\n"
    "T4800 4900\n"
    "P-1 Modem\n"
    "P5 Fast modem\n"
    "A4800 \\x1b[A\n";

// The header ends at line 4, so that the first entry's msgctxt stands at
// line 6, its msgid at 7 and its msgstr at 8.
std::string po_file(const std::string& entries, const std::string& page_field = "437") {
    std::string header =
        "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    // Without a code page a Language field takes the place of X-Code-Page, so the header keeps its
    // length and the entries their line numbers.
    header +=
        page_field.empty() ? "\"Language: de\\n\"\n" : "\"X-Code-Page: " + page_field + "\\n\"\n";
    return header + "\n" + entries;
}

// Three lines and a blank one, so a second entry starts four lines after the first: msgctxt at 6
// and 10, msgid at 7 and 11. The strings go in as they are, so a caller writes PO escapes itself,
// as \\n in C++ for the \n of the file.
std::string entry(const std::string& context, const std::string& id, const std::string& text) {
    return "msgctxt \"" + context + "\"\nmsgid \"" + id + "\"\nmsgstr \"" + text + "\"\n\n";
}

// Runs the program with the temporary directory as its place of work, which lets the cases use
// bare names such as en.src. The messages then hold no path that changes from run to run and can
// be compared in full.
ProcessResult run_in(const TempDir& dir, const std::string& program,
                     const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_process(argv, {dir.path()});
}

// Leaves en.src and en.lng in the directory; the tests that list the directory afterwards count on
// exactly these two. It returns void because ASSERT_EQ can only stand in a void function.
void compile_reference(const TempDir& dir) {
    write_file(dir.file("en.src"), reference_source);
    ProcessResult r = run_in(dir, vorac, {"en.src", "en.lng"});
    ASSERT_EQ(r.status, 0) << r.err;
}

// One run of VORAC on de.po. The name is shown when a case fails and is not a test name, so it may
// be a sentence.
struct PoCase {
    const char* name;
    std::string po;
    std::vector<std::string> options;  // before the PO file's name
    std::string err;                   // after the banner
    int status;
};

// The line that ends standard error when the PO file could be read and checked, whether or not
// errors were found in its entries.
std::string summary(const char* counts) { return std::string("de.po: ") + counts + "\n"; }

// Takes the place of the summary when the PO file itself is refused, as nothing was counted then.
const std::string refused = "de.po: not checked: the source is refused\n";

// The reference has five texts, messages 0 to 2 and products -1 and 5. An entry that is used moves
// one of them from missing to another count, so a single good entry gives 1 and 4. Entries whose
// context names nothing in the reference still count as translated but fill no place, hence 2
// translated and 5 missing in that case.
std::vector<PoCase> po_cases() {
    // The good entry that many cases share, so that their outcome depends on the header, the
    // options or what is put around it.
    const std::string carrier = entry("message 1", "No carrier", "Kein Träger");
    // The line in a message tells what it is about: 8 is the msgstr of the first entry, 7 its
    // msgid, and 2 the msgstr of the header, where faults of charset and code page are reported.
    // Warnings leave the status at 0, errors in the file make it 240, and a wrong command line
    // gives 255 with the usage. An entry with an error is still counted as translated.
    return {
        {"a translated message",
         po_file(carrier),
         {"--reference=en.lng"},
         summary("1 translated, 0 as in the reference, 4 missing, 0 fuzzy; 0 errors, 0 warnings"),
         0},
        {"an empty msgstr is as in the reference",
         po_file(entry("message 1", "No carrier", "")),
         {"--reference=en.lng"},
         summary("0 translated, 1 as in the reference, 4 missing, 0 fuzzy; 0 errors, 0 warnings"),
         0},
        {"a fuzzy entry keeps the reference's text",
         po_file("#, fuzzy\n" + carrier),
         {"--reference=en.lng"},
         summary("0 translated, 0 as in the reference, 4 missing, 1 fuzzy; 0 errors, 0 warnings"),
         0},
        {"comments and obsolete entries are skipped",
         po_file("# a translator's comment\n#. an extracted one\n#: where.c:1\n" + carrier +
                 "#~ msgctxt \"message 2\"\n#~ msgid \"Done\"\n#~ msgstr \"Fertig\"\n"),
         {"--reference=en.lng"},
         summary("1 translated, 0 as in the reference, 4 missing, 0 fuzzy; 0 errors, 0 warnings"),
         0},
        {"a context of no message of the reference is not used",
         po_file(entry("message 9", "Gone", "Weg") + entry("product 3", "Slow", "Langsam")),
         {"--reference=en.lng"},
         "de.po:7: warning: the context \"message 9\" names no message or product of the "
         "reference; the entry is not used\n"
         "de.po:11: warning: the context \"product 3\" names no message or product of the "
         "reference; the entry is not used\n" +
             summary("2 translated, 0 as in the reference, 5 missing, 0 fuzzy; 0 errors, 2 "
                     "warnings"),
         0},
        {"changed English is warned of, and the translation used",
         po_file(entry("message 1", "No carrier!", "Kein Träger")),
         {"--reference=en.lng"},
         "de.po:7: warning: the English of message 1 has changed since this translation was "
         "made: run msgmerge with a new template\n" +
             summary("1 translated, 0 as in the reference, 4 missing, 0 fuzzy; 0 errors, 1 "
                     "warnings"),
         0},
        {"a conversion that misreads the argument is an error with a note at the reference",
         po_file(entry("message 0", "Connected at %u baud\\n", "Verbunden mit %s Baud\\n")),
         {"--reference=en.src"},
         "de.po:8: error: message 0: argument 1 is an int for '%u' in the reference, but '%s' "
         "reads it as a string\n"
         "en.src:2: note: message 0 of the reference, with '%u' for argument 1\n" +
             summary("1 translated, 0 as in the reference, 4 missing, 0 fuzzy; 1 errors, 0 "
                     "warnings"),
         240},
        {"a character that the code page lacks",
         po_file(entry("message 2", "Done", "Fertig €")),
         {"--reference=en.lng"},
         "de.po:8: error: the translation holds U+20AC, which code page 437 lacks\n" +
             summary("1 translated, 0 as in the reference, 4 missing, 0 fuzzy; 1 errors, 0 "
                     "warnings"),
         240},
        {"a message longer than an L line",
         po_file(entry("message 2", "Done", std::string(253, 'x'))),
         {"--reference=en.lng"},
         "de.po:8: error: the translation of message 2 takes 253 bytes in an L line, more than "
         "the 252 that a line holds\n" +
             summary("1 translated, 0 as in the reference, 4 missing, 0 fuzzy; 1 errors, 0 "
                     "warnings"),
         240},
        {"a product text with a line feed",
         po_file(entry("product 5", "Fast modem", "Schnell\\nes Modem")),
         {"--reference=en.lng"},
         "de.po:8: error: the translation of product 5 holds a line feed, which ends a P line\n" +
             summary("1 translated, 0 as in the reference, 4 missing, 0 fuzzy; 1 errors, 0 "
                     "warnings"),
         240},
        {"a string without its closing quote",
         po_file("msgctxt \"message 1\"\nmsgid \"No carrier\nmsgstr \"\"\n"),
         {"--reference=en.lng"},
         "de.po:7: error: the string has no closing quote\n" + refused,
         240},
        {"an unknown escape",
         po_file(entry("message 1", "No carrier", "Kein\\q")),
         {"--reference=en.lng"},
         "de.po:8: error: unknown escape \\q (escapes are \\n \\t \\b \\r \\f \\v \\a \\\\ "
         "\\\", octal and \\x)\n" +
             refused,
         240},
        {"a keyword out of place",
         po_file("msgid \"No carrier\"\nmsgctxt \"message 1\"\nmsgstr \"\"\n"),
         {"--reference=en.lng"},
         "de.po:7: error: msgctxt out of place, where msgstr should come\n" + refused,
         240},
        {"a plural entry",
         po_file("msgid \"file\"\nmsgid_plural \"files\"\nmsgstr[0] \"\"\n"),
         {"--reference=en.lng"},
         "de.po:7: error: a plural entry (msgid_plural), which the board has no use for\n" +
             refused,
         240},
        {"two entries with one context",
         po_file(carrier + carrier),
         {"--reference=en.lng"},
         "de.po:10: error: a second entry with the context \"message 1\"; the first is at "
         "line 6\n" +
             refused,
         240},
        {"a charset other than UTF-8",
         "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n" +
             carrier,
         {"--reference=en.lng"},
         "de.po:2: error: the header's charset is ISO-8859-1; only UTF-8 (or ASCII) is read\n" +
             refused,
         240},
        {"bytes that are not UTF-8",
         po_file(entry("message 1", "No carrier", "Kein Tr\xe4ger")),
         {"--reference=en.lng"},
         "de.po:8: error: bytes that are not UTF-8\n" + refused,
         240},
        {"no code page in the header nor on the command line",
         po_file(carrier, ""),
         {"--reference=en.lng"},
         "de.po:2: error: the header names no code page (X-Code-Page): give the board's, as in "
         "--code-page=437\n" +
             refused,
         240},
        {"the code page of the command line for a header without one",
         po_file(carrier, ""),
         {"--reference=en.lng", "--code-page=437"},
         summary("1 translated, 0 as in the reference, 4 missing, 0 fuzzy; 0 errors, 0 warnings"),
         0},
        {"a code page of the command line that the header's contradicts",
         po_file(carrier, "850"),
         {"--reference=en.lng", "--code-page=437"},
         "de.po:2: error: the header's X-Code-Page is 850, but --code-page is 437\n" + refused,
         240},
        {"an unknown code page in the header",
         po_file(carrier, "1252"),
         {"--reference=en.lng"},
         std::string("de.po:2: error: the header's X-Code-Page is \"1252\", which is none of the "
                     "code pages ") +
             code_page_list() + "\n" + refused,
         240},
        {"a PO file without its reference",
         po_file(carrier),
         {},
         "VORAC: de.po: a PO file needs --reference=FILE, the language file that it "
         "translates\n" +
             vorac_usage,
         255},
    };
}

TEST(PoVorac, EachInputHasItsStatusAndLines) {
    for (const PoCase& c : po_cases()) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that no output of one case can be taken for that of
        // the next.
        TempDir dir;
        compile_reference(dir);
        write_file(dir.file("de.po"), c.po);
        // Written before the run so that an untouched output file can be told from a replaced one.
        write_file(dir.file("de.lng"), previous_output);
        std::vector<std::string> arguments = c.options;
        // The options go ahead of the two file names, input first and output second.
        arguments.insert(arguments.end(), {"de.po", "de.lng"});
        ProcessResult r = run_in(dir, vorac, arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, banner + c.err);
        // On success it is enough here that the file was replaced; the round trip tests compare
        // the compiled bytes.
        if (c.status == 0)
            EXPECT_NE(read_file(dir.file("de.lng")), previous_output);
        else
            EXPECT_EQ(read_file(dir.file("de.lng")), previous_output);
    }
}

TEST(PoVorac, PoOptionTakesAFileOfAnyName) {
    TempDir dir;
    compile_reference(dir);
    write_file(dir.file("de.txt"), po_file(entry("message 1", "No carrier", "Kein Träger")));
    // By its name de.txt is not taken for a PO file, and the run ends with status 240.
    ProcessResult by_name = run_in(dir, vorac, {"--reference=en.lng", "de.txt", "de.lng"});
    EXPECT_EQ(by_name.status, 240);
    // The option stands between the two file names, so this also shows that it need not come
    // first.
    ProcessResult by_option =
        run_in(dir, vorac, {"--reference=en.lng", "de.txt", "--po", "de.lng"});
    EXPECT_EQ(by_option.status, 0) << by_option.err;
    // The header names code page 437, where ä is the byte 0x84. Finding that byte shows that the
    // text was converted from UTF-8 and not copied.
    EXPECT_NE(read_file(dir.file("de.lng")).find("Kein Tr\x84ger"), std::string::npos);
}

TEST(PoVorac, UnreadablePoFileIsStatus240AndWritesNothing) {
    TempDir dir;
    compile_reference(dir);
    // No de.po has been written, so the input is missing. The two checks that follow expect one
    // message on standard output and another, with the system's reason, on standard error.
    ProcessResult r = run_in(dir, vorac, {"--reference=en.lng", "de.po", "de.lng"});
    EXPECT_EQ(r.status, 240);
    EXPECT_EQ(r.out, "Can not open input file de.po\n");
    EXPECT_EQ(r.err, banner + "VORAC: de.po: " + std::string("No such file or directory") + "\n" +
                         refused);
    // The whole listing is compared, which rules out an empty de.lng or a temporary file left
    // behind.
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"en.lng", "en.src"}));
}

// Differs from PoCase in that err is the whole of standard error, as vordec prints no banner, and
// that the arguments include the file names.
struct VordecCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;
    int status;
};

TEST(PoVordec, CommandLinesAndRefusalsHaveTheirStatusAndLines) {
    // The statuses tell the kinds of refusal apart: 1 for a wrong command line, which adds the
    // usage, 5 for an output that is one of the inputs, and 2 for a reference that cannot be read.
    const std::vector<VordecCase> cases = {
        {"--po without the code page",
         {"--po", "en.lng", "en.pot"},
         "vordec: --po needs the board's code page, as in --code-page=437: a PO file is UTF-8\n" +
             vordec_usage,
         1},
        {"--reference without --po",
         {"--reference=en.lng", "en.lng", "en.src2"},
         "vordec: --reference is for --po and --html, the files of a translation\n" + vordec_usage,
         1},
        {"the output is the reference",
         {"--code-page=437", "--po", "--reference=en.lng", "de.lng", "en.lng"},
         "vordec: en.lng: is the reference itself\n",
         5},
        {"the output is the input",
         {"--code-page=437", "--po", "de.lng", "de.lng"},
         "vordec: de.lng: is the language file itself\n",
         5},
        {"a reference that cannot be read",
         {"--code-page=437", "--po", "--reference=none.lng", "de.lng", "de.po"},
         "vordec: none.lng: " + std::string("No such file or directory") + "\n",
         2},
    };
    for (const VordecCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        compile_reference(dir);
        write_file(dir.file("de.src"), "L3\nLVerbunden mit %u Baud\\n\nLKein Träger\nLFertig\n");
        // The translation holds an ä in UTF-8, so VORAC is told the code page to put it into.
        ASSERT_EQ(run_in(dir, vorac, {"--code-page=437", "de.src", "de.lng"}).status, 0);
        // Two of the cases name an input file as the output, so the bytes of both language files
        // are kept to compare after the run.
        const std::string reference = read_file(dir.file("en.lng"));
        const std::string input = read_file(dir.file("de.lng"));
        ProcessResult r = run_in(dir, vordec, c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(dir.file("en.lng")), reference);
        EXPECT_EQ(read_file(dir.file("de.lng")), input);
        // Shows that none of the outputs named in the cases, such as en.pot or de.po, was created.
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"de.lng", "de.src", "en.lng", "en.src"}));
    }
}

// The reference may be the source of the language file, read in the code
// page as VORAC reads it: the PO file is the one of the compiled reference.
TEST(PoVordec, AReferenceSourceGivesThePoFileOfItsCompiledFile) {
    TempDir dir;
    compile_reference(dir);
    write_file(dir.file("de.src"), "L3\nLVerbunden mit %u Baud\\n\nLKein Träger\nLFertig\n");
    ASSERT_EQ(run_in(dir, vorac, {"--code-page=437", "de.src", "de.lng"}).status, 0);
    // The two runs differ in the reference and in the name of the output; the translation, the
    // code page and the other options are the same.
    ProcessResult compiled =
        run_in(dir, vordec, {"--code-page=437", "--po", "--reference=en.lng", "de.lng", "a.po"});
    ProcessResult source =
        run_in(dir, vordec, {"--code-page=437", "--po", "--reference=en.src", "de.lng", "b.po"});
    EXPECT_EQ(compiled.status, 0) << compiled.err;
    EXPECT_EQ(source.status, 0) << source.err;
    // The messages have to agree as well as the files, so reading the source must not add or lose
    // a warning.
    EXPECT_EQ(source.err, compiled.err);
    EXPECT_EQ(read_file(dir.file("b.po")), read_file(dir.file("a.po")));
}

TEST(PoVordec, AnUndefinedByteIsStatus4NamingTheMessage) {
    TempDir dir;
    // The byte is written as an escape, which keeps this source plain ASCII. Messages count from
    // 0, so the second line is message 1.
    write_file(dir.file("x.src"), "L2\nLfine\nLbad \\xff\n");
    ASSERT_EQ(run_in(dir, vorac, {"x.src", "x.lng"}).status, 0);
    write_file(dir.file("x.pot"), "the previous PO file\n");
    // The code page matters here: 864 has no character for 0xFF, so there is nothing that could be
    // written as UTF-8.
    ProcessResult r = run_in(dir, vordec, {"--code-page=864", "--po", "x.lng", "x.pot"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err,
              "vordec: x.lng: message 1: the text holds byte 0xFF, which code page 864 "
              "leaves undefined, and a PO file is UTF-8\n");
    // The failure is in the second message, after a good one, and the old file must still be
    // whole.
    EXPECT_EQ(read_file(dir.file("x.pot")), "the previous PO file\n");
}

TEST(PoVordec, TablesThatDifferFromTheReferenceAreToldOnStandardError) {
    TempDir dir;
    compile_reference(dir);
    // Differs from the reference in three ways: the T line maps the same key to another value, the
    // U line has no counterpart there, and the A line is left out. Product 5 is missing too.
    write_file(dir.file("de.src"), "L3\nLa\nLb\nLc\nT4800 4A00\nU011B 0003\nP-1 Modem\n");
    ASSERT_EQ(run_in(dir, vorac, {"de.src", "de.lng"}).status, 0);
    // No output file is named, so the PO file goes to standard output and the warnings can be
    // checked apart from it.
    ProcessResult r =
        run_in(dir, vordec, {"--code-page=437", "--po", "--reference=en.lng", "de.lng"});
    EXPECT_EQ(r.status, 0);
    const std::string taken = ", and a file compiled from the PO file takes the reference's\n";
    // One warning for each kind of table, in a fixed order: terminal, unattended, ANSI. They are
    // warnings only, since a PO file carries texts and no tables, and the status stays 0.
    EXPECT_EQ(r.err, "vordec: de.lng: warning: the terminal remaps differ from the reference's" +
                         taken +
                         "vordec: de.lng: warning: the unattended remaps differ from the "
                         "reference's" +
                         taken +
                         "vordec: de.lng: warning: the ANSI translations differ from the "
                         "reference's" +
                         taken);
    // A product that the translation lacks still gets its entry, with the reference's English as
    // msgid and an empty msgstr for the translator to fill.
    EXPECT_NE(r.out.find("msgctxt \"product 5\"\nmsgid \"Fast modem\"\nmsgstr \"\"\n"),
              std::string::npos);
}

// The English of deutsch.src, with its remaps and ANSI translations.
const std::string english_of_deutsch =
    "L6 messages\n"
    "LConnected to %s, %u baud\\n\n"
    "LNo carrier - connection lost\n"
    "L  Dialing \\x1b[1m%s\\x1b[0m ...   ; highlighted\n"
    "LPress \\\\ to abort\\; Esc to hang up\n"
    "LTransfer of %s complete\\007\n"
    "L\xda\xc4\xc4\xbf Size: %lu bytes, \xab done \xb0\xb1\xb2\xdb\n"
    "T4800 4900\n"
    "U011B 0003\n"
    "P-1 Unknown modem\n"
    "P1 Hayes Smartmodem 2400\n"
    "P17 Telebit TrailBlazer\n"
    "A4800 \\x1b[A\n"
    "A4B00 \xf1\xe6\xf4\xf5\n";

// The PO file of the translation whose compiled bytes are checked in is
// checked in too, so that every system writes and reads the same bytes.
TEST(PoRoundTrip, TheCheckedInTranslationGoesThroughItsPoFileToTheSameBytes) {
    TempDir dir;
    write_file(dir.file("en.src"), english_of_deutsch);
    // Compiled without a code page, so the bytes above 127 go into the file as they stand in the
    // source.
    ASSERT_EQ(run_in(dir, vorac, {"en.src", "en.lng"}).status, 0);
    ProcessResult po = run_in(
        dir, vordec,
        {"--code-page=850", "--po", "--reference=en.lng", fixtures + "/deutsch.lng", "de.po"});
    ASSERT_EQ(po.status, 0) << po.err;
    // Nothing on standard error means that the remaps and ANSI translations agree with those of
    // the reference. Had they differed, the way back would take the reference's and the bytes
    // could not be the same.
    EXPECT_EQ(po.err, "");
    // Compared inside EXPECT_TRUE, so a failure does not print both files in full.
    EXPECT_TRUE(read_file(dir.file("de.po")) == read_file(fixtures + "/deutsch.po"));
    // No code page is given, so VORAC has to take it from the header that vordec wrote. The tables
    // come from en.lng.
    ProcessResult back = run_in(dir, vorac, {"--reference=en.lng", "de.po", "de.lng"});
    ASSERT_EQ(back.status, 0) << back.err;
    // Nine texts in all, 6 messages and 3 products. The one whose msgstr is empty is filled from
    // the reference, and the file still comes out the same.
    EXPECT_EQ(back.err, banner +
                            "de.po: 8 translated, 1 as in the reference, 0 missing, 0 "
                            "fuzzy; 0 errors, 0 warnings\n");
    EXPECT_TRUE(read_file(dir.file("de.lng")) == read_file(fixtures + "/deutsch.lng"));
    // A reference source is read in the PO file's code page, as UTF-8.
    write_file(dir.file("en.src"), utf8_from_code_page(*find_code_page(850), english_of_deutsch));
    // Writes to a second name, so the check below cannot be met by the file of the run before.
    ProcessResult from_source = run_in(dir, vorac, {"--reference=en.src", "de.po", "de2.lng"});
    ASSERT_EQ(from_source.status, 0) << from_source.err;
    EXPECT_TRUE(read_file(dir.file("de2.lng")) == read_file(fixtures + "/deutsch.lng"));
}

TEST(PoRoundTrip, TheExampleGoesThroughItsTemplateToTheSameBytes) {
    TempDir dir;
    ASSERT_EQ(run_in(dir, vorac, {EXAMPLES_DIR "/english.src", "en.lng"}).status, 0);
    // Without a reference vordec writes a template: the example's own texts become the msgids and
    // have no translation yet.
    ProcessResult pot = run_in(dir, vordec, {"--code-page=437", "--po", "en.lng", "en.pot"});
    ASSERT_EQ(pot.status, 0) << pot.err;
    // The template's name ends in .pot, so --po tells VORAC what it is. With nothing translated,
    // each text is taken from the reference, and the result must be the reference again.
    ProcessResult back = run_in(dir, vorac, {"--reference=en.lng", "--po", "en.pot", "again.lng"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(read_file(dir.file("again.lng")) == read_file(dir.file("en.lng")));
}

// Gives the defined bytes from 128 up in ascending order. Undefined ones have to be left out
// because vordec ends with status 4 on a text that holds one.
std::string upper_bytes(const CodePage& p) {
    std::string bytes;
    // The counter is an int because a std::uint8_t never reaches 256 and the loop would not end.
    for (int byte = 128; byte < 256; ++byte)
        if (code_page_character(p, static_cast<std::uint8_t>(byte)) != 0)
            bytes += static_cast<char>(byte);
    return bytes;
}

// Every byte of each page's upper half that it defines, in messages and
// product texts of a translation with the reference's tables, and the
// escapes that a PO file writes, round to the same bytes.
TEST(PoRoundTrip, EveryCodePageGoesThroughAPoFileToTheSameBytes) {
    // Goes into both sources. The tables of the file compiled from the PO file are the
    // reference's, so the comparison at the end can hold only if both sources have the same ones.
    const std::string tables = "T4800 4900\nA0041 \\x1b[A\n";
    for (std::uint16_t number : code_page_numbers()) {
        const std::string option = "--code-page=" + std::to_string(number);
        SCOPED_TRACE(option);
        TempDir dir;
        const std::string upper = upper_bytes(*find_code_page(number));
        // Split in two so that each part goes into one message and one product text. With an odd
        // number the second part is the longer: 127 bytes give 63 and 64, and none is lost.
        const std::string half = upper.substr(0, upper.size() / 2);
        const std::string rest = upper.substr(upper.size() / 2);
        // The reference has the same messages and products as the translation but plain English
        // texts, so each entry of the PO file has a msgstr that differs from its msgid.
        write_file(dir.file("en.src"), "L3\nLone\nLtwo\nLthree\nP-1 modem\nP7 fast\n" + tables);
        // The bytes that a PO file writes as escapes, and ESC and DEL as they stand.
        std::string x = "L3\nL" + half;
        // The third message holds, in order, tab, carriage return, line feed, bell, backspace,
        // form feed, vertical tab, ESC, a quote, a backslash and DEL. Most are escapes of the
        // VORAC source: \\x09 in C++ is \x09 in the file and one byte once compiled, and the four
        // backslashes before \\x7f become two there and then one.
        x.append("\nL").append(rest).append("\nL\\x09\\x0d\\n\\x07\\x08\\x0c\\x0b\\x1b\"\\\\\\x7f");
        x.append("\nP-1 ").append(half).append("\nP7 ").append(rest).append("\n").append(tables);
        write_file(dir.file("x.src"), x);
        ASSERT_EQ(run_in(dir, vorac, {"en.src", "en.lng"}).status, 0);
        // Compiled without the option, so the upper bytes reach x.lng as they are, whichever code
        // page the loop is at.
        ASSERT_EQ(run_in(dir, vorac, {"x.src", "x.lng"}).status, 0);
        ProcessResult po =
            run_in(dir, vordec, {option, "--po", "--reference=en.lng", "x.lng", "x.po"});
        ASSERT_EQ(po.status, 0) << po.err;
        // The option is given although the PO file names its page too; the two have to agree, or
        // VORAC refuses the file.
        ProcessResult back = run_in(dir, vorac, {"--reference=en.lng", option, "x.po", "y.lng"});
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_TRUE(read_file(dir.file("y.lng")) == read_file(dir.file("x.lng")));
    }
}

#if defined(MSGFMT_PATH)

// These tests are built when MSGFMT_PATH is defined, but they use the other two macros as well, so
// the build has to define all three together.
const std::string msgfmt = MSGFMT_PATH;
const std::string msgcat = MSGCAT_PATH;
const std::string msgmerge = MSGMERGE_PATH;

// The translation of the example, with one message left as it is and one
// product marked fuzzy once it is a PO file.
void write_example_translation(const TempDir& dir) {
    ASSERT_EQ(run_in(dir, vorac, {EXAMPLES_DIR "/english.src", "en.lng"}).status, 0);
    std::string source = read_file(EXAMPLES_DIR "/english.src");
    // Replaces the first place where the text stands. The text must be in the example: if it is
    // not, find gives npos and replace throws std::out_of_range, so a change to the wording of
    // english.src has to be followed here.
    auto replace = [&source](const std::string& from, const std::string& to) {
        source.replace(source.find(from), from.size(), to);
    };
    // Keeps %s and %u in the order of the English, since VORAC and msgfmt -c both hold the
    // conversions of a translation against the original.
    replace("LConnected to %s at %u baud", "LVerbunden mit %s bei %u Baud");
    replace("LNo carrier", "LKein Träger");
    // The longer text makes this product a translated entry, which the statistics test then marks
    // as fuzzy.
    replace("P17 Telebit TrailBlazer", "P17 Telebit TrailBlazer (schnell)");
    replace("P-1 Unknown modem", "P-1 Unbekanntes Modem");
    write_file(dir.file("de.src"), source);
    ASSERT_EQ(run_in(dir, vorac, {"--code-page=437", "de.src", "de.lng"}).status, 0);
    // Leaves four entries with a translation, two messages and two products; the counts in the
    // tests below start from these.
    ASSERT_EQ(
        run_in(dir, vordec, {"--code-page=437", "--po", "--reference=en.lng", "de.lng", "de.po"})
            .status,
        0);
}

TEST(PoGettext, MsgfmtTakesWhatVordecWritesAndMsgcatChangesNothing) {
    TempDir dir;
    write_example_translation(dir);
    ASSERT_EQ(run_in(dir, vordec, {"--code-page=437", "--po", "en.lng", "en.pot"}).status, 0);
    // Both kinds of file are tried, the template with its empty msgstrs and the translation.
    for (const char* po : {"en.pot", "de.po"}) {
        SCOPED_TRACE(po);
        EXPECT_EQ(run_in(dir, msgfmt, {"-o", "/dev/null", po}).status, 0);
        // With -c msgfmt also checks the header fields and the format strings, so it is stricter
        // than the plain run before it.
        ProcessResult checked = run_in(dir, msgfmt, {"-c", "-o", "/dev/null", po});
        EXPECT_EQ(checked.status, 0) << checked.err;
        EXPECT_EQ(run_in(dir, msgcat, {po, "-o", "cat.po"}).status, 0);
        // The layout of vordec has to be the one that msgcat gives, byte for byte. A translator's
        // gettext tools then change only the entries that were worked on.
        EXPECT_TRUE(read_file(dir.file("cat.po")) == read_file(dir.file(po)));
    }
}

TEST(PoGettext, MsgfmtStatisticsAgreeWithTheSummary) {
    TempDir dir;
    write_example_translation(dir);
    std::string po = read_file(dir.file("de.po"));
    const std::string product = "msgctxt \"product 17\"";
    // The mark goes on a line of its own above msgctxt, where the flags of an entry belong.
    po.insert(po.find(product), "#, fuzzy\n");
    write_file(dir.file("de.po"), po);
    ProcessResult statistics = run_in(dir, msgfmt, {"--statistics", "-o", "/dev/null", "de.po"});
    ASSERT_EQ(statistics.status, 0) << statistics.err;
    // Ten texts: of the four translated ones product 17 is now fuzzy, which leaves 3, and the
    // other 6 have an empty msgstr. The header is not counted.
    EXPECT_EQ(statistics.err,
              "3 translated messages, 1 fuzzy translation, 6 untranslated messages.\n");
    ProcessResult r = run_in(dir, vorac, {"--reference=en.lng", "de.po", "de2.lng"});
    EXPECT_EQ(r.status, 0);
    // The same ten texts: what msgfmt calls untranslated is here as in the reference. Nothing is
    // missing because vordec writes an entry for each text of the reference.
    EXPECT_EQ(r.err, banner +
                         "de.po: 3 translated, 6 as in the reference, 0 missing, 1 fuzzy; 0 "
                         "errors, 0 warnings\n");
}

TEST(PoGettext, APoFileMergedWithANewTemplateCompiles) {
    TempDir dir;
    write_example_translation(dir);
    std::string english = read_file(EXAMPLES_DIR "/english.src");
    // The first line gives the number of messages, so it has to go up with the one added below.
    // The 11 is the length of the text that is replaced, here and in the next line.
    english.replace(english.find("L6 messages"), 11, "L7 messages");
    // Changes the English of a message that has a translation. msgmerge finds the entry again by
    // likeness and marks it fuzzy.
    english.replace(english.find("LNo carrier"), 11, "LNo carrier detected");
    // Replaces nothing, which makes it an insertion: the new message goes in ahead of the comment
    // that follows the messages and so becomes the last one. The numbers of the others, and with
    // them their contexts, stay as they were.
    english.replace(english.find("; ---- key"), 0, "LRing\n");
    write_file(dir.file("new.src"), english);
    ASSERT_EQ(run_in(dir, vorac, {"new.src", "new.lng"}).status, 0);
    ASSERT_EQ(run_in(dir, vordec, {"--code-page=437", "--po", "new.lng", "new.pot"}).status, 0);
    // The old translation comes first and the new template second, as msgmerge takes them. The -q
    // keeps its progress off standard error.
    ProcessResult merged = run_in(dir, msgmerge, {"-q", "-o", "merged.po", "de.po", "new.pot"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    ProcessResult r = run_in(dir, vorac, {"--reference=new.lng", "merged.po", "de2.lng"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Eleven texts now: of the four translations one has become fuzzy, which leaves 3, and the 6
    // untranslated ones are joined by the new message to make 7. There is no warning of changed
    // English because the merge has put the new msgid into the entry.
    EXPECT_EQ(r.err, banner +
                         "merged.po: 3 translated, 7 as in the reference, 0 missing, 1 "
                         "fuzzy; 0 errors, 0 warnings\n");
}

#endif

}  // namespace
