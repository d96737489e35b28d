// The delayed call manager (game manager 8): runs functions for an object at a later game
// time (script invocations, coroutine resumption, delayed destruction, first calls of newly
// enabled scripts). Entries name their object by instance ID, so an entry whose object was
// destroyed is dropped safely at its due time. The player loop runs the manager several
// times a frame, each with a mode mask; an entry runs only in runs whose mode it names.
// Main thread only.
#pragma once

#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/LabelledStlAllocator.h"

#include <cstdint>
#include <functional>
#include <map>

// Returns 1 when the entry's cleanup should run after a one-shot call.
typedef int32_t (*DelayedCallFunction)(Object* object, void* userData);
typedef void (*DelayedCallCleanupFunction)(void* userData);
// Answers true for the entries a cancellation or a query concerns.
typedef bool (*DelayedCallPredicate)(void* userData, void* argument);

enum DelayedCallMode : int32_t
{
    kDelayedCallFixedUpdate = 0x1,   // the fixed-step run; due time counts from the fixed time
    kDelayedCallAfterUpdate = 0x2,   // the after-update runs; due time counts from the frame time
    kDelayedCallBeforeFixed = 0x4,   // the run before the fixed steps
    kDelayedCallNextFrame = 0x8,     // not before the next frame
    kDelayedCallAfterSceneIntegration = 0x10,
    kDelayedCallEndOfFrame = 0x20,
    kDelayedCallRunOnClearAll = 0x40,
};

class DelayedCallManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 98;

    explicit DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~DelayedCallManager() override;

    // Runs the due entries whose mode mask shares a bit with mode.
    virtual void Update(int32_t mode);

    void CallDelayed(DelayedCallFunction call, int32_t objectInstanceID, void* userData, DelayedCallCleanupFunction cleanup,
                     int32_t mode, float delay, float repeatRate);
    void CancelCallDelayed(int32_t objectInstanceID, DelayedCallFunction call, DelayedCallPredicate predicate, void* argument);
    void CancelCallDelayed2(int32_t objectInstanceID, DelayedCallFunction callA, DelayedCallFunction callB);
    bool HasDelayedCall(int32_t objectInstanceID, DelayedCallFunction call, DelayedCallPredicate predicate, void* argument) const;
    // Calls the entries marked to run on clearing (when their object lives), every cleanup,
    // and empties the manager.
    void ClearAll();
    void CleanupBeforeDestroy() override;

    size_t GetEntryCount() const { return m_Calls.size(); }
    int32_t GetUpdateCount() const { return m_UpdateCount; }

private:
    struct Callback
    {
        int32_t frame; // not run before this frame count; -1 = no condition
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCallFunction call;
        DelayedCallCleanupFunction cleanup;
        int32_t objectInstanceID;
        int32_t mode;
        int32_t registrationTick;
    };
    // Due time to entry; an entry inserted at an existing due time goes after the others.
    typedef std::multimap<double, Callback, std::less<double>, LabelledStlAllocator<std::pair<const double, Callback>, kMemManager>>
        Container;

    // Erases an entry, moving the update's cursor past it first.
    void Remove(Container::iterator entry);
    // Takes an entry out as Remove does, keeping its node for the next entry added.
    void RemoveKeepingNode(Container::iterator entry);
    // Adds an entry at the due time (in the kept node when there is one) and returns it for the
    // caller to fill in place: an entry built elsewhere and copied in would be read back, in wide
    // loads, right after its narrow stores, which the processor cannot forward.
    Callback& InsertEntry(double dueTime);

    Container m_Calls;
    // The node of the last entry a pass ran: a call that schedules itself again (a coroutine's
    // next step, a repeating invoke) reuses it instead of freeing one node and making another.
    Container::node_type m_SpareNode;
    Container::iterator m_NextEntry;
    int32_t m_UpdateCount = 0;
};

DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerIfExists();
