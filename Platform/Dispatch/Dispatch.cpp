/*
 * Runs queued callables on a main queue, which the main thread empties itself, and on three pools
 * whose threads start on demand and end when idle. Async puts work under a queue's mutex, and
 * PoolThread or DrainMainQueue takes it out and runs it with the mutex released. Sync is Async
 * plus a Semaphore. A blocked main thread sleeps on the main queue's condition, so
 * Semaphore::Signal and finished timer posts also notify there. Timers share one thread that holds
 * the schedule and hands due handlers to Async. Locks nest from the timer thread's mutex to a
 * record's or a queue's, not the other way.
 */
#include "Platform/Dispatch/Dispatch.h"

#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dispatch
{
namespace dispatch_detail
{
typedef std::chrono::steady_clock Clock; // CLOCK_MONOTONIC

// The process's first thread: namespace-scope objects are made before main() runs.
std::atomic<pthread_t> s_MainThread{ pthread_self() };

// An idle pool thread ends after this long without work.
constexpr auto kIdleThreadLifetime = std::chrono::seconds(2);

class QueueBase
{
public:
    virtual ~QueueBase() = default;
};
} // namespace dispatch_detail

// m_Mutex guards the work list and both counters. The name pointer is stored without a copy, so
// the text must outlive the queue; the names given here are literals.
class Queue : public dispatch_detail::QueueBase
{
public:
    Queue(bool main, const char* name, int32_t maxThreads) : m_Main(main), m_Name(name), m_MaxThreads(maxThreads) {}

    bool m_Main;
    const char* m_Name;
    int32_t m_MaxThreads;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Work> m_Work;
    // Counts threads from the moment Async decides to start them, before they run, so quick
    // successive calls cannot exceed m_MaxThreads. Idle threads are included.
    int32_t m_Threads = 0;
    int32_t m_Idle = 0;
};

namespace dispatch_detail
{
// The queues live for the whole process: pool threads may still wait on them at exit.
Queue* MainQueueObject()
{
    // The thread limit of 0 is not consulted: Async returns for the main queue before it looks at
    // the pool's counters.
    static Queue* queue = new Queue(true, "Main", 0);
    return queue;
}

// The index must be 0 (high), 1 (default) or 2 (low); it is not checked.
Queue* GlobalQueueObject(int32_t index)
{
    static Queue* queues[3] = { new Queue(false, "Dispatch High", 16), new Queue(false, "Dispatch Default", 16),
                                new Queue(false, "Dispatch Low", 16) };
    return queues[index];
}

// Everything a waiting main thread must wake for goes through the main queue's lock and
// condition: new main-queue work, and each signal of something the main thread may wait on.
void NotifyMainWaiters()
{
    Queue* main = MainQueueObject();
    // A waiter that found ready() false holds this mutex until it sleeps, so the notification
    // comes either before its check or after it is asleep. The caller must not already hold the
    // main queue's mutex.
    std::lock_guard<std::mutex> lock(main->m_Mutex);
    main->m_Wake.notify_all();
}

// The main thread's wait: runs main-queue work until ready() holds or the deadline passes.
// ready() is asked under the main queue's lock, so a signaller that changes its answer and then
// notifies through NotifyMainWaiters cannot be missed.
template<class Ready>
bool MainThreadWait(Ready ready, bool hasDeadline, Clock::time_point deadline)
{
    Queue* main = MainQueueObject();
    for (;;)
    {
        // Drains before taking the lock, because DrainMainQueue locks the same mutex and the work
        // it runs may call Async on this queue.
        DrainMainQueue();
        std::unique_lock<std::mutex> lock(main->m_Mutex);
        // For a semaphore, ready() takes a count when it succeeds, so a true answer has to be
        // returned at once and not asked for again.
        if (ready())
            return true;
        // Work that arrived between the drain and the lock has already sent its notification;
        // sleeping now would leave it waiting, so go round again.
        if (!main->m_Work.empty())
            continue;
        if (hasDeadline)
        {
            // If work is pending when the deadline passes, the loop runs it first and then asks
            // ready() again. With nothing pending, one last ready() call decides, so a signal that
            // arrives right at the deadline still counts.
            if (main->m_Wake.wait_until(lock, deadline) == std::cv_status::timeout && main->m_Work.empty())
                return ready();
        }
        else
            main->m_Wake.wait(lock);
    }
}

// Linux takes at most 15 characters plus the terminator and refuses longer names, so the name is
// cut: "Dispatch Default" has 16 characters and becomes "Dispatch Defaul".
void NameThisThread(const char* name)
{
    char shortName[16] = {};
    for (size_t i = 0; i < sizeof(shortName) - 1 && name[i] != 0; ++i)
        shortName[i] = name[i];
    pthread_setname_np(pthread_self(), shortName);
}

// The body of a pool thread, already counted in m_Threads by Async. It holds the queue's mutex
// except while it waits or runs work.
void PoolThread(Queue* queue)
{
    NameThisThread(queue->m_Name);
    std::unique_lock<std::mutex> lock(queue->m_Mutex);
    for (;;)
    {
        if (queue->m_Work.empty())
        {
            ++queue->m_Idle;
            // The result is the predicate's final value, so work that arrives just as the two
            // seconds run out is still taken rather than left behind by an ending thread.
            const bool woken = queue->m_Wake.wait_for(lock, kIdleThreadLifetime, [queue] { return !queue->m_Work.empty(); });
            --queue->m_Idle;
            if (!woken)
            {
                // Lowered under the same lock that saw the queue empty, so the next Async already
                // counts this thread as gone and can start another.
                --queue->m_Threads;
                return;
            }
        }
        Work work = std::move(queue->m_Work.front());
        queue->m_Work.pop_front();
        lock.unlock();
        work();
        work = nullptr; // what the work holds goes before the lock is taken again
        lock.lock();
    }
}

// Turns a relative timeout into the absolute time that sem_clockwait needs, with tv_nsec kept
// below one second. At 10.7 s with a timeout of 1.5 s, total is 1,200,000,000, so the seconds are
// 10 + 1 + 1 = 12 and the nanoseconds 200,000,000.
timespec MonotonicDeadline(int64_t timeoutNanoseconds)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t total = static_cast<int64_t>(now.tv_nsec) + timeoutNanoseconds % kNanosecondsPerSecond;
    timespec deadline{};
    deadline.tv_sec = now.tv_sec + static_cast<time_t>(timeoutNanoseconds / kNanosecondsPerSecond + total / kNanosecondsPerSecond);
    deadline.tv_nsec = static_cast<long>(total % kNanosecondsPerSecond);
    return deadline;
}

// ---- timers -----------------------------------------------------------------------------------
struct TimerRecord
{
    Queue* queue = nullptr;
    std::mutex mutex;
    Work handler;
    int64_t start = kTimeForever;
    int64_t interval = 0;
    bool armed = false; // resumed with a time set, not cancelled
    std::atomic<bool> cancelled{ false };
    // True from the moment a firing is posted until its block has finished, so time spent waiting
    // in the queue counts as well.
    std::atomic<bool> inFlight{ false };
    std::atomic<int64_t> fired{ 0 };
    std::condition_variable idle;
    // The schedule, kept by the timer thread under its own lock.
    Clock::time_point next;
    int64_t activeInterval = 0;
};

// One thread keeps every armed timer and posts each due handler to its queue.
class TimerThread
{
public:
    static TimerThread& Get()
    {
        static TimerThread* thread = new TimerThread(); // lives for the whole process, as its thread
        return *thread;
    }

    // Schedules the timer from now, starting the shared thread on first use. A caller must not
    // hold the record's mutex, which is taken here inside m_Mutex.
    void Arm(const std::shared_ptr<TimerRecord>& timer)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Started)
        {
            m_Started = true;
            std::thread([this] { Run(); }).detach();
        }
        {
            std::lock_guard<std::mutex> timerLock(timer->mutex);
            // A negative start is treated as 0, which makes the timer due at once.
            timer->next = Clock::now() + std::chrono::nanoseconds(std::max<int64_t>(timer->start, 0));
            timer->activeInterval = timer->interval;
        }
        // Arming again replaces the old entry; a second entry for the same record would be visited
        // twice in each pass.
        std::erase(m_Timers, timer);
        m_Timers.push_back(timer);
        m_Wake.notify_all();
    }

    // Once this returns, the timer thread posts no more firings of this record unless it is armed
    // again, because Run posts while holding m_Mutex. A block already posted is unaffected.
    void Disarm(const std::shared_ptr<TimerRecord>& timer)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::erase(m_Timers, timer);
        m_Wake.notify_all();
    }

private:
    void Run()
    {
        NameThisThread("Dispatch Timers");
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            if (m_Timers.empty())
            {
                m_Wake.wait(lock);
                continue;
            }
            Clock::time_point earliest = Clock::time_point::max();
            for (const auto& timer : m_Timers)
                earliest = std::min(earliest, timer->next);
            if (Clock::now() < earliest)
            {
                // Arm and Disarm notify m_Wake, so an earlier timer cuts this sleep short and the
                // earliest time is worked out afresh.
                m_Wake.wait_until(lock, earliest);
                continue;
            }
            const Clock::time_point now = Clock::now();
            std::vector<std::shared_ptr<TimerRecord>> done;
            for (const auto& timer : m_Timers)
            {
                if (timer->next > now)
                    continue;
                Post(timer);
                if (timer->activeInterval > 0)
                {
                    // Firings missed while the machine was busy are not made up for.
                    while (timer->next <= now)
                        timer->next += std::chrono::nanoseconds(timer->activeInterval);
                }
                else
                    done.push_back(timer);
            }
            // One-shot timers are taken out after the loop, since erasing inside it would
            // invalidate the iteration. Their armed flag stays set, so a later SetTimer schedules
            // them again.
            for (const auto& timer : done)
                std::erase(m_Timers, timer);
        }
    }

    static void Post(const std::shared_ptr<TimerRecord>& timer)
    {
        bool expected = false;
        // The exchange lets one firing through at a time; while the earlier one is queued or
        // running, this one is dropped.
        if (timer->cancelled.load() || !timer->inFlight.compare_exchange_strong(expected, true))
            return;
        Async(timer->queue, [timer] {
            // Asked again because Cancel may have come while the block sat in the queue.
            if (!timer->cancelled.load())
            {
                Work handler;
                {
                    std::lock_guard<std::mutex> lock(timer->mutex);
                    // Runs a copy, so the handler may call SetEventHandler, SetTimer or Cancel on
                    // its own timer without meeting a held mutex. The copy is destroyed before
                    // inFlight is cleared.
                    handler = timer->handler;
                }
                if (handler)
                    handler();
                timer->fired.fetch_add(1);
            }
            {
                std::lock_guard<std::mutex> lock(timer->mutex);
                // Cleared under the mutex so that a destructor between its check and its sleep
                // cannot miss the notification. A main thread sleeps on another condition, hence
                // NotifyMainWaiters below.
                timer->inFlight.store(false);
                timer->idle.notify_all();
            }
            NotifyMainWaiters();
        });
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::vector<std::shared_ptr<TimerRecord>> m_Timers;
    bool m_Started = false;
};
} // namespace dispatch_detail

using namespace dispatch_detail;

Queue* GetMainQueue() { return MainQueueObject(); }

Queue* GetGlobalQueue(QueuePriority priority)
{
    // Compared by order, not by equality, so a value between the named priorities still finds a
    // queue: 1 goes to high and -1 to low.
    if (priority > kQueuePriorityDefault)
        return GlobalQueueObject(0);
    if (priority < kQueuePriorityDefault)
        return GlobalQueueObject(2);
    return GlobalQueueObject(1);
}

bool IsMainThread() { return pthread_equal(pthread_self(), s_MainThread.load()) != 0; }
void SetMainThreadToCurrent() { s_MainThread.store(pthread_self()); }

void Async(Queue* queue, Work work)
{
    if (queue == nullptr || !work)
        return;
    std::lock_guard<std::mutex> lock(queue->m_Mutex);
    queue->m_Work.push_back(std::move(work));
    if (queue->m_Main)
    {
        queue->m_Wake.notify_all();
        return;
    }
    // An idle thread counts as idle until it wakes: with one idle thread, two blocks queued
    // back to back both woke it, and the second waited for the first to end though the pool
    // had room for another thread. More work waiting than idle threads starts one.
    if (queue->m_Idle > 0)
        queue->m_Wake.notify_one();
    // With one idle thread, the first block gives 1 > 1, false, and starts none; the second,
    // queued before that thread wakes, gives 2 > 1 and starts another. At the limit, work stays
    // queued until a thread comes free.
    if (queue->m_Work.size() > static_cast<size_t>(queue->m_Idle) && queue->m_Threads < queue->m_MaxThreads)
    {
        ++queue->m_Threads;
        std::thread(&PoolThread, queue).detach();
    }
}

void Sync(Queue* queue, Work work)
{
    if (queue == nullptr || !work)
        return;
    if (queue->m_Main && IsMainThread())
    {
        work();
        return;
    }
    Semaphore done(0);
    // Capturing by reference holds because this frame stays alive until the block has signalled.
    Async(queue, [&work, &done] {
        work();
        done.Signal();
    });
    done.Wait();
}

int32_t DrainMainQueue()
{
    Queue* main = MainQueueObject();
    std::deque<Work> batch;
    {
        std::lock_guard<std::mutex> lock(main->m_Mutex);
        // Taking the whole list at once sets the limit of this drain and lets the work run
        // unlocked.
        batch.swap(main->m_Work);
    }
    int32_t ran = 0;
    for (Work& work : batch)
    {
        work();
        work = nullptr;
        ++ran;
    }
    return ran;
}

int32_t PendingMainQueueWork()
{
    Queue* main = MainQueueObject();
    std::lock_guard<std::mutex> lock(main->m_Mutex);
    return static_cast<int32_t>(main->m_Work.size());
}

// ---- semaphores --------------------------------------------------------------------------------
struct Semaphore::State
{
    sem_t semaphore;
};

Semaphore::Semaphore(int32_t value) : m_State(new State())
{
    sem_init(&m_State->semaphore, 0, static_cast<unsigned>(std::max(value, 0)));
}

Semaphore::~Semaphore()
{
    sem_destroy(&m_State->semaphore);
    delete m_State;
}

void Semaphore::Signal()
{
    sem_post(&m_State->semaphore);
    // Touches the main queue only, not this object, which the woken waiter may already be
    // destroying, as Sync does with its local semaphore.
    NotifyMainWaiters();
}

int32_t Semaphore::Wait(int64_t timeoutNanoseconds)
{
    sem_t* semaphore = &m_State->semaphore;
    // An available count is taken without blocking, and in that case the main thread runs no
    // queued work. A timeout of 0 is therefore a pure poll.
    if (sem_trywait(semaphore) == 0)
        return 0;
    if (timeoutNanoseconds == 0)
        return 1;
    if (IsMainThread())
    {
        const bool forever = timeoutNanoseconds < 0;
        const Clock::time_point deadline = forever ? Clock::time_point::max() : Clock::now() + std::chrono::nanoseconds(timeoutNanoseconds);
        const bool took = MainThreadWait([semaphore] { return sem_trywait(semaphore) == 0; }, !forever, deadline);
        return took ? 0 : 1;
    }
    if (timeoutNanoseconds < 0)
    {
        // A signal handler can interrupt the wait with EINTR, which is no result, so it is
        // retried. The timed loop below can do the same without lengthening the wait, as its
        // deadline is absolute.
        while (sem_wait(semaphore) != 0)
            if (errno != EINTR)
                return 1;
        return 0;
    }
    const timespec deadline = MonotonicDeadline(timeoutNanoseconds);
    for (;;)
    {
        if (sem_clockwait(semaphore, CLOCK_MONOTONIC, &deadline) == 0)
            return 0;
        if (errno != EINTR)
            return 1;
    }
}

// ---- timer sources -------------------------------------------------------------------------------
struct TimerSource::State
{
    std::shared_ptr<TimerRecord> record;
};

TimerSource::TimerSource(Queue* queue) : m_State(new State())
{
    m_State->record = std::make_shared<TimerRecord>();
    m_State->record->queue = queue;
}

TimerSource::~TimerSource()
{
    // Cancelling first ensures that no new firing is posted, so inFlight can only fall from here
    // on.
    Cancel();
    const std::shared_ptr<TimerRecord>& timer = m_State->record;
    // The main thread keeps draining while it waits, because the block it waits for may sit on the
    // main queue itself.
    if (IsMainThread())
        MainThreadWait([&timer] { return !timer->inFlight.load(); }, false, Clock::time_point::max());
    else
    {
        std::unique_lock<std::mutex> lock(timer->mutex);
        timer->idle.wait(lock, [&timer] { return !timer->inFlight.load(); });
    }
    delete m_State;
}

void TimerSource::SetTimer(int64_t startNanoseconds, int64_t intervalNanoseconds, int64_t /*leewayNanoseconds*/)
{
    const std::shared_ptr<TimerRecord>& timer = m_State->record;
    bool armed = false;
    {
        std::lock_guard<std::mutex> lock(timer->mutex);
        timer->start = startNanoseconds;
        timer->interval = std::max<int64_t>(intervalNanoseconds, 0);
        armed = timer->armed;
    }
    // A timer already resumed restarts from now with the new times; otherwise they are only stored
    // until Resume.
    if (armed)
        Resume();
}

void TimerSource::SetEventHandler(Work handler)
{
    std::lock_guard<std::mutex> lock(m_State->record->mutex);
    m_State->record->handler = std::move(handler);
}

void TimerSource::Resume()
{
    const std::shared_ptr<TimerRecord>& timer = m_State->record;
    {
        std::lock_guard<std::mutex> lock(timer->mutex);
        // Without a SetTimer call start is still kTimeForever, so resuming does nothing.
        // Cancelling is final, as nothing clears the flag.
        if (timer->cancelled.load() || timer->start == kTimeForever)
            return;
        timer->armed = true;
    }
    TimerThread::Get().Arm(timer);
}

void TimerSource::Cancel()
{
    const std::shared_ptr<TimerRecord>& timer = m_State->record;
    // Set before the timer leaves the schedule, so a block already queued sees it and skips the
    // handler. A handler that is already running is not waited for here.
    timer->cancelled.store(true);
    {
        std::lock_guard<std::mutex> lock(timer->mutex);
        timer->armed = false;
    }
    TimerThread::Get().Disarm(timer);
}

bool TimerSource::IsCancelled() const { return m_State->record->cancelled.load(); }
int64_t TimerSource::FiredCount() const { return m_State->record->fired.load(); }
} // namespace dispatch
