// Windows opens no directory as a stream, and takes the name in UTF-16.
#include "source_file.h"
#include "utf16_windows.h"

std::FILE* open_source_file(const char* path) {
    return _wfopen(utf16_from_utf8(path).c_str(), L"rb");
}
