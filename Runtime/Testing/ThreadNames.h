// Test helper: the threads of this process by the name the system lists for them (threads that
// the engine or a layer starts carry their own names). Any thread may call it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// How many threads of this process carry the name.
inline size_t CountThreadsNamed(const std::string& name)
{
    size_t count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        std::ifstream comm(task.path() / "comm");
        std::string text;
        count += std::getline(comm, text) && text == name;
    }
    return count;
}
