// The compiled language file on Windows, which takes the name in UTF-16.
#include <windows.h>

#include <cerrno>

#include "language_file.h"
#include "utf16_windows.h"

// Windows opens no directory as a stream; that is told as on POSIX
// systems, where reading it fails, not as a want of permission.
std::FILE* open_language_file(const char* path) {
    std::wstring name = utf16_from_utf8(path);
    std::FILE* file = _wfopen(name.c_str(), L"rb");
    if (file == nullptr && errno == EACCES) {
        DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            errno = EISDIR;
    }
    return file;
}
