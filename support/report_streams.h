// Where library code sends its report lines: the caller's two streams, the
// programs' standard output and standard error, a test's files.
#pragma once

#include <cstdio>

// `out` takes the lines that say what was done, `errors` the faults. Where
// both go to one file the lines keep the order they happened in, so `out`
// is flushed before each line on `errors`: take that stream from
// errors_stream().
struct ReportStreams {
    std::FILE* out;
    std::FILE* errors;
};

inline ReportStreams standard_streams() { return {stdout, stderr}; }

inline std::FILE* errors_stream(const ReportStreams& streams) {
    std::fflush(streams.out);
    return streams.errors;
}
