// Where the header line and each stored message of a source stand: filled
// by the reader where the caller asks for it, for whatever speaks of the
// messages after the read.
#pragma once

#include <array>
#include <cstdint>

#include "language_file_format.h"

struct MessageLocations {
    std::int64_t header_line = 0;  // 0 when the source has no header line
    // By message number, of the messages that the tables hold.
    std::array<std::int64_t, max_messages> message_lines{};
};
