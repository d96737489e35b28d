/*
 * Drives a media kit player from the component's turn and registers the component with the script
 * runtime. Play opens an address by building asset, item and player; the item's observers only set
 * pending flags, which Update reads after ticking the kit and turns into state changes and script
 * events. Update also takes each new frame, converts it and announces it. Script handlers may call
 * back into the component in the middle of this, so Update tests the player again after raising
 * events. Opening, failing and destruction go through Close, which drops the kit objects and the
 * pending flags together.
 */
#include "Platform/MediaPlayer/MediaPlayer.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <algorithm>

namespace mediaplayer
{
namespace api = OrvexEngine;
using GameKits::ScriptFieldOffset;

namespace
{
// A null string reads as empty text, so an Address that was never set takes the same path as an
// empty one.
std::string Utf8Of(ScriptString* text)
{
    return text != nullptr ? ScriptStringToUtf8(text) : std::string();
}
} // namespace

// The two vectors must be different objects: red is overwritten before blue is read from the same
// pixel. Bytes after the last whole pixel are copied as they are, so 9 bytes give two swapped
// pixels and one plain byte.
void BgraToRgba(const std::vector<uint8_t>& bgra, std::vector<uint8_t>& rgba)
{
    rgba.resize(bgra.size());
    const size_t whole = bgra.size() / 4 * 4;
    for (size_t i = 0; i < whole; i += 4)
    {
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        rgba[i + 3] = bgra[i + 3];
    }
    std::copy(bgra.begin() + static_cast<std::ptrdiff_t>(whole), bgra.end(), rgba.begin() + static_cast<std::ptrdiff_t>(whole));
}

// Runs as the script constructor, so listeners can be added to the events before the first Play.
void MediaPlayer::Construct()
{
    Volume = 1.0f;
    Ready = MediaSignal::New();
    StateChanged = MediaStateEvent::New();
    Progress = MediaProgressEvent::New();
    Failed = MediaErrorEvent::New();
    FrameSizeChanged = MediaSizeEvent::New();
    FrameReady = MediaSignal::New();
}

void MediaPlayer::OnDestroy()
{
    Close();
}

// Can be called with nothing open. It leaves the state, the opened address and the last pixels
// alone; a caller that needs another state sets it afterwards.
void MediaPlayer::Close()
{
    if (m_Item)
    {
        // The observers hold a bare pointer to this component, so they are removed before the item
        // is let go.
        m_Item->RemoveStatusObserver(m_StatusToken);
        m_Item->RemoveDidPlayToEndObserver(m_EndToken);
    }
    m_Player.reset();
    m_Item.reset();
    m_Frame.reset();
    // Flags set by the old item must not be taken for news of the next one.
    m_ReadyPending = m_FailPending = m_EndPending = m_PlayWhenReady = false;
}

// Stores the state before raising the event, so a handler that asks for it sees the new one.
// Setting the current state again raises nothing.
void MediaPlayer::SetState(MediaState state)
{
    if (m_State == state)
        return;
    m_State = state;
    if (StateChanged)
        StateChanged->Invoke(static_cast<int32_t>(state));
}

void MediaPlayer::Fail(std::string text)
{
    // Closing first means that handlers find no player, and a Play from one of them opens the
    // address afresh. StateChanged comes before Failed.
    Close();
    SetState(MediaState::Failed);
    if (Failed)
        Failed->Invoke(ScriptStringNew(text.c_str()).Get());
}

void MediaPlayer::Open(const std::string& address)
{
    Close();
    ++m_Opens;
    // Recorded even if the opening fails. Play still tries the same address again then, because no
    // player exists.
    m_Opened = address;
    std::shared_ptr<avf::Asset> asset = avf::Asset::URLAsset(avf::URL::FromString(address));
    if (!asset)
    {
        Fail("no media address");
        return;
    }
    // The kit opens the media at once; its completion only reports it on the main queue.
    asset->LoadValuesAsynchronously({ "tracks", "playable" }, [] {});
    m_Item = std::make_shared<avf::PlayerItem>(asset);
    // The observers only mark what happened: Update raises the events in the component's turn.
    m_StatusToken = m_Item->AddStatusObserver(
        [this](avf::PlayerItem::Status status) {
            if (status == avf::PlayerItem::kStatusReadyToPlay)
                m_ReadyPending = true;
            else if (status == avf::PlayerItem::kStatusFailed)
                m_FailPending = true;
        },
        false);
    m_EndToken = m_Item->AddDidPlayToEndObserver([this] { m_EndPending = true; });
    m_Player = std::make_unique<avf::Player>(m_Item);
    m_Player->SetKeepsVideoFrames(true);
    SetState(MediaState::Opening);
}

void MediaPlayer::ApplySettings()
{
    // Mute wins over the volume; otherwise 3.0 becomes 1 and -1.0 becomes 0. The value is stored
    // even without an item, while the mix needs the item's audio tracks.
    m_AppliedVolume = Mute ? 0.0f : std::clamp(Volume, 0.0f, 1.0f);
    if (!m_Item)
        return;
    std::vector<avf::AudioMixInputParameters> mix;
    for (const avf::AssetTrack& track : m_Item->GetAsset()->AudioTracks())
        mix.push_back({ track.trackID, m_AppliedVolume, avf::MediaTime::Zero(), nullptr });
    m_Item->SetAudioMix(std::move(mix));
}

void MediaPlayer::Play()
{
    // Compares the text and not the string object, so a new string with the same address resumes
    // the open media.
    const std::string address = Utf8Of(Address.Get());
    if (!m_Player || address != m_Opened)
        Open(address);
    if (!m_Player)
        return;
    ApplySettings();
    // Must follow Open, whose Close clears m_PlayWhenReady. Update starts the playback once the
    // item reports ready.
    if (m_State == MediaState::Opening)
    {
        m_PlayWhenReady = true;
        return;
    }
    if (m_State == MediaState::Ended)
        m_Player->SeekToTime(avf::MediaTime::Zero());
    m_Player->Play();
    SetState(MediaState::Playing);
}

void MediaPlayer::Pause()
{
    // Cleared before the early return, so a pause while opening cancels the waiting start and the
    // player stops at Ready.
    m_PlayWhenReady = false;
    if (!m_Player || m_State != MediaState::Playing)
        return;
    m_Player->Pause();
    SetState(MediaState::Paused);
}

void MediaPlayer::Stop()
{
    m_PlayWhenReady = false;
    // While opening, only the waiting start is cancelled; there is no position to go back to yet.
    if (!m_Player || m_State == MediaState::Opening || m_State == MediaState::Failed)
        return;
    m_Player->Pause();
    m_Player->SeekToTime(avf::MediaTime::Zero());
    SetState(MediaState::Stopped);
}

float MediaPlayer::GetPosition()
{
    return m_Player ? static_cast<float>(m_Player->CurrentTime().Seconds()) : 0.0f;
}

// Needs an open player. The frame's pointer tells whether it is new; holding it in m_Frame keeps
// its address from being reused by a later frame.
void MediaPlayer::TakeFrame()
{
    const std::shared_ptr<const avf::SampleBuffer>& frame = m_Player->CurrentVideoFrame();
    if (!frame || frame == m_Frame)
        return;
    m_Frame = frame;
    BgraToRgba(frame->bgra, m_Rgba);
    ++m_Frames;
    if (frame->width != m_Width || frame->height != m_Height)
    {
        // Stored before the event, because handlers read the size from the player they are given.
        // The size outlives Close, so another clip of equal size is not announced again.
        m_Width = frame->width;
        m_Height = frame->height;
        if (FrameSizeChanged)
            FrameSizeChanged->Invoke(this);
    }
    if (FrameReady)
        FrameReady->Invoke();
    if (Progress)
        Progress->Invoke(static_cast<float>(frame->presentationTime.Seconds()));
}

void MediaPlayer::Update()
{
    // Comes first, so that whatever the kit reports during this tick is acted on in the same turn.
    avf::Tick();
    if (!m_Player)
        return;
    // A failure is handled before readiness and ends the turn, as Fail has released the player and
    // the item.
    if (m_FailPending)
    {
        const avf::Error& error = m_Item->GetError();
        Fail(error.localizedFailureReason.empty() ? error.localizedDescription : error.localizedFailureReason);
        return;
    }
    if (m_ReadyPending)
    {
        m_ReadyPending = false;
        const uint64_t opened = m_Opens; // a new player may reuse the old one's memory: count opens
        SetState(MediaState::Ready);
        if (Ready)
            Ready->Invoke();
        if (!m_Player || m_Opens != opened)
            return; // a handler closed it, or opened another address that is not ready yet
        if (m_PlayWhenReady)
        {
            m_PlayWhenReady = false;
            // Applied again, since Mute or Volume may have changed while the media was opening.
            ApplySettings();
            m_Player->Play();
            SetState(MediaState::Playing);
            // The first frame is due at once: show it this turn.
            m_Player->Advance();
        }
    }
    // A StateChanged handler may have closed the player while Playing was being announced.
    if (!m_Player)
        return;
    TakeFrame();
    if (m_EndPending && m_Player)
    {
        m_EndPending = false;
        // Loop is read at the end itself, so a change during playback counts without another Play.
        // The first frame of the next pass is taken in the same turn.
        if (Loop)
        {
            m_Player->SeekToTime(avf::MediaTime::Zero());
            m_Player->Play();
            m_Player->Advance();
            TakeFrame();
        }
        else
            SetState(MediaState::Ended);
    }
}

ScriptClass* MediaPlayerClass()
{
    RegisterMediaPlayerClasses();
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "MediaPlayer");
}

// A class already found under this name ends the call, so repeated calls add no fields or methods
// twice.
void RegisterMediaPlayerClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "MediaPlayer") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const uint32_t pub = kScriptFieldPublic;
    ScriptClass* klass = api::RegisterScriptClassOf<MediaPlayer>(image, "", "MediaPlayer", api::ScriptClassOf<api::MonoBehaviour>());
    // Each field is bound by its offset in the C++ struct, so the script type given here must
    // match the type of that member.
    ScriptAddField(klass, "Address", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&MediaPlayer::Address));
    ScriptAddField(klass, "Mute", ScriptTypeOf(c.boolean), pub, ScriptFieldOffset(&MediaPlayer::Mute));
    ScriptAddField(klass, "Loop", ScriptTypeOf(c.boolean), pub, ScriptFieldOffset(&MediaPlayer::Loop));
    ScriptAddField(klass, "Volume", ScriptTypeOf(c.single), pub, ScriptFieldOffset(&MediaPlayer::Volume));
    ScriptAddField(klass, "Ready", ScriptTypeOf(MediaSignal::GetScriptClass()), pub, ScriptFieldOffset(&MediaPlayer::Ready));
    ScriptAddField(klass, "StateChanged", ScriptTypeOf(MediaStateEvent::GetScriptClass()), pub, ScriptFieldOffset(&MediaPlayer::StateChanged));
    ScriptAddField(klass, "Progress", ScriptTypeOf(MediaProgressEvent::GetScriptClass()), pub, ScriptFieldOffset(&MediaPlayer::Progress));
    ScriptAddField(klass, "Failed", ScriptTypeOf(MediaErrorEvent::GetScriptClass()), pub, ScriptFieldOffset(&MediaPlayer::Failed));
    ScriptAddField(klass, "FrameSizeChanged", ScriptTypeOf(MediaSizeEvent::GetScriptClass()), pub,
                   ScriptFieldOffset(&MediaPlayer::FrameSizeChanged));
    ScriptAddField(klass, "FrameReady", ScriptTypeOf(MediaSignal::GetScriptClass()), pub, ScriptFieldOffset(&MediaPlayer::FrameReady));
    ScriptAddVoidMethod<MediaPlayer, &MediaPlayer::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<MediaPlayer, &MediaPlayer::Update>(klass, "Update");
    ScriptAddVoidMethod<MediaPlayer, &MediaPlayer::OnDestroy>(klass, "OnDestroy");
    ScriptAddVoidMethod<MediaPlayer, &MediaPlayer::Play>(klass, "Play");
    ScriptAddVoidMethod<MediaPlayer, &MediaPlayer::Pause>(klass, "Pause");
    ScriptAddVoidMethod<MediaPlayer, &MediaPlayer::Stop>(klass, "Stop");
    api::AddScriptMethod<&MediaPlayer::GetState>(klass, "GetState");
    api::AddScriptMethod<&MediaPlayer::GetFrameWidth>(klass, "GetFrameWidth");
    api::AddScriptMethod<&MediaPlayer::GetFrameHeight>(klass, "GetFrameHeight");
    api::AddScriptMethod<&MediaPlayer::GetPosition>(klass, "GetPosition");
}
} // namespace mediaplayer
