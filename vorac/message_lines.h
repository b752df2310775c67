// Where the header line and each stored message of a source stand, kept
// while it is read, for whatever speaks of its messages afterwards. The
// warnings of the read go on to another receiver, or nowhere.
#pragma once

#include <array>
#include <cstdint>

#include "language_tables.h"
#include "source_warnings.h"

class MessageLines final : public SourceWarnings {
public:
    explicit MessageLines(SourceWarnings* passed_to) : passed_to_(passed_to) {}

    void report(const SourceWarning& warning) override {
        if (passed_to_ != nullptr) passed_to_->report(warning);
    }
    void header_read(std::int64_t line) override { header_line_ = line; }
    void message_read(std::int64_t number, std::int64_t line) override {
        if (number < static_cast<std::int64_t>(lines_.size()))
            lines_[static_cast<std::size_t>(number)] = line;
    }

    // 0 when the source has no header line.
    std::int64_t header_line() const { return header_line_; }
    // Of a message that the tables hold.
    std::int64_t message_line(std::size_t number) const { return lines_[number]; }

private:
    SourceWarnings* passed_to_;
    std::int64_t header_line_ = 0;
    std::array<std::int64_t, message_pointer_slots - 1> lines_{};
};
