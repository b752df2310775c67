// vordec's entry point on POSIX systems, where the command line arrives as it is.
#include "vordec.h"

int main(int argc, char** argv) { return vordec_main(argc, argv); }
