// The errors the older client raises for misuse of its data layer and for bad received text:
// one exception type carrying a kind and a message. Header only; any thread.
#pragma once

#include <stdexcept>
#include <string>

enum class LegacyErrorKind
{
    InvalidCast,
    KeyNotFound,
    DuplicateKey,
    ArgumentNull,
    Argument,
    OutOfRange,
    NullValue,
    Overflow,
    Format,
    Parse,
    InvalidOperation,
    NotImplemented,
    Socket,
    General,
};

class LegacyError : public std::runtime_error
{
public:
    LegacyError(LegacyErrorKind kind, const std::string& message) : std::runtime_error(message), m_Kind(kind) {}
    LegacyErrorKind Kind() const { return m_Kind; }

private:
    LegacyErrorKind m_Kind;
};
