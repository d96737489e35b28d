/*
 * Checks a web address, then starts the opener program with it and returns without waiting. One
 * mutex guards the program name and the count of running openers. OpenSystemURL raises the count,
 * and a detached thread per opener lowers it once the child is collected, which wakes
 * WaitForSystemUrlOpeners.
 */
#include "Plugins/SystemUrlOpener.h"

#include <cctype>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace systemurlopener_detail
{
std::mutex s_Mutex;
std::condition_variable s_Exited;
std::string s_Program = "xdg-open";
int s_Running = 0;

constexpr size_t kMaxUrlLength = 8192;

// The prefix must be lower case, as only the text is folded. A shorter text stops the loop at its
// terminator, which equals no prefix character.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix)
            return false;
    return true;
}
} // namespace systemurlopener_detail

bool IsOpenableWebUrl(const char* url)
{
    using namespace systemurlopener_detail;
    if (url == nullptr)
        return false;
    const size_t length = std::strlen(url);
    if (length > kMaxUrlLength)
        return false;
    size_t hostStart = 0;
    if (StartsWithNoCase(url, "https://"))
        hostStart = 8;
    else if (StartsWithNoCase(url, "http://"))
        hostStart = 7;
    else
        return false;
    // A host must follow: not empty, not straight into a path, query or fragment.
    if (url[hostStart] == '\0' || url[hostStart] == '/' || url[hostStart] == '?' || url[hostStart] == '#')
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        // Refuses control characters, the space and DEL; bytes from 0x80 up pass.
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool OpenSystemURL(const char* url)
{
    using namespace systemurlopener_detail;
    if (!IsOpenableWebUrl(url))
        return false;
    std::string program;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Copied so that the lock is not held during the spawn.
        program = s_Program;
    }
    std::string address = url;
    // The argument vector takes writable characters, hence the local copies.
    char* argv[] = { program.data(), address.data(), nullptr };
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Counted before the thread exists, so its decrement cannot come first.
        ++s_Running;
    }
    // Collected on a thread of its own so that no exited opener lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        // A wait interrupted by a signal is tried again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        std::lock_guard<std::mutex> lock(s_Mutex);
        --s_Running;
        s_Exited.notify_all();
    }).detach();
    return true;
}

void SetSystemUrlOpenerProgram(std::string program)
{
    std::lock_guard<std::mutex> lock(systemurlopener_detail::s_Mutex);
    systemurlopener_detail::s_Program = program.empty() ? "xdg-open" : std::move(program);
}

void WaitForSystemUrlOpeners()
{
    using namespace systemurlopener_detail;
    std::unique_lock<std::mutex> lock(s_Mutex);
    s_Exited.wait(lock, [] { return s_Running == 0; });
}
