// vordec as a function of its command line, in UTF-8, returning its exit status;
// each system's entry point calls it (main_posix.cpp, main_windows.cpp).
#pragma once

int vordec_main(int argc, char** argv);
