// Prints warnings as compilers do and editors read them,
// "SOURCE:LINE: warning: TEXT", up to a limit, so that a file that is no
// language source at all does not bury the screen.
#pragma once

#include <cstdint>
#include "report_streams.h"
#include "source_warnings.h"
#include "translation_findings.h"

inline constexpr std::int64_t shown_warnings = 50;

class PrintedWarnings final : public SourceWarnings, public TranslationFindings {
public:
    // The lines go on the `streams`' errors.
    PrintedWarnings(const char* source, const ReportStreams& streams)
        : source_(source), streams_(streams) {}
    void report(const SourceWarning& warning) override;

    // One line about `file`, which need not be the source, under the same
    // limit: "FILE:LINE: TEXT", or "FILE: TEXT" for line 0, which stands
    // for the file as a whole.
    void report_at(const char* file, std::int64_t line, const char* text);

    // An error of the translation check, and the notes that follow it,
    // under a limit of their own: however many warnings came first, the
    // errors that stop the compile are shown.
    void report_error_at(const char* file, std::int64_t line, const char* text);
    // Shown when the error before it was.
    void report_note_at(const char* file, std::int64_t line, const char* text);

    // A finding of the translation check, by its kind one of the three above.
    void report_finding(CheckFinding kind, std::size_t message, const char* file, std::int64_t line,
                        const char* text) override;

    // "SOURCE: N more warnings not shown", then "SOURCE: N more errors not
    // shown", each when any were held back.
    void print_hidden_count() const;

private:
    void print_line(const char* file, std::int64_t line, const char* text);

    const char* source_;
    ReportStreams streams_;
    std::int64_t reported_ = 0;
    std::int64_t errors_reported_ = 0;
};
