// bbscfg.dat on Windows, through the C runtime's streams, whose calls leave
// their cause in errno as on POSIX systems. The name is plain ASCII, which
// the narrow calls take as it is.
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "config_file_system.h"

namespace {

bool has_attribute(const char* name, DWORD attribute) {
    DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
}

// The read-only attribute binds every user, also where the system lets a
// privileged one open the file for writing all the same. Opening for update
// neither creates nor cuts the file.
std::FILE* open_for_update_or_reading(const char* name, bool for_writing, int& write_error) {
    if (for_writing && has_attribute(name, FILE_ATTRIBUTE_READONLY)) {
        write_error = EACCES;
    } else if (for_writing) {
        if (std::FILE* file = std::fopen(name, "r+b")) return file;
        write_error = errno;
    }
    return std::fopen(name, "rb");
}

}  // namespace

// Windows opens no directory as a stream; the failure is told as on POSIX
// systems, not as a want of permission. While the file is open, Windows
// lets no other program rename or delete it.
std::FILE* open_config_stream(const char* name, bool for_writing, int& write_error) {
    std::FILE* file = open_for_update_or_reading(name, for_writing, write_error);
    if (file == nullptr && has_attribute(name, FILE_ATTRIBUTE_DIRECTORY)) errno = EISDIR;
    return file;
}

int measure_config_stream(std::FILE* file, unsigned long long& length) {
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0) return errno;
    length = static_cast<unsigned long long>(status.st_size);
    return 0;
}

// _commit has the system write the file's buffers to the disk.
bool sync_config_to_disk(std::FILE* file) { return _commit(_fileno(file)) == 0; }
