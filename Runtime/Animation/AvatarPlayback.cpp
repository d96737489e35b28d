/*
 * Records copies of an animator's memory over time and finds the copy for a requested time.
 * SetFrameLimit has to come first, as the initial limit of -1 refuses captures. CaptureFrame
 * writes to the slot after the cursor and moves the cursor there, while FindFrame moves the cursor
 * to the frame it picks, so recording resumes from a sought frame. The first and last indices
 * bound the live range, which can wrap around in a ring.
 */
#include "Runtime/Animation/AvatarPlayback.h"

#include "Runtime/AnimationEvaluation/AnimatorMemory.h"
#include "Runtime/Core/Logging.h"

AvatarPlayback::AvatarPlayback(MemLabelIdentifier label) : m_Frames(label), m_Allocator(label) {}

AvatarPlayback::~AvatarPlayback()
{
    // Done in the body because m_Allocator, declared last, is destroyed before m_Frames.
    ReleaseFrames();
    m_Frames.clear_dealloc();
}

void AvatarPlayback::SetFrameLimit(int32_t limit)
{
    ReleaseFrames();
    m_FrameLimit = limit;
    m_First = m_Last = m_Cursor = -1;
    if (limit > 0)
        m_Frames.resize_initialized(size_t(limit));
}

void AvatarPlayback::FreeFrame(PlaybackFrame& frame)
{
    m_Allocator.Deallocate(frame.evaluation);
    m_Allocator.Deallocate(frame.controller);
    frame = PlaybackFrame();
}

void AvatarPlayback::ReleaseFrames()
{
    for (PlaybackFrame& frame : m_Frames)
        FreeFrame(frame);
    m_Frames.clear();
}

vudarav::ControllerMemory* SnapshotControllerMemory(vudarav::ControllerMemory& memory, vudarav::memory::Allocator& allocator, size_t& size)
{
    return vudarav::CloneControllerMemory(memory, allocator, size);
}

void AvatarPlayback::CaptureFrame(vudarav::AvatarMemory& evaluation, vudarav::ControllerMemory* controller, float deltaTime)
{
    if (m_FrameLimit == -1)
    {
        LogMessage("Could not record Animator. Frame allocation has failed.", 0, "", __LINE__, kLogModeScriptingWarning);
        return;
    }
    PlaybackFrame frame;
    // Read before any slot is freed: in a ring of one, the cursor's slot is the one overwritten
    // below.
    frame.time = m_First == -1 ? 0.0f : m_Frames[size_t(m_Cursor)].time + deltaTime;
    size_t length = 0;
    frame.evaluation = vudarav::CloneAvatarMemory(evaluation, m_Allocator, length);
    if (controller != nullptr)
        frame.controller = SnapshotControllerMemory(*controller, m_Allocator, frame.controllerSize);
    const int32_t fresh = Next(m_Cursor);
    // A full ring overwrites its oldest frame, so the start moves on: with a limit of 3, the
    // fourth capture lands in slot 0 and m_First becomes 1. On the first capture it goes from -1
    // to 0.
    if (m_First == fresh || m_First == -1)
        m_First = Next(m_First);
    m_Last = fresh;
    m_Cursor = fresh;
    if (m_FrameLimit < 1)
    {
        if (size_t(fresh) >= m_Frames.size())
            m_Frames.resize_initialized(size_t(fresh) + 1);
        else
            FreeFrame(m_Frames[size_t(fresh)]);
        m_Frames[size_t(fresh)] = frame;
    }
    else
    {
        FreeFrame(m_Frames[size_t(fresh)]);
        m_Frames[size_t(fresh)] = frame;
    }
}

const PlaybackFrame* AvatarPlayback::FindFrame(float time)
{
    if (m_First == -1)
        return nullptr;
    int32_t chosen = m_Last;
    int32_t previous = -1;
    for (int32_t i = m_First;; i = Next(i))
    {
        if (m_Frames[size_t(i)].time > time)
        {
            chosen = previous == -1 ? m_First : previous;
            break;
        }
        if (i == m_Last)
            break;
        previous = i;
    }
    m_Cursor = chosen;
    PlaybackFrame& frame = m_Frames[size_t(chosen)];
    if (frame.controller != nullptr)
        for (uint32_t s = 0; s < frame.controller->m_StateMachineCount; ++s)
            frame.controller->m_StateMachineMemory[s]->m_ResetPlayableGraph = true;
    return &frame;
}

float AvatarPlayback::GetCursorTime() const { return m_Cursor == -1 ? -1.0f : m_Frames[size_t(m_Cursor)].time; }
// The cursor and the last index leave -1 together, so testing the cursor covers both.
float AvatarPlayback::GetLastFrameTime() const { return m_Cursor == -1 ? -1.0f : m_Frames[size_t(m_Last)].time; }
