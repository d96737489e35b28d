// The video manager: the one owner of the list of active video players. It updates them once a
// frame from the player loop, draws their frames into their target render textures before the
// frame renders, and pauses and resumes them with the application; core code reaches it as the
// IVideo of GetVideoManager. Also the module's registration: its classes, its player-loop steps
// (54, the players' update; 73, the render-texture pass) and the video textures' walks that the
// audio module calls. Main thread only.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

namespace video
{
class VideoPlayer;

class VideoManager final : public IVideo
{
public:
    void RenderToTargetTextures() override;
    void SetPaused(bool paused) override;
    void StepPlaybacks() override;
    ~VideoManager() override = default;

    // A null player or one already listed is refused with a warning.
    void AddVideoPlayer(VideoPlayer* player);
    void RemoveVideoPlayer(VideoPlayer* player);
    void UpdatePlayers();

    const dynamic_array<VideoPlayer*>& GetPlayers() const { return m_Players; }
    const dynamic_array<VideoPlayer*>& GetResumeList() const { return m_Resume; }

private:
    dynamic_array<VideoPlayer*> m_Players{ kMemVideo };
    dynamic_array<VideoPlayer*> m_Resume{ kMemVideo };
};

// The manager, null before VideoPlayer's class initialisation and after its clean-up.
VideoManager* GetVideoManagerImpl();
void SetVideoManagerImpl(VideoManager* manager);
} // namespace video

// The video module's engine hooks (initialise, the second phase, clean-up), registered into the
// engine callbacks before engine start-up; and the two player-loop steps themselves.
void RegisterVideoModule();
// What a player program adds before engine start-up for video playback: the VideoClip, VideoPlayer
// and video texture classes, and the module's registration handed to the engine's module table.
// Once a process; later calls do nothing.
void InstallVideoPlayback();
void InitializeVideoModule();
void CleanupVideoModule();
void VideoUpdateStep();
void VideoRenderTexturesStep();
