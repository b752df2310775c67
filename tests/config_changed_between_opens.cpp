// Loaded into setdoor with LD_PRELOAD, plays another program that changes
// bbscfg.dat while setdoor runs: just before the file is opened for the
// second time, which is the open for the rewrite, the byte at the offset
// given by CHANGED_OFFSET is turned into its complement. A change that
// cannot be made aborts the process, so that no test passes without it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool names_config(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : path, "bbscfg.dat") == 0;
}

void change_byte(const char* path) {
    const char* offset_text = std::getenv("CHANGED_OFFSET");
    if (offset_text == nullptr) std::abort();
    const off_t offset = std::strtol(offset_text, nullptr, 10);
    int fd = open(path, O_RDWR);
    unsigned char byte = 0;
    if (fd < 0 || pread(fd, &byte, 1, offset) != 1) std::abort();
    byte = static_cast<unsigned char>(~byte);
    if (pwrite(fd, &byte, 1, offset) != 1 || close(fd) != 0) std::abort();
}

}  // namespace

extern "C" std::FILE* fopen(const char* path, const char* mode) {
    using Fopen = std::FILE* (*)(const char*, const char*);
    static const auto real_fopen = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, "fopen"));
    static int config_opens = 0;
    if (names_config(path) && ++config_opens == 2) change_byte(path);
    return real_fopen(path, mode);
}
