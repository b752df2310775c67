// VORAC's entry point on POSIX systems, where the command line arrives as it is.
#include "vorac.h"

int main(int argc, char** argv) { return vorac_main(argc, argv); }
