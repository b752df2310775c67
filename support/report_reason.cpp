/*
 * Prints the reason line, taking the stream from errors_stream() so that pending output is flushed
 * before it.
 */
#include "report_reason.h"

void report_reason(const ReportStreams& streams, const char* program, const char* path,
                   const char* reason) {
    std::fprintf(errors_stream(streams), "%s: %s: %s\n", program, path, reason);
}

void report_reason(const char* program, const char* path, const char* reason) {
    report_reason(standard_streams(), program, path, reason);
}
