// NetworkCheck: whether the network is reachable, as the session asks before it shows a
// connection-loss dialog: the game utility's connectivity check (the head of a fixed page must
// hold a marker), which blocks until its request ends. Tests may replace the whole check.
// Main thread.
#pragma once

namespace Game
{
struct NetworkCheck
{
    static bool IsInternetAvailable();
    // Replaces the check (null: GameUtility::HasInternetConnection).
    using Check = bool (*)();
    static void SetCheck(Check check);
};
} // namespace Game
