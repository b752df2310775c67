// Where the language source comes from: a binary stream on the named file.
#pragma once

#include <cstdio>

// Null when the path cannot be opened for reading or names a directory,
// which some systems let be opened so.
std::FILE* open_source_file(const char* path);
