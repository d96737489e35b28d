// Fuzz target: a WebM file as the VP8 media reads it from a data file, through the index over
// libwebm's parser, libvpx and libvorbis. The first byte picks the output (bit 0: RGBA converted on
// the CPU, else the Y, U and V planes) and, in its other bits, the frame to seek to; the second how
// many frames to read before and after the seek (its low and high nibbles); the rest is the file.
// Every audio track is enabled and its samples taken after each frame; then the media skips,
// rewinds and reads once more. Pictures over a million pixels are not decoded (only the search
// would slow down).
#include "Runtime/Core/Logging.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Video/MediaAttributes.h"
#include "Runtime/Video/VP8/VP8VideoMedia.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

const std::string& ScratchPath()
{
    static const std::string path = [] {
        AddLogListener(&Silence, nullptr);
        return "/tmp/orvex-webm-fuzz-" + std::to_string(getpid()) + ".webm";
    }();
    return path;
}

void ReadFrames(video::VP8VideoMedia& media, bool rgba, uint32_t width, uint32_t height, int count)
{
    const uint16_t tracks = media.GetAttributes().GetAudioTrackCount();
    dynamic_array<float> samples(kMemTempAlloc);
    Image picture(static_cast<int32_t>(width), static_cast<int32_t>(height), kTexFormatRGBA32);
    Image y(static_cast<int32_t>(width), static_cast<int32_t>(height), kTexFormatAlpha8);
    Image u(static_cast<int32_t>((width + 1) / 2), static_cast<int32_t>((height + 1) / 2), kTexFormatAlpha8);
    Image v(static_cast<int32_t>((width + 1) / 2), static_cast<int32_t>((height + 1) / 2), kTexFormatAlpha8);
    for (int i = 0; i < count; ++i)
    {
        video::VideoFrameInfo info;
        const bool decoded = rgba ? media.DecodeFrameRGBA(picture, &info) : media.DecodeFrameYCbCr(y, u, v, &info);
        for (uint16_t track = 0; track < tracks; ++track)
            media.GetAudioSamples(track, samples);
        if (!decoded)
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ScratchPath();
    if (size < 2)
        return 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    const bool written = std::fwrite(data + 2, 1, size - 2, file) == size - 2;
    std::fclose(file);
    if (!written)
        return 0;
    const bool rgba = (data[0] & 1) != 0;
    const int seekFrame = data[0] >> 1;
    const int before = data[1] & 15, after = data[1] >> 4;

    video::VP8VideoMedia media;
    video::SimpleMediaAttributes requested;
    requested.SetPixelFormat(rgba ? 0 : 2);
    if (media.OpenRegion(core::string(path.c_str()), 0, 0, 'r', &requested))
    {
        uint32_t width = 0, height = 0;
        media.GetAttributes().GetSize(&width, &height);
        const uint16_t tracks = media.GetAttributes().GetAudioTrackCount();
        for (uint16_t track = 0; track < tracks; ++track)
            media.SetAudioTrackEnabled(track, true);
        media.GetDuration();
        media.FrameToTime(media.TimeToFrame(0.5));
        if (width > 0 && height > 0 && uint64_t(width) * height <= (uint64_t(1) << 20))
        {
            ReadFrames(media, rgba, width, height, before);
            media.SeekToFrame(seekFrame);
            ReadFrames(media, rgba, width, height, after);
            media.SkipFrames(2);
            media.Rewind();
            ReadFrames(media, rgba, width, height, 1);
        }
        media.Close();
    }
    std::remove(path.c_str());
    return 0;
}
