/*
 * Changes one signal's disposition, process-wide.
 */
#include "file_size_limit.h"

#include <csignal>

// An ignored signal stays ignored across exec.
void let_writes_past_the_size_limit_fail() { std::signal(SIGXFSZ, SIG_IGN); }
