#include "input_file.h"

#include <sys/stat.h>

// A directory opens for reading on some systems and fails only at the first
// read; it is refused here so that it counts as a file that cannot be
// opened.
std::FILE* open_input_file(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return nullptr;
    struct stat status {};
    if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}
