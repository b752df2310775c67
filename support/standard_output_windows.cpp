// Windows has no SIGPIPE: a write to a closed pipe just fails, and what is
// left unwritten costs nothing when the program ends. The C runtime leaves
// no error number for that failure; an empty write to the same handle has
// the system tell it.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "standard_output.h"

namespace {

int system_error_of(std::FILE* out) {
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    DWORD written = 0;
    if (WriteFile(handle, "", 0, &written, nullptr) != 0) return EIO;
    DWORD error = GetLastError();
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ? EPIPE : EIO;
}

}  // namespace

int flush_report(std::FILE* out) {
    errno = 0;
    // A failure of an earlier write leaves the error indicator set, with
    // nothing more for this flush to fail on.
    bool failed = std::fflush(out) != 0 || std::ferror(out) != 0;
    if (!failed) return 0;
    return errno != 0 ? errno : system_error_of(out);
}
