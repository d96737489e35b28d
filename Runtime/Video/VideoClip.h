// The video clip asset: where a video's encoded bytes lie (a region of a data file), the path of
// the file it was made from, its size, frame rate and count, its encoding (a media type number of
// the playback manager) and its audio tracks. Plain data; main thread.
#pragma once

#include "Runtime/Assets/StreamedResource.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>

namespace video
{
class VideoClip : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(VideoClip, NamedObject)
public:
    static constexpr int32_t kClassID = 329;

    explicit VideoClip(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~VideoClip() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    const core::string& GetOriginalPath() const { return m_OriginalPath; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    double GetFrameRate() const { return m_FrameRate; }
    uint64_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetFormat() const { return m_Format; }
    const StreamedResource& GetExternalResources() const { return m_ExternalResources; }
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    uint16_t GetAudioTrackCount() const { return static_cast<uint16_t>(m_AudioChannelCount.size()); }
    uint16_t GetAudioChannelCount(uint16_t track) const { return track < m_AudioChannelCount.size() ? m_AudioChannelCount[track] : 0; }
    uint32_t GetAudioSampleRate(uint16_t track) const { return track < m_AudioSampleRate.size() ? m_AudioSampleRate[track] : 0; }
    // The data file's path as the playback opens it: the place the persistent manager maps the
    // name to, else the name as stored.
    core::string GetResolvedSourcePath() const;

    // What the content tools set (and tests).
    void SetOriginalPath(const core::string& path) { m_OriginalPath = path; }
    void SetSize(uint32_t width, uint32_t height)
    {
        m_Width = width;
        m_Height = height;
    }
    void SetFrameRate(double rate) { m_FrameRate = rate; }
    void SetFrameCount(uint64_t count) { m_FrameCount = count; }
    void SetFormat(int32_t format) { m_Format = format; }
    void SetExternalResources(const StreamedResource& resource) { m_ExternalResources = resource; }
    void SetHasSplitAlpha(bool split) { m_HasSplitAlpha = split; }
    void AddAudioTrack(uint16_t channels, uint32_t sampleRate, const core::string& language);

private:
    core::string m_OriginalPath;
    uint32_t m_ProxyWidth = 0;
    uint32_t m_ProxyHeight = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    double m_FrameRate = 0;
    uint64_t m_FrameCount = 0;
    int32_t m_Format = 6;
    dynamic_array<uint16_t> m_AudioChannelCount{ kMemVideo };
    dynamic_array<uint32_t> m_AudioSampleRate{ kMemVideo };
    dynamic_array<core::string> m_AudioLanguage{ kMemVideo };
    StreamedResource m_ExternalResources;
    bool m_HasSplitAlpha = false;
};
} // namespace video
