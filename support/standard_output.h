// The report on standard output of a program that is about to change a
// file: written out before the change, so that a report that cannot be
// written (a reader that has gone, a full disk) fails the run while the
// file is still as it was.
#pragma once

#include <cstdio>

// Writes out what `out`, standard output or another stream the report goes
// to, holds. Returns 0, or the system's error number when it cannot be
// written. A closed pipe gives EPIPE here, not the signal SIGPIPE, whatever
// the program's handler for it; after a failure, what the stream still held
// is dropped, so that it is not offered again, and the signal with it, when
// the program ends.
int flush_report(std::FILE* out);
