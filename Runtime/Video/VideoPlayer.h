// The video player component: plays a VideoClip asset or a URL through one playback of the
// playback manager and shows its frames behind or in front of a camera's image, in a render
// texture or as a texture property of a renderer (or only makes the texture); routes the video's
// audio tracks to audio sources or lets the back end play them; and raises its events (started,
// prepare completed, loop point reached, seek completed, frame ready, error received) as calls of
// the script class "OrvexEngine.Video.VideoPlayer". Nothing drives it from script: it plays on
// activation when set to, pauses and resumes with the application (through the video manager,
// which also updates it once a frame) and stops when disabled. Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

class AudioSource;
class Camera;
class RenderTexture;
class Renderer;
class Texture;

// In a namespace of its own: the shell's full-screen movie player is the global VideoPlayer.
namespace video
{
class VideoClip;
class VideoPlayback;

enum RenderTargetMode : int32_t
{
    kBehindScene = 0,
    kInFrontOfScene = 1,
    kIntoRenderTexture = 2,
    kIntoMaterialProperty = 3,
    kTextureOnly = 4,
};

enum AspectFitMode : int32_t
{
    kNativeSize = 0,
    kMatchHeight = 1,
    kMatchWidth = 2,
    kContain = 3,
    kCover = 4,
    kFill = 5,
};

enum SourceKind : int32_t
{
    kClipSource = 0,
    kUrlSource = 1,
};

enum AudioRouting : int32_t
{
    kNoAudio = 0,
    kToAudioSources = 1,
    kDirectOutput = 2,
};

// The quad a frame of w x h takes in a target of W x H by the fit mode.
void ComputeAspectFit(int32_t mode, float videoWidth, float videoHeight, float targetWidth, float targetHeight, float* quadWidth, float* quadHeight);

class VideoPlayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(VideoPlayer, Behaviour)
public:
    static constexpr int32_t kClassID = 328;
    static constexpr int32_t kMaxControlledAudioTracks = 64;
    // The stage of a camera binding that is none.
    static constexpr int32_t kNoCameraStage = 3;

    explicit VideoPlayer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~VideoPlayer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetFromContext() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- what the video manager and the player itself call
    void Play();
    void Stop();
    void Prepare();
    void Update() override;
    void ApplySettings();
    int64_t GetCurrentFrame();
    bool HasSource() const;
    void OnPrepared();
    void InitAfterActivation();

    // ---- the outputs
    void CreateOutputTexture();
    void UpdateCameraBinding(int32_t renderMode);
    void UpdateMaterialBinding(int32_t renderMode);
    void OnCameraRender(Camera& camera);
    void DrawFrame(float x, float y, float width, float height);

    // ---- the events (a missing entry point was logged at its lookup and is skipped; a script
    // exception is logged by the call)
    void RaiseStarted();
    void RaisePrepareCompleted();
    void RaiseLoopPointReached();
    void RaiseSeekCompleted();
    void RaiseFrameReady(int64_t frameIndex);
    void RaiseErrorReceived(const char* message);

    // ---- the settings and the run-time state
    VideoClip* GetClip() const;
    void SetClip(VideoClip* clip);
    const core::string& GetUrl() const { return m_Url; }
    void SetUrl(const core::string& url) { m_Url = url; }
    int32_t GetDataSource() const { return m_DataSource; }
    void SetDataSource(int32_t source) { m_DataSource = source; }
    int32_t GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode) { m_RenderMode = mode; }
    int32_t GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(int32_t mode) { m_AspectRatio = mode; }
    int32_t GetAudioOutputMode() const { return m_AudioOutputMode; }
    void SetAudioOutputMode(int32_t mode) { m_AudioOutputMode = mode; }
    float GetTargetCameraAlpha() const { return m_TargetCameraAlpha; }
    void SetTargetCameraAlpha(float alpha) { m_TargetCameraAlpha = alpha; }
    Camera* GetTargetCamera() const;
    void SetTargetCamera(Camera* camera);
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    Renderer* GetTargetMaterialRenderer() const;
    void SetTargetMaterialRenderer(Renderer* renderer);
    const core::string& GetTargetMaterialProperty() const { return m_TargetMaterialPropertyName; }
    void SetTargetMaterialProperty(const core::string& name);
    float GetPlaybackSpeed() const { return m_PlaybackSpeed; }
    void SetPlaybackSpeed(float speed) { m_PlaybackSpeed = speed; }
    bool GetLooping() const { return m_Looping; }
    void SetLooping(bool looping) { m_Looping = looping; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetWaitForFirstFrame() const { return m_WaitForFirstFrame; }
    void SetWaitForFirstFrame(bool wait) { m_WaitForFirstFrame = wait; }
    bool GetSkipOnDrop() const { return m_SkipOnDrop; }
    void SetSkipOnDrop(bool skip) { m_SkipOnDrop = skip; }
    bool GetFrameReadyEventEnabled() const { return m_FrameReadyEventEnabled; }
    void SetFrameReadyEventEnabled(bool enabled) { m_FrameReadyEventEnabled = enabled; }
    uint16_t GetControlledAudioTrackCount() const { return m_ControlledAudioTrackCount; }
    void SetControlledAudioTrackCount(uint16_t count) { m_ControlledAudioTrackCount = count; }
    // The four per-track arrays, one entry per controlled track.
    size_t GetTrackArraySize() const { return m_EnabledAudioTracks.size(); }
    AudioSource* GetTargetAudioSource(uint16_t track) const;
    void SetTargetAudioSource(uint16_t track, AudioSource* source);
    bool IsAudioTrackEnabled(uint16_t track) const { return track < m_EnabledAudioTracks.size() && m_EnabledAudioTracks[track]; }
    void SetAudioTrackEnabled(uint16_t track, bool enabled);
    float GetDirectAudioVolume(uint16_t track) const { return track < m_DirectAudioVolumes.size() ? m_DirectAudioVolumes[track] : 0.0f; }
    void SetDirectAudioVolume(uint16_t track, float volume);
    bool GetDirectAudioMute(uint16_t track) const { return track < m_DirectAudioMutes.size() && m_DirectAudioMutes[track]; }

    VideoPlayback* GetPlayback() const { return m_Playback; }
    Texture* GetOutputTexture() const;
    bool OwnsOutputTexture() const { return m_OutputOwned; }
    bool IsPrepared() const { return m_Prepared; }
    bool IsPlayDeferred() const { return m_PlayDeferred; }
    void ForgetDeferredPlay() { m_PlayDeferred = false; }
    int32_t GetBoundCameraID() const { return m_BoundCamera; }
    int32_t GetBoundCameraStage() const { return m_BoundCameraStage; }
    int32_t GetBoundRendererID() const { return m_BoundRenderer; }

    // The class hooks: the video manager is made and destroyed with the class.
    static void InitializeClass();
    static void CleanupClass();

private:
    static void OnError(void* userData, const core::string& message);
    static void OnLoopPointReached(void* userData);
    static void OnSeekCompleted(void* userData);
    static void CameraRenderCallback(Camera& camera, void* userData);
    void ResizeTrackArrays(uint16_t count);
    void ReleaseOutputTexture();

    PPtr<VideoClip> m_VideoClip;
    float m_TargetCameraAlpha = 1.0f;
    PPtr<Camera> m_TargetCamera;
    PPtr<RenderTexture> m_TargetTexture;
    PPtr<Renderer> m_TargetMaterialRenderer;
    core::string m_TargetMaterialPropertyName;
    FastPropertyName m_TargetMaterialProperty{ -1 };
    int32_t m_RenderMode = 5;
    int32_t m_AspectRatio = kMatchWidth;
    int32_t m_DataSource = kClipSource;
    float m_PlaybackSpeed = 1.0f;
    int32_t m_AudioOutputMode = kNoAudio;
    dynamic_array<PPtr<AudioSource>> m_TargetAudioSources{ kMemVideo };
    dynamic_array<float> m_DirectAudioVolumes{ kMemVideo };
    core::string m_Url;
    dynamic_array<bool> m_EnabledAudioTracks{ kMemVideo };
    dynamic_array<bool> m_DirectAudioMutes{ kMemVideo };
    uint16_t m_ControlledAudioTrackCount = 0;
    bool m_PlayOnAwake = true;
    bool m_SkipOnDrop = true;
    bool m_Looping = false;
    bool m_WaitForFirstFrame = true;
    bool m_FrameReadyEventEnabled = false;

    VideoPlayback* m_Playback = nullptr;
    int32_t m_OutputTexture = 0; // instance ID
    bool m_OutputOwned = false;
    bool m_Prepared = false;
    bool m_FirstFrameBound = false;
    bool m_PlayDeferred = false;
    int32_t m_BoundCamera = 0;
    int32_t m_BoundCameraStage = kNoCameraStage;
    int32_t m_BoundRenderer = 0;
    FastPropertyName m_BoundProperty{ -1 };
};
} // namespace video

// The two classes of the video player module: VideoClip and VideoPlayer.
void RegisterVideoPlayerClasses();
