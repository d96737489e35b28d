// The WebM/VP8 media: demuxes a Matroska file through the index over libwebm's parser
// (MkvIndex.h), decodes the first VP8 video track with libvpx (and its alpha stream when the track
// declares one) and Vorbis audio tracks with libvorbis into interleaved floats, and hands frames
// out as RGBA (converted on the CPU) or as Y, U and V planes for the decode shader. Bytes come
// from a file region or a download through the reader over a data provider. One thread at a time.
#pragma once

#include "Runtime/Video/MediaAttributes.h"
#include "Runtime/Video/VideoClipMedia.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace mkvparser
{
class IMkvReader;
}

namespace video
{
class VideoDataProvider;

namespace vp8_types
{
// The index's reader over a data provider: a download for a URL that is not a file URL,
// otherwise a file region.
class OrvexVP8Reader
{
public:
    OrvexVP8Reader();
    ~OrvexVP8Reader();
    OrvexVP8Reader(const OrvexVP8Reader&) = delete;
    OrvexVP8Reader& operator=(const OrvexVP8Reader&) = delete;

    // -1 for a null path; otherwise whether the provider opened.
    int Open(const char* path, uint64_t offset, uint64_t size);
    // 0 when exactly length bytes were read; -1 otherwise (negative values, no provider).
    int Read(long long position, long long length, unsigned char* buffer);
    int Length(long long* total, long long* available);
    mkvparser::IMkvReader* AsMkvReader();

private:
    class Adapter;
    VideoDataProvider* m_Provider = nullptr;
    Adapter* m_Adapter = nullptr;
};

// The packets of Xiph-laced data (a count byte, then each size but the last as a run of 255s
// ended by a smaller byte): (offset, size) pairs, every size checked against the bytes there are.
// False when the data does not hold exactly that many packets.
bool ParseXiphLacing(const uint8_t* data, size_t size, int packets, std::vector<std::pair<size_t, size_t>>& out);
} // namespace vp8_types

class VP8MediaAttributes final : public SimpleMediaAttributes
{
public:
    int32_t GetMediaType() const override { return 4; }
    MediaAttributes* Clone(MemLabelIdentifier label) const override;
};

class VP8VideoMedia final : public VideoClipMedia
{
public:
    VP8VideoMedia();
    ~VP8VideoMedia() override;

    const MediaAttributes& GetAttributes() const override { return m_Attributes; }
    bool Open(const core::string& path, const core::string& originalPath, uint64_t offset, uint64_t size, MemLabelIdentifier label,
              const MediaAttributes* requested) override;
    bool OpenRemote(const core::string& path, uint64_t offset, uint64_t size, MemLabelIdentifier label, const MediaAttributes* requested) override;
    // Only mode 'r' opens.
    bool OpenRegion(const core::string& path, uint64_t offset, uint64_t size, char mode, const MediaAttributes* options);
    // The whole file.
    bool Open(const core::string& path, char mode, const MediaAttributes* options) { return OpenRegion(path, 0, 0, mode, options); }
    // The playback's form: the tag names the caller and changes nothing in the open.
    bool OpenRegionForPlayback(const core::string& path, int32_t tag, uint64_t offset, uint64_t size, char mode, const MediaAttributes* options)
    {
        (void)tag;
        return OpenRegion(path, offset, size, mode, options);
    }
    void Close() override;
    void CancelOpen() override { m_OpenCancelled.store(true); }
    bool IsOpenCancelled() const override { return m_OpenCancelled.load(); }

    void SetAudioTrackEnabled(uint16_t track, bool enabled) override;
    bool GetAudioSamples(uint16_t track, dynamic_array<float>& samples) override;
    bool DecodeFrameRGBA(ImageReference& image, VideoFrameInfo* info) override;
    bool DecodeFrameYCbCr(ImageReference& yPlane, ImageReference& uPlane, ImageReference& vPlane, VideoFrameInfo* info) override;
    bool SeekToFrame(int64_t frame) override;
    bool SeekToTime(double seconds) { return SeekToFrame(TimeToFrame(seconds)); }
    // The next frame in RGBA, without its number and time.
    bool DecodeFrame(ImageReference& image) { return DecodeFrameRGBA(image, nullptr); }
    // A seek and, when it succeeds, the decode of the frame sought.
    bool SeekToFrameAndDecode(int64_t frame, ImageReference& image) { return SeekToFrame(frame) && DecodeFrame(image); }
    bool SeekToTimeAndDecode(ImageReference& image, double seconds) { return SeekToTime(seconds) && DecodeFrame(image); }
    bool SkipFrames(int64_t count) override;
    bool Rewind() override;

    double GetDuration() const override;
    int64_t GetFrameCount() const override { return m_FrameCount; }
    // Frames 0 up to the frame count.
    void GetFrameRange(int64_t& first, int64_t& last) const
    {
        first = 0;
        last = m_FrameCount;
    }
    int64_t TimeToFrame(double seconds) const override;
    double FrameToTime(int64_t frame) const override;
    bool IsPlanarYCbCr() const override { return true; }
    bool SupportsTextureOutput() const override { return false; }

    bool IsOpen() const { return m_IsOpen; }
    int64_t GetCurrentFrame() const { return m_CurrentFrame; }
    double GetCurrentTime() const { return m_CurrentTime; }
    const core::string& GetPath() const { return m_Path; }
    double GetEstimatedFrameRate() const { return m_FrameRate; }
    uint32_t GetOutputWidth() const { return m_OutputWidth; }

private:
    struct State;
    // 0 a video frame read, 1 the end of the stream, -1 a read error.
    int ReadFrame();
    bool DecodePackets(bool output);
    // Reads the next frame and decodes its picture (decoded true), or meets the stream's end
    // (decoded false, the last picture stays): false on a read or decode error.
    bool ReadPicture(bool& decoded);
    // The frame just shown: its number and time into the info, the position one frame on.
    void AdvanceFrame(VideoFrameInfo* info);
    void SuspendAudio();
    void ResumeAudio();
    void ReleaseReaderState();
    void EstimateFrameRate();

    std::atomic<bool> m_OpenCancelled{ false };
    int64_t m_CurrentFrame = -1;
    double m_CurrentTime = -1.0;
    int64_t m_FrameCount = -1;
    uint32_t m_OutputWidth = 0, m_OutputHeight = 0;
    VP8MediaAttributes m_Attributes;
    char m_OpenMode = 0;
    bool m_IsOpen = false;
    core::string m_Path;
    uint32_t m_CodedWidth = 0, m_CodedHeight = 0;
    char m_CodecTag[5] = {};
    double m_FrameRate = 0;
    uint32_t m_DisplayWidth = 0, m_DisplayHeight = 0;
    bool m_HasAlpha = false;
    State* m_State = nullptr;
};

VideoClipMedia* CreateVP8VideoMedia();
void DestroyVP8VideoMedia(VideoClipMedia* media);
} // namespace video
