// What the tests that run the whole Player in their process share: the build folder they lie
// in, beside whose Content/Data the Player's data folder is made. Header only.
#pragma once

#include <climits>
#include <string>
#include <unistd.h>

namespace playerrun
{
inline std::string BuildFolder()
{
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    const std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}
} // namespace playerrun
