// A file that a program reads, the language source or the compiled language
// file, as the system hands it out. It is opened as plain bytes: the
// programs do the DOS text handling themselves, the same on every system.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

// Null, with the cause in errno, when the path cannot be opened for
// reading or names a directory.
std::FILE* open_input_file(const char* path);

// Why the last open or read of an input file failed, in the system's words.
// Asked at once after the failure, before the file is closed: every failure
// leaves its cause in errno, and nothing runs between the two.
inline const char* input_failure_reason() { return std::strerror(errno); }

// Reads on from where `file` stands until `bytes` holds `limit` bytes in
// all, behind those it holds, or the file ends: a file is read whole only up
// to what a program can use, so that a device that never ends is no
// trouble. False when a read fails, with the cause in errno.
inline bool read_up_to(std::FILE* file, std::size_t limit, std::string& bytes) {
    std::size_t had = bytes.size();
    bytes.resize(limit);
    std::size_t got = std::fread(bytes.data() + had, 1, limit - had, file);
    bytes.resize(had + got);
    return std::ferror(file) == 0;
}
