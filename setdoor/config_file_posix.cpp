// bbscfg.dat through POSIX.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config_file_system.h"

// Opening for update neither creates nor cuts the file.
std::FILE* open_config_stream(const char* name, bool for_writing, int& write_error) {
    if (for_writing) {
        if (std::FILE* file = std::fopen(name, "r+b")) return file;
        write_error = errno;
    }
    return std::fopen(name, "rb");
}

// A directory opens for reading here and is refused once open.
int measure_config_stream(std::FILE* file, unsigned long long& length) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0) return errno;
    if (S_ISDIR(status.st_mode)) return EISDIR;
    length = static_cast<unsigned long long>(status.st_size);
    return 0;
}

// fsync returns once the file's bytes are on disk.
bool sync_config_to_disk(std::FILE* file) { return fsync(fileno(file)) == 0; }
