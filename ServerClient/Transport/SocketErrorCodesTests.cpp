/*
 * Pins the errno and resolver mappings to literal numbers and names, so a change to a covered row
 * fails here.
 */
#include "ServerClient/Transport/SocketErrorCodes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>
#include <string>

TEST(SocketErrorCodesTests, ErrnoMapsToWindowsSocketsNumbers)
{
    struct Case
    {
        int error;
        int32_t code;
        const char* name;
    };
    // EPIPE is listed because it shares 10058 with ESHUTDOWN. The last two rows cover the
    // fallback, including zero, which gets no special treatment.
    const Case cases[] = {
        {ECONNREFUSED, 10061, "ConnectionRefused"},
        {ECONNRESET, 10054, "ConnectionReset"},
        {ETIMEDOUT, 10060, "TimedOut"},
        {ENETUNREACH, 10051, "NetworkUnreachable"},
        {EHOSTUNREACH, 10065, "HostUnreachable"},
        {EADDRINUSE, 10048, "AddressAlreadyInUse"},
        {ECONNABORTED, 10053, "ConnectionAborted"},
        {ENOTCONN, 10057, "NotConnected"},
        {EPIPE, 10058, "Shutdown"},
        {EWOULDBLOCK, 10035, "WouldBlock"},
        {EINPROGRESS, 10036, "InProgress"},
        {ENOTSOCK, 10038, "NotSocket"},
        {ENOENT, 10038, "NotSocket"}, // not a socket error at all
        {0, 10038, "NotSocket"},
    };
    for (const Case& c : cases)
    {
        // Adds the errno to a failure's output, which tells the rows of the loop apart.
        SCOPED_TRACE(c.error);
        SocketErrorInfo info = SocketErrorCodes::FromErrno(c.error);
        EXPECT_EQ(c.code, info.code);
        EXPECT_STREQ(c.name, info.name);
    }
}

TEST(SocketErrorCodesTests, ResolverFailuresAndNames)
{
    // EAI_NONAME checks the default case. The second argument is zero because it matters for
    // EAI_SYSTEM alone.
    EXPECT_EQ(11001, SocketErrorCodes::FromResolverError(EAI_NONAME, 0).code);
    EXPECT_EQ(11002, SocketErrorCodes::FromResolverError(EAI_AGAIN, 0).code);
    EXPECT_EQ(10061, SocketErrorCodes::FromResolverError(EAI_SYSTEM, ECONNREFUSED).code);
    EXPECT_STREQ("ConnectionRefused", SocketErrorCodes::NameOf(10061));
    // Found in the separate resolver constants, after the errno table has given no match.
    EXPECT_STREQ("HostNotFound", SocketErrorCodes::NameOf(11001));
    EXPECT_STREQ("SocketError", SocketErrorCodes::NameOf(12345));
}
