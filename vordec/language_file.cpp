/*
 * Passes the path to fopen unchanged; the caller must close the returned stream.
 */
#include "language_file.h"

std::FILE* open_language_file(const char* path) { return std::fopen(path, "rb"); }
