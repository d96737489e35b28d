// The playback manager: the one place where playbacks are made and destroyed. It picks, from a
// clip's format or a URL's extension, the native back end (the media kit) or the own decoder,
// keeps the live playbacks, runs the four "OrvexVideo" decode threads that feed the clip
// playbacks (each picks the playback that most needs frames, fairly between several), advances
// their clocks from real time once per update, and carries the application's pause and its
// one-frame steps. Made with the first playback, destroyed with the last (which joins the
// threads). Every entry point is the main thread's.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Video/VideoPlayback.h"

#include <cstdint>

namespace video
{
// The media type of a path or URL: "mov", "dv", "mp4", "m4v", "mpg", "mpeg" 0; "ogv" 3;
// "vp8", "webm", "resource" 4 (any case, a query string cut off); else 0 for a remote URL and
// 6 for a local path or file URL.
int32_t ChooseMediaType(const core::string& path);

VideoPlayback* CreatePlaybackForURL(const core::string& path, bool gpuConversionAllowed, PlaybackErrorCallback errorCallback, PlaybackCallback readyCallback,
                                    PlaybackCallback reachedEndCallback, void* userData);
// The path is the file holding the video data, offset and size its byte range (size 0: to the
// end); every playback made starts paused. Null when none can be made.
VideoPlayback* CreatePlaybackForClip(const core::string& path, const core::string& originalPath, uint64_t offset, uint64_t size, int32_t mediaType,
                                     bool gpuConversionAllowed, bool hasSplitAlpha, PlaybackErrorCallback errorCallback, PlaybackCallback readyCallback,
                                     PlaybackCallback reachedEndCallback, void* userData);
// Destroys the playback, or asks it to release itself once its open completes.
void ReleasePlayback(VideoPlayback* playback);
void UpdatePlaybacks();
void PausePlaybacks();
void ResumePlaybacks();

// What the manager holds (tests).
bool HasVideoPlaybackManager();
int32_t GetRunningDecodeThreadCount();
int32_t GetClipPlaybackCount();
// Picks, as a decode thread does, the clip playback that most needs decoding and marks it
// serviced (its ServicedBy() is set; the caller clears it). Null without a manager or a candidate.
class VideoClipPlayback;
VideoClipPlayback* PickClipPlaybackToDecode();
// The real-time source the clocks advance by (null: the time manager's real time since start-up).
void SetVideoRealTimeSource(double (*source)());
} // namespace video
