// The scan of address-space limits that every program goes through: under
// each limit the run ends with a documented status, never a signal. Below
// the program's start-up needs the system cannot load it (127); above them
// it either does its work (0) or runs out of memory (250), and then leaves
// its files as they were.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "process.h"

// `files` are the names the folder holds after every run; `check_out_of_memory`
// looks at a run that ended with 250.
inline void expect_only_documented_statuses_short_of_memory(
    const std::vector<std::string>& argv, const ProcessOptions& options,
    const std::function<void()>& prepare, const std::function<std::vector<std::string>()>& files,
    const std::vector<std::string>& files_left,
    const std::function<void(const ProcessResult&)>& check_out_of_memory) {
    bool started = false;
    int out_of_memory = 0;
    int last_status = -1;
    run_short_of_memory(argv, options, prepare, [&](long limit, const ProcessResult& r) {
        SCOPED_TRACE("limit " + std::to_string(limit) + ": " + r.err);
        last_status = r.status;
        EXPECT_EQ(r.signal, 0);
        if (!started && r.status == 127) return;
        started = true;
        EXPECT_TRUE(r.status == 0 || r.status == 250) << r.status;
        EXPECT_EQ(files(), files_left);
        if (r.status != 250) return;
        ++out_of_memory;
        check_out_of_memory(r);
    });
    EXPECT_GT(out_of_memory, 0);
    EXPECT_EQ(last_status, 0);
}
