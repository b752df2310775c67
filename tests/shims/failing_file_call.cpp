// Loaded into a tool with LD_PRELOAD, makes one kind of file call fail the
// way a disk or a network file system can, with the error number given by
// FAILING_FILE_ERROR. FAILING_FILE_CALL names the call:
//  - fsync: fails without syncing;
//  - fclose: closes a stream open for writing, then reports a failure, as a
//    close does when a write that the system held back fails late. Streams
//    open only for reading close as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool failing(const char* call) {
    const char* named = std::getenv("FAILING_FILE_CALL");
    return named != nullptr && std::strcmp(named, call) == 0;
}

int fail() {
    const char* error = std::getenv("FAILING_FILE_ERROR");
    errno = error != nullptr ? static_cast<int>(std::strtol(error, nullptr, 10)) : EIO;
    return -1;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real_fsync = next<int (*)(int)>("fsync");
    return failing("fsync") ? fail() : real_fsync(fd);
}

extern "C" int fclose(std::FILE* stream) {
    static const auto real_fclose = next<int (*)(std::FILE*)>("fclose");
    const bool written = (fcntl(fileno(stream), F_GETFL) & O_ACCMODE) != O_RDONLY;
    const int result = real_fclose(stream);
    return failing("fclose") && written ? fail() : result;
}
