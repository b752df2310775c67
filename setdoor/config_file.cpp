// bbscfg.dat through the C library's buffered streams, whose calls leave
// their cause in errno on every system; the calls that differ are in
// config_file_system.h.

#include "config_file.h"

#include <cerrno>
#include <cstring>

#include "config_file_system.h"

int open_config(const char* name, bool for_writing, ConfigStream& stream) {
    int write_error = 0;
    std::FILE* file = open_config_stream(name, for_writing, write_error);
    if (file == nullptr) return errno;
    unsigned long long length = 0;
    if (int error = measure_config_stream(file, length); error != 0) {
        std::fclose(file);
        return error;
    }
    stream.file = file;
    stream.length = length;
    stream.write_error = write_error;
    return 0;
}

int read_bytes(const ConfigStream& stream, char* buffer, std::size_t count, std::size_t& got) {
    got = std::fread(buffer, 1, count, stream.file);
    return got < count && std::ferror(stream.file) != 0 ? errno : 0;
}

void close_unwritten(const ConfigStream& stream) { std::fclose(stream.file); }

// The seek also ends the stream's reading, as a change from reading to
// writing needs. The sync makes success mean the bytes are on disk.
int write_in_place(const ConfigStream& stream, long offset, const char* bytes, std::size_t count) {
    std::FILE* file = stream.file;
    if (stream.write_error != 0) {
        std::fclose(file);
        return stream.write_error;
    }
    // The chain stops at the first call that fails, so errno is still its own.
    bool written = std::fseek(file, offset, SEEK_SET) == 0 &&
                   std::fwrite(bytes, 1, count, file) == count && std::fflush(file) == 0 &&
                   sync_config_to_disk(file);
    int error = written ? 0 : errno;
    // The file is closed after a failure too; the first failure is the one told.
    if (std::fclose(file) != 0 && error == 0) error = errno;
    return error;
}

const char* describe_error(int error) { return std::strerror(error); }
