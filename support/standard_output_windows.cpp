// Windows has no SIGPIPE: a write to a closed pipe fails with EPIPE as it
// is, and what is left unwritten costs nothing when the program ends.
#include <cerrno>
#include <cstdio>

#include "standard_output.h"

int flush_standard_output() {
    errno = 0;
    // A failure of an earlier write leaves the error indicator set, with
    // nothing more for this flush to fail on.
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    return !failed ? 0 : errno != 0 ? errno : EIO;
}
