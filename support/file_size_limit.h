// A write past the largest file the system lets the process write (ulimit -f)
// would end the program by SIGXFSZ, with no word of what failed and, for an
// output written beside its target, the temporary file left behind. With the
// signal ignored for the whole run, such a write fails with EFBIG instead and
// is reported as the write failure it is.
#pragma once

// Called first thing in main. Where the system sets no such limit, as on
// Windows, it does nothing.
void let_writes_past_the_size_limit_fail();
