// For the two systems' halves of output_file: an output that is not a file
// on disk, such as a device or a pipe, is written straight through a stream,
// the same way on every system.
#pragma once

#include <cstdio>
#include <memory>

#include "output_file.h"

// The output file over an open stream, which it then owns.
std::unique_ptr<OutputFile> output_file_over_stream(std::FILE* stream);
