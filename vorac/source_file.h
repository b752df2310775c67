// The language source as the system hands it out. It is opened as plain
// bytes: the reader does the DOS text handling itself, the same on every
// system.
#pragma once

#include <cstdio>

// Null when the path cannot be opened for reading or names a directory.
std::FILE* open_source_file(const char* path);

// Why the last open or read of a source failed, in the system's words.
// Asked at once after the failure, before the source is closed.
const char* source_failure_reason();
