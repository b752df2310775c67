// setdoor's entry point on Windows, where the command line arrives in
// UTF-16; a new text reaches setdoor in UTF-8.
#include "setdoor.h"
#include "utf16_windows.h"

int wmain(int argc, wchar_t** argv) {
    return run_main_in_utf8(argc, argv, setdoor_main, "setdoor: out of memory\n");
}
