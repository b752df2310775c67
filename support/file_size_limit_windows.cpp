// Windows sets no limit on the size of the files a process writes.
#include "file_size_limit.h"

void let_writes_past_the_size_limit_fail() {}
