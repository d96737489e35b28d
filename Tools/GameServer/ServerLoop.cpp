/*
 * Runs TCP listeners and their connections from one epoll loop. Run waits for readiness,
 * dispatches to AcceptAll, ReadFrom or FlushOutput, then runs posted tasks and ticks the handlers.
 * Input goes through recv into a per-connection buffer and on to the listener's handler; output
 * goes through Send into another buffer that FlushOutput drains as the socket allows. The
 * connection tables have no lock, so after Start they belong to the loop thread, and other threads
 * reach them by way of the task queue and its eventfd. A failed write marks a connection doomed,
 * and ReapDoomed closes it between handler calls.
 */
#include "Tools/GameServer/ServerLoop.h"

#include <arpa/inet.h>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gameserver
{
namespace serverloop_detail
{
// Epoll user data: the kind in the top byte, the listener or connection id below it.
constexpr uint64_t kKindShift = 56;
constexpr uint64_t kKindWake = 0;
constexpr uint64_t kKindListener = 1;
constexpr uint64_t kKindConnection = 2;
constexpr uint64_t kIdMask = (uint64_t(1) << kKindShift) - 1;
constexpr size_t kReadChunk = 16384;
constexpr auto kTickInterval = std::chrono::milliseconds(100);

// Packs kind and id into the one 64-bit value epoll hands back. Tag(2, 5) gives
// 0x0200000000000005: shifting right by 56 yields 2 and masking yields 5. Carrying an id rather
// than a descriptor means a late event for a closed connection finds no entry, even if the kernel
// has reused its descriptor.
uint64_t Tag(uint64_t kind, uint64_t id)
{
    return (kind << kKindShift) | (id & kIdMask);
}

bool SetNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}
} // namespace serverloop_detail

using namespace serverloop_detail;

ServerLoop::ServerLoop(ServerLoopLimits limits) : m_Limits(limits)
{
    // If either descriptor cannot be created its field stays negative, and Start then refuses to
    // run.
    m_Epoll = epoll_create1(EPOLL_CLOEXEC);
    m_Wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_Epoll >= 0 && m_Wake >= 0)
    {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = Tag(kKindWake, 0);
        epoll_ctl(m_Epoll, EPOLL_CTL_ADD, m_Wake, &ev);
    }
}

ServerLoop::~ServerLoop()
{
    // The loop thread must be joined before the descriptors it polls are closed.
    Stop();
    for (auto& [id, l] : m_Listeners)
        close(l.fd);
    m_Listeners.clear();
    if (m_Wake >= 0)
        close(m_Wake);
    if (m_Epoll >= 0)
        close(m_Epoll);
}

int ServerLoop::Listen(const std::string& host, uint16_t port, ConnectionHandler* handler, std::string* error)
{
    // Reads errno, so it must run before another call can change it.
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        return -1;
    };
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Accepts numeric IPv4 only; a host name fails here because nothing resolves it.
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
    {
        if (error)
            *error = "not an IPv4 address: " + host;
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail("socket");
    int one = 1;
    // Allows binding the port again while connections of an earlier run linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        // close may overwrite errno, and the message should describe the failed bind.
        int saved = errno;
        close(fd);
        errno = saved;
        return fail("bind");
    }
    if (listen(fd, 512) != 0)
    {
        int saved = errno;
        close(fd);
        errno = saved;
        return fail("listen");
    }
    // With port 0 the system has picked a port by now; reading the address back lets ListenerPort
    // report the real one.
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int id = m_NextListener++;
    // The handler pointer is borrowed: the loop never deletes it, so it must outlive its use here.
    m_Listeners[id] = Listener{fd, ntohs(addr.sin_port), handler};
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = Tag(kKindListener, uint64_t(id));
    epoll_ctl(m_Epoll, EPOLL_CTL_ADD, fd, &ev);
    return id;
}

uint16_t ServerLoop::ListenerPort(int listener) const
{
    auto it = m_Listeners.find(listener);
    return it == m_Listeners.end() ? 0 : it->second.port;
}

void ServerLoop::CloseListener(int listener)
{
    auto it = m_Listeners.find(listener);
    if (it == m_Listeners.end())
        return;
    // Connections accepted through this listener stay open, but HandlerOf then returns null for
    // them, and ReadFrom closes such a connection when more input arrives.
    epoll_ctl(m_Epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
    close(it->second.fd);
    m_Listeners.erase(it);
}

bool ServerLoop::Start()
{
    if (m_Running.load() || m_Epoll < 0 || m_Wake < 0)
        return false;
    // The flags and the tick time are set before the thread exists, so Run sees them from its
    // first turn.
    m_StopRequested = false;
    m_Running = true;
    m_LastTick = std::chrono::steady_clock::now();
    m_Thread = std::thread([this] { Run(); });
    return true;
}

void ServerLoop::Stop()
{
    if (!m_Running.load())
        return;
    // The flag is set before the wake, so the loop finds it when epoll_wait returns instead of
    // sleeping out the tick interval.
    m_StopRequested = true;
    uint64_t one = 1;
    ssize_t ignored = write(m_Wake, &one, sizeof(one));
    (void)ignored;
    if (m_Thread.joinable())
        m_Thread.join();
    m_Running = false;
    m_ThreadId.store(std::thread::id());
}

void ServerLoop::Post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_PostLock);
        m_Posted.push_back(std::move(task));
    }
    uint64_t one = 1;
    ssize_t ignored = write(m_Wake, &one, sizeof(one));
    (void)ignored;
}

void ServerLoop::Call(const std::function<void()>& task)
{
    // On the loop thread, queueing and waiting would deadlock, as the waiter is the one who has to
    // run the task.
    if (!m_Running.load() || IsLoopThread())
    {
        task();
        return;
    }
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
    Post([&] {
        task();
        // The mutex, condition and flag live on the caller's stack. Notifying under the lock keeps
        // the caller from returning and destroying the condition before notify_one is done.
        std::lock_guard<std::mutex> lock(doneLock);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock<std::mutex> lock(doneLock);
    // The loop runs every posted task before it exits, so this wait always ends.
    doneSignal.wait(lock, [&] { return done; });
}

void ServerLoop::RunPosted()
{
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_PostLock);
        // Taking the whole queue lets tasks run without the lock, so a task may Post again. What
        // it adds waits for the next turn, which its eventfd write starts promptly.
        tasks.swap(m_Posted);
    }
    for (auto& task : tasks)
    {
        task();
        ++m_PostedRun;
    }
}

bool ServerLoop::PeersGone() const
{
    if (!m_Connections.empty())
        return false;
    // A peer that connected, wrote and closed before the loop accepted it waits in the backlog.
    for (const auto& [id, l] : m_Listeners)
    {
        pollfd waiting{ l.fd, POLLIN, 0 };
        if (poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN))
            return false;
    }
    return true;
}

void ServerLoop::NoteLinksChanged()
{
    std::lock_guard<std::mutex> lock(m_LinksLock);
    ++m_LinkChanges;
    m_LinksChanged.notify_all();
}

bool ServerLoop::WaitForPeersGone(std::chrono::milliseconds limit)
{
    assert(!IsLoopThread() && "the loop cannot wait for itself to read");
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        if (!m_Running.load())
            return true;
        bool gone = false;
        uint64_t changes = 0;
        // The answer and the change count are taken in one loop task, so they belong together. An
        // accept or close after it raises the count, and the wait below then returns at once
        // instead of missing the signal.
        Call([&] {
            gone = PeersGone();
            std::lock_guard<std::mutex> lock(m_LinksLock);
            changes = m_LinkChanges;
        });
        if (gone)
            return true;
        // Only an accept or a close can change the answer; each one wakes this wait.
        std::unique_lock<std::mutex> lock(m_LinksLock);
        if (!m_LinksChanged.wait_until(lock, until, [&] { return m_LinkChanges != changes; }))
            return false;
    }
}

ConnectionHandler* ServerLoop::HandlerOf(const Connection& c) const
{
    auto it = m_Listeners.find(c.listener);
    return it == m_Listeners.end() ? nullptr : it->second.handler;
}

void ServerLoop::Run()
{
    m_ThreadId.store(std::this_thread::get_id());
    epoll_event events[64];
    while (!m_StopRequested.load())
    {
        // The timeout bounds the sleep, so ticks continue when no socket is active. An interrupted
        // wait returns -1, which skips the event loop below and still runs tasks and the tick.
        int n = epoll_wait(m_Epoll, events, 64, int(kTickInterval.count()));
        if (n < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i)
        {
            uint64_t kind = events[i].data.u64 >> kKindShift;
            uint64_t id = events[i].data.u64 & kIdMask;
            if (kind == kKindWake)
            {
                uint64_t count;
                // Reading resets the eventfd counter, so several posts may collapse into one wake.
                // The descriptor is non-blocking, so the read that finds zero fails and ends the
                // loop.
                while (read(m_Wake, &count, sizeof(count)) > 0)
                {
                }
            }
            else if (kind == kKindListener)
            {
                // Epoll is level-triggered here, so a listener skipped by the gate is reported
                // again on the next wait.
                if (!m_ReadGate || m_ReadGate())
                    AcceptAll(int(id));
            }
            else if (kind == kKindConnection)
            {
                // Hang-ups and errors go through ReadFrom too: recv delivers the bytes still
                // buffered before it reports the end.
                if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && (!m_ReadGate || m_ReadGate()))
                    ReadFrom(id);
                // ReadFrom may have closed the connection while handling the same event.
                if ((events[i].events & EPOLLOUT) && m_Connections.count(id))
                    FlushOutput(id);
                ReapDoomed();
            }
        }
        ReapDoomed();
        RunPosted();
        ReapDoomed();
        Tick();
        ReapDoomed();
    }
    // Tasks queued before the stop still run, which releases callers blocked in Call. CloseAll
    // follows on this thread, so OnClose keeps to the loop thread.
    RunPosted();
    CloseAll();
}

void ServerLoop::Tick()
{
    auto now = std::chrono::steady_clock::now();
    // A busy loop comes here far more often than the interval; handlers are called only once 100
    // ms have passed. A handler shared by two listeners gets two calls per tick.
    if (now - m_LastTick < kTickInterval)
        return;
    m_LastTick = now;
    for (auto& [id, l] : m_Listeners)
        if (l.handler)
            l.handler->OnTick(now);
}

void ServerLoop::AcceptAll(int listener)
{
    auto lit = m_Listeners.find(listener);
    if (lit == m_Listeners.end())
        return;
    for (;;)
    {
        int fd = accept4(lit->second.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return; // EAGAIN, or a transient error: the next readiness event retries
        // A connection over the limit is accepted and closed at once; left in the backlog, it
        // would keep the listener readable and the loop spinning.
        if (m_Connections.size() >= m_Limits.maxConnections)
        {
            close(fd);
            NoteLinksChanged(); // out of the backlog all the same
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        ConnectionId id = m_NextConnection++;
        Connection c;
        c.fd = fd;
        c.listener = listener;
        // The entry exists before OnOpen runs, so the handler can already Send to this id.
        m_Connections.emplace(id, std::move(c));
        m_ConnectionByFd[fd] = id;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = Tag(kKindConnection, id);
        epoll_ctl(m_Epoll, EPOLL_CTL_ADD, fd, &ev);
        if (ConnectionHandler* h = lit->second.handler)
            h->OnOpen(id);
        NoteLinksChanged();
    }
}

void ServerLoop::ReadFrom(ConnectionId id)
{
    uint8_t chunk[kReadChunk];
    for (;;)
    {
        // Looked up afresh each round, since the handler call in the previous round may have
        // erased the entry.
        auto it = m_Connections.find(id);
        if (it == m_Connections.end())
            return;
        if (it->second.doomed)
            return;
        ssize_t got = recv(it->second.fd, chunk, sizeof(chunk), 0);
        if (got > 0 && it->second.closing)
            continue; // input after the goodbye is ignored
        // Zero means the peer finished sending. EAGAIN and EINTR are no failures: they fall
        // through to the return below, and epoll reports any remaining input again.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            Close(id);
            return;
        }
        if (got < 0)
            return;
        Connection& c = it->second;
        c.input.insert(c.input.end(), chunk, chunk + got);
        ConnectionHandler* h = HandlerOf(c);
        if (!h)
        {
            Close(id);
            return;
        }
        ptrdiff_t used = h->OnData(id, c.input.data(), c.input.size());
        auto again = m_Connections.find(id); // the handler may have closed it
        if (again == m_Connections.end())
            return;
        if (used < 0)
        {
            Close(id);
            return;
        }
        Connection& c2 = again->second;
        // Keeps the unused tail for the next call: with 10 bytes buffered and 6 used, 4 move to
        // the front and new input is appended to them. The min guards against a handler claiming
        // more than it was given.
        c2.input.erase(c2.input.begin(), c2.input.begin() + std::min<size_t>(size_t(used), c2.input.size()));
        // Checked after the handler has consumed its share, so the limit applies to a message that
        // stays incomplete, not to total traffic.
        if (c2.input.size() > m_Limits.maxReadBuffer)
        {
            Close(id);
            return;
        }
    }
}

bool ServerLoop::Send(ConnectionId id, const uint8_t* data, size_t size)
{
    auto it = m_Connections.find(id);
    if (it == m_Connections.end())
        return false;
    Connection& c = it->second;
    if (c.doomed)
        return false;
    // Counts unsent bytes only. With the default limit of 8388608, 8000000 pending plus 500000 new
    // gives 8500000, so the connection is doomed and none of the new data is queued.
    if (c.output.size() - c.outputSent + size > m_Limits.maxWriteBuffer)
    {
        Doom(id);
        return false;
    }
    c.output.insert(c.output.end(), data, data + size);
    FlushOutput(id);
    // True means the bytes were queued or handed to the kernel, not that the peer received them.
    return !c.doomed;
}

void ServerLoop::FlushOutput(ConnectionId id)
{
    auto it = m_Connections.find(id);
    if (it == m_Connections.end())
        return;
    Connection& c = it->second;
    if (c.doomed)
        return;
    while (c.outputSent < c.output.size())
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that could end the process.
        ssize_t sent = send(c.fd, c.output.data() + c.outputSent, c.output.size() - c.outputSent, MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == EINTR)
                continue;
            Doom(id);
            return;
        }
        c.outputSent += size_t(sent);
    }
    if (c.outputSent == c.output.size())
    {
        c.output.clear();
        c.outputSent = 0;
        if (c.closing)
        {
            Doom(id);
            return;
        }
    }
    else if (c.outputSent > (size_t(1) << 16))
    {
        // Sent bytes are dropped only past 65536, so small partial sends do not shift the buffer
        // each time. With 70000 of 100000 sent, the remaining 30000 move to the front.
        c.output.erase(c.output.begin(), c.output.begin() + c.outputSent);
        c.outputSent = 0;
    }
    UpdateInterest(c, id);
}

void ServerLoop::UpdateInterest(Connection& c, ConnectionId id)
{
    // EPOLLOUT is requested only while output is pending; a socket with room is always writable
    // and would wake the loop endlessly.
    bool want = c.outputSent < c.output.size();
    if (want == c.wantWrite)
        return;
    c.wantWrite = want;
    epoll_event ev{};
    ev.events = EPOLLIN | (want ? EPOLLOUT : 0u);
    ev.data.u64 = Tag(kKindConnection, id);
    epoll_ctl(m_Epoll, EPOLL_CTL_MOD, c.fd, &ev);
}

void ServerLoop::Close(ConnectionId id)
{
    auto it = m_Connections.find(id);
    if (it == m_Connections.end())
        return;
    int fd = it->second.fd;
    ConnectionHandler* h = HandlerOf(it->second);
    // The entry is erased before OnClose runs, so a handler that calls Send or Close on this id
    // finds nothing and cannot recurse. The handler is looked up first, as that needs the entry.
    epoll_ctl(m_Epoll, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    m_ConnectionByFd.erase(fd);
    m_Connections.erase(it);
    if (h)
        h->OnClose(id);
    NoteLinksChanged();
}

void ServerLoop::Doom(ConnectionId id)
{
    auto it = m_Connections.find(id);
    // A connection enters the list once, however many sends fail before it is reaped.
    if (it == m_Connections.end() || it->second.doomed)
        return;
    it->second.doomed = true;
    m_Doomed.push_back(id);
}

void ServerLoop::ReapDoomed()
{
    // A handler's OnClose may doom further connections (its goodbyes fail too): repeat.
    while (!m_Doomed.empty())
    {
        // Swapped out first because OnClose can append to m_Doomed, which would invalidate an
        // iteration over it.
        std::vector<ConnectionId> doomed;
        doomed.swap(m_Doomed);
        for (ConnectionId id : doomed)
            Close(id);
    }
}

void ServerLoop::CloseWhenFlushed(ConnectionId id)
{
    auto it = m_Connections.find(id);
    if (it == m_Connections.end())
        return;
    it->second.closing = true;
    // With nothing pending this dooms the connection straight away; otherwise a later EPOLLOUT
    // finishes the job.
    FlushOutput(id);
}

void ServerLoop::CloseAll()
{
    ReapDoomed();
    // Ids are copied because Close erases from the map, and OnClose may close others; Close
    // ignores an id already gone.
    std::vector<ConnectionId> ids;
    ids.reserve(m_Connections.size());
    for (auto& [id, c] : m_Connections)
        ids.push_back(id);
    for (ConnectionId id : ids)
        Close(id);
}
} // namespace gameserver
