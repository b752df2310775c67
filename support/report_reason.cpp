#include "report_reason.h"

#include <cstdio>

// Standard output is flushed first, so that the failure's line comes before
// its reason where both streams go to one file.
void report_reason(const char* program, const char* path, const char* reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: %s\n", program, path, reason);
}
