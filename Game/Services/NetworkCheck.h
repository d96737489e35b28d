// NetworkCheck: whether the network reaches the game's web service, asked of its check address:
// the page's head (the game utility's one blocking read, bounded by its time-outs) must hold the
// check's marker. It blocks until the request ends. The address is run-time configuration; tests
// may also replace the whole check. Main thread.
#pragma once

#include <string>

namespace Game
{
struct NetworkCheck
{
    static bool IsInternetAvailable();
    // "http://host:port/path"; empty: the check answers false.
    static inline std::string address;
    // Replaces the check (null: the page's head below).
    using Check = bool (*)();
    static void SetCheck(Check check);
    // Whether the page's head at the address holds the marker (no page: false).
    static bool PageHoldsMarker(const std::string& address);
};
} // namespace Game
