// Loaded into a tool with LD_PRELOAD, disturbs the Nth call of one function
// that the tool makes while its temporary output file exists: fchmod, just
// after the file is created, fsync, once everything is written (the first
// fsync is the file's, the second its directory's, after the rename), or
// renameat, which puts the file in place. In setdoor, which writes in place,
// fsync comes once the new text is written.
//
//   DISTURB_CALL=fsync DISTURB_NUMBER=2 DISTURB_SIGNAL=2   sends SIGINT in it
//   DISTURB_CALL=fsync DISTURB_NUMBER=2 DISTURB_ERROR=5    fails it with EIO
//
// A signal is sent to the tool itself from inside the call, where one from
// outside could land too, so the moment is the same on every run.
#include <dlfcn.h>
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

long number_from(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : std::strtol(value, nullptr, 10);
}

// True when the caller is to go on with the real call.
bool go_on(const char* function) {
    static long calls = 0;
    const char* disturbed = std::getenv("DISTURB_CALL");
    if (disturbed == nullptr || std::strcmp(disturbed, function) != 0) return true;
    if (++calls != number_from("DISTURB_NUMBER")) return true;
    if (long signal_number = number_from("DISTURB_SIGNAL"); signal_number != 0)
        std::raise(static_cast<int>(signal_number));
    if (long error = number_from("DISTURB_ERROR"); error != 0) {
        errno = static_cast<int>(error);
        return false;
    }
    return true;
}

template <typename Function>
Function* real(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    if (!go_on("fsync")) return -1;
    return real<int(int)>("fsync")(fd);
}

extern "C" int renameat(int from_directory, const char* from, int to_directory, const char* to) {
    if (!go_on("renameat")) return -1;
    return real<int(int, const char*, int, const char*)>("renameat")(from_directory, from,
                                                                     to_directory, to);
}

extern "C" int fchmod(int fd, mode_t mode) {
    if (!go_on("fchmod")) return -1;
    return real<int(int, mode_t)>("fchmod")(fd, mode);
}
