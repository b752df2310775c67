/*
 * Limits and prints the warnings, errors and notes about a source. One counter for warnings and
 * one for errors decide what is printed, and both go on counting past the limit. What passes goes
 * through print_line, and print_hidden_count, called last, turns the surplus into totals.
 */
#include "printed_warnings.h"

#include <cinttypes>

// The words of a warning past the limit are never built.
void PrintedWarnings::report(const SourceWarning& warning) {
    // Counts the warning here, since report_at, which otherwise does so, is not reached.
    if (reported_ >= shown_warnings) {
        ++reported_;
        return;
    }
    report_at(source_, warning.line, source_warning_text(warning).text);
}

void PrintedWarnings::report_at(const char* file, std::int64_t line, const char* text) {
    // The count before this warning is tested: the 50th finds 49 and is printed, the 51st finds 50
    // and is only counted.
    if (reported_++ >= shown_warnings) return;
    print_line(file, line, text);
}

void PrintedWarnings::report_error_at(const char* file, std::int64_t line, const char* text) {
    if (errors_reported_++ >= shown_warnings) return;
    print_line(file, line, text);
}

void PrintedWarnings::report_note_at(const char* file, std::int64_t line, const char* text) {
    // The error before the note is already counted: at 50 its notes are still shown, at 51 they
    // are dropped. Notes do not count themselves.
    if (errors_reported_ <= shown_warnings) print_line(file, line, text);
}

void PrintedWarnings::report_finding(CheckFinding kind, std::size_t /*message*/, const char* file,
                                     std::int64_t line, const char* text) {
    switch (kind) {
    case CheckFinding::error: report_error_at(file, line, text); return;
    case CheckFinding::warning: report_at(file, line, text); return;
    case CheckFinding::note: report_note_at(file, line, text); return;
    }
}

void PrintedWarnings::print_line(const char* file, std::int64_t line, const char* text) {
    std::FILE* stream = errors_stream(streams_);
    if (line == 0)
        std::fprintf(stream, "%s: %s\n", file, text);
    else
        std::fprintf(stream, "%s:%" PRId64 ": %s\n", file, line, text);
}

void PrintedWarnings::print_hidden_count() const {
    if (reported_ <= shown_warnings && errors_reported_ <= shown_warnings) return;
    std::FILE* stream = errors_stream(streams_);
    // A fixed form, even for one, so that scripts can read it.
    if (reported_ > shown_warnings)
        std::fprintf(stream, "%s: %" PRId64 " more warnings not shown\n", source_,
                     reported_ - shown_warnings);
    if (errors_reported_ > shown_warnings)
        std::fprintf(stream, "%s: %" PRId64 " more errors not shown\n", source_,
                     errors_reported_ - shown_warnings);
}
