// What every part of the video module shares: its objects are made under the video memory label
// with 16-byte alignment, the media type numbers of clips, the manager and the attributes, and
// the playback status values.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cstdint>
#include <new>
#include <utility>

namespace video
{
// Media types, as a clip's m_Format stores them and ChooseMediaType answers.
enum MediaType : int32_t
{
    kMediaTypeNative = 0,       // a container the media kit decodes
    kMediaTypeNativeSecond = 1, // the second native format (clips only)
    kMediaTypeOggTheora = 3,    // no decoder
    kMediaTypeWebM = 4,         // WebM with VP8 video, the own decoder
    kMediaTypeUnknownFile = 6,  // a local file of no known type
};

// Playback status values (VideoPlayback::GetStatus).
enum PlaybackStatus : int32_t
{
    kPlaybackUsable = 0,
    kPlaybackCannotOpen = 2,
    kPlaybackDecodeShaderMissing = 8,
};

// Pixel formats of MediaAttributes: 1 and 3 carry alpha.
inline bool PixelFormatHasAlpha(int32_t format) { return format == 1 || format == 3; }

// The largest double below 1 apart: a time kept just short of the end of a clip.
constexpr double kDoubleEpsilon = 2.220446049250313e-16;

// One or more letters followed by "://".
inline bool IsURL(const char* text)
{
    if (text == nullptr)
        return false;
    int letters = 0;
    while ((text[letters] >= 'a' && text[letters] <= 'z') || (text[letters] >= 'A' && text[letters] <= 'Z'))
        ++letters;
    return letters > 0 && text[letters] == ':' && text[letters + 1] == '/' && text[letters + 2] == '/';
}

// Runs the function on the main thread, at the next turn of the engine's main-thread callbacks.
void PostToMainThread(void (*function)(void* userData), void* userData);

template<class T, class... Args>
T* VideoNew(Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemVideo, 0, __FILE__, __LINE__);
    return new (memory) T(std::forward<Args>(args)...);
}

template<class T>
void VideoDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeMemory(const_cast<void*>(static_cast<const void*>(object)), kMemVideo);
}
} // namespace video
