/*
 * Steps, draws, pauses and resumes the listed video players, and hooks that work into the engine.
 * InstallVideoPlayback hands the module's registration to the engine, whose callbacks later put
 * the two step functions into player-loop slots. The update step reaches the players through the
 * global manager pointer, the render step through the IVideo interface, and both do nothing while
 * theirs is null. Both lists hold plain pointers, so a player has to be removed before it dies.
 */
#include "Runtime/Video/VideoManager.h"

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Video/VideoPlayback.h"
#include "Runtime/Video/VideoPlaybackMgr.h"
#include "Runtime/Video/VideoPlayer.h"
#include "Runtime/Video/VideoTexture.h"

namespace video
{
namespace videomanager_detail
{
VideoManager* s_VideoManager = nullptr;

template<class T>
bool Contains(const dynamic_array<T>& array, const T& value)
{
    for (const T& item : array)
        if (item == value)
            return true;
    return false;
}

// Closes the gap, so the remaining items keep their order. Stopping at the first match is enough
// because both lists refuse duplicates when adding; an absent value changes nothing.
template<class T>
void RemoveFirst(dynamic_array<T>& array, const T& value)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i] == value)
        {
            array.erase(array.begin() + i, array.begin() + i + 1);
            return;
        }
}
} // namespace videomanager_detail

using namespace videomanager_detail;

VideoManager* GetVideoManagerImpl() { return s_VideoManager; }
void SetVideoManagerImpl(VideoManager* manager) { s_VideoManager = manager; }

void VideoManager::AddVideoPlayer(VideoPlayer* player)
{
    if (player == nullptr || Contains(m_Players, player))
    {
        WarningString("VideoManager::AddVideoPlayer() : Invalid VideoPlayer");
        return;
    }
    m_Players.push_back(player);
}

void VideoManager::RemoveVideoPlayer(VideoPlayer* player)
{
    RemoveFirst(m_Players, player);
    // The resume list must forget the player too, or the next SetPaused(false) would call Play on
    // one that has left the manager.
    RemoveFirst(m_Resume, player);
}

void VideoManager::UpdatePlayers()
{
    // The length is read again after every step: an update may add or remove players.
    for (size_t i = 0; i < m_Players.size(); ++i)
        m_Players[i]->Update();
}

void VideoManager::RenderToTargetTextures()
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        VideoPlayer* player = m_Players[i];
        if (player->GetRenderMode() != kIntoRenderTexture)
            continue;
        RenderTexture* target = player->GetTargetTexture();
        // When the target is itself the player's output texture the frame is already there, and
        // drawing would read and write the same texture.
        if (target == nullptr || static_cast<Texture*>(target) == player->GetOutputTexture())
            continue;
        player->DrawFrame(0.0f, 0.0f, static_cast<float>(target->GetDataWidth()), static_cast<float>(target->GetDataHeight()));
    }
}

// Pausing notes which players were running, so that resuming restarts those and leaves alone the
// ones that were already stopped.
void VideoManager::SetPaused(bool paused)
{
    if (paused)
    {
        for (size_t i = 0; i < m_Players.size(); ++i)
        {
            VideoPlayer* player = m_Players[i];
            VideoPlayback* playback = player->GetPlayback();
            if (playback == nullptr || !playback->IsPlaying())
                continue;
            playback->Pause();
            player->ForgetDeferredPlay();
            // A second pause without a resume between them finds the playbacks stopped and keeps
            // the earlier entries; the check keeps a player from being listed twice.
            if (player->IsAddedToManager() && !Contains(m_Resume, player))
                m_Resume.push_back(player);
        }
        PausePlaybacks();
        return;
    }
    dynamic_array<VideoPlayer*> resume(kMemVideo);
    // Moving the list out leaves m_Resume empty before the first Play, so changes made to it
    // during these calls cannot disturb the loop.
    resume.swap(m_Resume);
    for (VideoPlayer* player : resume)
        player->Play();
    resume.FreeStorage();
    ResumePlaybacks();
}

void VideoManager::StepPlaybacks() { UpdatePlaybacks(); }
} // namespace video

using namespace video;

namespace videomodule_detail
{
// Does nothing; it only fills the module's place in the type registration callbacks.
void SecondPhase() {}
} // namespace videomodule_detail

void VideoUpdateStep()
{
    if (VideoManager* manager = GetVideoManagerImpl())
        manager->UpdatePlayers();
}

void VideoRenderTexturesStep()
{
    if (!IsRenderingFrame())
        return;
    GfxDevice* device = GetMainGfxDevice();
    // Drawing into the targets needs a usable device, so the pass is skipped for this frame
    // without one.
    if (device == nullptr || !device->IsValidState())
        return;
    if (IVideo* video = GetVideoManager())
        video->RenderToTargetTextures();
}

void InitializeVideoModule()
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks[kPlayerLoopVideoUpdate] = &VideoUpdateStep;
    callbacks[kPlayerLoopVideoRenderUpdate] = &VideoRenderTexturesStep;
    InstallVideoTextureWalks();
}

void CleanupVideoModule()
{
    // The players' update slot stays: the video manager outlives the module's cleanup until the
    // class is cleaned up.
    GetPlayerLoopCallbacks()[kPlayerLoopVideoRenderUpdate] = nullptr;
    UninstallVideoTextureWalks();
}

void RegisterVideoModule()
{
    // Nothing runs here: the three functions are only stored, and the engine calls them at its own
    // stages.
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&videomodule_detail::SecondPhase);
    callbacks.initializeModules.Register(&InitializeVideoModule);
    callbacks.cleanupModules.Register(&CleanupVideoModule);
}

void InstallVideoPlayback()
{
    static bool installed = false;
    if (installed)
        return;
    // Set before the registrations, so even a call made from within them would return at once.
    installed = true;
    AddClassRegistrationFunction(&RegisterVideoPlayerClasses);
    AddClassRegistrationFunction(&RegisterVideoTextureClasses);
    AddEngineModule(&RegisterVideoModule);
}
