// VORAC --reference as a program: a translation checked against the file
// it translates, compiled or as its source, with every error, warning and
// note at its line, the summary line, the status, and the output file
// written or kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "address_sanitizer.h"
#include "banner.h"
#include "process.h"

namespace {

const std::string vorac = VORAC_PATH;
const std::string banner = vorac_banner;
const std::string usage = "Usage : VORAC language_file_name output_file_name\n";
// Stands in de.lng before a run. A refused run must leave exactly these bytes, and one that passes
// must replace them, so the file is written again wherever the run before may have passed.
const std::string previous_output = "the previous compiled file\n";

#if defined(FAILING_MALLOC_PATH)
const char* const failing_malloc = FAILING_MALLOC_PATH;
#else
const char* const failing_malloc = nullptr;
#endif

using Messages = std::vector<std::string>;

// Takes a braced list, so that a text can begin with two string literals, which the + operator
// alone cannot join.
std::string joined(std::initializer_list<std::string> parts) {
    std::string all;
    for (const std::string& part : parts) all += part;
    return all;
}

// The reference's header line is line 3 and message i stands at line 4 + i.
std::string reference_source(const Messages& messages) {
    // The header declares the number of messages, so the source compiles only if each of them
    // counts. An empty string must not be passed: "L" alone is no message, and the declared number
    // would be missed by one.
    std::string source = "; English\n; the messages\nL" + std::to_string(messages.size()) + "\n";
    for (const std::string& message : messages) source += "L" + message + "\n";
    return source;
}

// The translation's header line is line 2 and message i stands at line 3 + i;
// without messages it has no header line.
std::string translation_source(const Messages& messages) {
    std::string source = "; Deutsch\n";
    if (!messages.empty()) source += "L" + std::to_string(messages.size()) + "\n";
    for (const std::string& message : messages) source += "L" + message + "\n";
    return source;
}

// Findings are written "T3: TEXT" for line 3 of the translation, "T: TEXT"
// for the translation as a whole and "R4: TEXT" for line 4 of the reference,
// which for a compiled reference is the file as a whole.
std::string finding_line(const std::string& finding, const std::string& reference) {
    // The first colon ends the place, and the rest is copied from there. "T3: error: ..." becomes
    // "de.src:3: error: ...", and "R4: note: ..." becomes "en.src:4: note: ..." for the source but
    // "en.lng: note: ..." for the compiled file. A bare "T:" gives "de.src:" without a line.
    std::size_t colon = finding.find(':');
    std::string line = finding.substr(1, colon - 1);
    std::string file = finding[0] == 'T' ? "de.src" : reference;
    // A compiled file has no lines to point at. It is known by its name here, so a test that uses
    // a compiled reference under another name would expect line numbers the program does not
    // print.
    bool has_line = !line.empty() && !(finding[0] == 'R' && reference == "en.lng");
    return file + (has_line ? ":" + line : "") + finding.substr(colon) + "\n";
}

// The two lists become files through reference_source and translation_source, and the line numbers
// in findings rest on those two functions. The findings are the lines expected between the banner
// and the summary, in the order they are printed. Messages are written as they stand in a source,
// so "\n" in them is a backslash and an n that the program decodes.
struct ReferenceCase {
    const char* name;
    Messages reference;
    Messages translation;
    std::vector<std::string> findings;
    const char* summary;  // after "de.src: ", before the counts of errors and warnings
    int status;
};

// "; E errors, W warnings", as the findings count them.
std::string finding_counts(const std::vector<std::string>& findings) {
    // The words are searched with a colon and a blank on both sides, so that a note, or the word
    // error inside a text, is not counted. The program uses the plural for 1 as well, so nothing
    // is adapted to the number.
    std::size_t errors = 0;
    std::size_t warnings = 0;
    for (const std::string& finding : findings) {
        errors += finding.find(": error: ") != std::string::npos ? 1 : 0;
        warnings += finding.find(": warning: ") != std::string::npos ? 1 : 0;
    }
    return "; " + std::to_string(errors) + " errors, " + std::to_string(warnings) + " warnings";
}

// Runs the check with the reference as a source and compiled from it: the
// findings are the same, but for where the notes point.
void expect_findings(const ReferenceCase& c) {
    // Four runs: the reference and the translation are each compiled without the option, then the
    // translation is checked against the source and against the compiled file. A failed ASSERT
    // leaves just this function, so a caller must not rely on it to end the test.
    TempDir dir;
    write_file(dir.file("en.src"), reference_source(c.reference));
    write_file(dir.file("de.src"), translation_source(c.translation));
    ASSERT_EQ(run_process({vorac, "en.src", "en.lng"}, {dir.path()}).status, 0);
    // The run without the option sets the measure: when the check passes, the printed text and the
    // compiled file must be the same as here, byte for byte. The check may add findings but change
    // nothing in the output.
    ProcessResult plain = run_process({vorac, "de.src", "plain.lng"}, {dir.path()});
    ASSERT_EQ(plain.status, 0);
    for (const std::string reference : {"en.src", "en.lng"}) {
        SCOPED_TRACE(reference);
        // The round before may have replaced the file, so the old content is put back before each
        // run. Otherwise the second round could not tell a kept file from a written one.
        write_file(dir.file("de.lng"), previous_output);
        ProcessResult r =
            run_process({vorac, "--reference=" + reference, "de.src", "de.lng"}, {dir.path()});
        std::string expected = banner;
        for (const std::string& finding : c.findings) expected += finding_line(finding, reference);
        expected += std::string("de.src: ") + c.summary + finding_counts(c.findings) + "\n";
        EXPECT_EQ(r.err, expected);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(r.out, plain.out);
            EXPECT_EQ(read_file(dir.file("de.lng")), read_file(dir.file("plain.lng")));
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_file(dir.file("de.lng")), previous_output);
        }
    }
}

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

// Arguments are compared by type and place, not conversion by conversion. "%*d" passes against "%d
// %d", as both read two ints, while "%.*s" against "%s" fails at argument 1, where the reference
// has the int for the precision. "%%" reads nothing. A conversion that printf does not know is
// compared by its spelling, though "%y" passes for "%5y", because what it reads is not known.
class ReferenceCheck : public testing::TestWithParam<ReferenceCase> {};

// When messages are missing, the check looks for the place where they were deleted before it
// compares. In message_deleted the reference has five and the translation four; number 2 is taken
// as deleted, and the translation's 2 and 3 are compared with 3 and 4. By number alone, "%u Bytes"
// would stand against "%d files" and give a false warning. The error still names message 4, the
// number for which the translation has no text.
TEST_P(ReferenceCheck, GivesItsFindingsAndStatusWithASourceOrACompiledReference) {
    expect_findings(GetParam());
}

// Ends each error about a conversion in the translation that printf does not know. It has to stand
// before reference_cases, which reads it while the globals of this file are initialized in their
// order.
const std::string percent_sign = "; write '%%' for a percent sign";

const ReferenceCase reference_cases[] = {
    {"same_bytes",
     {"Hello %s", "Bye"},
     {"Hello %s", "Bye"},
     {},
     "0 translated, 2 as in the reference, 0 missing",
     0},
    {"translated_alike",
     {"Connected to %s at %u baud\\n", "No carrier"},
     {"Verbunden mit %s bei %u Baud\\n", "Keine Verbindung"},
     {},
     "2 translated, 0 as in the reference, 0 missing",
     0},
    {"string_read_as_int",
     {"Hello %s", "Bye"},
     {"Hallo %d", "Bye"},
     {"T3: error: message 0: argument 1 is a string for '%s' in the reference, but '%d' reads it "
      "as an int",
      "R4: note: message 0 of the reference, with '%s' for argument 1"},
     "1 translated, 1 as in the reference, 0 missing",
     240},
    {"int_read_as_long",
     {"x", "%d files"},
     {"y", "%ld Dateien"},
     {"T4: error: message 1: argument 1 is an int for '%d' in the reference, but '%ld' reads it "
      "as a long",
      "R5: note: message 1 of the reference, with '%d' for argument 1"},
     "2 translated, 0 as in the reference, 0 missing",
     240},
    {"double_read_as_long_double",
     {"%.2f%% done"},
     {"%.2Lf %% fertig"},
     {"T3: error: message 0: argument 1 is a double for '%.2f' in the reference, but '%.2Lf' "
      "reads it as a long double",
      "R4: note: message 0 of the reference, with '%.2f' for argument 1"},
     "1 translated, 0 as in the reference, 0 missing",
     240},
    {"pointer_read_as_pointer_to_int",
     {"at %p"},
     {"bei %n"},
     {"T3: error: message 0: argument 1 is a pointer for '%p' in the reference, but '%n' reads it "
      "as a pointer to int",
      "R4: note: message 0 of the reference, with '%p' for argument 1"},
     "1 translated, 0 as in the reference, 0 missing",
     240},
    {"precision_read_as_string",
     {"%.*s"},
     {"%s"},
     {"T3: error: message 0: argument 1 is an int for the precision of '%.*s' in the reference, "
      "but '%s' reads it as a string",
      "R4: note: message 0 of the reference, with the precision of '%.*s' for argument 1"},
     "1 translated, 0 as in the reference, 0 missing",
     240},
    // Only the first error of a message is told: after it, every argument
    // may be off by one.
    {"first_error_of_a_message_only",
     {"%s %d %s"},
     {"%d %s"},
     {"T3: error: message 0: argument 1 is a string for '%s' in the reference, but '%d' reads it "
      "as an int",
      "R4: note: message 0 of the reference, with '%s' for argument 1"},
     "1 translated, 0 as in the reference, 0 missing",
     240},
    {"width_as_int", {"%*d"}, {"%d %d"}, {}, "1 translated, 0 as in the reference, 0 missing", 0},
    {"argument_where_the_reference_has_none",
     {"Ready"},
     {"Bereit %s"},
     {"T3: error: message 0: the reference takes no arguments, but '%s' reads argument 1, which "
      "the program does not give",
      "R4: note: message 0 of the reference, which takes no arguments"},
     "1 translated, 0 as in the reference, 0 missing",
     240},
    {"more_arguments_than_the_reference",
     {"%s"},
     {"%s %*d"},
     {"T3: error: message 0: the reference takes 1 argument, but the width of '%*d' reads "
      "argument 2, which the program does not give",
      "R4: note: message 0 of the reference, which takes 1 argument"},
     "1 translated, 0 as in the reference, 0 missing",
     240},
    {"fewer_arguments_than_the_reference",
     {"%s at %u baud", "%s %u %c", "%s %u"},
     {"Verbunden", "%s", "%s"},
     {"T3: warning: message 0: the reference takes 2 arguments, but the translation reads none, "
      "so arguments 1 to 2 are not shown",
      "T4: warning: message 1: the reference takes 3 arguments, but the translation reads only 1, "
      "so arguments 2 to 3 are not shown",
      "T5: warning: message 2: the reference takes 2 arguments, but the translation reads only 1, "
      "so argument 2 is not shown"},
     "3 translated, 0 as in the reference, 0 missing",
     0},
    {"signed_against_unsigned",
     {"%d", "%lx", "%c", "%i and %o"},
     {"%u ", "%ld ", "%d ", "%X und %d"},
     // Each finding is one line, its literal cut to fit.
     // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
     {"T3: warning: message 0: argument 1 is signed for '%d' in the reference, but '%u' reads it "
      "as unsigned",
      "T4: warning: message 1: argument 1 is unsigned for '%lx' in the reference, but '%ld' reads "
      "it as signed",
      "T5: warning: message 2: argument 1 is a character for '%c' in the reference, but '%d' "
      "shows it as a number",
      "T6: warning: message 3: argument 1 is signed for '%i' in the reference, but '%X' reads it "
      "as unsigned",
      "T6: warning: message 3: argument 2 is unsigned for '%o' in the reference, but '%d' reads "
      "it as signed"},
     "4 translated, 0 as in the reference, 0 missing",
     0},
    {"unknown_conversion",
     {"Done", "%s done", "%d%y", "%d and %s"},
     {"Fertig %y", "%s zu 100%", "%d%z", "%d und %y"},
     {"T3: error: message 0: conversion 1, '%y', is none that printf knows, where the reference "
      "has no conversion" +
          percent_sign,
      "R4: note: message 0 of the reference, which has no conversions",
      "T4: error: message 1: conversion 2, '%', is cut short by the end of the text, where the "
      "reference has no conversion" +
          percent_sign,
      "R5: note: message 1 of the reference, which has 1 conversion",
      "T5: error: message 2: conversion 2, '%z', is none that printf knows, where the reference "
      "has '%y'" +
          percent_sign,
      "R6: note: message 2 of the reference, with '%y' as conversion 2",
      "T6: error: message 3: conversion 2, '%y', is none that printf knows, where the reference "
      "has '%s'" +
          percent_sign,
      "R7: note: message 3 of the reference, with '%s' as conversion 2"},
     "4 translated, 0 as in the reference, 0 missing",
     240},
    // The first error of a message is the first in reading order: an
    // argument read wrongly before a conversion printf does not know, and
    // the warnings of the arguments before it.
    {"argument_error_before_unknown_conversion",
     {"%s", "%s"},
     {"%d %y", "%s %d %y"},
     {"T3: error: message 0: argument 1 is a string for '%s' in the reference, but '%d' reads it "
      "as an int",
      "R4: note: message 0 of the reference, with '%s' for argument 1",
      "T4: error: message 1: the reference takes 1 argument, but '%d' reads argument 2, which the "
      "program does not give",
      "R5: note: message 1 of the reference, which takes 1 argument"},
     "2 translated, 0 as in the reference, 0 missing",
     240},
    {"warning_before_unknown_conversion",
     {"%u %s"},
     {"%d %y"},
     {"T3: warning: message 0: argument 1 is unsigned for '%u' in the reference, but '%d' reads "
      "it as signed",
      "T3: error: message 0: conversion 2, '%y', is none that printf knows, where the reference "
      "has '%s'" +
          percent_sign,
      "R4: note: message 0 of the reference, with '%s' as conversion 2"},
     "1 translated, 0 as in the reference, 0 missing",
     240},
    {"unknown_conversion_as_in_the_reference",
     {"at 100%", "%q marks", "%5y"},
     {"bei 100%", "%q Zeichen", "%y"},
     {},
     "3 translated, 0 as in the reference, 0 missing",
     0},
    {"unknown_byte_shown_as_escape",
     {"Done"},
     {"Fertig %\\x01"},
     {"T3: error: message 0: conversion 1, '%\\x01', is none that printf knows, where the "
      "reference has no conversion" +
          percent_sign,
      "R4: note: message 0 of the reference, which has no conversions"},
     "1 translated, 0 as in the reference, 0 missing",
     240},
    {"percent_signs_take_nothing",
     {"%d%% done"},
     {"%d %% fertig"},
     {},
     "1 translated, 0 as in the reference, 0 missing",
     0},
    {"closing_line_feed",
     {"Line\\n", "Word", "Both\\n"},
     {"Zeile", "Wort\\n", "Beide\\n"},
     {"T3: warning: message 0 does not end with a line feed, but the reference's does",
      "T4: warning: message 1 ends with a line feed, but the reference's does not"},
     "3 translated, 0 as in the reference, 0 missing",
     0},
    // The board asks for its messages by number.
    {"fewer_messages",
     {"a", "b", "c", "d"},
     {"x", "b"},
     {"T2: error: the translation has 2 messages, the reference 4: messages 2 to 3 are missing"},
     "1 translated, 1 as in the reference, 2 missing",
     240},
    {"one_message_missing",
     {"a", "b"},
     {"x"},
     {"T2: error: the translation has 1 message, the reference 2: message 1 is missing"},
     "1 translated, 0 as in the reference, 1 missing",
     240},
    // The messages after a deleted one are compared with those they were
    // made from, and get no false errors of their own.
    {"message_deleted",
     {"Hello %s", "Bye", "%d files", "%u bytes", "Done"},
     {"Hallo %s", "Tschuess", "%u Bytes", "Fertig"},
     {"T2: error: the translation has 4 messages, the reference 5: message 4 is missing",
      "R6: note: message 2 of the reference seems to be deleted: the translation's messages 2 "
      "to 3 read as the reference's 3 to 4"},
     "4 translated, 0 as in the reference, 1 missing",
     240},
    {"messages_deleted_before_an_error",
     {"%s", "%d", "%ld", "%p", "%s %s"},
     {"%s", "%p", "%s %d"},
     {"T2: error: the translation has 3 messages, the reference 5: messages 3 to 4 are missing",
      "R5: note: messages 1 to 2 of the reference seem to be deleted: the translation's messages "
      "1 to 2 read as the reference's 3 to 4",
      "T5: error: message 2: argument 2 is a string for '%s' in the reference, but '%d' reads it "
      "as an int",
      "R8: note: message 4 of the reference, with '%s' for argument 2"},
     "1 translated, 2 as in the reference, 2 missing",
     240},
    // Untranslated messages tell where one was deleted, too.
    {"last_but_one_deleted",
     {"a", "b", "c", "d"},
     {"a", "b", "d"},
     {"T2: error: the translation has 3 messages, the reference 4: message 3 is missing",
      "R6: note: message 2 of the reference seems to be deleted: the translation's message 2 "
      "reads as the reference's 3"},
     "0 translated, 3 as in the reference, 1 missing",
     240},
    {"more_messages",
     {"a"},
     {"x", "y", "z"},
     {"T2: warning: the translation has 3 messages, the reference 1: messages 1 to 2 are extra"},
     "1 translated, 0 as in the reference, 0 missing",
     0},
    {"no_messages",
     {"a", "b"},
     {},
     {"T: error: the translation has no messages, the reference 2: messages 0 to 1 are missing"},
     "0 translated, 0 as in the reference, 2 missing",
     240},
    {"findings_in_message_order",
     {"%s", "%u\\n", "x", "%s"},
     {"%s!", "%d", "y"},
     {"T2: error: the translation has 3 messages, the reference 4: message 3 is missing",
      "T4: warning: message 1: argument 1 is unsigned for '%u' in the reference, but '%d' reads "
      "it as signed",
      "T4: warning: message 1 does not end with a line feed, but the reference's does"},
     "3 translated, 0 as in the reference, 1 missing",
     240},
    // F and N size the pointers of s, p and n; h and l the integer of n.
    {"pointer_sizes",
     {"%s", "%Fs", "%p", "%n", "%Ns", "%n", "%Fd", "%hn"},
     {"%Fs", "%Ns", "%Fp", "%Fn", "%s", "%ln", "%d", "%hn!"},
     // Each finding is one line, its literal cut to fit.
     // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
     {"T3: error: message 0: argument 1 is a string for '%s' in the reference, but '%Fs' reads "
      "it as a far string",
      "R4: note: message 0 of the reference, with '%s' for argument 1",
      "T4: error: message 1: argument 1 is a far string for '%Fs' in the reference, but '%Ns' "
      "reads it as a near string",
      "R5: note: message 1 of the reference, with '%Fs' for argument 1",
      "T5: error: message 2: argument 1 is a pointer for '%p' in the reference, but '%Fp' reads "
      "it as a far pointer",
      "R6: note: message 2 of the reference, with '%p' for argument 1",
      "T6: error: message 3: argument 1 is a pointer to int for '%n' in the reference, but '%Fn' "
      "reads it as a far pointer to int",
      "R7: note: message 3 of the reference, with '%n' for argument 1",
      "T7: error: message 4: argument 1 is a near string for '%Ns' in the reference, but '%s' "
      "reads it as a string",
      "R8: note: message 4 of the reference, with '%Ns' for argument 1",
      "T8: error: message 5: argument 1 is a pointer to int for '%n' in the reference, but '%ln' "
      "reads it as a pointer to long",
      "R9: note: message 5 of the reference, with '%n' for argument 1"},
     "8 translated, 0 as in the reference, 0 missing",
     240},
    {"unknown_conversions_by_their_spelling",
     {"%n", "%1$s", "%lld", "%zu", "%1$d"},
     {"%hhn", "%1$d", "%lls", "%zs", "%1$d"},
     {"T3: error: message 0: conversion 1, '%hhn', is none that printf knows, where the "
      "reference has '%n'" +
          percent_sign,
      "R4: note: message 0 of the reference, with '%n' as conversion 1",
      "T4: error: message 1: conversion 1, '%1$d', is none that printf knows, where the "
      "reference has '%1$s'" +
          percent_sign,
      "R5: note: message 1 of the reference, with '%1$s' as conversion 1",
      "T5: error: message 2: conversion 1, '%lls', is none that printf knows, where the "
      "reference has '%lld'" +
          percent_sign,
      "R6: note: message 2 of the reference, with '%lld' as conversion 1",
      "T6: error: message 3: conversion 1, '%zs', is none that printf knows, where the "
      "reference has '%zu'" +
          percent_sign,
      "R7: note: message 3 of the reference, with '%zu' as conversion 1"},
     "4 translated, 1 as in the reference, 0 missing",
     240},
    // What the reference's unknown conversion reads is not known: never
    // "the program does not give" an argument it may give.
    {"unknown_conversion_in_the_reference",
     {"%a", "%'d items", "%q", "%s %y", "%5y"},
     {"%f", "%d Dinge", "nichts", "%s %y", "%y!"},
     // Each finding is one line, its literal cut to fit.
     // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
     {"T3: error: message 0: the reference's conversion 1, '%a', is one that the check does not "
      "know, and the translation has '%f' there; only the same conversion is sure to read what "
      "it reads",
      "R4: note: message 0 of the reference, with '%a' as conversion 1",
      "T4: error: message 1: the reference's conversion 1, '%'d', is one that the check does not "
      "know, and the translation has '%d' there; only the same conversion is sure to read what "
      "it reads",
      "R5: note: message 1 of the reference, with '%'d' as conversion 1",
      "T5: error: message 2: the reference's conversion 1, '%q', is one that the check does not "
      "know, and the translation has no conversion there; only the same conversion is sure to "
      "read what it reads",
      "R6: note: message 2 of the reference, with '%q' as conversion 1"},
     "4 translated, 1 as in the reference, 0 missing",
     240},
    // Both read an int, but one shows a character and the other a number.
    {"character_against_number",
     {"%c", "%d", "%x", "%*c"},
     {"%d", "%c", "%lc", "%c %c"},
     {"T3: warning: message 0: argument 1 is a character for '%c' in the reference, but '%d' "
      "shows it as a number",
      "T4: warning: message 1: argument 1 is a number for '%d' in the reference, but '%c' shows "
      "it as a character",
      "T5: warning: message 2: argument 1 is a number for '%x' in the reference, but '%lc' shows "
      "it as a character"},
     "4 translated, 0 as in the reference, 0 missing",
     0},
};

// The summaries count the pairs that were compared: as in the reference if the bytes are equal,
// translated if not, and missing for a reference message without a partner. fewer_messages has "x"
// for "a", "b" for "b" and two without one, so 1, 1 and 2. Extra messages are in none of the
// counts: more_messages has three and gives 1 translated.
INSTANTIATE_TEST_SUITE_P(Table, ReferenceCheck, testing::ValuesIn(reference_cases),
                         [](const testing::TestParamInfo<ReferenceCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// The notes point at the physical lines of a reference source, which the
// reader's own warnings are not printed for; the translation's are.
TEST(VoracReference, NotesPointAtTheReferencesLinesAndOnlyTheTranslationWarns) {
    TempDir dir;
    write_file(dir.file("en.src"), "; English\r\n?DOSL2\r\n\r\nLHello %s\\t\r\n?DOSLBye %u\r\n");
    write_file(dir.file("de.src"), "L2\nLHallo %d\nP300 x\nLTschuess %ld\n");
    ProcessResult r =
        run_process({vorac, "--reference", "en.src", "de.src", "de.lng"}, {dir.path()});
    EXPECT_EQ(r.status, 240);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              banner +
                  "de.src:3: warning: product code 300 is outside -1 to 255: the line is ignored\n"
                  "de.src:2: error: message 0: argument 1 is a string for '%s' in the "
                  "reference, but '%d' reads it as an int\n"
                  "en.src:4: note: message 0 of the reference, with '%s' for argument 1\n"
                  "de.src:4: error: message 1: argument 1 is an int for '%u' in the reference, "
                  "but '%ld' reads it as a long\n"
                  "en.src:5: note: message 1 of the reference, with '%u' for argument 1\n"
                  "de.src: 2 translated, 0 as in the reference, 0 missing; 2 errors, 0 "
                  "warnings\n");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"de.src", "en.src"}));
}

// A reference that cannot be read or is refused ends the run before the
// translation is read: its reason line, status 240, the previous output as
// it was, and the summary that says nothing was checked.
TEST(VoracReference, ReferenceThatCannotBeReadOrIsRefusedWritesNothing) {
    // out is compared whole, but err as the beginning of the text after the banner, so that a row
    // can give the start of a line, as the one for cut.lng does up to the offset.
    struct Case {
        std::string reference;
        std::string out;
        std::string err;  // after the banner, before the summary
    };
    // These files are read without complaint and still refused, as they hold no message to compare
    // with. In headless.src the one L line is taken as a header without a number, and so is the
    // line of README that starts with "Language".
    const std::string no_messages = ": refused as a reference: it has no messages\n";
    std::vector<Case> cases = {
        {"missing.src", "", "VORAC: missing.src: No such file or directory\n"},
        {"", "", "VORAC: : No such file or directory\n"},
        {"folder", "", "VORAC: folder: Is a directory\n"},
        {"short.src", "Count of 3 lines does not match 1 lines actually read\n",
         "VORAC: short.src: refused as a reference: it does not compile\n"},
        {"cut.lng", "", "VORAC: cut.lng: refused as a reference: offset 2: "},
        // A reference of no messages would let every conversion pass.
        {"empty.src", "", "VORAC: empty.src" + no_messages},
        {"README", "", "VORAC: README" + no_messages},
        {"de.po", "", "VORAC: de.po" + no_messages},
        {"headless.src", "", "VORAC: headless.src" + no_messages},
        {"none.lng", "", "VORAC: none.lng" + no_messages},
        // Zero bytes from its first character on, but a source, and named so.
        {"utf16.src", "",
         "utf16.src:1: error: the source is UTF-16 text (it begins with FF FE), which is read "
         "only to be converted: give the board's code page, as in --code-page=437\n"
         "VORAC: utf16.src: refused as a reference: it does not compile\n"},
    };
    if (!on_windows) cases.push_back({"/dev/null", "", "VORAC: /dev/null" + no_messages});
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    write_file(dir.file("short.src"), "L3\nLa\n");
    write_file(dir.file("cut.lng"), std::string(3, '\0'));
    write_file(dir.file("empty.src"), "");
    write_file(dir.file("README"), "# Quorvane\n\nLanguage files for the board.\n");
    write_file(dir.file("de.po"), "msgid \"Hello %s\"\nmsgstr \"Hallo %s\"\n");
    write_file(dir.file("headless.src"), "; no header line\nLHello %s\n");
    // The length is given because the constructor would otherwise stop at the first zero byte. The
    // literal is split before the 1, as "\01" would be a single octal escape. The 16 bytes are the
    // mark and seven characters of two bytes each.
    write_file(dir.file("utf16.src"), std::string("\xff\xfeL\0"
                                                  "1\0\n\0L\0%\0s\0\n\0",
                                                  16));
    // Compiling a source without messages is accepted, so none.lng is a complete compiled file and
    // is refused as a reference for its content, not for its form.
    ASSERT_EQ(run_process({vorac, "headless.src", "none.lng"}, {dir.path()}).status, 0);
    // It warns, so that reading it would show.
    write_file(dir.file("de.src"), "L1\nLHallo\\t\n");
    write_file(dir.file("de.lng"), previous_output);
    const std::vector<std::string> before = entries(dir);
    const std::string summary = "de.src: not checked: the reference is refused\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        ProcessResult r =
            run_process({vorac, "--reference=" + c.reference, "de.src", "de.lng"}, {dir.path()});
        EXPECT_EQ(r.status, 240);
        EXPECT_EQ(r.out, c.out);
        ASSERT_EQ(r.err.substr(0, banner.size() + c.err.size()), banner + c.err);
        // Without this a short text would make the subtraction below wrap around, and substr would
        // throw instead of reporting a failure.
        ASSERT_GE(r.err.size(), summary.size());
        EXPECT_EQ(r.err.substr(r.err.size() - summary.size()), summary);
        // The search starts at the last character of the expected beginning. If that is a line
        // feed it is found at once; for cut.lng it is a blank, and the search goes on to the end
        // of the line. The summary must follow directly, so a second reason or a warning of the
        // translation would show as a difference in size.
        std::size_t reason_end = r.err.find('\n', banner.size() + c.err.size() - 1);
        EXPECT_EQ(reason_end + 1 + summary.size(), r.err.size()) << "one reason line: " << r.err;
        EXPECT_EQ(read_file(dir.file("de.lng")), previous_output);
        EXPECT_EQ(entries(dir), before);
    }
}

// An output that is the reference is refused before anything is read, also
// through a link: the reference is kept whole.
TEST(VoracReference, OutputThatIsTheReferenceIsRefusedBeforeAnythingIsRead) {
    TempDir dir;
    write_file(dir.file("en.src"), reference_source({"Hello %s", "Bye"}));
    ASSERT_EQ(run_process({vorac, "en.src", "en.lng"}, {dir.path()}).status, 0);
    // Each pair is a reference and the name to be written. "./en.lng" differs as text but leads to
    // the same file, so comparing the names is not enough; the links added below have another name
    // altogether.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"en.src", "en.src"}, {"en.lng", "en.lng"}, {"en.lng", "./en.lng"}};
    if (!on_windows) {
        std::filesystem::create_symlink("en.lng", dir.file("symbolic.lng"));
        // The hard link is given as the reference and the first name as the output. Neither is
        // marked as a link, so only the identity of the file shows that they are one.
        std::filesystem::create_hard_link(dir.file("en.src"), dir.file("hard.src"));
        cases.insert(cases.end(), {{"en.lng", "symbolic.lng"}, {"hard.src", "en.src"}});
    } else {
        cases.push_back({"en.lng", "EN.LNG"});
    }
    // Read after the links are made and before the first run. Since the output names lead to the
    // reference's own bytes, opening one for writing would show up later as a file that is empty
    // or changed.
    const std::string english_source = read_file(dir.file("en.src"));
    const std::string english = read_file(dir.file("en.lng"));
    const std::vector<std::string> before = entries(dir);
    for (const auto& [reference, output] : cases) {
        SCOPED_TRACE(joined({reference, " written as ", output}));
        // The translation is not there: it is never opened.
        ProcessResult r =
            run_process({vorac, "--reference=" + reference, "de.src", output}, {dir.path()});
        EXPECT_EQ(r.status, 230);
        EXPECT_EQ(r.out, "Can not open output file " + output + "\n");
        EXPECT_EQ(r.err, joined({banner, "VORAC: ", output, ": is the reference itself\n"}));
        EXPECT_EQ(read_file(dir.file("en.src")), english_source);
        EXPECT_EQ(read_file(dir.file("en.lng")), english);
        EXPECT_EQ(entries(dir), before);
    }
}

// The reference is opened and read once, so that one from a pipe or a FIFO
// is read whole, as a file is.
TEST(VoracReference, ReferenceFromAPipeOrAFifoIsReadAsAFileIs) {
    if (on_windows) GTEST_SKIP() << "a shell's pipes and FIFOs are POSIX";
    TempDir dir;
    write_file(dir.file("en.src"), reference_source({"Hello %s", "Bye"}));
    ASSERT_EQ(run_process({vorac, "en.src", "en.lng"}, {dir.path()}).status, 0);
    write_file(dir.file("de.src"), translation_source({"Hallo %d", "Bye"}));
    ASSERT_EQ(run_process({"/usr/bin/mkfifo", "fifo"}, {dir.path()}).status, 0);
    // Ends in the middle of an argument: each command puts the path of the reference right behind
    // the equals sign. The quotes keep a blank in the path of the program from splitting it.
    const std::string run = "'" + vorac + "' --reference=";
    for (const std::string reference : {"en.src", "en.lng"}) {
        struct Case {
            std::string command;
            std::string path;  // of the reference, as given
        };
        // A pipe gives its bytes once and cannot be set back, so whether they are a source or
        // compiled has to be told from the same bytes that are then used. The writer of the FIFO
        // runs in the background, because opening a FIFO blocks until both ends are there. The
        // status is saved in s, as wait would replace it, and wait makes sure that the writer has
        // ended before the FIFO is used again.
        const Case cases[] = {
            {joined({"cat ", reference, " | ", run, "/dev/stdin de.src de.lng"}), "/dev/stdin"},
            {joined({run, "/dev/stdin de.src de.lng < ", reference}), "/dev/stdin"},
            {joined(
                 {"cat ", reference, " > fifo & ", run, "fifo de.src de.lng; s=$?; wait; exit $s"}),
             "fifo"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            ProcessResult r = run_process({"/bin/sh", "-c", c.command}, {dir.path()});
            EXPECT_EQ(r.status, 240);
            EXPECT_EQ(r.err,
                      banner +
                          "de.src:3: error: message 0: argument 1 is a string for '%s' in the "
                          "reference, but '%d' reads it as an int\n" +
                          c.path + (reference == "en.src" ? ":4" : "") +
                          ": note: message 0 of the reference, with '%s' for argument 1\n"
                          "de.src: 1 translated, 1 as in the reference, 0 missing; 1 errors, 0 "
                          "warnings\n");
        }
    }
}

// A translation that fails its own checks is refused as without the
// option, and not compared.
TEST(VoracReference, TranslationThatDoesNotCompileIsNotCompared) {
    TempDir dir;
    write_file(dir.file("en.src"), "L1\nLHello %s\n");
    // Declares two messages and holds one, so its own check fails. The "%d" against the
    // reference's "%s" would be an error too, and its absence from the text shows that nothing was
    // compared.
    write_file(dir.file("de.src"), "L2\nLHallo %d\n");
    write_file(dir.file("de.lng"), previous_output);
    ProcessResult r = run_process({vorac, "--reference=en.src", "de.src", "de.lng"}, {dir.path()});
    // Gives the expected text: the run with the option must print what this one prints and add one
    // line. It goes into the same de.lng, so the comparison at the end covers both runs.
    ProcessResult alone = run_process({vorac, "de.src", "de.lng"}, {dir.path()});
    EXPECT_EQ(r.status, 240);
    EXPECT_EQ(r.out, alone.out);
    EXPECT_EQ(r.err, alone.err + "de.src: not checked: the source is refused\n");
    EXPECT_EQ(read_file(dir.file("de.lng")), previous_output);
}

// Warnings keep their limit of 50 lines, the reader's and the check's
// together; errors and their notes have one of their own, so that the
// warnings never hide why nothing was written. The counts of those not
// shown and the summary follow them.
TEST(VoracReference, ErrorsAreShownWhateverTheWarningsTook) {
    TempDir dir;
    // Message 0 will get a warning and the other 54 an error with a note. With the 59 product
    // lines added below there are 60 warnings and 54 errors, so each kind is past its limit of 50.
    Messages reference(55, "%s");
    Messages translation(55, "%d");
    translation[0] = "%s\\n";  // a warning of the check
    write_file(dir.file("en.src"), reference_source(reference));
    std::string source = translation_source(translation);
    for (int i = 0; i < 59; ++i) source += "P300 x\n";
    write_file(dir.file("de.src"), source);
    ProcessResult r = run_process({vorac, "--reference=en.src", "de.src", "de.lng"}, {dir.path()});
    EXPECT_EQ(r.status, 240);
    ASSERT_EQ(r.err.substr(0, banner.size()), banner);
    std::vector<std::string> lines;
    for (std::size_t from = banner.size(), feed;
         (feed = r.err.find('\n', from)) != std::string::npos; from = feed + 1)
        lines.push_back(r.err.substr(from, feed - from));
    ASSERT_EQ(lines.size(), 50u + 100u + 3u);
    EXPECT_EQ(lines[49],
              "de.src:107: warning: product code 300 is outside -1 to 255: the line is ignored");
    EXPECT_EQ(lines[50],
              "de.src:4: error: message 1: argument 1 is a string for '%s' in the "
              "reference, but '%d' reads it as an int");
    EXPECT_EQ(lines[51], "en.src:5: note: message 1 of the reference, with '%s' for argument 1");
    EXPECT_EQ(lines[148],
              "de.src:53: error: message 50: argument 1 is a string for '%s' in the "
              "reference, but '%d' reads it as an int");
    EXPECT_EQ(lines[149], "en.src:54: note: message 50 of the reference, with '%s' for argument 1");
    EXPECT_EQ(lines[150], "de.src: 10 more warnings not shown");
    EXPECT_EQ(lines[151], "de.src: 4 more errors not shown");
    // Counts all 54 errors, shown or not, and the one warning of the check. The reader's 59 are
    // left out here, though they belong to the 60 warnings of which 10 were not shown.
    EXPECT_EQ(lines[152],
              "de.src: 55 translated, 0 as in the reference, 0 missing; 54 errors, 1 warnings");
}

// With --code-page a reference source is read in the code page of the
// translation, so that a reference in UTF-8 gives the findings of its
// compiled form, whose bytes need no conversion, and a message counts as the
// reference's where the two convert to the same bytes. The options come in
// either order.
TEST(VoracReference, SourceInUtf8IsReadInTheCodePageOfTheTranslation) {
    TempDir dir;
    // The literal is split before the e, which would otherwise be read as a third digit of the
    // escape \x9f. There is one comment line here and one in the translations, so a message has
    // the same line in both files, unlike with reference_source.
    write_file(dir.file("en.src"),
               "; English\nL3\nLGr\xc3\xbc\xc3\x9f"
               "e %u\nLBye %s\nL\xe2\x94\x80 done\\n\n");
    // The conversion is done here, so the check must take the bytes of en.lng as they stand. In
    // code page 437 the ü is the single byte 0x81, which is not UTF-8, and a second conversion
    // would fail.
    ASSERT_EQ(run_process({vorac, "--code-page=437", "en.src", "en.lng"}, {dir.path()}).status, 0);
    struct Case {
        const char* translation;
        std::vector<std::string> findings;
        const char* summary;  // after "de.src: "
        int status;
    };
    // In the first row the last message equals the reference's, in the second the first one does.
    // If the reference stayed in UTF-8 while the translation is converted, neither would match,
    // and all three would count as translated.
    const Case cases[] = {
        {"; Deutsch\nL3\nLGr\xc3\xbc\xc3\x9f"
         "e %d\nLTsch\xc3\xbc\xc3\x9f %s\nL\xe2\x94\x80 done\\n\n",
         {"T3: warning: message 0: argument 1 is unsigned for '%u' in the reference, but '%d' "
          "reads it as signed"},
         "2 translated, 1 as in the reference, 0 missing",
         0},
        {"; Deutsch\nL3\nLGr\xc3\xbc\xc3\x9f"
         "e %u\nLTsch\xc3\xbc\xc3\x9f %d\nL\xe2\x94\x80 fertig\\n\n",
         {"T4: error: message 1: argument 1 is a string for '%s' in the reference, but '%d' reads "
          "it as an int",
          "R4: note: message 1 of the reference, with '%s' for argument 1"},
         "2 translated, 1 as in the reference, 0 missing",
         240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary + std::to_string(c.status));
        write_file(dir.file("de.src"), c.translation);
        ProcessResult plain =
            run_process({vorac, "--code-page=437", "de.src", "plain.lng"}, {dir.path()});
        ASSERT_EQ(plain.status, 0) << plain.err;
        struct Order {
            std::vector<std::string> options;
            const char* reference;
        };
        // Both orders and both ways of writing a value are tried, for the source and for the
        // compiled file. As the code page may come after the reference, the reference can be
        // converted only once all options are known.
        const Order orders[] = {
            {{"--code-page=437", "--reference=en.src"}, "en.src"},
            {{"--reference", "en.src", "--code-page", "437"}, "en.src"},
            {{"--reference=en.lng", "--code-page=437"}, "en.lng"},
            {{"--code-page", "437", "--reference", "en.lng"}, "en.lng"},
        };
        for (const Order& order : orders) {
            const std::vector<std::string>& options = order.options;
            const std::string reference = order.reference;
            SCOPED_TRACE(options[0] + " " + options[1]);
            write_file(dir.file("de.lng"), previous_output);
            std::vector<std::string> argv{vorac};
            argv.insert(argv.end(), options.begin(), options.end());
            argv.insert(argv.end(), {"de.src", "de.lng"});
            ProcessResult r = run_process(argv, {dir.path()});
            std::string expected = banner;
            for (const std::string& finding : c.findings)
                expected += finding_line(finding, reference);
            expected += std::string("de.src: ") + c.summary + finding_counts(c.findings) + "\n";
            EXPECT_EQ(r.err, expected);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out, c.status == 0 ? plain.out : "");
            EXPECT_EQ(read_file(dir.file("de.lng")),
                      c.status == 0 ? read_file(dir.file("plain.lng")) : previous_output);
        }
    }
}

// A reference source that cannot be converted to the code page is refused
// as one that does not compile, after the error that says why, though its
// warnings are not shown; taken as its bytes stand, without the option, the
// same source is a reference.
TEST(VoracReference, SourceThatCannotBeConvertedToTheCodePageIsRefused) {
    // error is what comes before the two closing lines. In the first row the byte stands in column
    // 8, counted from the L. In the second, the first of the two characters that cannot be
    // converted is named and the other is not, and "\q", which would warn in a translation, leaves
    // no line.
    struct Case {
        std::string reference;
        std::string error;
    };
    const Case cases[] = {
        {"L1\nLHello \xe9 %s\n",
         "en.src:2: error: byte 0xE9 in column 8 is not UTF-8; save the reference as UTF-8, or "
         "give the language file compiled from it as the reference if it is written in code "
         "page 437 already\n"},
        {"L1\nLHello \xc5\x81\xc3\xb3"
         "d\xc5\xba %s\\q\n",  // 'Ł' and 'ź', which 437 lacks, and an unknown escape
         "en.src:2: error: '\xc5\x81' (U+0141) is not in code page 437, so the board cannot "
         "show it; write it with a character of that code page\n"},
    };
    for (const auto& [reference, error] : cases) {
        SCOPED_TRACE(reference);
        TempDir dir;
        write_file(dir.file("en.src"), reference);
        write_file(dir.file("de.src"), "L1\nLHallo %s\n");
        write_file(dir.file("de.lng"), previous_output);
        ProcessResult r = run_process(
            {vorac, "--reference=en.src", "--code-page=437", "de.src", "de.lng"}, {dir.path()});
        EXPECT_EQ(r.status, 240);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, banner + error +
                             "VORAC: en.src: refused as a reference: it does not compile\n"
                             "de.src: not checked: the reference is refused\n");
        EXPECT_EQ(read_file(dir.file("de.lng")), previous_output);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"de.lng", "de.src", "en.src"}));

        // Has to come after the comparison of de.lng, since this run passes and writes the file.
        // Without a code page the bytes of the reference need not be UTF-8, and its unknown escape
        // is no reason to refuse it.
        ProcessResult as_bytes =
            run_process({vorac, "--reference=en.src", "de.src", "de.lng"}, {dir.path()});
        EXPECT_EQ(as_bytes.status, 0);
        EXPECT_EQ(as_bytes.err,
                  banner +
                      "de.src: 1 translated, 0 as in the reference, 0 missing; 0 errors, 0 "
                      "warnings\n");
    }
}

TEST(VoracReference, IsAnOptionWhereverItStandsBeforeTheEndOfOptions) {
    TempDir dir;
    write_file(dir.file("en.src"), "L1\nLHello %s\n");
    write_file(dir.file("--de.src"), "L1\nLHallo %s\n");
    write_file(dir.file("de.src"), "L1\nLHallo %s\n");
    const std::string summary =
        "--de.src: 1 translated, 0 as in the reference, 0 missing; 0 errors, 0 warnings\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;  // after the banner
    };
    // Behind "--" all arguments are file names: "--reference=en.src" is a third name there in one
    // row, which gives the usage line, and a missing source in the last. Before it, the option may
    // also stand between the names. Given twice, it is refused instead of the later one winning,
    // and this comes before none.src is looked for, as that would have given 240. Errors in the
    // arguments end with 255.
    const Case cases[] = {
        {{"--reference", "en.src", "--", "--de.src", "de.lng"}, 0, summary},
        {{"--reference=en.src", "--", "--de.src", "de.lng"}, 0, summary},
        {{"--", "--de.src", "de.lng", "--reference=en.src"}, 255, usage},
        {{"--de.src", "de.lng", "--reference=en.src"}, 255, "VORAC: unknown option '--de.src'\n"},
        {{"de.src", "--reference", "en.src", "de.lng"},
         0,
         "de.src: 1 translated, 0 as in the reference, 0 missing; 0 errors, 0 warnings\n"},
        {{"--reference=none.src", "--reference=en.src", "--", "--de.src", "de.lng"},
         255,
         "VORAC: --reference is given twice\n"},
        {{"--reference=en.src", "--de.src"}, 255, "VORAC: unknown option '--de.src'\n"},
        {{"--reference"}, 255, "VORAC: --reference needs a value\n" + usage},
        {{"--", "--reference=en.src", "de.lng"},
         240,
         "VORAC: --reference=en.src: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{vorac};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult r = run_process(argv, {dir.path()});
        SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, banner + c.err);
    }
}

TEST(VoracReference, EveryFailedAllocationEndsTheRunCleanly) {
    if (address_sanitizer) GTEST_SKIP() << "the sanitizer's own malloc cannot be replaced";
    if (failing_malloc == nullptr) GTEST_SKIP() << "malloc is made to fail with LD_PRELOAD";
    TempDir dir;
    write_file(dir.file("en.src"), reference_source({"Hello %s", "Bye"}));
    write_file(dir.file("de.src"), translation_source({"Hallo %s", "Bye"}));
    ASSERT_EQ(run_process({vorac, "en.src", "en.lng"}, {dir.path()}).status, 0);
    const std::string preload = "LD_PRELOAD=" + std::string(failing_malloc);
    const std::string summary =
        "de.src: 1 translated, 1 as in the reference, 0 missing; 0 errors, 0 warnings\n";
    for (const std::string reference : {"en.src", "en.lng"}) {
        // A run may pass although one of its allocations failed, so one success does not prove
        // that the call number is past the last one. Twenty in a row are taken as the end, and a
        // refusal in between starts the count again.
        int successes_in_a_row = 0;
        int refusals = 0;
        for (int call = 1; successes_in_a_row < 20; ++call) {
            ASSERT_LT(call, 1000) << "the check never succeeded";
            write_file(dir.file("de.lng"), previous_output);
            ProcessOptions options{dir.path()};
            options.environment = {preload, "FAILING_MALLOC_CALL=" + std::to_string(call)};
            ProcessResult r =
                run_process({vorac, "--reference=" + reference, "de.src", "de.lng"}, options);
            SCOPED_TRACE(reference + ": malloc call " + std::to_string(call) + " fails: " + r.err);
            successes_in_a_row = r.status == 0 ? successes_in_a_row + 1 : 0;
            if (r.status == 0) {
                EXPECT_EQ(r.err, banner + summary);
                continue;
            }
            ++refusals;
            // These are orderly refusals; a crash or an abort would end with another status. The
            // earlier output has to be whole in each of them, wherever in the run the allocation
            // failed.
            EXPECT_TRUE(r.status == 230 || r.status == 240 || r.status == 250) << r.status;
            EXPECT_EQ(read_file(dir.file("de.lng")), previous_output);
        }
        // With no refusal at all the failing malloc had no effect, and the loop would have shown
        // nothing.
        EXPECT_GT(refusals, 0);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"de.lng", "de.src", "en.lng", "en.src"}));
    }
}

}  // namespace
