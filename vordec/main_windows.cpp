// vordec's entry point on Windows. The command line arrives in UTF-16 and is
// handed on in UTF-8, so that any file name can be given; the standard
// streams are put in binary mode, so that a source written to standard
// output and every line end in a line feed alone, byte for byte as on other
// systems.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "utf16_windows.h"

int vordec_main(int argc, char** argv);

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> arguments;
    std::vector<char*> pointers;
    try {
        for (int i = 0; i < argc; ++i) arguments.push_back(utf8_from_utf16(argv[i]));
        for (std::string& argument : arguments) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        std::fputs("vordec: out of memory\n", stderr);
        return 250;
    }
    return vordec_main(argc, pointers.data());
}
