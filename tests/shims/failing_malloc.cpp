// Loaded into a tool with LD_PRELOAD, makes the Nth call of malloc or
// calloc in the process fail, N taken from FAILING_MALLOC_CALL. A run for every N shows
// what the tool does when memory runs out at each place it obtains some.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// glibc's own allocator, which every other call is handed on to.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void* __libc_malloc(std::size_t size);
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);

namespace {

// Whether this call is the one to fail; then errno says so, as for a
// malloc that runs out.
bool fails_now() {
    static long calls = 0;
    static const char* failing = std::getenv("FAILING_MALLOC_CALL");
    if (failing == nullptr || ++calls != std::strtol(failing, nullptr, 10)) return false;
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" void* malloc(std::size_t size) { return fails_now() ? nullptr : __libc_malloc(size); }

extern "C" void* calloc(std::size_t count, std::size_t size) {
    return fails_now() ? nullptr : __libc_calloc(count, size);
}
