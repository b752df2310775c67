// bbscfg.dat as the operating system gives access to it: the few calls of
// setdoor that differ from one system to another. Each operation that can
// fail returns 0 or the system's error number, taken from the call that
// failed before any later call can change it.
#pragma once

#include <cstddef>
#include <cstdio>

struct ConfigStream {
    std::FILE* file = nullptr;
    unsigned long long length = 0;  // as the system reports it for the open file
    // Why the file could not be opened for writing as well; 0 when it was,
    // or when that was not asked for.
    int write_error = 0;
};

// Opens name for reading raw bytes and, when a new text is to be written,
// for writing them too, so that the file that is read and measured is the
// file that is written, whatever another program does to the name
// meanwhile. A file that may only be read is opened for reading all the
// same, with the reason in write_error. A directory, which some systems let
// a program open for reading, is refused as EISDIR: it is never a
// configuration.
int open_config(const char* name, bool for_writing, ConfigStream& stream);

// Reads up to count bytes; got tells how many came, fewer at the end of the file.
int read_bytes(const ConfigStream& stream, char* buffer, std::size_t count, std::size_t& got);

// For a run that writes nothing: everything wanted has been read by now,
// so a failure here loses nothing.
void close_unwritten(const ConfigStream& stream);

// Writes count bytes over the open file from offset on and no other byte,
// and closes it: the file is neither created nor cut, and keeps its
// permissions, owner and links. Succeeds only when the bytes have reached
// the disk and the file is closed.
int write_in_place(const ConfigStream& stream, long offset, const char* bytes, std::size_t count);

// The system's own words for an error number.
const char* describe_error(int error);
