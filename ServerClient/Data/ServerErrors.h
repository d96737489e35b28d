// The error kinds the newer game-server client raises. Every one derives from ServerError
// (a std::runtime_error carrying the message), so a caller that must never fail on bad input
// catches ServerError alone. Plain C++, no engine state; any thread.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

class ServerError : public std::runtime_error
{
public:
    explicit ServerError(const std::string& message) : std::runtime_error(message) {}
};

// The client's general error.
class ServerClientError : public ServerError
{
public:
    using ServerError::ServerError;
};

// The binary codec's and the packet layer's error.
class ServerCodecError : public ServerError
{
public:
    using ServerError::ServerError;
};

// A request's validator found problems; Errors() lists each of them.
class RequestValidationError : public ServerError
{
public:
    RequestValidationError(const std::string& message, std::vector<std::string> errors)
        : ServerError(message), m_Errors(std::move(errors)) {}
    const std::vector<std::string>& Errors() const { return m_Errors; }

private:
    std::vector<std::string> m_Errors;
};

#define ORVEX_SERVER_ERROR_KIND(Name, Base) \
    class Name : public Base \
    { \
    public: \
        using Base::Base; \
    };

ORVEX_SERVER_ERROR_KIND(InvalidCastError, ServerError)
ORVEX_SERVER_ERROR_KIND(KeyNotFoundError, ServerError)
ORVEX_SERVER_ERROR_KIND(ArgumentError, ServerError)
ORVEX_SERVER_ERROR_KIND(ArgumentNullError, ArgumentError)
ORVEX_SERVER_ERROR_KIND(DuplicateKeyError, ArgumentError)
ORVEX_SERVER_ERROR_KIND(OutOfRangeError, ServerError)
ORVEX_SERVER_ERROR_KIND(NullValueError, ServerError)
ORVEX_SERVER_ERROR_KIND(OverflowError, ServerError)
ORVEX_SERVER_ERROR_KIND(FormatError, ServerError)
ORVEX_SERVER_ERROR_KIND(ParseError, ServerError)
ORVEX_SERVER_ERROR_KIND(InvalidOperationError, ServerError)
ORVEX_SERVER_ERROR_KIND(NotImplementedError, ServerError)
// zlib refused a stream (inflate of bad data, or a deflate failure).
ORVEX_SERVER_ERROR_KIND(CompressionStreamError, ServerError)

#undef ORVEX_SERVER_ERROR_KIND

// A socket failure, with the system's socket error code.
class ServerSocketError : public ServerError
{
public:
    ServerSocketError(const std::string& message, int code) : ServerError(message), m_Code(code) {}
    int Code() const { return m_Code; }

private:
    int m_Code;
};
