// The kit's visual-debugger connections: a TCP stream to a debugger host, or a file, each taking
// one text line per record.
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace physx
{
namespace
{
// Writes camera records as text to either a socket or a file, through one connection class that
// holds just one of the two. The manager opens the target and returns a connection only once it is
// usable, otherwise null. The caller then owns the connection and ends it with release, which
// closes the target and deletes the object.
class LineConnection final : public PxVisualDebuggerConnection
{
public:
    // Takes a connected socket (file null) or an open file (socket -1).
    LineConnection(int socket, std::FILE* file) : m_Socket(socket), m_File(file) {}
    void release() override
    {
        if (m_Socket >= 0)
            ::close(m_Socket);
        if (m_File != nullptr)
            std::fclose(m_File);
        delete this;
    }
    bool isConnected() const override { return m_Socket >= 0 || m_File != nullptr; }
    void setVisualDebuggerFlags(PxU32 flags) override { m_Flags |= flags; }
    PxU32 getVisualDebuggerFlags() const override { return m_Flags; }
    void updateCamera(const char* name, const PxVec3& origin, const PxVec3& up, const PxVec3& target) override
    {
        char line[256];
        const int n = std::snprintf(line, sizeof(line), "camera %s %g %g %g %g %g %g %g %g %g\n", name, double(origin.x), double(origin.y),
                                    double(origin.z), double(up.x), double(up.y), double(up.z), double(target.x), double(target.y),
                                    double(target.z));
        // snprintf returns the length the full text needs, so a record that doesn't fit is dropped
        // whole instead of being sent without its line end.
        if (n <= 0 || size_t(n) >= sizeof(line))
            return;
        // A file is flushed after each record, so its lines are handed to the system at once. On
        // the non-blocking socket a full send buffer only loses the record, while other errors end
        // the connection; MSG_NOSIGNAL makes a closed peer such an error instead of a signal that
        // could kill the process.
        if (m_File != nullptr)
        {
            std::fwrite(line, 1, size_t(n), m_File);
            std::fflush(m_File);
        }
        else if (m_Socket >= 0 && ::send(m_Socket, line, size_t(n), MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        {
            // The debugger went away: the connection ends.
            ::close(m_Socket);
            // Makes isConnected report false and keeps release from closing the descriptor a
            // second time.
            m_Socket = -1;
        }
    }

private:
    int m_Socket;
    std::FILE* m_File;
    PxU32 m_Flags = 0;
};

class KitConnectionManager final : public PxVisualDebuggerConnectionManager
{
public:
    PxVisualDebuggerConnection* connect(const char* host, int port, PxU32 timeoutMs, PxU32) override
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        char service[16];
        std::snprintf(service, sizeof(service), "%d", port);
        // Without a host name the connection goes to the local machine.
        if (::getaddrinfo(host != nullptr && host[0] != 0 ? host : "127.0.0.1", service, &hints, &found) != 0 || found == nullptr)
            return nullptr;
        // Non-blocking, so that connect returns at once and the wait is bounded by the poll below;
        // later sends don't stall the caller either.
        const int s = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        bool connected = false;
        if (s >= 0)
        {
            if (::connect(s, found->ai_addr, found->ai_addrlen) == 0)
                connected = true;
            else if (errno == EINPROGRESS)
            {
                // Becoming writable means only that the attempt has finished. SO_ERROR tells
                // whether it succeeded: a refused connection also wakes the poll.
                pollfd p{ s, POLLOUT, 0 };
                int error = 0;
                socklen_t length = sizeof(error);
                connected = ::poll(&p, 1, int(timeoutMs)) == 1 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
        }
        ::freeaddrinfo(found);
        if (!connected)
        {
            if (s >= 0)
                ::close(s);
            return nullptr;
        }
        return new LineConnection(s, nullptr);
    }
    PxVisualDebuggerConnection* connectFile(const char* path, PxU32) override
    {
        // Opening for writing empties a file that already exists.
        std::FILE* file = path != nullptr ? std::fopen(path, "wb") : nullptr;
        return file != nullptr ? new LineConnection(-1, file) : nullptr;
    }
};
} // namespace

PxVisualDebuggerConnectionManager* kit::KitPhysics::getVisualDebuggerConnectionManager()
{
    // One manager, built on the first call and shared by all callers, who must not delete it.
    static KitConnectionManager s_Manager;
    return &s_Manager;
}
} // namespace physx
