// Windows names files and passes arguments in UTF-16; inside the tools every
// name is a string of UTF-8 bytes, as it is on POSIX systems.
#pragma once

#include <string>

std::wstring utf16_from_utf8(const std::string& text);
std::string utf8_from_utf16(const std::wstring& text);

// A UTF-8 path as the Windows calls take it; one longer than their old
// limit of 260 characters in the long form, "\\?\" and the full path.
std::wstring system_path(const char* path);

// Runs a program's own `main` from its Windows entry point: with the command
// line in UTF-8, so that any file name can be given, and the standard
// streams in binary mode, so that every line ends in a line feed alone, byte
// for byte as on other systems, and where they are a console, as UTF-16 to
// it (see console.h). Without memory for the arguments, prints
// `out_of_memory` on standard error and gives 250.
int run_main_in_utf8(int argc, wchar_t** argv, int (*program_main)(int, char**),
                     const char* out_of_memory);
