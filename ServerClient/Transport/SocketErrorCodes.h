// Socket error codes in the Windows Sockets numbering, which the protocol's error texts and the
// transport events carry whatever the platform: one table from the system's errno (and the
// resolver's EAI_ codes) to (code, symbolic name).
#pragma once

#include <cstdint>

struct SocketErrorInfo
{
    int32_t code;
    const char* name;
};

namespace SocketErrorCodes
{
// The failure of an operation on something that is not a socket; also the code of every
// failure that is not a socket error.
inline constexpr int32_t kNotSocket = 10038;
inline constexpr int32_t kTimedOut = 10060;
inline constexpr int32_t kConnectionRefused = 10061;

// The code and name for a socket errno; an errno that is no socket error gives kNotSocket.
SocketErrorInfo FromErrno(int error);
// The code and name for a getaddrinfo failure (EAI_ value; EAI_SYSTEM takes systemErrno).
SocketErrorInfo FromResolverError(int eaiError, int systemErrno);
// The symbolic name of a code; "SocketError" for a code outside the table.
const char* NameOf(int32_t code);
} // namespace SocketErrorCodes
