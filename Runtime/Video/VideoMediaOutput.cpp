/*
 * Keeps decoded frames in a ring of reusable buffers between the decoder and the player's texture.
 * DecodeNextFrame claims a free frame, fills it outside the lock and marks it ready; SelectFrame
 * picks the ready frame that fits the clock, and PresentFrame draws it and, while playing, gives
 * it and the frames before it back to the decoder. A frame is free, busy or ready, and those flags
 * and the head pointer carry the whole hand-over. The list order is the decode order, which the
 * searches and the recycling rely on.
 */
#include "Runtime/Video/VideoMediaOutput.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Video/VideoClipMedia.h"
#include "Runtime/Video/VideoClipPlayback.h"
#include "Runtime/Video/VideoCommon.h"
#include "Runtime/Video/VideoDecode.h"

#include <algorithm>
#include <cmath>

namespace video
{
namespace videomediaoutput_detail
{
// Upper bound of the pool, whatever is asked for: a 300-frame clip with 40 frames ahead gets 16, a
// 5-frame clip gets 5.
constexpr int32_t kMaxPoolFrames = 16;

// The frame's place on the clip's circle of time.
inline double Wrap(double value, double duration) { return duration > 0 ? std::fmod(value, duration) : value; }

// Returns null when no texture could be created; otherwise the caller owns it and must destroy it.
// Sizes are raised to 1 because halving a one-pixel side for a chroma plane gives 0.
Texture2D* MakePlaneTexture(uint32_t width, uint32_t height)
{
    Texture2D* texture = CreateTexture2DObject(0, kMemVideo);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kHideAndDontSave);
    texture->InitTexture(static_cast<int32_t>(std::max(width, 1u)), static_cast<int32_t>(std::max(height, 1u)), kTexFormatAlpha8, 0, 1, 1);
    // Nearest filtering hands the shader the stored bytes unblended; where both chroma values
    // share one plane, blending neighbours would mix them.
    texture->SetFilterMode(kTexFilterNearest);
    return texture;
}

// Copies a decoded plane into its texture and uploads it; false when nothing could be copied.
bool UploadPlane(Texture2D* texture, const ImageReference& plane)
{
    ImageReference target;
    if (texture == nullptr || plane.pixels == nullptr || !texture->GetWriteImageReference(target, 0, 0))
        return false;
    // Equal sizes are copied as they are; the scaling blit is used only when the plane and its
    // texture differ.
    target.BlitImage(plane, plane.width != target.width || plane.height != target.height ? kBlitBilinear : kBlitCopy);
    texture->UpdateImageData();
    return true;
}
} // namespace videomediaoutput_detail

using namespace videomediaoutput_detail;

// The frame owns its chroma images and the sample array of each track; the first plane is a member
// and goes with it.
VideoClipImage::~VideoClipImage()
{
    VideoDelete(second);
    VideoDelete(third);
    for (dynamic_array<float>* samples : audio)
        VideoDelete(samples);
}

// ---- the memory output -------------------------------------------------------------------------

VideoMediaMemoryOutput::VideoMediaMemoryOutput(VideoClipMedia* media, bool gpuConversionAllowed, int32_t framesAhead, int32_t* outStatus, double frameDuration)
    : VideoMediaOutput(media, frameDuration)
{
    m_Planar = media->IsPlanarYCbCr();
    const MediaAttributes& attributes = media->GetAttributes();
    m_MediaType = attributes.GetMediaType();
    attributes.GetSize(&m_Width, &m_Height);
    const int32_t pixelFormat = attributes.GetPixelFormat();
    if (gpuConversionAllowed)
    {
        // Other media types take the RGBA path even where GPU conversion is allowed. Split alpha
        // exists only on the GPU path, since RGBA pixels carry their own alpha.
        m_GpuConversion = m_MediaType == 0 || m_MediaType == 1 || m_MediaType == 3 || m_MediaType == 4 || m_MediaType == 5;
        m_SplitAlpha = m_GpuConversion && PixelFormatHasAlpha(pixelFormat);
    }
    const int64_t frameCount = media->GetFrameCount();
    // Must follow the size and format fields above, because NewFrame reads them to choose the
    // planes and their sizes. A frame count of zero or less gives an empty pool.
    AllocateFrames(static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(frameCount, framesAhead), 0, kMaxPoolFrames)));
    if (outStatus != nullptr)
        *outStatus = kPlaybackUsable;
    if (m_GpuConversion)
    {
        // With split alpha the picture is stored at double width, so that colour and alpha share a
        // plane: a 640-wide clip has a 1280-wide first plane.
        const uint32_t fullWidth = m_SplitAlpha ? m_Width * 2 : m_Width;
        m_Planes[0] = MakePlaneTexture(fullWidth, m_Height);
        if (m_Planar)
        {
            m_Planes[1] = MakePlaneTexture(fullWidth / 2, m_Height / 2);
            m_Planes[2] = MakePlaneTexture(fullWidth / 2, m_Height / 2);
        }
        else
            m_Planes[1] = MakePlaneTexture(m_Width, m_Height / 2);
        // The planes are made all the same; only the status tells the caller that they cannot be
        // converted.
        if (!IsVideoDecodeAvailable() && outStatus != nullptr)
            *outStatus = kPlaybackDecodeShaderMissing;
    }
}

VideoMediaMemoryOutput::~VideoMediaMemoryOutput()
{
    for (Texture2D*& plane : m_Planes)
    {
        if (plane != nullptr)
            Object::DestroyAndFree(plane);
        plane = nullptr;
    }
    FreeFrames();
}

// Builds a frame that is not yet in the list, with buffers matching the chosen path. Returns null
// when the first plane got no pixels.
VideoClipImage* VideoMediaMemoryOutput::NewFrame()
{
    VideoClipImage* frame = VideoNew<VideoClipImage>();
    const uint32_t fullWidth = m_SplitAlpha ? m_Width * 2 : m_Width;
    const int32_t w = static_cast<int32_t>(std::max(fullWidth, 1u)), h = static_cast<int32_t>(std::max(m_Height, 1u));
    if (!m_GpuConversion)
        frame->image.SetImage(static_cast<int32_t>(std::max(m_Width, 1u)), h, kTexFormatRGBA32, true);
    else
    {
        frame->image.SetImage(w, h, kTexFormatAlpha8, true);
        if (m_Planar)
        {
            // Chroma has half the resolution both ways: a 1280 by 720 first plane goes with two
            // planes of 640 by 360.
            frame->second = VideoNew<Image>(std::max(w / 2, 1), std::max(h / 2, 1), kTexFormatAlpha8);
            frame->third = VideoNew<Image>(std::max(w / 2, 1), std::max(h / 2, 1), kTexFormatAlpha8);
        }
        else
            frame->second = VideoNew<Image>(w, std::max(h / 2, 1), kTexFormatAlpha8);
    }
    if (frame->image.pixels == nullptr)
    {
        VideoDelete(frame);
        return nullptr;
    }
    return frame;
}

// The list is a ring, so the tail is simply the head's previous frame and needs no pointer of its
// own. The caller holds the lock.
void VideoMediaMemoryOutput::AppendTail(VideoClipImage* frame)
{
    frame->list = this;
    if (m_Head == nullptr)
    {
        m_Head = frame;
        // A lone frame is its own neighbour on both sides; Unlink recognises the last frame by
        // that.
        frame->previous = frame->next = frame;
    }
    else
    {
        VideoClipImage* tail = m_Head->previous;
        frame->previous = tail;
        frame->next = m_Head;
        tail->next = frame;
        m_Head->previous = frame;
    }
    ++m_Count;
}

void VideoMediaMemoryOutput::Unlink(VideoClipImage* frame)
{
    if (frame->next == frame)
        m_Head = nullptr;
    else
    {
        frame->previous->next = frame->next;
        frame->next->previous = frame->previous;
        // The head moves on to the next oldest frame, so the order of the others is kept.
        if (m_Head == frame)
            m_Head = frame->next;
    }
    frame->previous = frame->next = nullptr;
    frame->list = nullptr;
    --m_Count;
}

void VideoMediaMemoryOutput::FreeFrames()
{
    Mutex::AutoLock lock(m_Lock);
    // Unlink advances the head and sets it to null with the last frame, which ends the loop.
    while (m_Head != nullptr)
    {
        VideoClipImage* frame = m_Head;
        Unlink(frame);
        VideoDelete(frame);
    }
}

void VideoMediaMemoryOutput::AllocateFrames(int32_t count)
{
    FreeFrames();
    for (int32_t i = 0; i < count; ++i)
    {
        // Made outside the lock, which is then held only for the linking. If memory runs out, the
        // frames made so far remain as a smaller pool.
        VideoClipImage* frame = NewFrame();
        if (frame == nullptr)
            break;
        Mutex::AutoLock lock(m_Lock);
        AppendTail(frame);
    }
}

// Makes the whole pool free without releasing memory; the head and the ring order stay as they
// are.
void VideoMediaMemoryOutput::Flush()
{
    Mutex::AutoLock lock(m_Lock);
    VideoClipImage* frame = m_Head;
    // The ring has no end marker, so walks are bounded by the count; an empty pool never touches
    // the null head.
    for (uint32_t i = 0; i < m_Count; ++i, frame = frame->next)
        frame->ready = frame->busy = false;
}

uint32_t VideoMediaMemoryOutput::GetReadyFrameCount()
{
    Mutex::AutoLock lock(m_Lock);
    uint32_t ready = 0;
    VideoClipImage* frame = m_Head;
    for (uint32_t i = 0; i < m_Count; ++i, frame = frame->next)
        ready += frame->ready ? 1 : 0;
    return ready;
}

// A busy frame counts as not ready, so this can be true while no frame is free; DecodeNextFrame
// then returns false.
bool VideoMediaMemoryOutput::CanDecodeMore() { return GetReadyFrameCount() < m_Count; }
// Half is rounded down: a pool of 16 needs 8 ready frames, a pool of 5 needs 2. An empty pool
// never has enough.
bool VideoMediaMemoryOutput::HasEnoughFrames() { return m_Count > 0 && GetReadyFrameCount() >= m_Count / 2; }

// Earliest means first in decode order, not the smallest time: with 9.9 and then 0.0 ready across
// a loop, the answer is 9.9. The output is left untouched when nothing is ready.
bool VideoMediaMemoryOutput::GetEarliestFrameTime(double* outTime)
{
    Mutex::AutoLock lock(m_Lock);
    VideoClipImage* frame = m_Head;
    for (uint32_t i = 0; i < m_Count; ++i, frame = frame->next)
        if (frame->ready)
        {
            *outTime = frame->time;
            return true;
        }
    return false;
}

VideoClipImage* VideoMediaMemoryOutput::FindFrameLocked(double x, double duration, double* firstOut, double* lastOut)
{
    // Minus one means that no ready frame was seen, which works because frame times start at zero.
    double first = -1, last = -1;
    VideoClipImage* frame = m_Head;
    for (uint32_t i = 0; i < m_Count; ++i, frame = frame->next)
        if (frame->ready)
        {
            if (first < 0)
                first = frame->time;
            last = frame->time;
        }
    if (firstOut != nullptr)
        *firstOut = first;
    if (lastOut != nullptr)
        *lastOut = last;
    // Ready frames that run over the loop point are measured from the oldest one.
    const double offset = first > last ? first - last : 0.0;
    VideoClipImage* best = nullptr;
    double bestDiff = 0;
    frame = m_Head;
    for (uint32_t i = 0; i < m_Count; ++i, frame = frame->next)
    {
        if (!frame->ready)
            continue;
        const double diff = Wrap(offset + x, duration) - Wrap(offset + frame->time, duration);
        // With a known duration the test amounts to diff < duration / 2: in a clip of 10, a frame
        // 4 behind passes (4 < 6) and one 6 behind fails (6 < 4). Without a duration the limit
        // always exceeds diff, so only frames later than x are ruled out.
        const double limit = duration > 0 ? duration - diff : diff + 1.0;
        if (diff >= 0 && diff < limit && (best == nullptr || diff < bestDiff))
        {
            best = frame;
            bestDiff = diff;
        }
    }
    return best;
}

// Advancing the head is the whole move, since in a ring the old head then sits at the tail. If the
// target is not in the ring, the guard stops after one full turn with all frames free. The caller
// holds the lock.
void VideoMediaMemoryOutput::RecycleUpToLocked(VideoClipImage* target)
{
    // Each head frame becomes free and moves to the tail, up to and including the target.
    for (uint32_t guard = 0; m_Head != nullptr && guard < m_Count; ++guard)
    {
        VideoClipImage* frame = m_Head;
        frame->ready = frame->busy = false;
        m_Head = frame->next;
        if (frame == target)
            return;
    }
}

// Twenty frame durations, scaled by speed and by frame rate over 30. At speed 1 a 30 fps clip
// gives 20/30, about 0.667; at 60 fps the halved duration and doubled rate cancel to the same
// value. Double speed doubles it.
double VideoMediaMemoryOutput::SkipThreshold(VideoClipPlayback& playback) const
{
    return m_FrameDuration * 20.0 * playback.GetPlaybackSpeed() * playback.GetFrameRate() / 30.0;
}

// The same scaling with five frames, about 0.167 at speed 1: how late a frame may be and still be
// shown without trying to skip.
double VideoMediaMemoryOutput::PresentThreshold(VideoClipPlayback& playback) const
{
    return m_FrameDuration * 5.0 * playback.GetPlaybackSpeed() * playback.GetFrameRate() / 30.0;
}

// Returns false when the given frame is the clip's last, as there is nothing later to jump to.
// SelectFrame passes -1 when it found no frame.
bool VideoMediaMemoryOutput::SkipAhead(VideoClipPlayback& playback, int64_t frameIndex, double time)
{
    if (frameIndex >= static_cast<int64_t>(playback.GetFrameCount()) - 1)
        return false;
    const double duration = playback.GetDuration();
    // Aims past the clock so that the decoder has a lead when it lands. With a duration of 10,
    // time 9.8 and threshold 0.667, a looping clip goes to 0.467 and any other stops at 10.
    double target = time + SkipThreshold(playback);
    target = playback.GetLoop() ? Wrap(target, duration) : std::min(target, duration);
    // The clock runs on; the decoder jumps.
    playback.SeekToTimeKeepClock(target, nullptr, nullptr);
    return true;
}

// On true the chosen frame is still ready and in the ring, and the decoder claims only frames that
// are not ready, so it can be used after the lock is released. On false the output pointer is not
// written.
bool VideoMediaMemoryOutput::SelectFrame(VideoClipPlayback& playback, VideoMediaOutputFrame** outFrame, double t)
{
    const double duration = playback.GetDuration();
    double first = -1, last = -1;
    VideoClipImage* frame = nullptr;
    int64_t frameIndex = -1;
    double frameTime = 0;
    {
        Mutex::AutoLock lock(m_Lock);
        // The small lead absorbs rounding: with frames of 0.04, a clock at 0.9997 searches at
        // 1.0001 and finds the frame at 1.0.
        frame = FindFrameLocked(t + 0.01 * m_FrameDuration, duration, &first, &last);
        if (frame != nullptr)
        {
            frameIndex = frame->frameIndex;
            frameTime = frame->time;
        }
    }
    // Distances go the shorter way round the loop: with a duration of 10, a clock at 0.1 and a
    // frame at 9.9 are 0.2 apart, not 9.8.
    const double dLast = std::min(std::fabs(t - last), duration - std::fabs(last - t));
    const double dFirst = std::min(std::fabs(t - first), duration - std::fabs(first - t));
    if (frame != nullptr)
    {
        // A frame that is too late is still shown when SkipAhead refuses, so the last frame of a
        // clip is not lost. Just after a loop the difference is negative and passes.
        if (t - frameTime <= PresentThreshold(playback) || !SkipAhead(playback, frameIndex, t))
        {
            *outFrame = frame;
            return true;
        }
        return false;
    }
    // A clock nearer to the oldest ready frame must be off by the larger threshold, one nearer to
    // the newest only by the smaller. With one ready frame, or none, both distances are equal and
    // no skip is made.
    if ((dLast > dFirst && dFirst > SkipThreshold(playback)) || (dFirst > dLast && dLast > PresentThreshold(playback)))
        SkipAhead(playback, -1, t);
    return false;
}

// Hands out the frame's own array, which the next decode into that frame clears. The result is
// also null for a track whose array was never made.
const dynamic_array<float>* VideoMediaMemoryOutput::GetFrameAudio(VideoMediaOutputFrame* frame, uint16_t track, uint32_t)
{
    VideoClipImage* image = static_cast<VideoClipImage*>(frame);
    if (image == nullptr || track >= image->audio.size())
        return nullptr;
    return image->audio[track];
}

bool VideoMediaMemoryOutput::PresentFrame(Texture* target, VideoMediaOutputFrame* outputFrame, VideoClipPlayback& playback, bool, int64_t* outFrameIndex)
{
    VideoClipImage* frame = static_cast<VideoClipImage*>(outputFrame);
    if (frame == nullptr)
        return false;
    bool written = false;
    if (!m_GpuConversion)
    {
        // The RGBA path writes pixels directly, so a target that is not a Texture2D is left
        // undrawn.
        Texture2D* texture = dynamic_pptr_cast<Texture2D>(target);
        ImageReference pixels;
        if (frame->image.pixels != nullptr && texture != nullptr && texture->GetWriteImageReference(pixels, 0, 0))
        {
            pixels.BlitImage(frame->image, kBlitCopy);
            texture->UpdateImageData();
            written = true;
        }
    }
    else if (frame->image.pixels != nullptr && frame->second != nullptr)
    {
        UploadPlane(m_Planes[0], frame->image);
        UploadPlane(m_Planes[1], *frame->second);
        if (m_Planar && frame->third != nullptr)
            UploadPlane(m_Planes[2], *frame->third);
        written = ConvertFrameToTexture(m_Planar, m_SplitAlpha, m_MediaType, m_Planes[0], m_Planes[1], m_Planar ? m_Planes[2] : nullptr, target);
    }
    if (written && outFrameIndex != nullptr)
        *outFrameIndex = frame->frameIndex;
    // Frames are recycled whether or not anything was drawn; while paused the frame stays.
    if (playback.IsPlaying())
    {
        // Frames passed over before this one are freed with it. The decoder may overwrite it from
        // here on, so its audio has to be read before presenting.
        Mutex::AutoLock lock(m_Lock);
        RecycleUpToLocked(frame);
    }
    return written;
}

// Drops the frame that fits oldTime and those before it in the ring, but only if it lies before
// newTime. Ready frames behind it stay, even those earlier than newTime.
void VideoMediaMemoryOutput::DiscardFramesBefore(VideoClipPlayback& playback, double oldTime, double newTime)
{
    Mutex::AutoLock lock(m_Lock);
    VideoClipImage* frame = FindFrameLocked(oldTime, playback.GetDuration(), nullptr, nullptr);
    if (frame != nullptr && frame->time < newTime)
        RecycleUpToLocked(frame);
}

// Returns false only when no frame was free; a failed decode still returns true, so the result
// does not mean that a new frame is ready.
bool VideoMediaMemoryOutput::DecodeNextFrame(VideoClipPlayback& playback, int64_t* outFrameIndex)
{
    VideoClipImage* frame = nullptr;
    {
        Mutex::AutoLock lock(m_Lock);
        VideoClipImage* candidate = m_Head;
        for (uint32_t i = 0; i < m_Count; ++i, candidate = candidate->next)
            if (!candidate->busy && !candidate->ready)
            {
                frame = candidate;
                break;
            }
        if (frame == nullptr)
            return false;
        // Claimed under the same lock as the search, so another decoding thread passes over this
        // frame.
        frame->busy = true;
        frame->ready = false;
    }
    // The busy frame is this thread's alone while it decodes.
    VideoFrameInfo info;
    bool decoded;
    if (!m_GpuConversion)
        decoded = m_Media->DecodeFrameRGBA(frame->image, &info);
    else
    {
        // An empty reference stands in for the third plane when the media delivers its chroma in
        // one plane.
        ImageReference none;
        decoded = m_Media->DecodeFrameYCbCr(frame->image, *frame->second, frame->third != nullptr ? *static_cast<ImageReference*>(frame->third) : none, &info);
    }
    if (outFrameIndex != nullptr)
        *outFrameIndex = info.frameIndex;
    if (decoded)
    {
        const uint16_t tracks = playback.GetAudioTrackCount();
        // The array only grows, and new entries start as null; each track's buffer is made on
        // first use and then reused for later frames.
        if (frame->audio.size() < tracks)
            frame->audio.resize_initialized(tracks, nullptr);
        for (uint16_t i = 0; i < tracks; ++i)
        {
            if (!playback.IsAudioTrackEnabled(i))
                continue;
            if (frame->audio[i] == nullptr)
                frame->audio[i] = VideoNew<dynamic_array<float>>(kMemDynamicArray);
            frame->audio[i]->clear();
            m_Media->GetAudioSamples(i, *frame->audio[i]);
        }
    }
    // Time and index are set together with the ready flag under the lock, so a search never sees a
    // ready frame with old values. After a failed decode the frame is free again in its old place.
    Mutex::AutoLock lock(m_Lock);
    frame->busy = false;
    if (decoded)
    {
        frame->time = info.time;
        frame->frameIndex = info.frameIndex;
        frame->ready = true;
    }
    return true;
}

// ---- the texture output ----------------------------------------------------------------------------

bool VideoMediaTextureOutput::SelectFrame(VideoClipPlayback&, VideoMediaOutputFrame** outFrame, double)
{
    *outFrame = nullptr;
    return false;
}

// Serves only the case without a frame, which is what SelectFrame of this output yields. The
// returned buffer is shared by all tracks, so the next call overwrites it.
const dynamic_array<float>* VideoMediaTextureOutput::GetFrameAudio(VideoMediaOutputFrame* frame, uint16_t track, uint32_t freeFrames)
{
    if (frame != nullptr)
        return nullptr;
    const uint32_t channels = m_Media->GetAttributes().GetAudioChannelCount(track);
    // One float for each channel of each free frame: 1024 frames of stereo make 2048. Widening
    // first keeps the product from overflowing 32 bits.
    m_Samples.resize_uninitialized(static_cast<size_t>(freeFrames) * channels);
    m_Media->GetAudioSamples(track, m_Samples);
    return &m_Samples;
}

// Reports that nothing was drawn and leaves the frame index untouched.
bool VideoMediaTextureOutput::PresentFrame(Texture*, VideoMediaOutputFrame*, VideoClipPlayback&, bool, int64_t*) { return false; }

bool VideoMediaTextureOutput::GetEarliestFrameTime(double*) { return false; }
} // namespace video
