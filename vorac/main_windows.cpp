// VORAC's entry point on Windows, where the command line arrives in UTF-16.
#include "utf16_windows.h"
#include "vorac.h"

int wmain(int argc, wchar_t** argv) {
    return run_main_in_utf8(argc, argv, vorac_main, "Unable to allocate memory\n");
}
