// Whether a failed allocation can be reported at all. Before main, the C++
// runtime takes a reserve from which it makes the exception that tells of
// a failed allocation; where the reserve could not be had, such a failure
// ends the program by abort instead of reaching the handler that gives the
// status for it.
#pragma once

// True when a block at least as large as that reserve can be had now, and
// so could be had then: nothing that the programs obtain before this call
// is given back. Call it before anything that can throw.
bool exceptions_have_memory();
