/*
 * Lists the names in a test's directory, sorted because directory_iterator promises no order, so
 * that tests can compare whole lists.
 */
#include <algorithm>
#include <filesystem>

#include "process.h"

std::vector<std::string> entries(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}
