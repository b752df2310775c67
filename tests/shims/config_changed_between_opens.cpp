// Loaded into setdoor with LD_PRELOAD, plays another program that changes
// bbscfg.dat while setdoor runs: just before setdoor writes, when it seeks
// in the stream it opened on bbscfg.dat, either the byte at the offset given
// by CHANGED_OFFSET is turned into its complement, or the file named by
// REPLACED_BY is renamed over bbscfg.dat. A change that cannot be made
// aborts the process, so that no test passes without it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::FILE* config_stream = nullptr;
char config_path[4096];

bool names_config(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : path, "bbscfg.dat") == 0;
}

void change_byte(const char* offset_text) {
    const off_t offset = std::strtol(offset_text, nullptr, 10);
    int fd = open(config_path, O_RDWR);
    unsigned char byte = 0;
    if (fd < 0 || pread(fd, &byte, 1, offset) != 1) std::abort();
    byte = static_cast<unsigned char>(~byte);
    if (pwrite(fd, &byte, 1, offset) != 1 || close(fd) != 0) std::abort();
}

void change_config() {
    if (const char* offset_text = std::getenv("CHANGED_OFFSET"))
        change_byte(offset_text);
    else if (const char* replacement = std::getenv("REPLACED_BY"))
        if (std::rename(replacement, config_path) != 0) std::abort();
}

}  // namespace

extern "C" std::FILE* fopen(const char* path, const char* mode) {
    using Fopen = std::FILE* (*)(const char*, const char*);
    static const auto real_fopen = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, "fopen"));
    std::FILE* file = real_fopen(path, mode);
    if (names_config(path) && file != nullptr && std::strlen(path) < sizeof config_path) {
        config_stream = file;
        std::snprintf(config_path, sizeof config_path, "%s", path);
    }
    return file;
}

extern "C" int fseek(std::FILE* stream, long offset, int whence) {
    using Fseek = int (*)(std::FILE*, long, int);
    static const auto real_fseek = reinterpret_cast<Fseek>(dlsym(RTLD_NEXT, "fseek"));
    if (stream == config_stream && config_stream != nullptr) {
        config_stream = nullptr;
        change_config();
    }
    return real_fseek(stream, offset, whence);
}
