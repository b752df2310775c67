// bbscfg.dat as the operating system gives access to it: the few calls of
// setdoor that differ from one system to another. Each operation that can
// fail returns 0 or the system's error number, taken from the call that
// failed before any later call can change it.
#pragma once

#include <cstddef>
#include <cstdio>

struct ConfigStream {
    std::FILE* file = nullptr;
    unsigned long long length = 0;  // as the system reports it when the file is opened
};

// Opens name for reading raw bytes. A directory, which some systems let a
// program open for reading, is refused as EISDIR: it is never a configuration.
int open_for_reading(const char* name, ConfigStream& stream);

// Reads up to count bytes; got tells how many came, fewer at the end of the file.
int read_bytes(const ConfigStream& stream, char* buffer, std::size_t count, std::size_t& got);

// Everything wanted has been read by now, so a failure here loses nothing.
void close_after_reading(const ConfigStream& stream);

// Writes count bytes over the existing file name from offset on and no
// other byte: the file is neither created nor cut, and keeps its
// permissions, owner and links. Succeeds only when the bytes have reached
// the disk and the file is closed.
int write_in_place(const char* name, long offset, const char* bytes, std::size_t count);

// The system's own words for an error number.
const char* describe_error(int error);
