// A file that a program reads, the language source or the compiled language
// file, as the system hands it out. It is opened as plain bytes: the
// programs do the DOS text handling themselves, the same on every system.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

// Null, with the cause in errno, when the path cannot be opened for
// reading or names a directory.
std::FILE* open_input_file(const char* path);

// Why the last open or read of an input file failed, in the system's words.
// Asked at once after the failure, before the file is closed: every failure
// leaves its cause in errno, and nothing runs between the two.
inline const char* input_failure_reason() { return std::strerror(errno); }
