// Where the compiled language file goes. A regular file (or a path that
// names nothing yet) is written to a fresh temporary file beside it and
// renamed over it only once everything is on disk, so a failed compile leaves
// the previous file exactly as it was. Anything else, such as a device or a
// FIFO, is written straight through.
//
// While the temporary file exists, every signal that would end the program
// (a hangup, Ctrl-C or Ctrl-\ at the terminal, a closed pipe, a timer or CPU
// limit, kill without -9), save the processor's report of a fault in the
// program itself, removes it and then ends the program as that signal would
// have; a signal that the program was started with ignored stays ignored.
// Only one output file is open at a time. On Windows the system itself
// deletes the temporary file when the program ends before the file is put in
// place, however it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class OutputFile {
public:
    virtual ~OutputFile() = default;
    // Writes `count` items of `size` bytes; true when every item was taken.
    virtual bool write_items(const std::uint8_t* data, std::size_t size, std::size_t count) = 0;
    // Puts the written file in place; false when that fails.
    virtual bool commit() = 0;
    // Gives up after a failed write, leaving the output path as it was.
    virtual void abandon() = 0;
    // Whether the commit puts the written file in place of the path's
    // previous one, rather than ending a stream written straight through.
    virtual bool replaces_a_file() const = 0;
    // Why the last write or commit failed, in the system's words.
    virtual const char* failure_reason() const = 0;
};

// Null when the path cannot be written: a directory, a missing directory, a
// file the caller may not write.
std::unique_ptr<OutputFile> open_output_file(const char* path);

// Why the last open_output_file gave null, in the system's words.
const char* open_failure_reason();

// True when both paths name one existing file, through any links; a hard link counts.
bool same_file(const char* first, const char* second);
