// Where the translation check tells what it found. VORAC prints each
// finding as a line under its limits; vordec shows each at its message.
#pragma once

#include <cstddef>
#include <cstdint>

enum class CheckFinding : std::uint8_t {
    error,    // the translation is refused for it
    warning,  // it is compiled all the same
    note,     // what the reference has in its place, told after an error
};

class TranslationFindings {
public:
    // A finding about the translation's message `message`, or about the
    // count of messages, which is told at the first missing or extra one;
    // the text is the check's line without its place, at `file`'s `line`
    // (0 for the file as a whole), the translation's or, for a note, the
    // reference's.
    virtual void report_finding(CheckFinding kind, std::size_t message, const char* file,
                                std::int64_t line, const char* text) = 0;

protected:
    ~TranslationFindings() = default;
};
