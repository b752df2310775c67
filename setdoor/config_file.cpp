// bbscfg.dat through POSIX and the C library's buffered streams.

#include "config_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Opening for update neither creates nor cuts the file.
std::FILE* open_stream(const char* name, bool for_writing, int& write_error) {
    if (for_writing) {
        if (std::FILE* file = std::fopen(name, "r+b")) return file;
        write_error = errno;
    }
    return std::fopen(name, "rb");
}

}  // namespace

int open_config(const char* name, bool for_writing, ConfigStream& stream) {
    int write_error = 0;
    std::FILE* file = open_stream(name, for_writing, write_error);
    if (file == nullptr) return errno;
    struct stat status {};
    int error = 0;
    if (fstat(fileno(file), &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    if (error != 0) {
        std::fclose(file);
        return error;
    }
    stream.file = file;
    stream.length = static_cast<unsigned long long>(status.st_size);
    stream.write_error = write_error;
    return 0;
}

int read_bytes(const ConfigStream& stream, char* buffer, std::size_t count, std::size_t& got) {
    got = std::fread(buffer, 1, count, stream.file);
    return got < count && std::ferror(stream.file) != 0 ? errno : 0;
}

void close_unwritten(const ConfigStream& stream) { std::fclose(stream.file); }

// The seek also ends the stream's reading, as a change from reading to
// writing needs. fsync makes success mean the bytes are on disk.
int write_in_place(const ConfigStream& stream, long offset, const char* bytes, std::size_t count) {
    std::FILE* file = stream.file;
    if (stream.write_error != 0) {
        std::fclose(file);
        return stream.write_error;
    }
    // The chain stops at the first call that fails, so errno is still its own.
    bool written = std::fseek(file, offset, SEEK_SET) == 0 &&
                   std::fwrite(bytes, 1, count, file) == count && std::fflush(file) == 0 &&
                   fsync(fileno(file)) == 0;
    int error = written ? 0 : errno;
    // The file is closed after a failure too; the first failure is the one told.
    if (std::fclose(file) != 0 && error == 0) error = errno;
    return error;
}

const char* describe_error(int error) { return std::strerror(error); }
