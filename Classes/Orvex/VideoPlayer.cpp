/*
 * Plays a movie through the media kit and shows it in a view or hands its frames to the renderer
 * as textures. A load goes from LoadVideo to PrepareAsset once the asset's keys are in, then to
 * two observers that together raise m_PlayerReady; until then playback and volume changes are
 * refused. For textures the player serves as the clock: CurFrameTexture takes its time and pulls
 * samples from a separate asset reader until they pass it. Callbacks hold the player weakly, and
 * UnloadPlayer undoes a load.
 */
#include "Classes/Orvex/VideoPlayer.h"

#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Core/Logging.h"

#include <atomic>
#include <cmath>

namespace videoplayer_detail
{
// Shared by all players and looked up at each use, so a texture is released through the hooks set
// at that moment, not those that made it.
VideoTextureHooks s_TextureHooks;
std::atomic<bool> s_AudioRouteChanged{ false };

// The media kit's turn of the run loop: players advance, its queued work runs.
class MediaKitSource final : public uikit::InputSource
{
public:
    // Once attached, this ticks the kit for all players together, whether or not one is loaded.
    bool Poll() override
    {
        avf::Tick();
        return false;
    }
};
// Static because the run loop is given its address, which has to outlive every player.
MediaKitSource s_MediaKitSource;
} // namespace videoplayer_detail

using namespace videoplayer_detail;

void SetVideoTextureHooks(VideoTextureHooks hooks) { s_TextureHooks = std::move(hooks); }
bool VideoAudioRouteChanged() { return s_AudioRouteChanged.load(); }

void AttachMediaKitToMainRunLoop()
{
    uikit::RunLoop::Main().AddInputSource(&s_MediaKitSource); // adding twice keeps one
}

// --- Sampling ----------------------------------------------------------------------------

void CMVideoSampling::Initialize()
{
    cvTextureCache = s_TextureHooks.createTextureCache ? s_TextureHooks.createTextureCache() : nullptr;
    cvTextureCacheTexture = 0;
    cvImageBuffer.reset();
    m_Initialized = true;
}

// Gives back the frame on show. Without a createTexture hook the handle is just the address of the
// image that cvImageBuffer owns, so it must not go to releaseTexture; dropping the buffer is
// enough.
void CMVideoSampling::ReleaseFrame()
{
    if (cvTextureCacheTexture != 0 && s_TextureHooks.createTexture && s_TextureHooks.releaseTexture)
        s_TextureHooks.releaseTexture(cvTextureCacheTexture);
    cvTextureCacheTexture = 0;
    cvImageBuffer.reset();
}

uintptr_t CMVideoSampling::TextureFromSample(const std::shared_ptr<avf::SampleBuffer>& sample)
{
    // The old texture goes before the cache is flushed and before cvImageBuffer is replaced, since
    // that buffer keeps the old image alive. A null sample therefore still clears the last frame
    // and answers 0.
    ReleaseFrame();
    if (s_TextureHooks.flushTextureCache)
        s_TextureHooks.flushTextureCache(cvTextureCache);
    cvImageBuffer = sample;
    if (!sample)
        return 0;
    cvTextureCacheTexture = s_TextureHooks.createTexture ? s_TextureHooks.createTexture(cvTextureCache, *sample)
                                                         : reinterpret_cast<uintptr_t>(sample.get());
    return cvTextureCacheTexture;
}

void CMVideoSampling::Uninitialize()
{
    // Makes a second call harmless: CurFrameTexture may already have done this at the end of the
    // movie when UnloadPlayer does it again.
    if (!m_Initialized)
        return;
    // The texture came from the cache, so it is released first.
    ReleaseFrame();
    if (cvTextureCache != nullptr && s_TextureHooks.releaseTextureCache)
        s_TextureHooks.releaseTextureCache(cvTextureCache);
    cvTextureCache = nullptr;
    m_Initialized = false;
}

// --- Player ------------------------------------------------------------------------------

VideoPlayer::~VideoPlayer()
{
    UnloadPlayer();
}

// Scales the movie size by k, the movie's aspect over the screen's, and asks whether rounding up
// gives the same size again. For 1920x1080 on 667x375, k is about 0.9995, giving 1919.04 and
// 1079.46, which round up to 1920 and 1080: true. Heights must not be 0.
bool VideoPlayer::CheckScalingModeAspectFill(double w, double h, double sw, double sh)
{
    const float k = static_cast<float>((w / h) / (sw / sh));
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    return fw == std::ceil(fw * k) && fh == std::ceil(fh * k);
}

// True means only that loading has begun; later failures reach the delegate. The player must be
// owned by a shared_ptr, or weak_from_this is empty and the load ends without a word.
bool VideoPlayer::LoadVideo(const avf::URL& url)
{
    std::shared_ptr<avf::Asset> asset = avf::Asset::URLAsset(url);
    if (!asset)
        return false;
    AttachMediaKitToMainRunLoop();
    m_Url = url;
    const std::vector<std::string> keys = { "tracks", "playable" };
    // The weak pointer lets a player be dropped while its load is pending; the callback then does
    // nothing.
    asset->LoadValuesAsynchronously(keys, [weak = weak_from_this(), asset, keys] {
        if (const std::shared_ptr<VideoPlayer> self = weak.lock())
            self->PrepareAsset(asset, keys);
    });
    return true;
}

void VideoPlayer::PrepareAsset(const std::shared_ptr<avf::Asset>& asset, const std::vector<std::string>& keys)
{
    // Stops at the first failed key, so a load that fails on both still reports one error. An item
    // from an earlier load is untouched up to here.
    for (const std::string& key : keys)
    {
        avf::Error error;
        if (asset->StatusOfValue(key, &error) == avf::kKeyValueFailed)
        {
            ReportError(error, "prepareAsset");
            return;
        }
    }
    if (!asset->Playable())
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }

    // The tokens belong to the old item, so they have to be removed before m_PlayerItem changes.
    RemoveItemObservers();
    m_PlayerItem = std::make_shared<avf::PlayerItem>(asset);
    std::weak_ptr<VideoPlayer> weak = weak_from_this();
    m_StatusToken = m_PlayerItem->AddStatusObserver(
        [weak](avf::PlayerItem::Status status) {
            if (const auto self = weak.lock())
                self->ObserveItemStatus(status);
        },
        true);
    m_EndToken = m_PlayerItem->AddDidPlayToEndObserver([weak] {
        if (const auto self = weak.lock())
            self->PlayerItemDidReachEnd();
    });

    // Done once per player: a later load keeps the player and its observers and only swaps the
    // item. UnloadPlayer drops the player, after which the next load comes through here again.
    if (!m_Player)
    {
        m_Player = std::make_shared<avf::Player>(m_PlayerItem);
        m_CurrentItemToken = m_Player->AddCurrentItemObserver(
            [weak](const std::shared_ptr<avf::PlayerItem>& item) {
                if (const auto self = weak.lock())
                    self->ObserveCurrentItem(item);
            },
            true);
        m_Player->SetAllowsExternalPlayback(false);
        avf::SetAudioSessionActive(true);
        // Captures no player, since the flag it sets is common to all of them.
        m_RouteToken = avf::AddAudioRouteChangeObserver([] { s_AudioRouteChanged = true; });
    }

    if (m_Player->CurrentItem() == m_PlayerItem)
        m_Player->SeekToTime(avf::MediaTime::Zero());
    else
        m_Player->ReplaceCurrentItem(m_PlayerItem);
}

void VideoPlayer::ObserveCurrentItem(const std::shared_ptr<avf::PlayerItem>& item)
{
    if (!item)
        return;
    // One half of becoming ready; ObserveItemStatus is the other. Whichever comes second finds the
    // other's flag set and tells the delegate, and m_PlayerReady keeps that from happening twice.
    m_ItemReady = true;
    if (m_AssetReady && !m_PlayerReady)
    {
        m_PlayerReady = true;
        if (m_Delegate)
            m_Delegate->OnPlayerReady();
    }
}

void VideoPlayer::ObserveItemStatus(avf::PlayerItem::Status status)
{
    if (status == avf::PlayerItem::kStatusReadyToPlay)
    {
        const std::vector<avf::AssetTrack> video = m_PlayerItem->GetAsset()->VideoTracks();
        // An asset without video tracks leaves the size as it was.
        if (!video.empty())
        {
            m_VideoWidth = video.front().naturalWidth;
            m_VideoHeight = video.front().naturalHeight;
        }
        // Size and duration are stored before the delegate hears of it, because it may start
        // playback from inside OnPlayerReady and PrepareReader needs m_Duration.
        m_Duration = m_PlayerItem->Duration();
        m_AssetReady = true;
        if (m_ItemReady && !m_PlayerReady)
        {
            m_PlayerReady = true;
            if (m_Delegate)
                m_Delegate->OnPlayerReady();
        }
    }
    else if (status == avf::PlayerItem::kStatusFailed)
        ReportError(m_PlayerItem->GetError(), "prepareAsset");
}

void VideoPlayer::PlayerItemDidReachEnd()
{
    if (m_Delegate)
        m_Delegate->OnPlayerDidFinishPlayingVideo();
}

// The common start of the three ways to play. The prepare step runs only when the player is ready,
// and if it returns false nothing starts.
bool VideoPlayer::PlayWithPrepareBlock(const std::function<bool()>& prepare)
{
    if (!m_PlayerReady || (prepare && !prepare()))
        return false;
    // At zero, the first CurFrameTexture finds its frame time not past the player's and begins
    // reading.
    m_CurFrameTimestamp = m_LastFrameTimestamp = avf::MediaTime::Zero();
    m_Player->Play();
    return true;
}

bool VideoPlayer::PlayToView(VideoPlayerView& view)
{
    return PlayWithPrepareBlock([&] {
        // The view shares ownership of the player and so keeps it after UnloadPlayer.
        view.SetPlayer(m_Player);
        return true;
    });
}

bool VideoPlayer::PlayToTexture()
{
    return PlayWithPrepareBlock([this] { return PrepareReader(); });
}

bool VideoPlayer::PlayVideoPlayer()
{
    return PlayWithPrepareBlock(nullptr);
}

bool VideoPlayer::IsPlaying() const
{
    return m_PlayerReady && m_Player && m_Player->Rate() != 0;
}

void VideoPlayer::Pause()
{
    if (m_PlayerReady && IsPlaying())
        m_Player->Pause();
}

void VideoPlayer::Resume()
{
    // Unlike the Play methods this keeps the reader and the frame timestamps, so textures carry on
    // from where they were.
    if (m_PlayerReady && !IsPlaying())
        m_Player->Play();
}

void VideoPlayer::Rewind()
{
    SeekToTimestamp(avf::MediaTime::Zero());
}

void VideoPlayer::SeekTo(float seconds)
{
    SeekToTimestamp(avf::MediaTime::FromSeconds(seconds, 1));
}

void VideoPlayer::SeekToTimestamp(const avf::MediaTime& time)
{
    if (m_Player)
        m_Player->SeekToTime(time);
    // Moves the timestamps with the player, or after a jump back CurFrameTexture would see its
    // last frame as still ahead. The reader itself is not moved.
    m_CurFrameTimestamp = m_LastFrameTimestamp = time;
}

// Sets the volume on each audio track of the current item. The mix belongs to that item, so a
// newly loaded one needs the call again. With no audio tracks the mix is empty and the answer is
// still true.
bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    std::vector<avf::AudioMixInputParameters> mix;
    for (const avf::AssetTrack& track : m_PlayerItem->GetAsset()->AudioTracks())
        mix.push_back({ track.trackID, volume, avf::MediaTime::Zero(), nullptr });
    m_PlayerItem->SetAudioMix(std::move(mix));
    return true;
}

// Builds a fresh reader over the whole movie. The old one is cancelled and dropped first, so a
// refused URL leaves no reader and CurFrameTexture answers 0.
bool VideoPlayer::PrepareReader()
{
    if (!m_PlayerReady)
        return false;
    if (m_Reader)
        m_Reader->CancelReading();
    m_Reader.reset();
    m_VideoOut.reset();

    if (!m_Url.IsFileURL())
    {
        ReportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    avf::Error error;
    m_Reader = avf::AssetReader::Create(m_PlayerItem->GetAsset(), &error);
    if (!m_Reader)
    {
        ReportError(error, "prepareReader");
        return false;
    }
    m_Reader->SetTimeRange(avf::MediaTime::Zero(), m_Duration);
    const std::vector<avf::AssetTrack> video = m_PlayerItem->GetAsset()->VideoTracks();
    m_VideoOut = std::make_shared<avf::AssetReaderTrackOutput>(video.empty() ? avf::AssetTrack{} : video.front(), avf::kPixelFormatBGRA);
    m_VideoOut->SetAlwaysCopiesSampleData(false);
    if (!m_Reader->CanAddOutput(*m_VideoOut))
    {
        ReportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    m_Reader->AddOutput(m_VideoOut);
    if (!m_Reader->StartReading())
    {
        ReportError(m_Reader->GetError(), "prepareReader");
        return false;
    }
    // Releases the texture left from an earlier playback, and only once the new reader has
    // started.
    m_VideoSampling.Uninitialize();
    m_VideoSampling.Initialize();
    return true;
}

uintptr_t VideoPlayer::CurFrameTexture()
{
    // Past this check m_Player is set as well: a reader is made only when the player is ready, and
    // UnloadPlayer drops both.
    if (!m_Reader)
        return 0;
    const uintptr_t current = m_VideoSampling.cvTextureCacheTexture;

    if (s_AudioRouteChanged && m_Player->Rate() == 0)
        m_Player->SetRate(1);

    const avf::MediaTime now = m_Player->CurrentTime();
    // Asking twice at the same player time costs no decoding and gives the same handle.
    if (avf::CompareMediaTime(now, m_CurTime) == 0 || m_Reader->GetStatus() != avf::AssetReader::kReading)
        return current;

    m_CurTime = now;
    // Reads until a sample lies after the player's time. At 0.35 s with 0.1 s frames and 0.1 on
    // show, it reads 0.2, 0.3 and 0.4, and only 0.4 becomes a texture.
    while (m_Reader->GetStatus() == avf::AssetReader::kReading && avf::CompareMediaTime(m_CurFrameTimestamp, m_CurTime) <= 0)
    {
        // Without this the old sample would live on while the next is read; the one on show is
        // held by the sampling.
        m_CMSampleBuffer.reset();
        m_CMSampleBuffer = m_VideoOut->CopyNextSampleBuffer();
        // No sample left: the frame on show is released too, so the renderer must stop using its
        // handle.
        if (!m_CMSampleBuffer)
        {
            m_VideoSampling.Uninitialize();
            return 0;
        }
        m_CurFrameTimestamp = m_CMSampleBuffer->presentationTime;
    }

    // No newer sample was read, so the texture on show stays.
    if (avf::CompareMediaTime(m_LastFrameTimestamp, m_CurFrameTimestamp) >= 0)
        return current;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    const uintptr_t texture = m_VideoSampling.TextureFromSample(m_CMSampleBuffer);
    m_VideoWidth = m_CMSampleBuffer->width;
    m_VideoHeight = m_CMSampleBuffer->height;
    return texture;
}

void VideoPlayer::RemoveItemObservers()
{
    if (m_PlayerItem)
    {
        m_PlayerItem->RemoveStatusObserver(m_StatusToken);
        m_PlayerItem->RemoveDidPlayToEndObserver(m_EndToken);
    }
    m_StatusToken = m_EndToken = 0;
}

// Can be called repeatedly, and the destructor calls it too: pointers, tokens and flags are reset
// as it goes. The delegate and the URL stay.
void VideoPlayer::UnloadPlayer()
{
    m_CMSampleBuffer.reset();
    m_VideoSampling.Uninitialize();
    if (m_Reader)
        m_Reader->CancelReading();
    m_Reader.reset();
    m_VideoOut.reset();
    if (m_RouteToken != 0)
        avf::RemoveAudioRouteChangeObserver(m_RouteToken);
    m_RouteToken = 0;
    if (m_Player)
    {
        m_Player->RemoveCurrentItemObserver(m_CurrentItemToken);
        m_Player->Pause();
    }
    m_CurrentItemToken = 0;
    RemoveItemObservers();
    m_Player.reset();
    m_PlayerItem.reset();
    m_VideoWidth = m_VideoHeight = 0;
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = avf::MediaTime{};
    // Cleared nowhere else, so OnPlayerReady can come again only after an unload.
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}

// The delegate gets a pointer to the caller's error, good only during the call.
void VideoPlayer::ReportError(const avf::Error& error, const char* category)
{
    PrintToConsole("[%s]Error: %s\n", category, error.localizedDescription.c_str());
    PrintToConsole("%s\n", error.localizedFailureReason.c_str());
    if (m_Delegate)
        m_Delegate->OnPlayerError(&error);
}

void VideoPlayer::ReportErrorWithString(const char* text, const char* category)
{
    PrintToConsole("[%s]Error: %s\n", category, text);
    if (m_Delegate)
        m_Delegate->OnPlayerError(nullptr);
}
