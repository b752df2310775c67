// vordec's entry point on Windows, where the command line arrives in UTF-16.
// A source written to standard output ends its lines in a line feed alone,
// as on other systems.
#include "utf16_windows.h"
#include "vordec.h"

int wmain(int argc, wchar_t** argv) {
    return run_main_in_utf8(argc, argv, vordec_main, "vordec: out of memory\n");
}
