// Stand-in for the system's dispatch queues, over pthreads, POSIX semaphores and the monotonic
// clock: one main queue that the main thread drains once per frame (headless too: the media
// kit's turn of the run loop does it), concurrent global queues of three priorities, counting
// semaphores and repeating timer sources that post their handler to a queue.
// Done here: async and sync submission, semaphores with timeouts, timers (start, interval).
// Not done here: serial queues of one's own, groups, barriers, leeway (timers fire on time),
// suspension of queues.
// A wait of the main thread (a semaphore, or a synchronous call to another queue) keeps running
// the main queue's work meanwhile, so a worker's synchronous call to the main queue, made while
// the main thread waits on that worker, cannot deadlock. Any thread may call any function here;
// DrainMainQueue belongs to the main thread.
#pragma once

#include <cstdint>
#include <functional>

namespace dispatch
{
typedef std::function<void()> Work;

class Queue;

// The priorities of the global queues (the platform's values).
enum QueuePriority : int32_t
{
    kQueuePriorityHigh = 2,
    kQueuePriorityDefault = 0,
    kQueuePriorityLow = -2,
};

// Nanoseconds; a wait or a timer start of kTimeForever never ends.
constexpr int64_t kTimeForever = -1;
constexpr int64_t kNanosecondsPerSecond = 1000000000;

Queue* GetMainQueue();
// Concurrent: work runs on a small pool of threads of its own (named "Dispatch High", ...).
Queue* GetGlobalQueue(QueuePriority priority);

// Queues the work; it runs later on the queue (the main queue: at the next DrainMainQueue).
void Async(Queue* queue, Work work);
// Runs the work on the queue and returns when it has run. On the main queue from the main
// thread it runs at once (the platform would deadlock; nothing here relies on that).
void Sync(Queue* queue, Work work);

// The main thread: the thread that started the process, unless another one is named.
bool IsMainThread();
void SetMainThreadToCurrent();

// Runs the work queued on the main queue when the call began, in order; work queued while it
// runs waits for the next drain. Answers how many ran. Main thread only.
int32_t DrainMainQueue();
// Work waiting on the main queue (for tests).
int32_t PendingMainQueueWork();

// A counting semaphore: Wait takes one (waiting for a Signal when there is none), Signal gives
// one back. Wait answers 0 when it took one and non-zero when the timeout passed first.
class Semaphore
{
public:
    explicit Semaphore(int32_t value = 0);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    int32_t Wait(int64_t timeoutNanoseconds = kTimeForever);
    void Signal();

private:
    struct State;
    State* m_State;
};

// A timer source: once resumed, it posts its handler to its queue at the start time and then
// every interval (an interval of 0 fires once). A handler still running when the next time comes
// makes that firing skip. Cancel stops the firings; the destructor cancels and waits for a
// handler under way, so what the handler uses may go right after.
class TimerSource
{
public:
    explicit TimerSource(Queue* queue);
    ~TimerSource();
    TimerSource(const TimerSource&) = delete;
    TimerSource& operator=(const TimerSource&) = delete;

    // Start relative to now; leeway is accepted and ignored (firings are on time).
    void SetTimer(int64_t startNanoseconds, int64_t intervalNanoseconds, int64_t leewayNanoseconds);
    void SetEventHandler(Work handler);
    void Resume();
    void Cancel();
    bool IsCancelled() const;
    // Handlers run so far (for tests).
    int64_t FiredCount() const;

private:
    struct State;
    State* m_State;
};
} // namespace dispatch
