// NetworkCheck: whether the network reaches the game's web service, asked of its check address
// (a GET that must answer 200 within a few seconds). It blocks until the request ends. The
// address is run-time configuration; tests may also replace the whole check. Main thread.
#pragma once

#include <string>

namespace Game
{
struct NetworkCheck
{
    static bool IsInternetAvailable();
    // "http://host:port/path"; empty: the check answers false.
    static inline std::string address;
    // Replaces the check (null: the request above).
    using Check = bool (*)();
    static void SetCheck(Check check);
    // The request itself, for an address of the form above.
    static bool RequestAnswers(const std::string& address, int seconds);
};
} // namespace Game
