/*
 * Runs one video playback for a component and shows its frames through a camera, a renderer's
 * material property or a render texture. Prepare opens the playback from a clip or an address.
 * Update waits until it is ready, creates the output texture, then fetches frames into it and
 * raises the script events. A play asked for too early is kept in m_PlayDeferred and carried out
 * by OnPrepared. m_Playback is the state the methods share: null means nothing is open. The camera
 * and material bindings remember what they attached to, so they can be undone after the settings
 * change.
 */
#include "Runtime/Video/VideoPlayer.h"

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Video/VideoClip.h"
#include "Runtime/Video/VideoDecode.h"
#include "Runtime/Video/VideoManager.h"
#include "Runtime/Video/VideoPlayback.h"
#include "Runtime/Video/VideoPlaybackMgr.h"

#include <algorithm>
#include <cmath>

namespace video
{
ORVEX_DEFINE_OBJECT_CLASS(VideoPlayer)

namespace videoplayer_events_detail
{
// The script entry points, looked up together when the first event is raised and again with
// every script domain. The frame-dropped entry point is looked up too; nothing raises it.
struct VideoPlayerScriptCallbacks
{
    ScriptMethod* started = nullptr;
    ScriptMethod* prepareCompleted = nullptr;
    ScriptMethod* loopPointReached = nullptr;
    ScriptMethod* seekCompleted = nullptr;
    ScriptMethod* frameReady = nullptr;
    ScriptMethod* errorReceived = nullptr;
    ScriptMethod* frameDropped = nullptr;
    // Tells a table not yet looked up from one whose lookup left an entry null; Raise skips null
    // entries.
    bool built = false;
};
VideoPlayerScriptCallbacks s_Callbacks;

ScriptMethod* Find(const char* method) { return FindRequiredScriptingMethod("OrvexEngine.dll", "OrvexEngine.Video", "VideoPlayer", method); }

void Build()
{
    s_Callbacks.started = Find("InvokeStartedCallback_Internal");
    s_Callbacks.prepareCompleted = Find("InvokePrepareCompletedCallback_Internal");
    s_Callbacks.loopPointReached = Find("InvokeLoopPointReachedCallback_Internal");
    s_Callbacks.seekCompleted = Find("InvokeSeekCompletedCallback_Internal");
    s_Callbacks.frameReady = Find("InvokeFrameReadyCallback_Internal");
    s_Callbacks.errorReceived = Find("InvokeErrorReceivedCallback_Internal");
    s_Callbacks.frameDropped = Find("InvokeFrameDroppedCallback_Internal");
    s_Callbacks.built = true;
}

// Assigning a fresh table nulls the methods and resets the flag in one step, so Raise cannot call
// a method found before the clear.
void Clear() { s_Callbacks = VideoPlayerScriptCallbacks(); }

const VideoPlayerScriptCallbacks& Callbacks()
{
    if (!s_Callbacks.built)
    {
        RegisterScriptingClassCallbacks(&Build, &Clear);
        Build();
    }
    return s_Callbacks;
}

// Calls the entry point with the player's script object first; `more` adds the other arguments.
template<class More>
void Raise(VideoPlayer& player, ScriptMethod* VideoPlayerScriptCallbacks::*entry, More more)
{
    // The entry is passed as a pointer to member because the table may not be filled yet;
    // Callbacks fills it before the member is read. With no method or no script object the event
    // is dropped silently.
    ScriptMethod* method = Callbacks().*entry;
    if (method == nullptr)
        return;
    ScriptObject* source = GetOrCreateScriptingWrapper(&player);
    if (source == nullptr)
        return;
    ScriptMethodCall call(method);
    call.AddObject(source);
    // Runs after the player has been added, so extra arguments follow it in the order the entry
    // point takes them.
    more(call);
    call.SetInstanceID(player.GetInstanceID());
    call.SetLogException(true);
    call.Invoke();
}

void NoMore(ScriptMethodCall&) {}

FastPropertyName PropertyNamed(const core::string& name)
{
    // An empty name gives index -1, which UpdateMaterialBinding takes to mean that there is no
    // property to bind.
    if (name.empty())
        return FastPropertyName(-1);
    FastPropertyName property;
    property.Init(name.c_str());
    return property;
}
} // namespace videoplayer_events_detail

using namespace videoplayer_events_detail;

// Gives the drawn size of a w by h video in a W by H target, without placing it. A 1920x1080 video
// in a 1000x1000 target becomes 1000x562.5 with kContain and about 1778x1000 with kCover, which
// overflows the sides.
void ComputeAspectFit(int32_t mode, float w, float h, float W, float H, float* outWidth, float* outHeight)
{
    // Zero sizes become 1 only where they divide. The products below still use the real w and h,
    // so an empty video does not gain a size.
    const float vw = w != 0 ? w : 1.0f, vh = h != 0 ? h : 1.0f;
    const float targetH = H != 0 ? H : 1.0f;
    const float videoAspect = vw / vh, targetAspect = W / targetH;
    auto matchHeight = [&] {
        *outWidth = (H / vh) * w;
        *outHeight = H;
    };
    auto matchWidth = [&] {
        *outWidth = W;
        *outHeight = (W / vw) * h;
    };
    switch (mode)
    {
    case kNativeSize:
        *outWidth = w;
        *outHeight = h;
        break;
    case kMatchHeight:
        matchHeight();
        break;
    case kMatchWidth:
        matchWidth();
        break;
    case kContain:
        // A video wider in shape than the target meets the side edges first, so its width decides;
        // otherwise its height does. kCover turns the comparison round.
        videoAspect > targetAspect ? matchWidth() : matchHeight();
        break;
    case kCover:
        videoAspect < targetAspect ? matchWidth() : matchHeight();
        break;
    default:
        *outWidth = W;
        *outHeight = H;
        break;
    }
}

VideoPlayer::VideoPlayer(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

VideoPlayer::~VideoPlayer() = default;

template<class TransferFunction>
void VideoPlayer::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    // The order of the transfers is the order of the fields in binary data, so moving, adding or
    // removing one changes how stored players are read.
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_VideoClip, "m_VideoClip");
    transfer.Transfer(m_TargetCameraAlpha, "m_TargetCameraAlpha");
    transfer.Transfer(m_TargetCamera, "m_TargetCamera");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetMaterialRenderer, "m_TargetMaterialRenderer");
    transfer.Transfer(m_TargetMaterialPropertyName, "m_TargetMaterialProperty");
    // Only the name is stored. The id is worked out again from it on reading, so the two agree
    // after a load.
    if (transfer.IsReading())
        m_TargetMaterialProperty = PropertyNamed(m_TargetMaterialPropertyName);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_DataSource, "m_DataSource");
    transfer.Transfer(m_PlaybackSpeed, "m_PlaybackSpeed");
    transfer.Transfer(m_AudioOutputMode, "m_AudioOutputMode");
    transfer.Transfer(m_TargetAudioSources, "m_TargetAudioSources");
    transfer.Transfer(m_DirectAudioVolumes, "m_DirectAudioVolumes");
    transfer.Transfer(m_Url, "m_Url");
    transfer.Transfer(m_EnabledAudioTracks, "m_EnabledAudioTracks");
    // The bool array may end off the alignment boundary, so the stream is aligned before the next
    // field, and again after the mutes.
    transfer.Align();
    transfer.Transfer(m_DirectAudioMutes, "m_DirectAudioMutes");
    transfer.Align();
    transfer.Transfer(m_ControlledAudioTrackCount, "m_ControlledAudioTrackCount");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Transfer(m_SkipOnDrop, "m_SkipOnDrop");
    transfer.Transfer(m_Looping, "m_Looping");
    transfer.Transfer(m_WaitForFirstFrame, "m_WaitForFirstFrame");
    transfer.Transfer(m_FrameReadyEventEnabled, "m_FrameReadyEventEnabled");
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(VideoPlayer)

// ---- settings -------------------------------------------------------------------------------------

VideoClip* VideoPlayer::GetClip() const { return m_VideoClip; }
// Only stores the reference. A playback that is already open goes on with its old clip until Stop
// and a new Prepare.
void VideoPlayer::SetClip(VideoClip* clip) { m_VideoClip = PPtr<VideoClip>(clip); }
Camera* VideoPlayer::GetTargetCamera() const { return m_TargetCamera; }
// The callback stays on the old camera until UpdateCameraBinding runs again, for instance through
// ApplySettings.
void VideoPlayer::SetTargetCamera(Camera* camera) { m_TargetCamera = PPtr<Camera>(camera); }
RenderTexture* VideoPlayer::GetTargetTexture() const { return m_TargetTexture; }
void VideoPlayer::SetTargetTexture(RenderTexture* texture) { m_TargetTexture = PPtr<RenderTexture>(texture); }
Renderer* VideoPlayer::GetTargetMaterialRenderer() const { return m_TargetMaterialRenderer; }
void VideoPlayer::SetTargetMaterialRenderer(Renderer* renderer) { m_TargetMaterialRenderer = PPtr<Renderer>(renderer); }
// The output is kept as an instance id, so a texture that has been destroyed comes back as null
// and not as a stale pointer.
Texture* VideoPlayer::GetOutputTexture() const { return dynamic_pptr_cast<Texture>(Object::IDToPointer(m_OutputTexture)); }

void VideoPlayer::SetTargetMaterialProperty(const core::string& name)
{
    m_TargetMaterialPropertyName = name;
    // Name and id are set together, since Transfer stores the first and the binding uses the
    // second.
    m_TargetMaterialProperty = PropertyNamed(name);
}

AudioSource* VideoPlayer::GetTargetAudioSource(uint16_t track) const { return track < m_TargetAudioSources.size() ? m_TargetAudioSources[track] : nullptr; }

void VideoPlayer::SetTargetAudioSource(uint16_t track, AudioSource* source)
{
    // A track beyond the array is ignored rather than added; ResizeTrackArrays decides how many
    // tracks there are.
    if (track < m_TargetAudioSources.size())
        m_TargetAudioSources[track] = PPtr<AudioSource>(source);
}

void VideoPlayer::SetAudioTrackEnabled(uint16_t track, bool enabled)
{
    if (track < m_EnabledAudioTracks.size())
        m_EnabledAudioTracks[track] = enabled;
}

void VideoPlayer::SetDirectAudioVolume(uint16_t track, float volume)
{
    if (track < m_DirectAudioVolumes.size())
        m_DirectAudioVolumes[track] = volume;
}

void VideoPlayer::ResizeTrackArrays(uint16_t count)
{
    // The four arrays get the same length, so an index that fits one fits the others. Tracks added
    // here have no source, are enabled, play at full volume and are not muted.
    m_TargetAudioSources.resize_initialized(count, PPtr<AudioSource>());
    m_EnabledAudioTracks.resize_initialized(count, true);
    m_DirectAudioVolumes.resize_initialized(count, 1.0f);
    m_DirectAudioMutes.resize_initialized(count, false);
}

// ---- lifecycle ------------------------------------------------------------------------------------

void VideoPlayer::CleanupBeforeDestroy()
{
    // The member is cleared before the release, so anything that reaches the player meanwhile
    // finds no playback.
    VideoPlayback* playback = m_Playback;
    m_Playback = nullptr;
    ReleasePlayback(playback);
    ReleaseOutputTexture();
    Behaviour::CleanupBeforeDestroy();
}

void VideoPlayer::ReleaseOutputTexture()
{
    // Only a texture taken from the pool is given back to it. A render target set by the user can
    // also be the output, and then it is merely forgotten.
    if (m_OutputOwned)
        if (RenderTexture* owned = dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(m_OutputTexture)))
            if (TempRenderTextureManager* pool = GetTempRenderTextureManagerPtr())
                pool->ReleaseTempBuffer(owned);
    m_OutputTexture = 0;
    m_OutputOwned = false;
}

void VideoPlayer::AwakeAfterLoad(int32_t awakeMode)
{
    if (GetEnabled() && IsActive())
    {
        // AddToManager passes 3, so this part runs when the player becomes active. The decode
        // resources come first because InitAfterActivation may start playing at once.
        if (awakeMode == 3)
        {
            InitializeVideoDecodeResources();
            InitAfterActivation();
        }
        // Comes after the activation step so that a playback opened there also receives the speed,
        // loop and audio settings.
        ApplySettings();
    }
    Behaviour::AwakeAfterLoad(awakeMode);
}

void VideoPlayer::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Without a clip the track count is the user's, capped at the limit. With the clip source the
    // clip decides, and a missing clip means no tracks.
    if (m_DataSource != kClipSource)
        m_ControlledAudioTrackCount = std::min<uint16_t>(m_ControlledAudioTrackCount, kMaxControlledAudioTracks);
    else
    {
        const VideoClip* clip = m_VideoClip;
        m_ControlledAudioTrackCount = clip != nullptr ? clip->GetAudioTrackCount() : 0;
    }
    ResizeTrackArrays(m_ControlledAudioTrackCount);
    // Spaces and tabs around the address go.
    const char* text = m_Url.c_str();
    // For " a.mp4" followed by a tab, 7 characters, begin stops at 1 and end at 6, which keeps 5.
    // If all are blanks, begin reaches the end and the address becomes empty, so HasSource no
    // longer counts it.
    size_t begin = 0, end = m_Url.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    if (begin != 0 || end != m_Url.size())
        m_Url = m_Url.substr(begin, end - begin);
}

void VideoPlayer::ResetFromContext()
{
    // Stopping comes first, so the old playback is closed before its clip and address are cleared.
    Stop();
    m_PlaybackSpeed = 1.0f;
    if (m_Playback != nullptr)
        m_Playback->SetPlaybackSpeed(1.0f);
    m_TargetCameraAlpha = 1.0f;
    m_AspectRatio = kMatchWidth;
    m_VideoClip = PPtr<VideoClip>();
    m_Url = core::string();
    m_DataSource = kClipSource;
    m_TargetCamera = PPtr<Camera>();
    m_TargetTexture = PPtr<RenderTexture>();
    m_TargetMaterialRenderer = PPtr<Renderer>();
    // Passing kTextureOnly undoes the present binding and makes no new one. It relies on the
    // remembered renderer, so clearing the target first does no harm.
    UpdateMaterialBinding(kTextureOnly);
    SetTargetMaterialProperty(core::string("_MainTex"));
    if (m_Looping)
    {
        m_Looping = false;
        if (m_Playback != nullptr)
            m_Playback->SetLoop(false);
    }
    m_FrameReadyEventEnabled = false;
    m_PlayOnAwake = true;
    m_WaitForFirstFrame = true;
    m_SkipOnDrop = true;
    // Clearing before the resize makes the one remaining track start from the defaults instead of
    // keeping its old values.
    m_TargetAudioSources.clear();
    m_EnabledAudioTracks.clear();
    m_DirectAudioVolumes.clear();
    m_DirectAudioMutes.clear();
    m_ControlledAudioTrackCount = 1;
    // Entry 0 must exist before the audio source found below is stored in it.
    ResizeTrackArrays(1);

    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
    {
        m_AudioOutputMode = kToAudioSources;
        m_RenderMode = kTextureOnly;
        return;
    }
    // The defaults follow the components beside the player: a renderer wins over a camera, and
    // with neither the video goes to a render texture.
    if (go->QueryComponent<Renderer>() != nullptr)
        m_RenderMode = kIntoMaterialProperty;
    else if (Camera* camera = go->QueryComponent<Camera>())
    {
        m_RenderMode = kBehindScene;
        m_TargetCamera = PPtr<Camera>(camera);
    }
    else
        m_RenderMode = kIntoRenderTexture;
    if (AudioSource* source = go->QueryComponent<AudioSource>())
    {
        m_AudioOutputMode = kToAudioSources;
        m_TargetAudioSources[0] = PPtr<AudioSource>(source);
    }
    else
        m_AudioOutputMode = kDirectOutput;
}

void VideoPlayer::AddToManager()
{
    // A missing manager is tolerated: the player is then not listed, but the activation below
    // still runs.
    if (VideoManager* manager = GetVideoManagerImpl())
        manager->AddVideoPlayer(this);
    AwakeAfterLoad(3);
}

void VideoPlayer::RemoveFromManager()
{
    // The playback is closed before the player leaves the manager. Both bindings are then undone,
    // so no camera keeps a callback with this player as its user data.
    Stop();
    if (VideoManager* manager = GetVideoManagerImpl())
        manager->RemoveVideoPlayer(this);
    UpdateCameraBinding(kTextureOnly);
    UpdateMaterialBinding(kTextureOnly);
}

// ---- playing ---------------------------------------------------------------------------------------

int64_t VideoPlayer::GetCurrentFrame()
{
    if (m_Playback == nullptr)
        return 0;
    // Adding a half rounds to the nearest frame: 0.99 s at 30 frames a second is 29.7, which gives
    // 30 where plain truncation would give 29.
    return static_cast<int64_t>(m_Playback->GetTime() * m_Playback->GetFrameRate() + 0.5);
}

bool VideoPlayer::HasSource() const
{
    // The source must match m_DataSource: an address does not count while the clip is selected,
    // nor a clip while the address is.
    return (m_DataSource == kClipSource && m_VideoClip.IsValid()) || (m_DataSource == kUrlSource && !m_Url.empty());
}

// The user data is the player itself, as Prepare and Play pass it, so these casts hold only while
// those calls pass `this`.
void VideoPlayer::OnError(void* userData, const core::string& message) { static_cast<VideoPlayer*>(userData)->RaiseErrorReceived(message.c_str()); }
void VideoPlayer::OnLoopPointReached(void* userData) { static_cast<VideoPlayer*>(userData)->RaiseLoopPointReached(); }
void VideoPlayer::OnSeekCompleted(void* userData) { static_cast<VideoPlayer*>(userData)->RaiseSeekCompleted(); }

void VideoPlayer::Play()
{
    if (m_Playback != nullptr && m_Playback->IsPlaying())
        return;
    // A looping player is not rewound here, since the playback is told to loop by ApplySettings.
    if (!m_Looping && m_Playback != nullptr)
    {
        // At or past the last frame a play starts again from the beginning.
        const uint64_t current = static_cast<uint64_t>(GetCurrentFrame());
        // With 100 frames the last index is 99. At 30 frames a second a time of 3.29 s rounds to
        // frame 99, so the play rewinds.
        const uint64_t last = m_Playback->GetFrameCount() - 1;
        if (current >= last)
            m_Playback->SeekToTime(0.0, &OnSeekCompleted, this);
    }
    // Does nothing if a playback is open. It can also fail and leave the pointer null, hence the
    // test that follows.
    Prepare();
    if (m_Playback != nullptr)
    {
        // The request is only noted while the first frame is awaited; Update sees the playback
        // become ready and OnPrepared plays it.
        if (!m_Prepared && m_WaitForFirstFrame)
            m_PlayDeferred = true;
        else
            m_Playback->Play();
        RaiseStarted();
    }
    ResumePlaybacks();
}

void VideoPlayer::Prepare()
{
    if (m_Playback != nullptr)
        return;
    VideoClip* clip = m_VideoClip;
    // With neither a clip nor an address there is nothing to open, which is not treated as an
    // error.
    if (clip == nullptr && m_Url.empty())
        return;
    // The error goes to the error slot, the loop point to the reached-end slot; no ready callback
    // is needed (the update sees the playback prepared).
    if (clip != nullptr && m_DataSource == kClipSource)
    {
        const StreamedResource& resource = clip->GetExternalResources();
        m_Playback = CreatePlaybackForClip(clip->GetResolvedSourcePath(), clip->GetOriginalPath(), resource.m_Offset, resource.m_Size, clip->GetFormat(), true,
                                           clip->HasSplitAlpha(), &OnError, nullptr, &OnLoopPointReached, this);
    }
    else if (!m_Url.empty() && m_DataSource == kUrlSource)
        m_Playback = CreatePlaybackForURL(m_Url, true, &OnError, nullptr, &OnLoopPointReached, this);
    // Also reached when the selected source is empty but the other one is set: neither branch
    // above opens anything, and the player reports an error.
    if (m_Playback == nullptr)
    {
        RaiseErrorReceived(FormatString("Can't play movie [%s]", m_Url.c_str()).c_str());
        return;
    }
    if (m_AudioOutputMode != kNoAudio)
    {
        // Asked once for the playback, because direct output works only if the backend offers it.
        const bool direct = m_Playback->SupportsDirectAudio();
        uint32_t enabledTracks = 0;
        for (uint16_t i = 0; i < m_ControlledAudioTrackCount; ++i)
        {
            AudioSource* source = m_AudioOutputMode == kToAudioSources && i < m_TargetAudioSources.size() ? static_cast<AudioSource*>(m_TargetAudioSources[i])
                                                                                                          : nullptr;
            const bool wanted = IsAudioTrackEnabled(i);
            // A wanted track is enabled only if its sound has somewhere to go. With three wanted
            // tracks sent to sources and a source for track 0 alone, track 0 is enabled, and 1 and
            // 2 are passed on as disabled.
            const bool enabled = wanted && ((m_AudioOutputMode == kToAudioSources && source != nullptr) || (m_AudioOutputMode == kDirectOutput && direct));
            m_Playback->SetAudioTrackTarget(i, enabled, source);
            enabledTracks += wanted ? 1 : 0;
        }
        // Counts the wanted tracks, not the enabled ones: without direct support no track is
        // enabled in this mode, and the warning would never appear.
        if (m_AudioOutputMode == kDirectOutput && enabledTracks != 0 && !direct)
            WarningString("Direct audio output mode not yet supported for this VideoPlayer backend. Use the AudioSource output mode instead.");
    }
    m_Prepared = false;
    m_FirstFrameBound = false;
    // Play sets this flag after calling Prepare, so the reset cannot wipe out the request that
    // opened the playback.
    m_PlayDeferred = false;
    // Done once the playback exists, because the camera stage depends on its pixel format.
    UpdateCameraBinding(m_RenderMode);
}

void VideoPlayer::Stop()
{
    if (m_Playback == nullptr)
        return;
    // The pointer is moved to a local and the member cleared first, so a callback during the stop
    // finds the player already without a playback. The output texture stays until it is replaced
    // or the player is destroyed.
    VideoPlayback* playback = m_Playback;
    m_Playback = nullptr;
    m_Prepared = false;
    m_FirstFrameBound = false;
    playback->Stop();
    ReleasePlayback(playback);
}

void VideoPlayer::Update()
{
    if (m_Playback == nullptr)
        return;
    bool preparedNow = false;
    if (!m_Prepared)
    {
        if (!m_Playback->IsReady())
        {
            // The playbacks are updated even while this one is not ready, but no frame is fetched
            // yet.
            UpdatePlaybacks();
            return;
        }
        // Set before OnPrepared runs; otherwise the deferred Play there would see an unprepared
        // player and defer itself again.
        m_Prepared = true;
        CreateOutputTexture();
        preparedNow = true;
    }
    UpdatePlaybacks();
    if (!GetEnabled() || !IsActive() || !IsWorldPlaying())
        return;
    // Read again after UpdatePlaybacks, because a callback into script may have stopped the player
    // in between.
    VideoPlayback* playback = m_Playback;
    if (playback == nullptr)
        return;
    playback->ReleaseFinishedAudioStreams();
    int64_t frameIndex = 0;
    Texture* output = GetOutputTexture();
    const bool newFrame = m_SkipOnDrop ? playback->UpdateTexture(output, &frameIndex) : playback->UpdateTextureNoSkip(output, &frameIndex);
    // CreateOutputTexture may have replaced the texture whose id the renderer holds, so the first
    // frame of each playback binds again.
    if (newFrame && !m_FirstFrameBound)
    {
        UpdateMaterialBinding(m_RenderMode);
        m_FirstFrameBound = true;
    }
    // Comes before the frame event, so scripts hear that the player is prepared before they hear
    // of its first frame. The frame index is a local and survives a script stopping the player
    // here.
    if (preparedNow)
        OnPrepared();
    if (newFrame)
        RaiseFrameReady(frameIndex);
}

void VideoPlayer::OnPrepared()
{
    // The settings go in before the deferred play, so the playback starts at the right speed and
    // volume.
    ApplySettings();
    if (m_PlayDeferred)
    {
        m_PlayDeferred = false;
        Play();
    }
    RaisePrepareCompleted();
}

void VideoPlayer::ApplySettings()
{
    // Both bindings are refreshed even without a playback, so changed targets take effect while
    // nothing is open.
    UpdateCameraBinding(m_RenderMode);
    UpdateMaterialBinding(m_RenderMode);
    if (m_Playback == nullptr)
        return;
    m_Playback->SetPlaybackSpeed(m_PlaybackSpeed);
    m_Playback->SetLoop(m_Looping);
    for (size_t i = 0; i < m_DirectAudioVolumes.size(); ++i)
    {
        m_Playback->SetDirectAudioVolume(static_cast<uint16_t>(i), m_DirectAudioVolumes[i]);
        // A track with a volume but no mute entry counts as not muted.
        m_Playback->SetDirectAudioMute(static_cast<uint16_t>(i), i < m_DirectAudioMutes.size() && m_DirectAudioMutes[i]);
    }
}

void VideoPlayer::InitAfterActivation()
{
    // Returns early while no playback is open; Update calls it again once a playback is ready and
    // its size can be read.
    CreateOutputTexture();
    UpdateMaterialBinding(m_RenderMode);
    if (IsWorldPlaying() && m_PlayOnAwake)
        Play();
}

// ---- outputs ----------------------------------------------------------------------------------------

void VideoPlayer::CreateOutputTexture()
{
    if (!GetEnabled() || !IsActive() || !HasSource() || m_Playback == nullptr)
        return;
    const uint32_t w = m_Playback->GetWidth(), h = m_Playback->GetHeight();
    // A playback without a size keeps the earlier output, since nothing has been released yet.
    if (w == 0 || h == 0)
        return;
    if (m_RenderMode == kIntoRenderTexture)
        if (RenderTexture* target = m_TargetTexture; target != nullptr && target->GetDataWidth() == static_cast<int32_t>(w) &&
                                                      target->GetDataHeight() == static_cast<int32_t>(h))
        {
            // A target of exactly the video's size is decoded into directly.
            ReleaseOutputTexture();
            // The release above has reset both fields, so the target is recorded after it. It is
            // marked as not owned, which keeps the user's texture out of the pool.
            m_OutputTexture = target->GetInstanceID();
            m_OutputOwned = false;
            return;
        }
    ReleaseOutputTexture();
    RenderTexture* texture = GetTempRenderTextureManager().GetTempBuffer(static_cast<int32_t>(w), static_cast<int32_t>(h), 0, 0, 0, 2, 0, 1);
    m_OutputTexture = texture != nullptr ? texture->GetInstanceID() : 0;
    // Ownership is claimed only if the pool delivered a texture, so a failed request leaves
    // nothing to give back.
    m_OutputOwned = texture != nullptr;
}

void VideoPlayer::CameraRenderCallback(Camera& camera, void* userData) { static_cast<VideoPlayer*>(userData)->OnCameraRender(camera); }

void VideoPlayer::UpdateCameraBinding(int32_t renderMode)
{
    // Removes the old callback with the camera and stage noted when it was added, as the settings
    // may have changed since. A camera that no longer exists is skipped.
    if (m_BoundCamera != 0)
        if (Camera* bound = PPtr<Camera>(m_BoundCamera))
            bound->RemoveCameraCallback(&CameraRenderCallback, this, m_BoundCameraStage);
    m_BoundCamera = 0;
    m_BoundCameraStage = kNoCameraStage;
    Camera* camera = m_TargetCamera;
    if (camera == nullptr || (renderMode != kBehindScene && renderMode != kInFrontOfScene))
        return;
    int32_t stage = kCameraCallbackPreCull;
    if (renderMode == kInFrontOfScene)
    {
        // A see-through frame in front needs the finished scene beneath it, so it is drawn after
        // rendering. With camera alpha 0.5 the stage is post-render; with 1.0 and a format without
        // alpha it is pre-render.
        const bool alpha = (m_Playback != nullptr && PixelFormatHasAlpha(m_Playback->GetPixelFormat())) || m_TargetCameraAlpha < 1.0f;
        stage = alpha ? kCameraCallbackPostRender : kCameraCallbackPreRender;
    }
    camera->AddCameraCallback(&CameraRenderCallback, this, stage);
    m_BoundCamera = camera->GetInstanceID();
    m_BoundCameraStage = stage;
}

void VideoPlayer::OnCameraRender(Camera& camera)
{
    if (!GetEnabled() || !IsActive() || !IsWorldPlaying())
        return;
    const Rectf rect = camera.GetPixelRect();
    DrawFrame(rect.x, rect.y, rect.width, rect.height);
}

void VideoPlayer::UpdateMaterialBinding(int32_t renderMode)
{
    // The earlier binding is undone first, through the remembered renderer and property, because
    // the target fields may already name others. Index -1 means nothing is bound.
    if (m_BoundProperty.index != -1)
        if (Renderer* bound = PPtr<Renderer>(m_BoundRenderer))
        {
            ShaderPropertySheet* sheet = bound->GetPropertySheetForWrite();
            sheet->SetTextureFromID(m_BoundProperty, 0, 1, 1, 1.0f, 1.0f);
            sheet->ComputeHash();
        }
    m_BoundRenderer = 0;
    m_BoundProperty = FastPropertyName(-1);
    Texture* output = GetOutputTexture();
    if (renderMode != kIntoMaterialProperty || output == nullptr)
        return;
    Renderer* renderer = m_TargetMaterialRenderer;
    // With no renderer set, the one on the player's own game object is used.
    if (renderer == nullptr && GetGameObjectPtr() != nullptr)
        renderer = GetGameObjectPtr()->QueryComponent<Renderer>();
    if (renderer == nullptr || m_TargetMaterialProperty.index == -1)
        return;
    ShaderPropertySheet* sheet = renderer->GetPropertySheetForWrite();
    sheet->SetTextureFromID(m_TargetMaterialProperty, output->GetTextureID(), output->GetDataWidth(), output->GetDataHeight(), output->GetTexelSizeX(),
                            output->GetTexelSizeY());
    // The hash has to follow every change to the sheet, here as in the unbinding above, or it
    // would describe the old contents.
    sheet->ComputeHash();
    m_BoundRenderer = renderer->GetInstanceID();
    m_BoundProperty = m_TargetMaterialProperty;
}

void VideoPlayer::DrawFrame(float x, float y, float width, float height)
{
    if (m_Playback == nullptr)
        return;
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return;
    // Remembered so that the last statement can put it back, whether or not the target is switched
    // below.
    RenderTexture* previous = RenderTexture::GetActive();
    if (m_RenderMode == kIntoRenderTexture)
        if (RenderTexture* target = m_TargetTexture)
        {
            RenderTexture::SetActive(target, 0, -1, 0);
            // The target's own size replaces the size passed in, so the fit is worked out for the
            // surface actually drawn to.
            width = static_cast<float>(target->GetDataWidth());
            height = static_cast<float>(target->GetDataHeight());
        }
    float dw = 0, dh = 0;
    ComputeAspectFit(m_AspectRatio, static_cast<float>(m_Playback->GetWidth()), static_cast<float>(m_Playback->GetHeight()), width, height, &dw, &dh);
    {
        GfxDeviceMatrixScope matrices(*device);
        LoadOrthoMatrices(*device, -1.0f, 100.0f);
        Texture* output = GetOutputTexture();
        // Until the player is prepared nothing is drawn, and a render texture is not cleared
        // either, so it keeps its contents.
        if (m_Prepared && output != nullptr)
        {
            if (m_RenderMode == kIntoRenderTexture)
            {
                // The fitted frame may not cover the whole target, so the rest is made transparent
                // black instead of showing older contents.
                const float clear[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
                device->Clear(7, clear, 1.0f, 0);
            }
            const float depth = m_RenderMode == kBehindScene ? -100.0f : (m_RenderMode == kInFrontOfScene ? 0.999999f : 0.0f);
            // The camera alpha does not apply to a render texture, which receives the frame at
            // full strength.
            const float alpha = m_RenderMode == kIntoRenderTexture ? 1.0f : m_TargetCameraAlpha;
            const float safeWidth = width != 0 ? width : 1.0f, safeHeight = height != 0 ? height : 1.0f;
            // Centres the frame in units of the target, 0 to 1. A height of 562.5 in 1000 starts
            // at (500 - 281.25) / 1000 = 0.21875 and ends at 0.78125. With kCover the start can be
            // negative.
            const float x0 = (width / 2 - dw / 2) / safeWidth, y0 = (height / 2 - dh / 2) / safeHeight;
            const float x1 = dw / safeWidth + x0, y1 = dh / safeHeight + y0;
            CompositeVideoFrame(output, x0, y0, x1, y1, depth, 0.0f, 0.0f, 1.0f, 1.0f, alpha);
        }
    }
    (void)x;
    (void)y;
    RenderTexture::SetActive(previous);
}

// ---- events -----------------------------------------------------------------------------------------

void VideoPlayer::RaiseStarted() { Raise(*this, &VideoPlayerScriptCallbacks::started, NoMore); }
void VideoPlayer::RaisePrepareCompleted() { Raise(*this, &VideoPlayerScriptCallbacks::prepareCompleted, NoMore); }
void VideoPlayer::RaiseLoopPointReached() { Raise(*this, &VideoPlayerScriptCallbacks::loopPointReached, NoMore); }
void VideoPlayer::RaiseSeekCompleted() { Raise(*this, &VideoPlayerScriptCallbacks::seekCompleted, NoMore); }

void VideoPlayer::RaiseFrameReady(int64_t frameIndex)
{
    // Tested before the call is built, so a player with this event turned off does not enter
    // script for each frame.
    if (!m_FrameReadyEventEnabled)
        return;
    Raise(*this, &VideoPlayerScriptCallbacks::frameReady, [frameIndex](ScriptMethodCall& call) { call.AddInt64(frameIndex); });
}

void VideoPlayer::RaiseErrorReceived(const char* message)
{
    // The text is used only until Raise returns, so a caller may pass the characters of a
    // temporary string, as Prepare does.
    Raise(*this, &VideoPlayerScriptCallbacks::errorReceived, [message](ScriptMethodCall& call) { call.AddString(message); });
}

// ---- the class ---------------------------------------------------------------------------------------

void VideoPlayer::InitializeClass()
{
    // An existing manager is kept, so a second initialization does not lose the players listed in
    // it.
    if (GetVideoManagerImpl() == nullptr)
    {
        VideoManager* manager = VideoNew<VideoManager>();
        SetVideoManagerImpl(manager);
        SetVideoManager(manager);
    }
    // The decode material goes at player shutdown, before the loaded objects do.
    CallbackList<>& shutdown = GetGlobalCallbacks().beforeCleanupEngine;
    // The list is searched first so that the release is registered once, even if the class is
    // initialized again. Entries that take user data have another signature and are not counted as
    // a match.
    bool listed = false;
    for (uint32_t i = 0; i < shutdown.GetCount(); ++i)
    {
        const CallbackListBase::Entry& entry = shutdown.GetEntry(i);
        listed = listed || (entry.function == reinterpret_cast<CallbackListBase::GenericFunction>(&ReleaseVideoDecodeResources) && !entry.takesUserData);
    }
    if (!listed)
        shutdown.Register(&ReleaseVideoDecodeResources);
}

void VideoPlayer::CleanupClass()
{
    VideoManager* manager = GetVideoManagerImpl();
    // The general slot is cleared only if it still holds this manager. Both slots are emptied
    // before the delete, so neither is left pointing at freed memory.
    if (GetVideoManager() == manager)
        SetVideoManager(nullptr);
    SetVideoManagerImpl(nullptr);
    VideoDelete(manager);
}
} // namespace video

void RegisterVideoPlayerClasses()
{
    RegisterObjectClass<video::VideoClip>("VideoClip", video::VideoClip::kClassID);
    ObjectClassOptions options;
    // Registered with the player class, these hooks tie the manager's lifetime to it; the clip
    // class needs none.
    options.initializeClass = &video::VideoPlayer::InitializeClass;
    options.cleanupClass = &video::VideoPlayer::CleanupClass;
    RegisterObjectClass<video::VideoPlayer>("VideoPlayer", video::VideoPlayer::kClassID, options);
}
