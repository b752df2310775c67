// The options that stand before a program's file names or text. Each takes a
// value, written `--NAME=VALUE` or `--NAME VALUE`, and `--` ends them. Only
// the options' own spellings are options: any other argument is the first
// operand, whatever it begins with, so that a command line without options
// means what it always meant.
#pragma once

#include <span>

struct LeadingOption {
    const char* name;             // such as "--code-page"
    const char* value = nullptr;  // the last value given; null when not given
};

// Fills the options that argv[1] on gives and returns the index of the first
// operand. Returns -1 when the last argument is an option that lacks its
// value, after a line on standard error that says so, headed by `program`.
int take_leading_options(const char* program, int argc, char** argv,
                         std::span<LeadingOption> options);
