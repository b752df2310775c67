// The compiled language file as the system hands it out.
#pragma once

#include <cstdio>

// Opens path for reading raw bytes; null with the cause in errno.
std::FILE* open_language_file(const char* path);
