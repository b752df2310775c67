// Prints warnings as compilers do and editors read them,
// "SOURCE:LINE: warning: TEXT", up to a limit, so that a file that is no
// language source at all does not bury the screen.
#pragma once

#include <cstdint>
#include <cstdio>

#include "source_warnings.h"

inline constexpr std::int64_t shown_warnings = 50;

class PrintedWarnings final : public SourceWarnings {
public:
    PrintedWarnings(const char* source, std::FILE* stream) : source_(source), stream_(stream) {}
    void report(const SourceWarning& warning) override;

    // One line about `file`, which need not be the source, under the same
    // limit: "FILE:LINE: TEXT", or "FILE: TEXT" for line 0, which stands
    // for the file as a whole.
    void report_at(const char* file, std::int64_t line, const char* text);

    // "SOURCE: N more warnings not shown", when any were held back.
    void print_hidden_count() const;

private:
    const char* source_;
    std::FILE* stream_;
    std::int64_t reported_ = 0;
};
