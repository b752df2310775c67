// Pairs of formats, the reference's and the translation's, and what the
// check makes of each: an error, a warning, or nothing. GNU gettext's
// `msgfmt -c` judges the same pairs by the C library's printf; the comment
// of a row says where it fails the pair too, and why the verdict differs
// where it does: the board's printf is a DOS compiler's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_report.h"
#include "check_translation.h"
#include "printed_warnings.h"

namespace {

enum class Verdict { silent, warning, error };

const char* verdict_name(Verdict verdict) {
    switch (verdict) {
    case Verdict::silent: return "silent";
    case Verdict::warning: return "warning";
    case Verdict::error: return "error";
    }
    return "";
}

struct FormatPair {
    const char* reference;
    const char* translation;
    Verdict verdict;
};

void PrintTo(const FormatPair& pair, std::ostream* os) {
    *os << "'" << pair.reference << "' against '" << pair.translation << "'";
}

Verdict verdict_of(const FormatPair& pair) {
    const std::vector<std::string> reference{pair.reference};
    const std::vector<std::string> translation{pair.translation};
    CapturedReport report;
    PrintedWarnings findings("de.src", report.streams());
    TranslationCounts counts = check_translation(compiled_messages("de.lng", translation),
                                                 compiled_messages("en.lng", reference), findings);
    if (counts.errors != 0) return Verdict::error;
    return counts.warnings != 0 ? Verdict::warning : Verdict::silent;
}

class FormatPairs : public testing::TestWithParam<FormatPair> {};

TEST_P(FormatPairs, GiveTheirVerdict) {
    EXPECT_STREQ(verdict_name(verdict_of(GetParam())), verdict_name(GetParam().verdict));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatPairs,
    testing::Values(
        // msgfmt -c fails these too.
        FormatPair{"%s", "%d", Verdict::error}, FormatPair{"%d", "%ld", Verdict::error},
        FormatPair{"Ready", "Bereit %s", Verdict::error},
        // msgfmt -c fails it as an error; here it is a warning, since the
        // argument is read right and only shown as the other sign.
        FormatPair{"%d", "%u", Verdict::warning},
        // msgfmt -c fails it, as C's printf would not take the argument;
        // the board's takes it and only leaves it unshown.
        FormatPair{"%s %d", "%s", Verdict::warning},
        // F and N: a far and a near pointer differ in size in every memory
        // model. msgfmt -c reads 'F' as C99's '%F', a double, and knows no
        // 'N': it fails '%Fs' against '%s', and '%d' against '%Fd', as a
        // double for another kind, and skips a pair whose reference has an
        // 'N', unread.
        FormatPair{"%s", "%Fs", Verdict::error}, FormatPair{"%Fs", "%Ns", Verdict::error},
        FormatPair{"%Fp", "%p", Verdict::error}, FormatPair{"%Fn", "%n", Verdict::error},
        FormatPair{"%Ns", "%s", Verdict::error}, FormatPair{"%Np", "%Fp", Verdict::error},
        FormatPair{"%Fs", "%Fs", Verdict::silent}, FormatPair{"%Fd", "%d", Verdict::silent},
        FormatPair{"%Nf", "%f", Verdict::silent},
        // The integer that n writes: msgfmt -c fails these too.
        FormatPair{"%n", "%hn", Verdict::error}, FormatPair{"%n", "%ln", Verdict::error},
        FormatPair{"%hn", "%ln", Verdict::error}, FormatPair{"%hn", "%hn", Verdict::silent},
        // '%hhn' is C99's, not the board's: msgfmt -c fails it against '%n'
        // and passes it against itself, as here.
        FormatPair{"%n", "%hhn", Verdict::error}, FormatPair{"%hhn", "%hhn", Verdict::silent},
        // Unknown conversions by their spelling: msgfmt -c fails these too,
        // as conversions of their own kinds.
        FormatPair{"%1$s", "%1$d", Verdict::error}, FormatPair{"%lld", "%lls", Verdict::error},
        FormatPair{"%zu", "%zs", Verdict::error},
        // msgfmt -c passes these, as it skips a format it cannot read.
        FormatPair{"%y", "%5y", Verdict::silent}, FormatPair{"%y", "%z", Verdict::error},
        FormatPair{"%'d", "%'d", Verdict::silent},
        // msgfmt -c passes these: C99's printf knows '%a' and '%'d'; the
        // board's does not, and what it reads for them no one can say.
        FormatPair{"%a", "%f", Verdict::error}, FormatPair{"%'d", "%d", Verdict::error},
        FormatPair{"%'d items", "Dinge", Verdict::error},
        // msgfmt -c fails these as errors; both read an int, so here they
        // are warnings: the board shows a number for a character or the
        // other way round.
        FormatPair{"%c", "%d", Verdict::warning}, FormatPair{"%x", "%c", Verdict::warning},
        // msgfmt -c fails it, as C's '%lc' reads a wide character; the
        // board's reads the int that '%c' reads.
        FormatPair{"%c", "%lc", Verdict::silent}));

}  // namespace
