/*
 * Opens a path as a binary stream, but closes it and returns null when fstat reports a directory.
 */
#include <sys/stat.h>

#include "source_file.h"

std::FILE* open_source_file(const char* path) {
    std::FILE* source = std::fopen(path, "rb");
    if (source == nullptr) return nullptr;
    struct stat status {};
    if (fstat(fileno(source), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(source);
        return nullptr;
    }
    return source;
}
