// bbscfg.dat on Windows, through the C runtime's streams, whose calls leave
// their cause in errno as on POSIX systems. The name is plain ASCII, which
// the narrow calls take as it is.
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "config_file.h"

namespace {

bool has_attribute(const char* name, DWORD attribute) {
    DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
}

}  // namespace

// Windows opens no directory as a stream; the failure is told as on POSIX
// systems, not as a want of permission.
int open_for_reading(const char* name, ConfigStream& stream) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return has_attribute(name, FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : errno;
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0) {
        int error = errno;
        std::fclose(file);
        return error;
    }
    stream.file = file;
    stream.length = static_cast<unsigned long long>(status.st_size);
    return 0;
}

int read_bytes(const ConfigStream& stream, char* buffer, std::size_t count, std::size_t& got) {
    got = std::fread(buffer, 1, count, stream.file);
    return got < count && std::ferror(stream.file) != 0 ? errno : 0;
}

void close_after_reading(const ConfigStream& stream) { std::fclose(stream.file); }

// The read-only attribute binds every user, also where the system lets a
// privileged one open the file for writing all the same. _commit has the
// system write the file's buffers to the disk.
int write_in_place(const char* name, long offset, const char* bytes, std::size_t count) {
    if (has_attribute(name, FILE_ATTRIBUTE_READONLY)) return EACCES;
    std::FILE* file = std::fopen(name, "r+b");
    if (file == nullptr) return errno;
    // The chain stops at the first call that fails, so errno is still its own.
    bool written = std::fseek(file, offset, SEEK_SET) == 0 &&
                   std::fwrite(bytes, 1, count, file) == count && std::fflush(file) == 0 &&
                   _commit(_fileno(file)) == 0;
    int error = written ? 0 : errno;
    // The file is closed after a failure too; the first failure is the one told.
    if (std::fclose(file) != 0 && error == 0) error = errno;
    return error;
}

const char* describe_error(int error) { return std::strerror(error); }
