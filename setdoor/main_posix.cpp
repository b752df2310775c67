// setdoor's entry point on POSIX systems, where the command line arrives as it is.
#include "setdoor.h"

int main(int argc, char** argv) { return setdoor_main(argc, argv); }
