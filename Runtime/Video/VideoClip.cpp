/*
 * Saves and loads a video clip's description, and finds the path its media is read from. One
 * template lists the stored fields for whichever transfer function it is given. Audio tracks are
 * kept as parallel arrays, where the same index in each describes one track, so they must grow
 * together.
 */
#include "Runtime/Video/VideoClip.h"

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace video
{
ORVEX_DEFINE_OBJECT_CLASS(VideoClip)

VideoClip::VideoClip(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

VideoClip::~VideoClip() = default;

// In binary data the order of these calls and the places of Align make up the layout, so changing
// either makes stored clips read wrongly.
template<class TransferFunction>
void VideoClip::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_OriginalPath, "m_OriginalPath");
    transfer.Transfer(m_ProxyWidth, "m_ProxyWidth");
    transfer.Transfer(m_ProxyHeight, "m_ProxyHeight");
    transfer.Transfer(m_Width, "Width");
    transfer.Transfer(m_Height, "Height");
    transfer.Transfer(m_FrameRate, "m_FrameRate");
    transfer.Transfer(m_FrameCount, "m_FrameCount");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_AudioChannelCount, "m_AudioChannelCount");
    transfer.Align();
    transfer.Transfer(m_AudioSampleRate, "m_AudioSampleRate");
    transfer.Align();
    transfer.Transfer(m_AudioLanguage, "m_AudioLanguage");
    transfer.Align();
    transfer.Transfer(m_ExternalResources, "m_ExternalResources");
    transfer.Transfer(m_HasSplitAlpha, "m_HasSplitAlpha");
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(VideoClip)

void VideoClip::AddAudioTrack(uint16_t channels, uint32_t sampleRate, const core::string& language)
{
    m_AudioChannelCount.push_back(channels);
    m_AudioSampleRate.push_back(sampleRate);
    m_AudioLanguage.push_back(language);
}

core::string VideoClip::GetResolvedSourcePath() const
{
    const core::string& source = m_ExternalResources.m_Source;
    core::string mapped;
    // Without a persistent manager, or when it has no mapping for the source, the stored path is
    // returned unchanged.
    if (PersistentManager* persistent = GetPersistentManagerPtr(); persistent != nullptr && persistent->GetRemappedPath(source.c_str(), mapped))
        return mapped;
    return source;
}
} // namespace video
