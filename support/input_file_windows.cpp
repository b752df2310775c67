// An input file on Windows, which takes the name in UTF-16, in the long form
// where it is longer than the old limit, as the output file does. The C
// runtime's calls leave their cause in errno.
#include <windows.h>

#include "input_file.h"
#include "utf16_windows.h"

// Windows opens no directory as a stream; that is told as on POSIX
// systems, not as a want of permission.
std::FILE* open_input_file(const char* path) {
    std::wstring name = system_path(path);
    std::FILE* file = _wfopen(name.c_str(), L"rb");
    if (file == nullptr && errno == EACCES) {
        DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            errno = EISDIR;
    }
    return file;
}
