#include "utf16_windows.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <new>
#include <vector>

#include "console.h"

std::wstring utf16_from_utf8(const std::string& text) {
    if (text.empty()) return {};
    int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string utf8_from_utf16(const std::wstring& text) {
    if (text.empty()) return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
    return narrow;
}

// Names longer than the old limit of the Windows calls go in the long form,
// which takes a full path with backslashes only.
std::wstring system_path(const char* path) {
    std::wstring wide = utf16_from_utf8(path);
    if (wide.size() < MAX_PATH - 20) return wide;
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return wide;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

namespace {

int run_with_utf8_arguments(int argc, wchar_t** argv, int (*program_main)(int, char**),
                            const char* out_of_memory) {
    std::vector<std::string> arguments;
    std::vector<char*> pointers;
    try {
        for (int i = 0; i < argc; ++i) arguments.push_back(utf8_from_utf16(argv[i]));
        for (std::string& argument : arguments) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        std::fputs(out_of_memory, stderr);
        return 250;
    }
    return program_main(argc, pointers.data());
}

}  // namespace

int run_main_in_utf8(int argc, wchar_t** argv, int (*program_main)(int, char**),
                     const char* out_of_memory) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The C runtime buffers standard error when it goes to a file or a pipe.
    // Unbuffered, as on other systems, each line on it is written at once,
    // so that both streams sent to one file keep the order of their lines.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    relay_console_streams();
    int status = run_with_utf8_arguments(argc, argv, program_main, out_of_memory);
    finish_console_streams();
    return status;
}
