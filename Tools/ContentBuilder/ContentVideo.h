// The content's video: the decode shader "Hidden/VideoDecode" of the shader name map (its seven
// named passes and the composite pass, over the properties the video module sets), and "video"
// lines: a quad (the built-in Quad.fbx scaled to the line's size, drawn with the sprites' unlit
// texture material) with a VideoPlayer in render mode 3 (its texture into the renderer's
// "_MainTex") playing, looping from awake, a clip of its own. Each clip is a 64 x 64 WebM (VP8)
// of the line's colour, 1 second of 10 frames, with a 1 kHz Vorbis tone (not routed: the player's
// audio output is none), written with FFmpeg's encoders and appended to the shared assets'
// resource file, which the clip's external resources name. ContentBuilder.cpp places them in the
// scene. Main thread.
#pragma once

#include "Runtime/Math/Color.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentShaders.h"

#include <string>
#include <vector>

class GameObject;
class Object;
class Renderer;

namespace video
{
class VideoClip;
class VideoPlayer;
} // namespace video

// The clip's frames: their size, rate and count, and its tone.
inline constexpr int kContentVideoSize = 64;
inline constexpr int kContentVideoFramesPerSecond = 10;
inline constexpr int kContentVideoFrames = 10;
inline constexpr double kContentVideoToneHz = 1000.0;

// The decode shader's source (in the name map after the others).
ContentShaderSource MakeContentVideoDecodeShaderSource();

// The 8-bit studio-range YCbCr (BT.601) of a colour, as the clip's frames carry it.
void ContentVideoYCbCr(const ColorRGBA& colour, int* y, int* cb, int* cr);

// One clip per video line, in order: each written and appended to the resource file at
// resourcePath (its name in the data folder resourceName), a VideoClip asset (m_Format 4) naming
// its bytes. The assets are new objects for the caller to write and destroy.
bool BuildContentVideoClips(const ContentDescription& description, const std::string& resourcePath, const char* resourceName,
                            std::vector<video::VideoClip*>& clips, std::string* error);

// The video quad's player on go: the clip into the renderer's "_MainTex", looping, playing on
// awake, no audio output. Null when the component cannot be added.
video::VideoPlayer* AddContentVideoPlayer(GameObject& go, video::VideoClip* clip, Renderer* renderer);
