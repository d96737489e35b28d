/*
 * Plays a video through a media loader and draws its current picture into an engine texture. A
 * factory makes the playback objects; each creates its texture cache and loader, then opens a file
 * region or a URL. A texture update goes from UpdateTexture or UpdateTextureAtTime through
 * Acquire, which takes a pixel buffer from the player's output, to the blitter, which wraps it as
 * a native texture and draws it. When the device has a render thread, the wrapping is passed to it
 * through a mutex-guarded table of pending frames, and a CPU fence lets teardown wait for that
 * work.
 */
#include "Runtime/Video/AVFoundation/AVFoundationVideoPlayback.h"

#include "Platform/AVFoundation/CoreVideo.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Video/VideoDecode.h"
#include "Runtime/Video/VideoTexture.h"

#include <cmath>
#include <map>
#include <mutex>

namespace video
{
namespace avfoundationplayback_detail
{
class AVFoundationPlaybackFactory final : public VideoNativePlaybackFactory
{
public:
    // The two int32_t values and the first bool belong to the factory interface but have no effect
    // on this playback, so they stay unnamed.
    VideoPlayback* CreatePlayback(const core::string& path, uint64_t offset, uint64_t size, int32_t, int32_t, bool, bool hasSplitAlpha,
                                  PlaybackErrorCallback errorCallback, PlaybackCallback readyCallback, PlaybackCallback reachedEndCallback,
                                  void* userData) override
    {
        return VideoNew<AVFoundationVideoPlayback>(path, offset, size, hasSplitAlpha, errorCallback, readyCallback, reachedEndCallback, userData);
    }
};
AVFoundationPlaybackFactory s_MediaKitFactory;

// The result can be null when creation fails; TextureCache::MakeTexture tests for that and then
// makes no texture.
CVTextureCache* CreateCache()
{
    CVTextureCache* cache = nullptr;
    if (VideoUsesMetal())
    {
        GfxDevice* device = GetMainGfxDevice();
        CVMetalTextureCacheCreate(device != nullptr ? static_cast<mtl::Device*>(device->GetNativeDevice()) : nullptr, &cache);
    }
    else
    {
        // The shell's context hook is optional, so the function pointer is tested before it is
        // called.
        const VideoShellServices& shell = GetVideoShellServices();
        CVOpenGLESTextureCacheCreate(shell.mainDisplayEAGLContext != nullptr ? shell.mainDisplayEAGLContext() : nullptr, &cache);
    }
    return cache;
}

// With a render thread the texture is made there, where the context is current: each pending
// frame waits in this table for its plugin event.
struct PendingFrame
{
    // Not owned. The blitter must outlive its entry, which is why its destructor waits on a fence
    // after queuing the last event.
    PixelBufferBlitter* blitter;
    CVPixelBuffer* buffer; // retained
    TextureID texture;
};
// Guards the event counter and the table, which is filled by the queuing thread and emptied on the
// render thread.
std::mutex s_PendingMutex;
std::map<int, PendingFrame> s_Pending;
int s_NextEvent = 1;

// Runs as a plugin event and handles one table entry of two possible kinds: with a buffer it makes
// and attaches a frame's texture, with a null buffer it tears the blitter's texture down. An event
// number that is not in the table does nothing.
void MakeTextureOnRenderThread(int event)
{
    PendingFrame frame{};
    {
        std::lock_guard<std::mutex> lock(s_PendingMutex);
        auto found = s_Pending.find(event);
        if (found == s_Pending.end())
            return;
        // The entry is copied and erased under the lock but used after it, so texture work does
        // not hold up a thread that is queuing the next frame.
        frame = found->second;
        s_Pending.erase(found);
    }
    GfxDevice* executing = GetExecutingGfxDevice();
    void* native = frame.buffer != nullptr ? frame.blitter->cache.MakeTexture(frame.buffer) : nullptr;
    if (frame.buffer == nullptr)
    {
        // The teardown's event: the Core Video texture goes where its context is current.
        CVRelease(frame.blitter->cache.texture);
        frame.blitter->cache.texture = nullptr;
    }
    if (executing != nullptr && frame.texture != 0)
    {
        // The previous frame's native texture leaves the id before the new one is adopted. On
        // teardown, or when no texture could be made, the id is left without one.
        executing->ReleaseNativeTexture(frame.texture);
        if (native != nullptr)
            executing->AdoptNativeTexture(frame.texture, native, kTexDim2D);
    }
    // Balances the retain in QueueRenderThreadFrame; for a teardown entry the buffer is null here.
    CVRelease(frame.buffer);
}

// Stores the frame and returns the number to pass with IssuePluginEvent. The extra retain is
// needed because Acquire drops its own reference as soon as Blit returns, which can be before the
// render thread gets to the event.
int QueueRenderThreadFrame(PixelBufferBlitter* blitter, CVPixelBuffer* buffer, TextureID texture)
{
    CVRetain(buffer);
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    const int event = s_NextEvent++;
    s_Pending[event] = PendingFrame{ blitter, buffer, texture };
    return event;
}
} // namespace avfoundationplayback_detail

using namespace avfoundationplayback_detail;

VideoNativePlaybackFactory& GetMediaKitPlaybackFactory() { return s_MediaKitFactory; }

// ---- the texture cache and the blitter -----------------------------------------------------------------

TextureCache::~TextureCache()
{
    // The texture goes before the cache it was made from. After a teardown on the render thread it
    // is already null here.
    CVRelease(texture);
    CVRelease(cache);
}

// Holds one Core Video texture at a time: a call releases the last one first, so a native texture
// from an earlier call must not be used after the next call.
void* TextureCache::MakeTexture(CVPixelBuffer* buffer)
{
    if (cache == nullptr || buffer == nullptr)
        return nullptr;
    CVRelease(texture);
    texture = nullptr;
    // Flushed after the release, so that the cache can let go of the texture just given up.
    CVTextureCacheFlush(cache, 0);
    CVReturn result;
    if (cache->api == kCVTextureCacheMetal)
        result = CVMetalTextureCacheCreateTextureFromImage(cache, buffer, mtl::PixelFormatBGRA8Unorm, buffer->width, buffer->height, 0, &texture);
    else
        result = CVOpenGLESTextureCacheCreateTextureFromImage(cache, buffer, 0x0DE1, 0x1908, static_cast<int32_t>(buffer->width),
                                                              static_cast<int32_t>(buffer->height), 0x80E1, 0x1401, 0, &texture);
    if (result != kCVReturnSuccess || texture == nullptr)
        return nullptr;
    if (cache->api == kCVTextureCacheMetal)
        return CVMetalTextureGetTexture(texture);
    // A GL name is an integer, so name 7 comes back as the pointer value 7 and must not be
    // dereferenced. Name 0 becomes null, which the callers take as failure.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(CVOpenGLESTextureGetName(texture)));
}

// The body runs before the cache member is destroyed, so the render thread's work on that cache
// has to be over when the body ends. A blitter that never made its texture has queued nothing and
// skips the whole teardown.
PixelBufferBlitter::~PixelBufferBlitter()
{
    GfxDevice* device = GetMainGfxDevice();
    if (texture != nullptr)
    {
        const TextureID id = texture->GetTextureID();
        if (device != nullptr && device->IsThreaded())
        {
            // The texture and its Core Video texture go on the render thread, before the fence.
            device->IssuePluginEvent(&MakeTextureOnRenderThread, QueueRenderThreadFrame(this, nullptr, id));
            // Added after the event, so once it is passed the event has run and no table entry
            // holds this blitter's address any more.
            fence = device->AddCpuFence();
        }
        else if (device != nullptr)
            device->ReleaseNativeTexture(id);
        Object::DestroyAndFree(texture);
        texture = nullptr;
        // The render thread has finished with the native texture before it is released.
        if (device != nullptr && fence != 0)
            device->WaitForCpuFence(fence);
    }
}

// Wraps the buffer, attaches it to the hidden texture and draws that into the target. The order
// matters: the native texture is attached, or its event issued, before the draw that samples it.
// The buffer is borrowed, and the caller still releases its own reference.
bool PixelBufferBlitter::Blit(CVPixelBuffer* buffer, Texture* target, bool splitAlpha)
{
    if (buffer == nullptr)
        return false;
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return false;
    // Made on the first frame, at that frame's size, and then reused; later frames swap the native
    // texture under its id.
    if (texture == nullptr)
    {
        texture = CreateTexture2DObject(0, kMemVideo);
        if (texture == nullptr)
            return false;
        texture->SetHideFlags(kHideAndDontSave);
        texture->InitTexture(static_cast<int32_t>(buffer->width), static_cast<int32_t>(buffer->height), kTexFormatARGB32, 0, 1, -1, 0);
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
    }
    const TextureID id = texture->GetTextureID();
    if (device->IsThreaded())
    {
        // Made on the render thread: the cache and the context belong to it.
        if (cache.cache == nullptr)
            return false;
        device->IssuePluginEvent(&MakeTextureOnRenderThread, QueueRenderThreadFrame(this, buffer, id));
    }
    else
    {
        // No second thread is involved here, so the texture is made at once and a failure ends the
        // blit before the draw.
        void* native = cache.MakeTexture(buffer);
        if (native == nullptr)
            return false;
        device->ReleaseNativeTexture(id);
        device->AdoptNativeTexture(id, native, kTexDim2D);
    }
    // Kept for the destructor, which waits on it when there is no render thread; a threaded
    // teardown replaces it with a later one.
    fence = device->AddCpuFence();
    // The native texture behind the id is new with each frame, so the filter and wrap settings are
    // applied again after it is swapped.
    texture->ApplySettings();
    // What the draw did is what is reported.
    return BlitWithVideoDecodePass(splitAlpha ? kDecodeFlipRGBASplitToRGBA : kDecodeFlipRGBAToRGBA, texture, target, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

// ---- the playback ------------------------------------------------------------------------------------

AVFoundationVideoPlayback::AVFoundationVideoPlayback(const core::string& path, uint64_t offset, uint64_t size, bool hasSplitAlpha,
                                                     PlaybackErrorCallback errorCallback, PlaybackCallback readyCallback, PlaybackCallback reachedEndCallback,
                                                     void* userData)
{
    // The record comes first because the loader is handed a pointer to it, with the playback
    // pointer and the texture cache already filled in.
    m_Priv = VideoNew<PlayerPriv>();
    m_Priv->playback = this;
    m_Priv->blitter.cache.cache = CreateCache();
    m_Priv->loader = AVFoundationMediaLoader::InitWithPlayerPriv(m_Priv, hasSplitAlpha);
    AVFoundationMediaLoader& loader = *m_Priv->loader;
    // Without the decode material no frame could be drawn, so the status is set here and the check
    // further down returns before anything is opened.
    if (!IsVideoDecodeAvailable())
        loader.SetStatus(AVFoundationMediaLoader::kStatusNoDecodeMaterial);
    m_Priv->splitAlphaAllowed = true;
    // The callbacks are in place before either open call, so that an open that reports at once
    // finds them.
    loader.SetErrorCallback(errorCallback, userData);
    loader.SetReadyCallback(readyCallback, userData);
    loader.SetReachedEndCallback(reachedEndCallback, userData);
    if (loader.GetStatus() != AVFoundationMediaLoader::kStatusNone)
        return;
    // A failure shows as status 2, which the factory's caller reads.
    if (offset != 0 || size != 0)
    {
        // A nonzero offset or size means a region of a file: offset 4096 with size 0 comes here,
        // while 0 and 0 go to the URL branch.
        m_Priv->splitAlphaAllowed = true;
        loader.OpenWithFile(path, offset, size);
    }
    else
    {
        // Acquire tests this flag along with the loader's own, so a video opened by URL is drawn
        // with the plain RGBA pass even if split alpha was asked for.
        m_Priv->splitAlphaAllowed = false;
        loader.OpenWithURL(path);
    }
}

AVFoundationVideoPlayback::~AVFoundationVideoPlayback()
{
    // Output stops first, then the audio streams go, then this owner's reference to the loader.
    // The record comes last, since the loader was given a pointer to it; deleting it also destroys
    // the blitter, which may wait for the render thread.
    if (m_Priv->loader)
        m_Priv->loader->StopOutput();
    ReleaseAudioStreams();
    m_Priv->loader.reset();
    VideoDelete(m_Priv);
    m_Priv = nullptr;
}

void AVFoundationVideoPlayback::Play() { GetLoader()->Play(); }
void AVFoundationVideoPlayback::Pause() { GetLoader()->Pause(); }
void AVFoundationVideoPlayback::Stop() { GetLoader()->Stop(); }
bool AVFoundationVideoPlayback::IsPlaying() { return GetLoader()->IsPlaying(); }

// A zero duration gives 0, which also keeps fmod from dividing by zero. With a duration of 10, a
// clock at 12.5 reads as 2.5 when looping; without looping it is capped at 10 less kDoubleEpsilon.
double AVFoundationVideoPlayback::GetTime()
{
    const double duration = GetLoader()->GetDuration();
    if (duration == 0)
        return 0;
    const double now = GetLoader()->GetCurrentTime();
    if (GetLoader()->GetLoop())
        return std::fmod(now, duration);
    return std::min(now, duration - kDoubleEpsilon);
}

void AVFoundationVideoPlayback::SeekToTime(double seconds, PlaybackCallback callback, void* userData) { GetLoader()->SeekTo(seconds, callback, userData); }

// Turns the frame into seconds: frame 75 at 25 frames per second seeks to 3.0. With no known rate
// it seeks to the start, and the callback is still passed on.
void AVFoundationVideoPlayback::SeekToFrame(int64_t frame, PlaybackCallback callback, void* userData)
{
    const double rate = GetLoader()->GetFrameRate();
    GetLoader()->SeekTo(rate > 0 ? static_cast<double>(frame) / rate : 0.0, callback, userData);
}

bool AVFoundationVideoPlayback::CanStep() { return GetLoader()->CanStep(); }
void AVFoundationVideoPlayback::StepForward() { GetLoader()->StepForwards(); }
bool AVFoundationVideoPlayback::GetLoop() { return GetLoader()->GetLoop(); }
void AVFoundationVideoPlayback::SetLoop(bool loop) { GetLoader()->SetLoop(loop); }
uint32_t AVFoundationVideoPlayback::GetWidth() { return GetLoader()->GetWidth(); }
uint32_t AVFoundationVideoPlayback::GetHeight() { return GetLoader()->GetHeight(); }
float AVFoundationVideoPlayback::GetFrameRate() { return static_cast<float>(GetLoader()->GetFrameRate()); }
float AVFoundationVideoPlayback::GetDuration() { return static_cast<float>(GetLoader()->GetDuration()); }

uint64_t AVFoundationVideoPlayback::GetFrameCount()
{
    // Multiplied in single precision, as the frame count always was.
    const float frames = GetDuration() * GetFrameRate();
    // The fraction is cut off: 10 s at 29.97 gives 299.7 and so 299 frames. The comparison is
    // false for a negative or NaN product too, so neither reaches the cast to unsigned.
    return frames > 0 ? static_cast<uint64_t>(frames) : 0;
}

int32_t AVFoundationVideoPlayback::GetPixelFormat() { return GetLoader()->GetPixelFormat(); }
int32_t AVFoundationVideoPlayback::GetStatus() { return GetLoader()->GetStatus(); }
bool AVFoundationVideoPlayback::IsReady() { return GetLoader()->IsReady(); }

// Asks for the frame at the player's own current time. False means the target was not drawn, for
// instance because no new frame is due.
bool AVFoundationVideoPlayback::UpdateTexture(Texture* target, int64_t* outFrameIndex)
{
    if (!IsReady())
        return false;
    AVFoundationMediaLoader* loader = GetLoader();
    return Acquire(loader != nullptr ? loader->GetCurrentCMTime() : avf::MediaTime(), target, outFrameIndex);
}

// Takes the same path as UpdateTexture, but with the caller's time, converted to the loader's time
// scale, in place of the player's clock.
bool AVFoundationVideoPlayback::UpdateTextureAtTime(Texture* target, int64_t* outFrameIndex, double seconds)
{
    if (!IsReady())
        return false;
    return Acquire(avf::MediaTime::FromSeconds(seconds, GetLoader()->GetTimeScale()), target, outFrameIndex);
}

// Shared end of both update methods. It stops before touching the target when there is no output,
// no new pixel buffer for the time, or no buffer to copy.
bool AVFoundationVideoPlayback::Acquire(const avf::MediaTime& time, Texture* target, int64_t* outFrameIndex)
{
    AVFoundationMediaLoader* loader = GetLoader();
    const std::shared_ptr<avf::PlayerItemVideoOutput>& output = loader->GetPlayerOutput();
    if (!output || !output->HasNewPixelBufferForItemTime(time))
        return false;
    // The copy is an owned reference, released below whether or not the draw succeeded.
    CVPixelBuffer* buffer = output->CopyPixelBufferForItemTime(time, nullptr);
    if (buffer == nullptr)
        return false;
    const bool splitAlpha = m_Priv->splitAlphaAllowed && loader->HasSplitAlpha();
    const bool drawn = m_Priv->blitter.Blit(buffer, target, splitAlpha);
    CVRelease(buffer);
    // Written after a successful draw, with the fraction cut off: 2.5 s at 30 frames per second
    // gives 75. Otherwise the caller's value stays as it was.
    if (drawn && outFrameIndex != nullptr)
        *outFrameIndex = static_cast<int64_t>(time.Seconds() * loader->GetFrameRate());
    return drawn;
}

float AVFoundationVideoPlayback::GetPlaybackSpeed() { return GetLoader()->GetPlaybackRate(); }
void AVFoundationVideoPlayback::SetPlaybackSpeed(float speed) { GetLoader()->SetPlaybackRate(speed); }
uint16_t AVFoundationVideoPlayback::GetAudioTrackCount() { return GetLoader()->GetNumAudioTracks(); }

core::string AVFoundationVideoPlayback::GetAudioLanguageCode(uint16_t track)
{
    AVFoundationMediaLoader* loader = GetLoader();
    return loader != nullptr ? loader->GetAudioLanguageCode(track) : core::string();
}

uint16_t AVFoundationVideoPlayback::GetAudioChannelCount(uint16_t track) { return GetLoader()->GetNumAudioChannels(track); }
float AVFoundationVideoPlayback::GetDirectAudioVolume(uint16_t track) { return GetLoader()->GetDirectAudioVolume(track); }
// The loader takes the value first and the track second. Both types convert silently, so swapped
// arguments would still compile.
void AVFoundationVideoPlayback::SetDirectAudioVolume(uint16_t track, float volume) { GetLoader()->SetDirectAudioVolume(volume, track); }
bool AVFoundationVideoPlayback::GetDirectAudioMute(uint16_t track) { return GetLoader()->GetDirectAudioMute(track); }
// The value goes before the track here too.
void AVFoundationVideoPlayback::SetDirectAudioMute(uint16_t track, bool mute) { GetLoader()->SetDirectAudioMute(mute, track); }
} // namespace video
