#include "exception_memory.h"

#include <cstdlib>

namespace {

// Larger than the runtime's reserve (about 73 KiB with libstdc++), and as
// large as the C library takes straight from the system, so that the test
// leaves no block behind in the heap.
constexpr std::size_t reserve_bound = std::size_t{128} * 1024;

}  // namespace

bool exceptions_have_memory() {
    void* block = std::malloc(reserve_bound);
    std::free(block);
    return block != nullptr;
}
