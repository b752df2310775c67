// The line that says why a file could not be read or written. It follows
// the failure's own line on the report's `out`, on its `errors`:
//
//   PROGRAM: PATH: REASON
#pragma once

#include "report_streams.h"

void report_reason(const ReportStreams& streams, const char* program, const char* path,
                   const char* reason);

// The same on standard output and standard error.
void report_reason(const char* program, const char* path, const char* reason);
