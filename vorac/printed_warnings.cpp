/*
 * Formats each warning onto the stream up to the limit, and counts the rest for a closing line.
 */
#include "printed_warnings.h"

#include <cinttypes>

void PrintedWarnings::report(const SourceWarning& warning) {
    // Counted even when held back: after 53 reports, print_hidden_count gives 3.
    if (reported_++ >= shown_warnings) return;
    std::fprintf(stream_, "%s:%" PRId64 ": %s\n", source_, warning.line,
                 source_warning_text(warning).text);
}

void PrintedWarnings::print_hidden_count() const {
    if (reported_ > shown_warnings)
        std::fprintf(stream_, "%s: %" PRId64 " more warnings not shown\n", source_,
                     reported_ - shown_warnings);
}
