// The programs write UTF-8. A Windows console shows those bytes in its own
// code page (437 or 850 by default), so there every character above ASCII
// would show as two or three wrong ones; it is given UTF-16 instead, and a
// file or a pipe keeps the bytes exactly as on other systems.
#pragma once

#include <string>
#include <string_view>

// UTF-8 that arrives in pieces, as writes give it, turned into UTF-16: a
// character cut between two pieces is held back until its last byte comes.
// Bytes that are no UTF-8 become U+FFFD each, as a console shows them.
class Utf16FromUtf8 {
public:
    // The UTF-16 of what `bytes` completes, after the bytes held back.
    std::u16string convert(std::string_view bytes);
    // The bytes still held back, when no more will come.
    std::u16string finish();

private:
    std::string held_;
};

#ifdef _WIN32
#include <windows.h>

// Whether `handle` is a console, which takes text as UTF-16, and not a
// file, a pipe or a device, which take the bytes.
bool is_console(HANDLE handle);

// From here on, standard output and standard error, where they are a
// console, go to it as UTF-16 through a thread of their own; the others are
// left as they are, and so are all where that cannot be set up.
void relay_console_streams();

// Writes out what the streams hold and waits until the console has shown
// it; the streams are closed.
void finish_console_streams();
#endif
