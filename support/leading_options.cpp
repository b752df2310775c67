/*
 * Walks argv once from index 1, matching each argument against the caller's options. The values
 * stored are pointers into argv, not copies, so argv must outlive their use.
 */
#include "leading_options.h"

#include <cstdio>
#include <cstring>

namespace {

// The value that `argument` gives to `option` in the form `--NAME=VALUE`, an
// empty text for the bare `--NAME`, or null when it names another option.
const char* attached_value(const char* argument, const char* option) {
    std::size_t length = std::strlen(option);
    if (std::strncmp(argument, option, length) != 0) return nullptr;
    if (argument[length] == '=') return argument + length + 1;
    // A longer word that merely begins with the name, as `--code-pages` does with `--code-page`,
    // has neither ending and gives null.
    return argument[length] == '\0' ? argument + length : nullptr;
}

}  // namespace

int take_leading_options(const char* program, int argc, char** argv,
                         std::span<LeadingOption> options) {
    int index = 1;
    while (index < argc) {
        if (std::strcmp(argv[index], "--") == 0) return index + 1;
        LeadingOption* taken = nullptr;
        const char* value = nullptr;
        for (LeadingOption& option : options) {
            value = attached_value(argv[index], option.name);
            if (value != nullptr) {
                taken = &option;
                break;
            }
        }
        if (taken == nullptr) return index;
        // `--NAME` and `--NAME=` both give an empty value here; only the one without an equals
        // sign takes the next argument.
        if (*value == '\0' && std::strchr(argv[index], '=') == nullptr) {
            if (index + 1 == argc) {
                std::fflush(stdout);
                std::fprintf(stderr, "%s: %s needs a value\n", program, taken->name);
                return -1;
            }
            // The next argument is the value whatever it holds, even `--`.
            value = argv[++index];
        }
        taken->value = value;
        ++index;
    }
    // With options alone on the line, the result is argc.
    return index;
}
