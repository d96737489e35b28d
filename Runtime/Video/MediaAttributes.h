// What an opened video says of itself: picture size and visible rectangle, pixel aspect, frame
// rate and count, pixel format, media type and its audio tracks (channels, rate, language). A
// playback also hands one to a media when it opens it, as the pixel format it asks for. Plain
// values; one thread at a time.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"

#include <cstdint>

namespace video
{
// Abstract set of getters and setters. Copying goes through the getters, so objects of two
// different classes can exchange values while each keeps its own media type.
class MediaAttributes
{
public:
    virtual ~MediaAttributes() = default;
    // Takes over the other object's values, but not its class or media type.
    virtual void CopyFrom(const MediaAttributes& other) = 0;
    // A new object of the same class under the label, copied from this one.
    virtual MediaAttributes* Clone(MemLabelIdentifier label) const = 0;
    // The four extra values are stored and copied like the rest, and nothing here interprets them.
    // Number 1 is unsigned, the others are signed.
    virtual int32_t GetExtraValue0() const = 0;
    virtual void SetExtraValue0(int32_t value) = 0;
    // SimpleMediaAttributes accepts null for a value that is not wanted; the same goes for its
    // rectangle and pixel aspect getters.
    virtual void GetSize(uint32_t* width, uint32_t* height) const = 0;
    // Also makes the visible rectangle (0, 0, width, height).
    virtual void SetSize(uint32_t width, uint32_t height) = 0;
    // In SimpleMediaAttributes the four values are -1 until a size, a rectangle or a copy sets
    // them.
    virtual void GetVisibleRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const = 0;
    virtual void SetVisibleRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void GetPixelAspect(float* x, float* y) const = 0;
    virtual void SetPixelAspect(float x, float y) = 0;
    virtual float GetFrameRate() const = 0;
    virtual void SetFrameRate(float rate) = 0;
    // There is no setter: the class fixes the answer, so it still tells the kinds apart after a
    // copy.
    virtual int32_t GetMediaType() const = 0;
    virtual uint32_t GetExtraValue1() const = 0;
    virtual void SetExtraValue1(uint32_t value) = 0;
    virtual uint64_t GetFrameCount() const = 0;
    virtual void SetFrameCount(uint64_t count) = 0;
    virtual int32_t GetPixelFormat() const = 0;
    virtual void SetPixelFormat(int32_t format) = 0;
    virtual int32_t GetExtraValue2() const = 0;
    virtual void SetExtraValue2(int32_t value) = 0;
    virtual int32_t GetExtraValue3() const = 0;
    virtual void SetExtraValue3(int32_t value) = 0;
    // Sets how many tracks exist and so which indexes the track methods accept: with a count of 2,
    // tracks 0 and 1.
    virtual void SetAudioTrackCount(uint16_t count) = 0;
    virtual uint16_t GetAudioTrackCount() const = 0;
    // Track setters beyond the count do nothing; getters give 0 or the empty text there.
    virtual void SetAudioChannelCount(uint16_t track, uint32_t channels) = 0;
    virtual uint32_t GetAudioChannelCount(uint16_t track) const = 0;
    virtual void SetAudioSampleRate(uint16_t track, uint32_t rate) = 0;
    virtual uint32_t GetAudioSampleRate(uint16_t track) const = 0;
    virtual void SetAudioLanguage(uint16_t track, const core::string& language) = 0;
    virtual core::string GetAudioLanguage(uint16_t track) const = 0;
};

// Plain storage for the values. The copy constructor, assignment and Clone all end in CopyFrom, so
// a new field has to be added there or copies will lose it.
class SimpleMediaAttributes : public MediaAttributes
{
public:
    SimpleMediaAttributes() = default;
    // The members first take their initial values from below. The virtual call then resolves to
    // this class's CopyFrom, even while a derived object is being built.
    SimpleMediaAttributes(const SimpleMediaAttributes& other) : MediaAttributes() { CopyFrom(other); }
    SimpleMediaAttributes& operator=(const SimpleMediaAttributes& other)
    {
        // Assigning an object to itself is caught in there.
        CopyFrom(other);
        return *this;
    }

    void CopyFrom(const MediaAttributes& other) override;
    MediaAttributes* Clone(MemLabelIdentifier label) const override;
    int32_t GetExtraValue0() const override { return m_Extra0; }
    void SetExtraValue0(int32_t value) override { m_Extra0 = value; }
    void GetSize(uint32_t* width, uint32_t* height) const override;
    void SetSize(uint32_t width, uint32_t height) override;
    void GetVisibleRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const override;
    void SetVisibleRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void GetPixelAspect(float* x, float* y) const override;
    void SetPixelAspect(float x, float y) override;
    // The field is a double but is filled from a float, so narrowing it gives back the value that
    // was set.
    float GetFrameRate() const override { return static_cast<float>(m_FrameRate); }
    void SetFrameRate(float rate) override { m_FrameRate = rate; }
    // Stays 6 whatever is copied in; a derived class overrides it to give its own type.
    int32_t GetMediaType() const override { return 6; }
    uint32_t GetExtraValue1() const override { return m_Extra1; }
    void SetExtraValue1(uint32_t value) override { m_Extra1 = value; }
    uint64_t GetFrameCount() const override { return m_FrameCount; }
    void SetFrameCount(uint64_t count) override { m_FrameCount = count; }
    int32_t GetPixelFormat() const override { return m_PixelFormat; }
    void SetPixelFormat(int32_t format) override { m_PixelFormat = format; }
    int32_t GetExtraValue2() const override { return m_Extra2; }
    void SetExtraValue2(int32_t value) override { m_Extra2 = value; }
    int32_t GetExtraValue3() const override { return m_Extra3; }
    void SetExtraValue3(int32_t value) override { m_Extra3 = value; }
    void SetAudioTrackCount(uint16_t count) override;
    // The cast loses nothing, as the array gets its length from a uint16_t count.
    uint16_t GetAudioTrackCount() const override { return static_cast<uint16_t>(m_AudioTracks.size()); }
    void SetAudioChannelCount(uint16_t track, uint32_t channels) override;
    uint32_t GetAudioChannelCount(uint16_t track) const override;
    void SetAudioSampleRate(uint16_t track, uint32_t rate) override;
    uint32_t GetAudioSampleRate(uint16_t track) const override;
    void SetAudioLanguage(uint16_t track, const core::string& language) override;
    core::string GetAudioLanguage(uint16_t track) const override;

private:
    // One entry for each track, indexed by track number. The zeros stand until a setter or a copy
    // fills them.
    struct AudioTrack
    {
        uint32_t channelCount = 0;
        uint32_t sampleRate = 0;
        core::string language;
    };

    int32_t m_Extra0 = 0;
    uint32_t m_Width = 0, m_Height = 0;
    // The -1 values mark a rectangle that was never set, which keeps it apart from a real one at
    // 0, 0.
    int32_t m_VisibleX = -1, m_VisibleY = -1, m_VisibleWidth = -1, m_VisibleHeight = -1;
    float m_PixelAspectX = 1.0f, m_PixelAspectY = 1.0f;
    double m_FrameRate = 0; // read and written as float
    uint32_t m_Extra1 = 0;
    uint64_t m_FrameCount = 0;
    int32_t m_PixelFormat = 0;
    // This value and the next start at 1 and 2 rather than 0, and the tests rely on it.
    int32_t m_Extra2 = 1;
    int32_t m_Extra3 = 2;
    // The array uses kMemVideo whatever label Clone was given; that label covers the object
    // itself.
    dynamic_array<AudioTrack> m_AudioTracks{ kMemVideo };
};
} // namespace video
