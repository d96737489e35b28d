/*
 * Stores the values that describe a video and copies them between objects of different classes.
 * CopyFrom reads the source through its virtual getters, and Clone goes through the copy
 * constructor, which calls CopyFrom. The getters that write through pointers skip null ones. The
 * audio track methods test the index against the track count, so SetAudioTrackCount has to come
 * before the setters for single tracks.
 */
#include "Runtime/Video/MediaAttributes.h"

#include "Runtime/Video/VideoCommon.h"

namespace video
{
void SimpleMediaAttributes::CopyFrom(const MediaAttributes& other)
{
    if (&other == this)
        return;
    // Through the other's getters, in slot order: a derived class's answers are what is copied.
    m_Extra0 = other.GetExtraValue0();
    // Written straight to the fields and not through SetSize; the source's own visible rectangle
    // is copied next, even one still at -1.
    other.GetSize(&m_Width, &m_Height);
    other.GetVisibleRect(&m_VisibleX, &m_VisibleY, &m_VisibleWidth, &m_VisibleHeight);
    other.GetPixelAspect(&m_PixelAspectX, &m_PixelAspectY);
    m_FrameRate = other.GetFrameRate();
    m_Extra1 = other.GetExtraValue1();
    m_FrameCount = other.GetFrameCount();
    m_PixelFormat = other.GetPixelFormat();
    m_Extra2 = other.GetExtraValue2();
    m_Extra3 = other.GetExtraValue3();
    const uint16_t tracks = other.GetAudioTrackCount();
    // The array gets its length first, as the loop indexes it directly. The media type is not
    // copied, since it belongs to the class.
    SetAudioTrackCount(tracks);
    for (uint16_t i = 0; i < tracks; ++i)
    {
        m_AudioTracks[i].channelCount = other.GetAudioChannelCount(i);
        m_AudioTracks[i].sampleRate = other.GetAudioSampleRate(i);
        m_AudioTracks[i].language = other.GetAudioLanguage(i);
    }
}

// The object is built in place in memory from the label, so it is ended by calling its destructor
// and then FreeMemory with the same label. A derived class must override this, or its clone would
// be a plain SimpleMediaAttributes.
MediaAttributes* SimpleMediaAttributes::Clone(MemLabelIdentifier label) const
{
    void* memory = AllocateMemory(sizeof(SimpleMediaAttributes), 16, label, 0, __FILE__, __LINE__);
    return new (memory) SimpleMediaAttributes(*this);
}

void SimpleMediaAttributes::GetSize(uint32_t* width, uint32_t* height) const
{
    if (width != nullptr)
        *width = m_Width;
    if (height != nullptr)
        *height = m_Height;
}

void SimpleMediaAttributes::SetSize(uint32_t width, uint32_t height)
{
    m_Width = width;
    m_Height = height;
    // Replaces a rectangle set earlier, so a cropped one goes in after the size, such as 1920x1080
    // within 1920x1088.
    SetVisibleRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
}

void SimpleMediaAttributes::GetVisibleRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const
{
    if (x != nullptr)
        *x = m_VisibleX;
    if (y != nullptr)
        *y = m_VisibleY;
    if (width != nullptr)
        *width = m_VisibleWidth;
    if (height != nullptr)
        *height = m_VisibleHeight;
}

void SimpleMediaAttributes::SetVisibleRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_VisibleX = x;
    m_VisibleY = y;
    m_VisibleWidth = width;
    m_VisibleHeight = height;
}

void SimpleMediaAttributes::GetPixelAspect(float* x, float* y) const
{
    if (x != nullptr)
        *x = m_PixelAspectX;
    if (y != nullptr)
        *y = m_PixelAspectY;
}

void SimpleMediaAttributes::SetPixelAspect(float x, float y)
{
    m_PixelAspectX = x;
    m_PixelAspectY = y;
}

// Shrinking drops the tracks at the end together with their values.
void SimpleMediaAttributes::SetAudioTrackCount(uint16_t count) { m_AudioTracks.resize(count); }

void SimpleMediaAttributes::SetAudioChannelCount(uint16_t track, uint32_t channels)
{
    if (track < m_AudioTracks.size())
        m_AudioTracks[track].channelCount = channels;
}

uint32_t SimpleMediaAttributes::GetAudioChannelCount(uint16_t track) const { return track < m_AudioTracks.size() ? m_AudioTracks[track].channelCount : 0; }

void SimpleMediaAttributes::SetAudioSampleRate(uint16_t track, uint32_t rate)
{
    if (track < m_AudioTracks.size())
        m_AudioTracks[track].sampleRate = rate;
}

uint32_t SimpleMediaAttributes::GetAudioSampleRate(uint16_t track) const { return track < m_AudioTracks.size() ? m_AudioTracks[track].sampleRate : 0; }

void SimpleMediaAttributes::SetAudioLanguage(uint16_t track, const core::string& language)
{
    if (track < m_AudioTracks.size())
        m_AudioTracks[track].language = language;
}

core::string SimpleMediaAttributes::GetAudioLanguage(uint16_t track) const
{
    return track < m_AudioTracks.size() ? m_AudioTracks[track].language : core::string();
}
} // namespace video
