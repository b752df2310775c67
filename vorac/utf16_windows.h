// Windows names files and passes arguments in UTF-16; inside VORAC every
// name is a string of UTF-8 bytes, as it is on POSIX systems.
#pragma once

#include <string>

std::wstring utf16_from_utf8(const std::string& text);
std::string utf8_from_utf16(const std::wstring& text);
