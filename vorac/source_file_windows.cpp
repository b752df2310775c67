// The language source on Windows, which takes the name in UTF-16. The C
// runtime's calls leave their cause in errno.
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "source_file.h"
#include "utf16_windows.h"

// Windows opens no directory as a stream; that is told as on POSIX
// systems, not as a want of permission.
std::FILE* open_source_file(const char* path) {
    std::wstring name = utf16_from_utf8(path);
    std::FILE* source = _wfopen(name.c_str(), L"rb");
    if (source == nullptr && errno == EACCES) {
        DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            errno = EISDIR;
    }
    return source;
}

const char* source_failure_reason() { return std::strerror(errno); }
