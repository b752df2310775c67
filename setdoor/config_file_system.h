// The calls through which config_file.cpp reaches bbscfg.dat, one set for
// each system (config_file_posix.cpp, config_file_windows.cpp).
#pragma once

#include <cstdio>

// Opens name for reading raw bytes and, when for_writing, for writing them
// too; a file that may only be read is opened for reading all the same, with
// the reason in write_error. Null with the cause in errno, EISDIR for a
// directory.
std::FILE* open_config_stream(const char* name, bool for_writing, int& write_error);

// The length of the open file as the system reports it: 0 or the system's
// error number, EISDIR for a directory.
int measure_config_stream(std::FILE* file, unsigned long long& length);

// Has the system write the file's flushed bytes to the disk; false with the
// cause in errno.
bool sync_config_to_disk(std::FILE* file);
