#include "source_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

// A directory opens for reading on some systems and fails only at the first
// read; it is refused here so that it counts as a source that cannot be
// opened.
std::FILE* open_source_file(const char* path) {
    std::FILE* source = std::fopen(path, "rb");
    if (source == nullptr) return nullptr;
    struct stat status {};
    if (fstat(fileno(source), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(source);
        errno = EISDIR;
        return nullptr;
    }
    return source;
}

// Every failure leaves its cause in errno, and nothing runs between the
// failure and this question.
const char* source_failure_reason() { return std::strerror(errno); }
