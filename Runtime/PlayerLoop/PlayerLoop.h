// The player loop: the engine's frame. PlayerLoop() calls the filled entries of one
// process-wide table of 120 callback entries (110 slots, one unused entry, nine render
// hooks) in one fixed order that differs from the numbering, with a sub-loop that repeats
// the fixed-timestep slots while the time manager says a fixed step is due. Modules store
// their functions into the table from their initialise callbacks and empty them from their
// cleanups. Stands on the core and the object model. Main thread only; nothing is locked.
#pragma once

#include <cstdint>

typedef void (*PlayerLoopFunction)();
// Render hooks 115, 116 and 117 take an argument (display index, or 0 for hook 117).
typedef void (*PlayerLoopIndexedHook)(int32_t);

enum PlayerLoopEntry : int32_t
{
#define ORVEX_PLAYER_LOOP_ENTRY(number, name) kPlayerLoop##name = number,
#include "Runtime/PlayerLoop/PlayerLoopSlots.def"
#undef ORVEX_PLAYER_LOOP_ENTRY
    kPlayerLoopSlotCount = 110,
    kPlayerLoopEntryCount = 120,
};

struct PlayerLoopCallbacks
{
    PlayerLoopFunction entries[kPlayerLoopEntryCount];

    constexpr PlayerLoopCallbacks() : entries() {}

    // Slot registration is a plain store: callbacks[kPlayerLoopScriptUpdate] = &Fn.
    PlayerLoopFunction& operator[](int32_t entry) { return entries[entry]; }
    PlayerLoopFunction operator[](int32_t entry) const { return entries[entry]; }

    void Clear();

    // The hooks that take an argument are stored as plain entries and called back with
    // their own type.
    void StoreIndexedHook(int32_t entry, PlayerLoopIndexedHook hook) { entries[entry] = reinterpret_cast<PlayerLoopFunction>(hook); }
    void CallHook(int32_t entry) const
    {
        if (entries[entry] != nullptr)
            entries[entry]();
    }
    void CallIndexedHook(int32_t entry, int32_t argument) const
    {
        if (entries[entry] != nullptr)
            reinterpret_cast<PlayerLoopIndexedHook>(entries[entry])(argument);
    }
};
static_assert(sizeof(PlayerLoopCallbacks) == kPlayerLoopEntryCount * sizeof(void*), "one pointer per entry");

// The process-wide table: all-empty from static initialisation on.
PlayerLoopCallbacks& GetPlayerLoopCallbacks();

// The entry's name as listed ("TimeUpdate", "Slot2", ...); empty outside 0-119.
const char* GetPlayerLoopEntryName(int32_t entry);

// The call order: early slots, the fixed-step body, late slots. Slot 96 is in none of them
// (slot 107's function calls it); entry 110 and the render hooks neither.
struct PlayerLoopOrder
{
    const uint8_t* slots;
    int32_t count;
};
PlayerLoopOrder GetPlayerLoopEarlyOrder();
PlayerLoopOrder GetPlayerLoopFixedOrder();
PlayerLoopOrder GetPlayerLoopLateOrder();

// Answers whether another pass of the fixed-step body is due; each true result has already
// made the fixed time active, the final false one the frame's time again.
typedef bool (*PlayerLoopFixedStepFunction)(void* userData);

// Runs one frame over the given table: the re-entrancy refusal, the play-flag latch, the
// early slots, the fixed-step body while stepFixed answers true (no step function: none),
// the late slots. The guard is the process-wide one, shared with PlayerLoop().
void RunPlayerLoopFrame(const PlayerLoopCallbacks& callbacks, PlayerLoopFixedStepFunction stepFixed, void* userData);

// One frame over the process-wide table, stepping the time manager of the game-manager
// table (no time manager: no fixed step).
void PlayerLoop();

bool IsPlayerLoopRunning();

// Frame flags (main thread only).
bool IsWorldPlayingThisFrame();
void SetIsWorldPlayingThisFrame(bool playing); // for tests and tools; PlayerLoop latches it itself
bool IsRenderingFrame();
void SetIsRenderingFrame(bool rendering); // by the shell's frame driver before each frame
bool IsPresentRequested();
void SetPresentRequested(bool requested);
bool IsFramePendingPresent();
void SetFramePendingPresent(bool pending);

// Where the play state comes from (default: the object model's IsWorldPlaying).
typedef bool (*WorldPlayingFunction)();
void SetWorldPlayingFunction(WorldPlayingFunction function);
