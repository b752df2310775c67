#include "standard_output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// The stream goes to the null device from here on.
void drop_output(std::FILE* out) {
    int null_device = open("/dev/null", O_WRONLY);
    if (null_device < 0) return;
    dup2(null_device, fileno(out));
    close(null_device);
    std::fflush(out);
    std::clearerr(out);
}

}  // namespace

int flush_report(std::FILE* out) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction earlier {};
    sigaction(SIGPIPE, &ignore, &earlier);
    errno = 0;
    // A failure of an earlier write leaves the error indicator set, with
    // nothing more for this flush to fail on.
    bool failed = std::fflush(out) != 0 || std::ferror(out) != 0;
    int error = !failed ? 0 : errno != 0 ? errno : EIO;
    if (failed) drop_output(out);
    sigaction(SIGPIPE, &earlier, nullptr);
    return error;
}
