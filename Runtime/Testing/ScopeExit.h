// Scope guards for tests: whatever a test changes in a global goes back when the scope ends,
// however the test leaves it (an assertion that returns early included).
#pragma once

#include <utility>

namespace testsupport
{
// Runs its action when the scope ends.
template <class Action>
class ScopeExit
{
public:
    explicit ScopeExit(Action action) : m_Action(std::move(action)) {}
    ~ScopeExit() { m_Action(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action m_Action;
};

// Puts a value back as it was when the scope began.
template <typename T>
class RestoreOnExit
{
public:
    explicit RestoreOnExit(T& value) : m_Value(value), m_Saved(value) {}
    ~RestoreOnExit() { m_Value = m_Saved; }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;

private:
    T& m_Value;
    T m_Saved;
};
} // namespace testsupport
