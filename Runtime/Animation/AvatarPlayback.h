// AvatarPlayback: an animator's recording: frames (a ring of a fixed count, or an unbounded
// sequence) each holding a flat copy of the animator's avatar memory, optionally one of its
// controller memory, and the frame's time; and the seek that picks the frame for a time.
// Embedded in the animator; main thread, inside its update.
#pragma once

#include "Runtime/AnimationEvaluation/Allocator.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstddef>
#include <cstdint>

namespace vudarav
{
struct AvatarMemory;
struct ControllerMemory;
}

struct PlaybackFrame
{
    vudarav::AvatarMemory* evaluation = nullptr;
    vudarav::ControllerMemory* controller = nullptr;
    size_t controllerSize = 0; // the controller snapshot's length, for restoring it
    float time = 0.0f;
};

class AvatarPlayback
{
public:
    explicit AvatarPlayback(MemLabelIdentifier label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // -1: no frame storage (recording refused); 0 or below -1: unbounded; positive: a ring.
    void SetFrameLimit(int32_t limit);
    int32_t GetFrameLimit() const { return m_FrameLimit; }

    // Records the memories (the controller's may be null) one delta after the cursor frame.
    void CaptureFrame(vudarav::AvatarMemory& evaluation, vudarav::ControllerMemory* controller, float deltaTime);
    // The frame for a time: the one before the first later frame, the oldest when even that is
    // later, the newest when none is. The cursor moves there; a controller snapshot found has
    // every state machine's m_ResetPlayableGraph set.
    const PlaybackFrame* FindFrame(float time);
    float GetCursorTime() const;
    float GetLastFrameTime() const;
    void ReleaseFrames();

    int32_t GetFirst() const { return m_First; }
    int32_t GetLast() const { return m_Last; }
    int32_t GetCursor() const { return m_Cursor; }
    const dynamic_array<PlaybackFrame>& GetFrames() const { return m_Frames; }

private:
    int32_t Next(int32_t index) const { return m_FrameLimit > 0 ? (index + 1) % m_FrameLimit : index + 1; }
    void FreeFrame(PlaybackFrame& frame);

    dynamic_array<PlaybackFrame> m_Frames;
    int32_t m_FrameLimit = -1;
    int32_t m_First = -1;
    int32_t m_Last = -1;
    int32_t m_Cursor = -1;
    vudarav::memory::VudaravAllocator m_Allocator;
};

// Writes a controller memory with the blob writer and copies it into one 16-byte-aligned block
// of the allocator; the block's length comes back too.
vudarav::ControllerMemory* SnapshotControllerMemory(vudarav::ControllerMemory& memory, vudarav::memory::Allocator& allocator, size_t& size);
