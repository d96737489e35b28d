// The media kit's FFmpeg side, shared by its files: opening an asset as a format context (files
// and network URLs through FFmpeg's own protocols, with TLS peers verified and only the http,
// https, tcp, tls and file protocols allowed; URLs of any other scheme read through the asset's
// resource loader by an AVIOContext), describing a stream as an asset track, the tests' key
// status hook, and decoding an audio track into an audio processing tap. Internal to the kit.
#pragma once

#include "Platform/AVFoundation/AVFoundation.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;

namespace avf
{
struct Asset::FormatContext
{
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    std::shared_ptr<struct ResourceReadState> reader;
    ~FormatContext();
};

// An audio processing tap: its callbacks, the storage its init gave back, and the source audio
// of the process call under way.
struct AudioProcessingTap
{
    MTAudioProcessingTapCallbacks callbacks;
    void* storage = nullptr;
    std::atomic<int32_t> references{ 1 };
    bool prepared = false;
    long maxFrames = 0;
    // The planar source of the current process call.
    const float* const* source = nullptr;
    uint32_t sourceChannels = 0;
    long sourceFrames = 0;
};

namespace mediaformat
{
// The protocols FFmpeg may use for an asset's URL, and the CA file it checks TLS peers against.
extern const char* const kProtocolWhitelist;
extern const char* const kCertificateAuthorities;
// The options a network URL opens with: the protocol list, TLS peers verified against the CA file.
void SetNetworkOpenOptions(AVDictionary** options);

AssetTrack DescribeTrack(AVFormatContext* format, unsigned streamIndex);
std::function<KeyValueStatus(const Asset&, const std::string&, KeyValueStatus)>& KeyStatusHook();

// Decodes one audio track (its own reader over the asset) into float planes and hands them to a
// tap's process callback, up to a time.
class AudioTrackDecoder
{
public:
    AudioTrackDecoder();
    ~AudioTrackDecoder();
    AudioTrackDecoder(const AudioTrackDecoder&) = delete;
    AudioTrackDecoder& operator=(const AudioTrackDecoder&) = delete;

    bool Open(Asset& asset, int32_t trackID);
    void Seek(double seconds);
    // Hands the tap every sample up to the time (in pieces of at most its frame maximum).
    void FeedTap(AudioProcessingTap* tap, double untilSeconds);

private:
    struct State;
    std::unique_ptr<State> m_State;
};
} // namespace mediaformat
} // namespace avf
