// The video player component as far as its script events go today: the player raises its six
// events (started, prepare completed, loop point reached, seek completed, frame ready, error
// received) as calls of the script class "OrvexEngine.Video.VideoPlayer"'s static entry points,
// with its own script object as the source; frame-ready calls only while the player is set to
// send them. Playback itself (clips, the video manager, outputs, decoding) comes with the video
// module and completes this class in place: it raises these events. Main thread.
#pragma once

#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

// In a namespace of its own: the shell's full-screen movie player is the global VideoPlayer.
namespace video
{
class VideoPlayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(VideoPlayer, Behaviour)
public:
    static constexpr int32_t kClassID = 328;

    explicit VideoPlayer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}

    // No video manager lists players yet.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    bool GetFrameReadyEventEnabled() const { return m_FrameReadyEventEnabled; }
    void SetFrameReadyEventEnabled(bool enabled) { m_FrameReadyEventEnabled = enabled; }

    // The events, each one script call (a missing entry point was logged at its lookup and is
    // skipped; a script exception is logged by the call).
    void RaiseStarted();
    void RaisePrepareCompleted();
    void RaiseLoopPointReached();
    void RaiseSeekCompleted();
    void RaiseFrameReady(int64_t frameIndex);
    void RaiseErrorReceived(const char* message);

private:
    bool m_FrameReadyEventEnabled = false;
};

} // namespace video

void RegisterVideoPlayerClasses();
