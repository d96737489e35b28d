// NetworkCheck: whether the network reaches the game's web service, asked of its check address:
// the page's head (the game utility's one blocking read, bounded by its time-outs) must hold the
// check's marker. It blocks until the request ends. The page is the game web service's own check
// page unless an address is configured; tests may also replace the whole check. Main thread.
#pragma once

#include <string>

namespace Game
{
struct NetworkCheck
{
    static bool IsInternetAvailable();
    // "http://host:port/path" of the check page; empty: the game's own web service's check page
    // (the session's web address and the check path), once the version check has chosen it.
    static inline std::string address;
    // The page the check reads: the address above, else the web service's check page; empty
    // while neither is known (the check then answers false).
    static std::string CheckAddress();
    // Replaces the check (null: the page's head below).
    using Check = bool (*)();
    static void SetCheck(Check check);
    // Whether the page's head at the address holds the marker (no page: false).
    static bool PageHoldsMarker(const std::string& address);
};
} // namespace Game
