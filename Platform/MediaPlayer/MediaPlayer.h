// The media player component: MediaPlayer, a scene component that plays a media address (a
// file path, a file URL or anything the media kit opens) through the media kit's player
// (avf::Player, the one decoder). Play applies the mute, loop and volume settings and opens the
// address when it differs from the one opened last; a looping player starts again at its end.
// Each frame shown reaches the component as 4-byte RGBA pixels (rows without padding): a new
// frame size raises FrameSizeChanged (with the player) before that frame's FrameReady.
// Script events: Ready (opened and ready to play, no argument), StateChanged (the new
// MediaState), Progress (the playback position in seconds, at each frame shown) and Failed
// (the error text). The kit's work (player advance, queued completions) runs in the component's
// Update, whether or not the shell's run loop also carries it. Main thread.
#pragma once

#include "Platform/AVFoundation/AVFoundation.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mediaplayer
{
enum class MediaState : int32_t
{
    Idle = 0,    // nothing opened
    Opening = 1, // opened, not yet ready
    Ready = 2,   // ready, not playing
    Playing = 3,
    Paused = 4,
    Stopped = 5, // back at the start, not playing
    Ended = 6,   // played to its end without looping
    Failed = 7,  // could not be opened or played
};

struct MediaPlayer;
using MediaSignal = OrvexEngine::OrvexEvent<>;
using MediaStateEvent = OrvexEngine::OrvexEvent<int32_t>;
using MediaProgressEvent = OrvexEngine::OrvexEvent<float>;
using MediaErrorEvent = OrvexEngine::OrvexEvent<ScriptString*>;
using MediaSizeEvent = OrvexEngine::OrvexEvent<MediaPlayer*>;

struct MediaPlayer : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> Address; // stored
    bool Mute;                       // stored
    bool Loop;                       // stored
    float Volume;                    // stored; 1, clamped to 0..1 when applied
    ScriptRef<MediaSignal> Ready;
    ScriptRef<MediaStateEvent> StateChanged;
    ScriptRef<MediaProgressEvent> Progress;
    ScriptRef<MediaErrorEvent> Failed;
    ScriptRef<MediaSizeEvent> FrameSizeChanged;
    ScriptRef<MediaSignal> FrameReady;

    void Construct();
    void Update();
    void OnDestroy();

    // Applies mute, loop and volume, opens the address when it differs from the one opened last
    // (an empty address fails), then plays: at once when ready, else once ready. Playing an
    // ended player starts it again from the beginning.
    void Play();
    void Pause();
    // Pauses and goes back to the start.
    void Stop();

    MediaState State() const { return m_State; }
    int32_t GetState() { return static_cast<int32_t>(m_State); }
    // The address opened last (empty before the first).
    const std::string& OpenedAddress() const { return m_Opened; }
    // The size of the frames shown; 0 before the first.
    int32_t GetFrameWidth() { return m_Width; }
    int32_t GetFrameHeight() { return m_Height; }
    // The newest frame as RGBA, width × height × 4 bytes; empty before the first.
    const std::vector<uint8_t>& FrameBytes() const { return m_Rgba; }
    // Counts the frames delivered since the component was made.
    uint64_t FrameCount() const { return m_Frames; }
    // The volume the kit was given for every audio track (0 when muted).
    float AppliedVolume() const { return m_AppliedVolume; }
    float GetPosition();

private:
    void Open(const std::string& address);
    void Close();
    void ApplySettings();
    void SetState(MediaState state);
    // Takes the text by value: it often lies in the item that the close releases.
    void Fail(std::string text);
    void TakeFrame();

    std::shared_ptr<avf::PlayerItem> m_Item;
    std::unique_ptr<avf::Player> m_Player;
    std::shared_ptr<const avf::SampleBuffer> m_Frame; // the kit's frame last taken
    std::string m_Opened;
    std::vector<uint8_t> m_Rgba;
    MediaState m_State = MediaState::Idle;
    int m_StatusToken = 0;
    int m_EndToken = 0;
    // Set by the kit's observers, acted on in Update (events are raised from the component's turn).
    bool m_ReadyPending = false;
    bool m_FailPending = false;
    bool m_EndPending = false;
    bool m_PlayWhenReady = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint64_t m_Frames = 0;
    uint64_t m_Opens = 0;
    float m_AppliedVolume = 1.0f;
};

// BGRA rows to RGBA (red and blue swapped); the length is kept.
void BgraToRgba(const std::vector<uint8_t>& bgra, std::vector<uint8_t>& rgba);

ScriptClass* MediaPlayerClass();
// Registers the component in the content assembly (idempotent).
void RegisterMediaPlayerClasses();
} // namespace mediaplayer
