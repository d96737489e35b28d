// The media interface of the own decoder: a file (or a region of one, or a download) opened
// for reading, frames decoded one after another into RGBA pixels or YCbCr planes, seeks by
// frame, and the decoded audio of each track. The clip playback drives it; its one
// implementation is the WebM/VP8 media (Runtime/Video/VP8). One thread at a time: the open runs
// where the playback opens it, the rest on the decode thread that holds the playback's lock.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Video/MediaAttributes.h"

#include <cstdint>

namespace video
{
// The frame a decode handed out: its index and its time.
struct VideoFrameInfo
{
    int64_t frameIndex = 0;
    double time = 0;
};

class VideoClipMedia
{
public:
    virtual ~VideoClipMedia() = default;

    virtual const MediaAttributes& GetAttributes() const = 0;
    // A local file or a region of one; the original path is the clip's source file's.
    virtual bool Open(const core::string& path, const core::string& originalPath, uint64_t offset, uint64_t size, MemLabelIdentifier label,
                      const MediaAttributes* requested) = 0;
    // Any path, remote URLs included (the background open's form).
    virtual bool OpenRemote(const core::string& path, uint64_t offset, uint64_t size, MemLabelIdentifier label, const MediaAttributes* requested) = 0;
    virtual void Close() = 0;
    virtual void CancelOpen() = 0;
    virtual bool IsOpenCancelled() const = 0;

    virtual void SetAudioTrackEnabled(uint16_t track, bool enabled) = 0;
    // Swaps the track's decoded samples (interleaved floats) into the array; the track keeps an
    // empty buffer. False for a track that does not exist or a media that is not open.
    virtual bool GetAudioSamples(uint16_t track, dynamic_array<float>& samples) = 0;

    virtual bool DecodeFrameRGBA(ImageReference& image, VideoFrameInfo* info) = 0;
    virtual bool DecodeFrameYCbCr(ImageReference& yPlane, ImageReference& uPlane, ImageReference& vPlane, VideoFrameInfo* info) = 0;
    virtual bool SeekToFrame(int64_t frame) = 0;
    virtual bool SkipFrames(int64_t count) = 0;
    virtual bool Rewind() = 0;

    virtual double GetDuration() const = 0;
    virtual int64_t GetFrameCount() const = 0;
    virtual int64_t TimeToFrame(double seconds) const = 0;
    virtual double FrameToTime(int64_t frame) const = 0;

    // Separate U and V planes (else one interleaved chroma plane).
    virtual bool IsPlanarYCbCr() const = 0;
    // Decodes straight into textures; no media of this system does.
    virtual bool SupportsTextureOutput() const { return false; }
};
} // namespace video
