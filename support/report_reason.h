// The line that says why a file could not be read or written. It follows
// the failure's own line on standard output, on standard error:
//
//   PROGRAM: PATH: REASON
#pragma once

void report_reason(const char* program, const char* path, const char* reason);
