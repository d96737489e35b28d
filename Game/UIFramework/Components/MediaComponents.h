// Scene components around the media player and a set-up check: MediaEventLogger (plays the
// player's current source and writes a log line for each of its events), MediaFrameTexture
// (shows the player's frames on a raw image through a frame texture of the player's frame size)
// and RequiredTextCheck (warns when a text the scene must set was left empty; the game flow's
// localised header is this class, its Refresh being Check). Main thread.
#pragma once

#include "Platform/MediaPlayer/MediaPlayer.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"

#include <cstdint>
#include <vector>

namespace Game
{
struct MediaEventLogger : OrvexEngine::MonoBehaviour
{
    ScriptRef<mediaplayer::MediaPlayer> player; // stored

    // At start-up. Nothing without a live player; otherwise, in this order: OnReady to the
    // player's Ready, OnState to StateChanged, OnPosition to Progress, OnError to Failed.
    void Attach();
    void Start() { Attach(); }
    // The player's play operation for its current source.
    void Play();

    // One log line each; OnReady is the one Attach subscribes, the other six are for the scene's
    // own wiring.
    void OnOpened();
    void OnReady();
    void OnStarted();
    void OnPaused();
    void OnStopped();
    void OnEnded();
    void OnFirstFrame();
    void OnState(int32_t state);
    void OnPosition(float seconds);
    void OnError(ScriptString* text);
};

struct RequiredTextCheck : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> value; // stored

    // Warns once per call when the text is missing or empty.
    void Check();
    void Start() { Check(); }
};

struct MediaFrameTexture : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::RawImage> Target;   // stored
    ScriptRef<mediaplayer::MediaPlayer> Player;    // stored
    ScriptRef<OrvexEngine::Texture2D> Frame;       // none at first
    ScriptRef<ScriptArray> Pixels;                 // Color32[] of the frame's size, reused

    // Listens to the player's frame size and frame events while enabled, and to neither while
    // disabled (a size handler left behind would make a texture for a disabled component, and
    // one more per enable).
    void OnEnable();
    void OnDisable();
    // A new frame texture of the player's frame size, shown by the target; the previous one is
    // destroyed.
    void OnSize(mediaplayer::MediaPlayer* player);
    // The player's current frame written into the frame texture and uploaded.
    void OnFrame();
    void OnDestroy();
};

// Frame bytes (4 per pixel; a trailing partial pixel is ignored) as colours: blue, green, red,
// alpha on the two desktop Windows platforms (2 and 7), red, green, blue, alpha on every other.
std::vector<OrvexEngine::Color32> FramePixels(const std::vector<uint8_t>& bytes, int32_t platform);

void RegisterMediaComponentClasses();
} // namespace Game
