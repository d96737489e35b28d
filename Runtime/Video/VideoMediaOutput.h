// Where a clip playback's decoded frames wait: the memory output keeps a fixed pool of frames
// (at most 16) that the decode threads fill ahead; on the main thread it picks the frame the
// playback's clock asks for, makes the decoder skip ahead when frames fall too far behind, and
// presents the frame into the player's texture, as RGBA pixels or as luma and chroma planes that
// the decode shader converts on the GPU. The texture output is the variant for a media that
// decodes straight into textures (none does). The frame list and its flags are changed only under
// the list's lock; decoding into a busy frame happens outside it.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>

class Texture;
class Texture2D;

namespace video
{
class VideoClipMedia;
class VideoClipPlayback;

class VideoMediaOutputFrame
{
public:
    virtual ~VideoMediaOutputFrame() = default;
};

// One decoded frame: the first plane (RGBA, or luma) and, in the YCbCr modes, the chroma planes.
class VideoClipImage : public VideoMediaOutputFrame
{
public:
    ~VideoClipImage() override;

    Image image;
    Image* second = nullptr;
    Image* third = nullptr;
    int64_t frameIndex = -1;
    dynamic_array<dynamic_array<float>*> audio{ kMemVideo };
    double time = 0;
    bool ready = false;
    bool busy = false;
    VideoClipImage* previous = nullptr;
    VideoClipImage* next = nullptr;
    void* list = nullptr;
};

class VideoMediaOutput
{
public:
    VideoMediaOutput(VideoClipMedia* media, double frameDuration) : m_FrameDuration(frameDuration), m_Media(media) {}
    virtual ~VideoMediaOutput() = default;
    VideoMediaOutput(const VideoMediaOutput&) = delete;
    VideoMediaOutput& operator=(const VideoMediaOutput&) = delete;

    virtual void Flush() = 0;
    virtual bool CanDecodeMore() = 0;
    virtual bool HasEnoughFrames() = 0;
    virtual bool CanPresent() = 0;
    virtual uint32_t GetReadyFrameCount() = 0;
    virtual bool SelectFrame(VideoClipPlayback& playback, VideoMediaOutputFrame** outFrame, double time) = 0;
    virtual const dynamic_array<float>* GetFrameAudio(VideoMediaOutputFrame* frame, uint16_t track, uint32_t freeFrames) = 0;
    // True only when the frame was written into the target.
    virtual bool PresentFrame(Texture* target, VideoMediaOutputFrame* frame, VideoClipPlayback& playback, bool rewindRequested, int64_t* outFrameIndex) = 0;
    virtual bool ResetsClockOnLoop() = 0;
    virtual bool GetEarliestFrameTime(double* outTime) = 0;
    virtual void DiscardFramesBefore(VideoClipPlayback& playback, double oldTime, double newTime) = 0;
    virtual bool DecodeNextFrame(VideoClipPlayback& playback, int64_t* outFrameIndex) = 0;

protected:
    double m_FrameDuration;
    VideoClipMedia* m_Media; // not owned
};

class VideoMediaMemoryOutput final : public VideoMediaOutput
{
public:
    // Sets outStatus 8 when the GPU path is chosen and the decode shader is missing.
    VideoMediaMemoryOutput(VideoClipMedia* media, bool gpuConversionAllowed, int32_t framesAhead, int32_t* outStatus, double frameDuration);
    ~VideoMediaMemoryOutput() override;

    void Flush() override;
    bool CanDecodeMore() override;
    bool HasEnoughFrames() override;
    bool CanPresent() override { return HasEnoughFrames(); }
    uint32_t GetReadyFrameCount() override;
    bool SelectFrame(VideoClipPlayback& playback, VideoMediaOutputFrame** outFrame, double time) override;
    const dynamic_array<float>* GetFrameAudio(VideoMediaOutputFrame* frame, uint16_t track, uint32_t freeFrames) override;
    bool PresentFrame(Texture* target, VideoMediaOutputFrame* frame, VideoClipPlayback& playback, bool rewindRequested, int64_t* outFrameIndex) override;
    bool ResetsClockOnLoop() override { return true; }
    bool GetEarliestFrameTime(double* outTime) override;
    void DiscardFramesBefore(VideoClipPlayback& playback, double oldTime, double newTime) override;
    bool DecodeNextFrame(VideoClipPlayback& playback, int64_t* outFrameIndex) override;

    uint32_t GetPoolSize() const { return m_Count; }
    bool UsesGpuConversion() const { return m_GpuConversion; }
    bool HasSplitAlpha() const { return m_SplitAlpha; }
    Texture2D* GetPlaneTexture(int32_t plane) const { return m_Planes[plane]; }

    // The skip and present thresholds at the playback's speed and frame rate.
    double SkipThreshold(VideoClipPlayback& playback) const;
    double PresentThreshold(VideoClipPlayback& playback) const;

private:
    void AllocateFrames(int32_t count);
    void FreeFrames();
    VideoClipImage* NewFrame();
    void AppendTail(VideoClipImage* frame);
    void Unlink(VideoClipImage* frame);
    // Under the lock: the latest ready frame at or before x, less than half a clip back.
    VideoClipImage* FindFrameLocked(double x, double duration, double* first, double* last);
    void RecycleUpToLocked(VideoClipImage* frame);
    bool SkipAhead(VideoClipPlayback& playback, int64_t frameIndex, double time);

    Mutex m_Lock;
    VideoClipImage* m_Head = nullptr;
    uint32_t m_Count = 0;
    bool m_GpuConversion = false;
    bool m_SplitAlpha = false;
    bool m_Planar = false;
    int32_t m_MediaType = 0;
    uint32_t m_Width = 0, m_Height = 0;
    Texture2D* m_Planes[3] = {};
};

// Forwards to a texture-capable media; no media of this system is one, so nothing makes it.
class VideoMediaTextureOutput final : public VideoMediaOutput
{
public:
    VideoMediaTextureOutput(VideoClipMedia* media, double frameDuration) : VideoMediaOutput(media, frameDuration) {}

    void Flush() override {}
    bool CanDecodeMore() override { return false; }
    bool HasEnoughFrames() override { return false; }
    bool CanPresent() override { return false; }
    uint32_t GetReadyFrameCount() override { return 0; }
    bool SelectFrame(VideoClipPlayback& playback, VideoMediaOutputFrame** outFrame, double time) override;
    const dynamic_array<float>* GetFrameAudio(VideoMediaOutputFrame* frame, uint16_t track, uint32_t freeFrames) override;
    bool PresentFrame(Texture* target, VideoMediaOutputFrame* frame, VideoClipPlayback& playback, bool rewindRequested, int64_t* outFrameIndex) override;
    bool ResetsClockOnLoop() override { return false; }
    bool GetEarliestFrameTime(double* outTime) override;
    void DiscardFramesBefore(VideoClipPlayback&, double, double) override {}
    bool DecodeNextFrame(VideoClipPlayback&, int64_t*) override { return false; }

private:
    dynamic_array<float> m_Samples{ kMemVideo };
};
} // namespace video
