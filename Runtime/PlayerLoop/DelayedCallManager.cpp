/*
 * Keeps delayed calls in a multimap ordered by absolute due time and runs the due ones when Update
 * is called with a matching mode. Called functions may add or cancel entries during that walk, so
 * the position to continue from lives in m_NextEntry, and both removal helpers move it off a node
 * before taking the node out. Cancelling and clearing take entries out of the container before
 * running their cleanups, for the same reason.
 */
#include "Runtime/PlayerLoop/DelayedCallManager.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <cassert>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(DelayedCallManager)

namespace delayedcall_detail
{
// Copied out of an entry because the entry is already erased when its cleanup runs.
struct PendingCleanup
{
    DelayedCallCleanupFunction cleanup;
    void* userData;
};

struct GameClock
{
    double fixed = 0.0;
    double dynamic = 0.0;
    double active = 0.0;
    int32_t frame = 0;
};

GameClock ReadClock()
{
    GameClock clock;
    // Without a time manager the clock stays at zero, so an entry added with no delay is due at
    // once.
    if (const TimeManager* time = GetTimeManagerIfExists())
    {
        clock.fixed = time->GetFixedTime();
        clock.dynamic = time->GetDynamicTime();
        clock.active = time->GetCurTime();
        clock.frame = time->GetFrameCount();
    }
    return clock;
}
} // namespace delayedcall_detail

using namespace delayedcall_detail;

DelayedCallManager::DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Outside a walk the cursor rests at the end, where it matches no entry being removed.
    m_NextEntry = m_Calls.end();
}

DelayedCallManager::~DelayedCallManager()
{
    // Whatever is left still owns user data.
    ClearAll();
}

void DelayedCallManager::CleanupBeforeDestroy()
{
    ClearAll();
    GlobalGameManager::CleanupBeforeDestroy();
}

void DelayedCallManager::Remove(Container::iterator entry)
{
    // Erasing from a multimap invalidates iterators to that node alone. If A is running with the
    // cursor on B and A cancels B, the cursor steps on to C.
    if (m_NextEntry == entry)
        ++m_NextEntry;
    m_Calls.erase(entry);
}

void DelayedCallManager::RemoveKeepingNode(Container::iterator entry)
{
    if (m_NextEntry == entry)
        ++m_NextEntry;
    // At most one node is kept: the assignment frees the one held before.
    m_SpareNode = m_Calls.extract(entry);
}

// A reused node still carries the values of its former entry, so the caller must write every
// field.
DelayedCallManager::Callback& DelayedCallManager::InsertEntry(double dueTime)
{
    if (m_SpareNode.empty())
        return m_Calls.emplace(dueTime, Callback())->second;
    // Goes after the entries of an equal due time, as emplace puts it.
    m_SpareNode.key() = dueTime;
    return m_Calls.insert(std::move(m_SpareNode))->second;
}

void DelayedCallManager::CallDelayed(DelayedCallFunction call, int32_t objectInstanceID, void* userData,
                                     DelayedCallCleanupFunction cleanup, int32_t mode, float delay, float repeatRate)
{
    const GameClock clock = ReadClock();
    // The largest double is the neutral start for the minimum. With both modes set, fixed time
    // 2.0, frame time 2.25 and a delay of 0.5, the entry is due at 2.5.
    double base = std::numeric_limits<double>::max();
    if (mode & kDelayedCallFixedUpdate)
        base = clock.fixed;
    if (mode & kDelayedCallAfterUpdate)
        base = std::min(base, clock.dynamic);
    if ((mode & (kDelayedCallFixedUpdate | kDelayedCallAfterUpdate)) == 0)
        base = clock.active;

    Callback& entry = InsertEntry(static_cast<double>(delay) + base);
    entry.frame = (mode & kDelayedCallNextFrame) ? clock.frame + 1 : -1;
    entry.repeatRate = repeatRate;
    entry.repeat = repeatRate != 0.0f;
    entry.userData = userData;
    entry.call = call;
    entry.cleanup = cleanup;
    entry.objectInstanceID = objectInstanceID;
    entry.mode = mode;
    // Update raises the count before its walk, so an entry added by a running call carries the
    // current count and is passed over in that walk. Added during pass 8, it can run from pass 9
    // on.
    entry.registrationTick = m_UpdateCount;
}

void DelayedCallManager::Update(int32_t mode)
{
    const GameClock clock = ReadClock();
    ++m_UpdateCount;

    Container::iterator it = m_Calls.begin();
    // The order by due time lets the walk stop at the first entry still in the future.
    while (it != m_Calls.end() && clock.active >= it->first)
    {
        m_NextEntry = std::next(it);
        const Callback& entry = it->second;
        if ((entry.mode & mode) != 0 && entry.registrationTick != m_UpdateCount && clock.frame >= entry.frame)
        {
            // The copy outlives the node, which is removed or refilled before the function is
            // called.
            const Callback run = entry;
            Object* object = DereferenceInstanceID(run.objectInstanceID);
            if (object == nullptr)
            {
                // The function never gets to run, so the cleanup is unconditional here.
                Remove(it);
                if (run.cleanup != nullptr)
                    run.cleanup(run.userData);
            }
            else if (run.repeat)
            {
                // Counted from the old due time, so late frames add no drift: due at 1.0 with a
                // rate of 0.5 and run at 1.2, it is next due at 1.5, not 1.7.
                const double due = it->first + static_cast<double>(run.repeatRate);
                RemoveKeepingNode(it);
                Callback& again = InsertEntry(due);
                again = run;
                if (run.mode & kDelayedCallNextFrame)
                    again.frame = clock.frame + 1;
                // The next round is already in the container, so the function can cancel its own
                // repetition; the cleanup then runs inside that cancel. The return value is
                // ignored for repeating entries.
                run.call(object, run.userData);
            }
            else
            {
                RemoveKeepingNode(it);
                // The entry has left the container, so HasDelayedCall no longer finds it during
                // its own call. Any result other than 1 skips the cleanup.
                if (run.call(object, run.userData) == 1 && run.cleanup != nullptr)
                    run.cleanup(run.userData);
            }
        }
        it = m_NextEntry;
    }
    m_NextEntry = m_Calls.end();
}

void DelayedCallManager::CancelCallDelayed(int32_t objectInstanceID, DelayedCallFunction call, DelayedCallPredicate predicate,
                                           void* argument)
{
    // Cleanups run after the walk: one of them may cancel or add entries itself.
    dynamic_array<PendingCleanup> cleanups(kMemTempAlloc);
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        // Steps on before the entry can be erased; this local iterator is separate from the cursor
        // that Remove maintains.
        Container::iterator entry = it++;
        const Callback& callback = entry->second;
        if (callback.objectInstanceID != objectInstanceID || callback.call != call)
            continue;
        // The predicate runs in the middle of the walk, so it must not add or cancel entries.
        if (predicate != nullptr && !predicate(callback.userData, argument))
            continue;
        if (callback.cleanup != nullptr)
            cleanups.push_back(PendingCleanup{ callback.cleanup, callback.userData });
        Remove(entry);
    }
    for (const PendingCleanup& pending : cleanups)
        pending.cleanup(pending.userData);
}

// One walk for both functions, so the entries of both are gone before the first cleanup runs.
void DelayedCallManager::CancelCallDelayed2(int32_t objectInstanceID, DelayedCallFunction callA, DelayedCallFunction callB)
{
    dynamic_array<PendingCleanup> cleanups(kMemTempAlloc);
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        Container::iterator entry = it++;
        const Callback& callback = entry->second;
        if (callback.objectInstanceID != objectInstanceID || (callback.call != callA && callback.call != callB))
            continue;
        if (callback.cleanup != nullptr)
            cleanups.push_back(PendingCleanup{ callback.cleanup, callback.userData });
        Remove(entry);
    }
    for (const PendingCleanup& pending : cleanups)
        pending.cleanup(pending.userData);
}

bool DelayedCallManager::HasDelayedCall(int32_t objectInstanceID, DelayedCallFunction call, DelayedCallPredicate predicate,
                                        void* argument) const
{
    for (const auto& [dueTime, callback] : m_Calls)
        if (callback.objectInstanceID == objectInstanceID && callback.call == call &&
            (predicate == nullptr || predicate(callback.userData, argument)))
            return true;
    return false;
}

void DelayedCallManager::ClearAll()
{
    // The entries leave the container first: their calls may add or cancel entries.
    Container entries(std::move(m_Calls));
    // A moved-from container is valid but its contents are unspecified; clearing makes it surely
    // empty. With the cursor reset as well, an Update that is under way ends its walk.
    m_Calls.clear();
    m_NextEntry = m_Calls.end();
    for (const auto& [dueTime, callback] : entries)
    {
        if (callback.mode & kDelayedCallRunOnClearAll)
            if (Object* object = DereferenceInstanceID(callback.objectInstanceID))
                callback.call(object, callback.userData);
        if (callback.cleanup != nullptr)
            callback.cleanup(callback.userData);
    }
    // Entries those calls added are cleared too, their user data released.
    Container added(std::move(m_Calls));
    m_Calls.clear();
    m_NextEntry = m_Calls.end();
    // These entries are not called even when marked to run on clearing, so calls that add entries
    // again cannot keep the clearing going.
    for (const auto& [dueTime, callback] : added)
        if (callback.cleanup != nullptr)
            callback.cleanup(callback.userData);
    m_SpareNode = Container::node_type();
}

DelayedCallManager* GetDelayedCallManagerIfExists()
{
    return static_cast<DelayedCallManager*>(GetGameManager(kDelayedCallManagerSlot));
}

// Needs the manager in its slot; code that may run without one uses GetDelayedCallManagerIfExists
// and tests for null.
DelayedCallManager& GetDelayedCallManager()
{
    DelayedCallManager* manager = GetDelayedCallManagerIfExists();
    assert(manager != nullptr && "the delayed call manager is made with the global game managers");
    return *manager;
}
