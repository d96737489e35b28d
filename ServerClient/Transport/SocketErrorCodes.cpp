/*
 * Translates errno values and resolver failures into Windows Sockets numbers with names, and finds
 * the name that belongs to a number. Errno lookups and name lookups scan the same table, so a row
 * added there serves both directions. Resolver results without an errno counterpart are separate
 * constants that the name lookup visits afterwards. The data is constant, so lookups need no lock.
 */
#include "ServerClient/Transport/SocketErrorCodes.h"

#include <cerrno>
#include <initializer_list>
#include <netdb.h>

namespace socketerrorcodes_detail
{
struct Row
{
    int error;
    SocketErrorInfo info;
};

// errno -> Windows Sockets number. Linux has no WSA equivalent for EPIPE: a write on a socket
// whose peer has gone is reported as a shut-down socket.
const Row kErrnoTable[] = {
    {EINTR, {10004, "Interrupted"}},
    {EBADF, {10009, "BadDescriptor"}},
    {EACCES, {10013, "AccessDenied"}},
    {EPERM, {10013, "AccessDenied"}},
    {EFAULT, {10014, "Fault"}},
    {EINVAL, {10022, "InvalidArgument"}},
    {EMFILE, {10024, "TooManyOpenSockets"}},
    {EWOULDBLOCK, {10035, "WouldBlock"}},
    {EINPROGRESS, {10036, "InProgress"}},
    {EALREADY, {10037, "AlreadyInProgress"}},
    {ENOTSOCK, {10038, "NotSocket"}},
    {EDESTADDRREQ, {10039, "DestinationAddressRequired"}},
    {EMSGSIZE, {10040, "MessageSize"}},
    {EPROTOTYPE, {10041, "ProtocolType"}},
    {ENOPROTOOPT, {10042, "ProtocolOption"}},
    {EPROTONOSUPPORT, {10043, "ProtocolNotSupported"}},
    {ESOCKTNOSUPPORT, {10044, "SocketNotSupported"}},
    {EOPNOTSUPP, {10045, "OperationNotSupported"}},
    {EPFNOSUPPORT, {10046, "ProtocolFamilyNotSupported"}},
    {EAFNOSUPPORT, {10047, "AddressFamilyNotSupported"}},
    {EADDRINUSE, {10048, "AddressAlreadyInUse"}},
    {EADDRNOTAVAIL, {10049, "AddressNotAvailable"}},
    {ENETDOWN, {10050, "NetworkDown"}},
    {ENETUNREACH, {10051, "NetworkUnreachable"}},
    {ENETRESET, {10052, "NetworkReset"}},
    {ECONNABORTED, {10053, "ConnectionAborted"}},
    {ECONNRESET, {10054, "ConnectionReset"}},
    {ENOBUFS, {10055, "NoBufferSpaceAvailable"}},
    {EISCONN, {10056, "IsConnected"}},
    {ENOTCONN, {10057, "NotConnected"}},
    {ESHUTDOWN, {10058, "Shutdown"}},
    {EPIPE, {10058, "Shutdown"}},
    {ETOOMANYREFS, {10059, "TooManyReferences"}},
    {ETIMEDOUT, {10060, "TimedOut"}},
    {ECONNREFUSED, {10061, "ConnectionRefused"}},
    {ELOOP, {10062, "NameLoop"}},
    {ENAMETOOLONG, {10063, "NameTooLong"}},
    {EHOSTDOWN, {10064, "HostDown"}},
    {EHOSTUNREACH, {10065, "HostUnreachable"}},
};

// Same pair as the ENOTSOCK row, so the code alone doesn't tell a real non-socket descriptor from
// an errno that has no row.
const SocketErrorInfo kNotSocketInfo = {10038, "NotSocket"};
// These four have no row in the errno table, so NameOf has to list them itself; a constant added
// here needs adding there too.
const SocketErrorInfo kHostNotFound = {11001, "HostNotFound"};
const SocketErrorInfo kTryAgain = {11002, "TryAgain"};
const SocketErrorInfo kNoRecovery = {11003, "NoRecovery"};
const SocketErrorInfo kNoData = {11004, "NoData"};
} // namespace socketerrorcodes_detail

namespace SocketErrorCodes
{
// The first matching row wins. On Linux EAGAIN has the same value as EWOULDBLOCK, so it gives
// 10035 without a row of its own. Zero has no row and ends in the fallback, 10038.
SocketErrorInfo FromErrno(int error)
{
    for (const auto& row : socketerrorcodes_detail::kErrnoTable)
        if (row.error == error)
            return row.info;
    return socketerrorcodes_detail::kNotSocketInfo;
}

SocketErrorInfo FromResolverError(int eaiError, int systemErrno)
{
    using namespace socketerrorcodes_detail;
    switch (eaiError)
    {
    case EAI_AGAIN: return kTryAgain;
    case EAI_FAIL: return kNoRecovery;
#ifdef EAI_NODATA
    // Not part of POSIX, so some systems lack the macro; hence the guard.
    case EAI_NODATA: return kNoData;
#endif
    // Failures with a socket counterpart go through the errno table, which keeps number and name
    // in one place: EAI_FAMILY becomes EAFNOSUPPORT and so 10047.
    case EAI_FAMILY: return FromErrno(EAFNOSUPPORT);
    case EAI_SOCKTYPE: return FromErrno(ESOCKTNOSUPPORT);
    case EAI_MEMORY: return FromErrno(ENOBUFS);
    // Here the real reason is in errno, which the caller has to save right after getaddrinfo,
    // before another call overwrites it.
    case EAI_SYSTEM: return FromErrno(systemErrno);
    // EAI_NONAME has no case of its own and ends here as 11001.
    default: return kHostNotFound;
    }
}

const char* NameOf(int32_t code)
{
    using namespace socketerrorcodes_detail;
    // 10013 and 10058 stand in two rows each. Both rows carry the same name, so it doesn't matter
    // which is found first; keep them equal.
    for (const auto& row : kErrnoTable)
        if (row.info.code == code)
            return row.info.name;
    for (const SocketErrorInfo* info : {&kHostNotFound, &kTryAgain, &kNoRecovery, &kNoData})
        if (info->code == code)
            return info->name;
    return "SocketError";
}
} // namespace SocketErrorCodes
