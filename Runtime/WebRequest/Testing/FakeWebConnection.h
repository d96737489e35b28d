// A stand-in for the shell's web connection, for the web request module's unit tests: it
// installs a connection table whose connections answer from a test's function, delivering the
// callbacks on a thread of their own as the shell's queue does (a blocking start waits for the
// end; a redirect answer in blocking mode stops after its response, as the shell's does). An
// answer can be held until the test lets it go. Restores the table it replaced.
#pragma once

#include "Runtime/WebRequest/TransportiPhone.h"

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace webrequesttest
{
struct FakeRequest
{
    std::string method, url, body;
    foundation::HeaderFields headers;
    bool wait = false;
    uint64_t timeoutSeconds = 0;

    // The header's value, "<none>" when it was not sent.
    std::string Header(const char* name) const
    {
        const std::string* value = headers.Find(name);
        return value ? *value : std::string("<none>");
    }
};

struct FakeAnswer
{
    int64_t status = 200;
    std::string headers;             // extra "Name: value\n" lines after the status line
    std::vector<std::string> chunks; // the body
    uint64_t contentLength = 0;      // announced; 0: the chunks' total
    bool announceLength = true;      // false: no length at all (a chunked answer)
    int32_t errorNumber = 0;         // a platform failure instead of a response
    std::string errorText;
    bool noResponse = false;         // end without any callback (a transfer that just ends)
    int holdBeforeChunk = -1;        // wait for Release() before this chunk (-1: never)
};

class FakeWebConnection
{
public:
    using Answerer = std::function<FakeAnswer(const FakeRequest&)>;

    explicit FakeWebConnection(Answerer answer = nullptr) : m_Saved(GetWebConnectionFunctions()), m_Answer(std::move(answer))
    {
        Current() = this;
        WebConnectionFunctions table;
        table.create = &Create;
        table.start = &Start;
        table.isDone = [](void* c) { return static_cast<Connection*>(c)->IsDone(); };
        table.wait = [](void* c) { static_cast<Connection*>(c)->Wait(); };
        table.cancel = [](void* c) { static_cast<Connection*>(c)->Cancel(); };
        table.destroy = [](void* c) { delete static_cast<Connection*>(c); };
        SetWebConnectionFunctions(table);
    }
    ~FakeWebConnection()
    {
        Release();
        // A request released while its connection still runs is destroyed later on another
        // thread (the background worker, or a thread of its own), and its connection reports its
        // end to this object: wait for every connection made here to be gone before this object
        // goes, or that report lands in whatever the next test keeps where this object was.
        {
            std::unique_lock<std::mutex> lock(m_Shared->mutex);
            if (!m_Shared->changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_Shared->destroyed >= m_Shared->created; }))
                ADD_FAILURE() << "FakeWebConnection: " << (m_Shared->created - m_Shared->destroyed) << " of " << m_Shared->created
                              << " connections still open as it goes";
        }
        SetWebConnectionFunctions(m_Saved);
        Current() = nullptr;
    }

    void SetAnswer(Answerer answer)
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        m_Answer = std::move(answer);
    }
    std::vector<FakeRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        return m_Requests;
    }
    size_t Created()
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        return m_Shared->created;
    }
    size_t Destroyed()
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        return m_Shared->destroyed;
    }
    // Lets held answers go on.
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(m_Shared->mutex);
            m_Shared->released = true;
        }
        m_Shared->changed.notify_all();
    }
    // Holds the next answers again.
    void Rearm()
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        m_Shared->released = false;
        m_Shared->held = 0;
    }
    // Waits until every connection made so far is gone, for at most the given time; answers
    // whether they are.
    bool WaitUntilAllGone(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_Shared->mutex);
        return m_Shared->changed.wait_for(lock, limit, [&] { return m_Shared->destroyed >= m_Shared->created; });
    }
    // Waits until a held answer reached its hold (bounded generously, only against a hang).
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_Shared->mutex);
        return m_Shared->changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_Shared->held > 0; });
    }

private:
    // What a connection still touches after its start: shared, so a connection destroyed after
    // this object went (the failure the destructor reports) still writes into live memory.
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        size_t created = 0;
        size_t destroyed = 0;
        int held = 0;
        bool released = false;
    };

    struct Connection
    {
        Connection(FakeWebConnection* o, void* t, FakeRequest r) : owner(o), shared(o->m_Shared), transport(t), request(std::move(r)) {}

        FakeWebConnection* owner; // read only in Start, while this object's table is installed
        std::shared_ptr<Shared> shared;
        void* transport;
        FakeRequest request;
        // Held around every callback; Cancel takes it too (also from inside a callback).
        std::recursive_mutex mutex;
        std::condition_variable_any changed;
        bool done = false;
        std::atomic<bool> cancelled{ false };
        std::thread thread;

        bool IsDone()
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            return done;
        }
        void Wait()
        {
            std::unique_lock<std::recursive_mutex> lock(mutex);
            changed.wait(lock, [&] { return done; });
        }
        void Cancel()
        {
            {
                std::lock_guard<std::recursive_mutex> lock(mutex);
                cancelled = true;
                done = true;
            }
            changed.notify_all();
        }
        void End()
        {
            {
                std::lock_guard<std::recursive_mutex> lock(mutex);
                done = true;
            }
            changed.notify_all();
        }
        // Runs the callback unless cancelled; false once cancelled.
        template<class F> bool Deliver(F&& call)
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            if (cancelled)
                return false;
            call();
            return true;
        }
        ~Connection()
        {
            Cancel();
            if (thread.joinable())
                thread.join();
            // Notified under the lock: the owner may go as soon as it sees the count.
            std::lock_guard<std::mutex> lock(shared->mutex);
            ++shared->destroyed;
            shared->changed.notify_all();
        }
    };

    static FakeWebConnection*& Current()
    {
        static FakeWebConnection* s_Current = nullptr;
        return s_Current;
    }

    static void* Create(void* transport, const char* method, const foundation::HeaderFields& headers, const char* url)
    {
        FakeWebConnection* owner = Current();
        FakeRequest request;
        request.method = method;
        request.url = url;
        request.headers = headers;
        Connection* c = new Connection(owner, transport, std::move(request));
        std::lock_guard<std::mutex> lock(owner->m_Shared->mutex);
        ++owner->m_Shared->created;
        return c;
    }

    static void Start(void* connection, const void* body, uint32_t length, bool wait, uint64_t timeoutSeconds)
    {
        Connection* c = static_cast<Connection*>(connection);
        FakeWebConnection* owner = c->owner;
        if (body != nullptr)
            c->request.body.assign(static_cast<const char*>(body), length);
        c->request.wait = wait;
        c->request.timeoutSeconds = timeoutSeconds;
        Answerer answer;
        {
            std::lock_guard<std::mutex> lock(owner->m_Shared->mutex);
            owner->m_Requests.push_back(c->request);
            answer = owner->m_Answer;
        }
        if (c->IsDone())
            return; // cancelled before the start
        const FakeAnswer a = answer ? answer(c->request) : FakeAnswer{};
        c->thread = std::thread([c, a] { Run(*c, a); });
        if (wait)
            c->Wait();
    }

    static void Run(Connection& c, const FakeAnswer& a)
    {
        if (a.noResponse)
        {
            c.End();
            return;
        }
        if (a.errorNumber != 0)
        {
            c.Deliver([&] {
                TransportOnError(c.transport, a.errorNumber, a.errorText.c_str());
                TransportOnFinished(c.transport);
            });
            c.End();
            return;
        }
        uint64_t total = a.contentLength;
        if (total == 0)
            for (const std::string& chunk : a.chunks)
                total += chunk.size();
        const bool redirect = a.status >= 300 && a.status <= 399;
        const std::string head = "Status: HTTP/1.1 " + std::to_string(a.status) + " status\n" + a.headers;
        const uint64_t estimated = redirect || !a.announceLength ? 0 : total;
        if (!c.Deliver([&] {
                if (a.status >= 400)
                    TransportOnError(c.transport, static_cast<int32_t>(a.status), "status");
                TransportOnResponse(c.transport, a.status, estimated, head.c_str());
            }))
            return;
        if (redirect && c.request.wait)
        {
            c.End(); // stopped at the redirect
            return;
        }
        for (size_t i = 0; i < a.chunks.size(); ++i)
        {
            if (static_cast<int>(i) == a.holdBeforeChunk)
            {
                Shared& shared = *c.shared;
                std::unique_lock<std::mutex> lock(shared.mutex);
                ++shared.held;
                shared.changed.notify_all();
                // A cancelled connection stops holding too (its destruction joins this thread).
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!shared.released && !c.cancelled.load() && std::chrono::steady_clock::now() < until)
                    shared.changed.wait_for(lock, std::chrono::milliseconds(5));
            }
            const std::string& chunk = a.chunks[i];
            if (!c.Deliver([&] {
                    TransportOnData(c.transport, reinterpret_cast<const unsigned char*>(chunk.data()), static_cast<uint32_t>(chunk.size()),
                                    static_cast<uint32_t>(estimated));
                }))
                return;
        }
        c.Deliver([&] { TransportOnFinished(c.transport); });
        c.End();
    }

    WebConnectionFunctions m_Saved;
    std::shared_ptr<Shared> m_Shared = std::make_shared<Shared>();
    Answerer m_Answer;
    std::vector<FakeRequest> m_Requests;
};
} // namespace webrequesttest
