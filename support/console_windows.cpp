// A console takes the programs' UTF-8 as UTF-16. The C runtime writes a
// stream's bytes to its handle as they are, so a stream that is a console
// is given a pipe instead, and a thread turns what comes out of it into
// UTF-16 for the console. Both streams share the one pipe when both are the
// console, so that their lines keep the order in which they were written.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "console.h"

namespace {

struct Relay {
    HANDLE pipe = nullptr;     // the end that the thread reads
    HANDLE console = nullptr;  // where it writes
    HANDLE thread = nullptr;
};

Relay relay;

HANDLE handle_of(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

void write_to_console(HANDLE console, const std::u16string& text) {
    std::wstring wide(text.begin(), text.end());
    for (std::size_t at = 0; at < wide.size();) {
        DWORD written = 0;
        auto count = static_cast<DWORD>(wide.size() - at);
        if (WriteConsoleW(console, wide.data() + at, count, &written, nullptr) == 0 || written == 0)
            return;
        at += written;
    }
}

DWORD WINAPI relay_to_console(void*) {
    Utf16FromUtf8 converter;
    char bytes[4096];
    DWORD got = 0;
    while (ReadFile(relay.pipe, bytes, sizeof bytes, &got, nullptr) != 0 && got != 0)
        write_to_console(relay.console, converter.convert({bytes, got}));
    write_to_console(relay.console, converter.finish());
    return 0;
}

// Points `stream` at the pipe's end `into`.
void redirect(std::FILE* stream, int into) {
    std::fflush(stream);
    _dup2(into, _fileno(stream));
}

}  // namespace

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void relay_console_streams() {
    bool out_is_console = is_console(handle_of(stdout));
    bool errors_are_console = is_console(handle_of(stderr));
    if (!out_is_console && !errors_are_console) return;
    HANDLE console = out_is_console ? handle_of(stdout) : handle_of(stderr);
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, nullptr, 0) == 0) return;
    int into = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
    if (into < 0) {
        CloseHandle(read_end);
        CloseHandle(write_end);
        return;
    }
    // The console's handle stays open for the thread after the stream's
    // descriptor is pointed elsewhere.
    HANDLE process = GetCurrentProcess();
    HANDLE kept = nullptr;
    if (DuplicateHandle(process, console, process, &kept, 0, FALSE, DUPLICATE_SAME_ACCESS) != 0) {
        relay = {read_end, kept, nullptr};
        relay.thread = CreateThread(nullptr, 0, relay_to_console, nullptr, 0, nullptr);
    }
    // Without the thread the pipe's ends close with `into`, and the streams
    // stay as they are.
    if (relay.thread != nullptr) {
        if (out_is_console) redirect(stdout, into);
        if (errors_are_console) redirect(stderr, into);
    }
    _close(into);
}

void finish_console_streams() {
    if (relay.thread == nullptr) return;
    std::fflush(stdout);
    std::fflush(stderr);
    // The pipe ends when no descriptor holds its writing end any more.
    _close(_fileno(stdout));
    _close(_fileno(stderr));
    WaitForSingleObject(relay.thread, INFINITE);
    CloseHandle(relay.thread);
    relay.thread = nullptr;
}
