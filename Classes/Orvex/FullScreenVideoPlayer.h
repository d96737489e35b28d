// Full-screen movies over the game, with the engine paused while they run: AVKitVideoPlayback
// shows the shell's own VideoPlayer in a player view controller, MPVideoPlayback runs a movie
// controller. A playback ends on a touch when asked to, when the movie ends, fails or is
// dismissed, and then resumes the engine. Main thread only.
#pragma once

#include "Classes/Orvex/VideoPlayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct VideoColor
{
    float r = 0, g = 0, b = 0, a = 1;
};

// What the playbacks use of the engine and the application controller.
struct FullScreenVideoHooks
{
    std::function<void(int pause)> orvexPause;    // default: the player's OrvexPause
    std::function<bool()> engineIsPaused;         // default: the player's EngineIsPaused
    std::function<uikit::View*()> rootView;       // default: the game view
    std::function<uint32_t()> rootSupportedInterfaceOrientations; // default: every orientation
    std::function<bool()> rootPrefersStatusBarHidden;             // default: true
    std::function<void(void* listener)> registerViewControllerListener;   // default: the shell's listener list
    std::function<void(void* listener)> unregisterViewControllerListener;
};
void SetFullScreenVideoHooks(FullScreenVideoHooks hooks);

// A tap recogniser that fires on the first touch.
class UICancelGestureRecognizer
{
public:
    enum { kStatePossible = 0, kStateRecognized = 3 };
    explicit UICancelGestureRecognizer(std::function<void(UICancelGestureRecognizer&)> action) : m_Action(std::move(action)) {}
    void TouchesBegan();
    int State() const { return m_State; }

private:
    int m_State = kStatePossible;
    std::function<void(UICancelGestureRecognizer&)> m_Action;
};

class PlayerViewControllerTransitioningDelegate
{
public:
    virtual ~PlayerViewControllerTransitioningDelegate() = default;
    // Answers the dismissal animation (none here).
    virtual void* AnimationControllerForDismissedController(class PlayerViewController& dismissed) = 0;
};

// The system's player view controller: a full-screen view showing a player.
class PlayerViewController
{
public:
    PlayerViewController();
    ~PlayerViewController();

    uikit::View& View() { return m_View; }
    std::shared_ptr<avf::Player> player;
    bool showsPlaybackControls = true;
    std::string videoGravity = "AVLayerVideoGravityResizeAspect";
    VideoColor backgroundColor;
    bool allowsPictureInPicturePlayback = true;
    PlayerViewControllerTransitioningDelegate* transitioningDelegate = nullptr;
    std::unique_ptr<UICancelGestureRecognizer> cancelRecognizer;

    bool IsBeingPresented() const { return false; } // presentation is immediate here
    bool IsBeingDismissed() const { return m_Dismissing; }
    bool IsPresented() const { return m_Presented; }
    void PresentIn(uikit::View* root);
    void Dismiss();
    // The viewer closing the controller (its Done button).
    void UserDismiss();

    // The replaced answers of the class: the root controller's orientations; the status bar
    // follows the playback controls while an AVKit playback is current.
    uint32_t SupportedInterfaceOrientations() const;
    bool PrefersStatusBarHidden() const;

private:
    uikit::View m_View;
    bool m_Presented = false;
    bool m_Dismissing = false;
};

class AVKitVideoPlayback : public VideoPlayerDelegate,
                           public PlayerViewControllerTransitioningDelegate,
                           public std::enable_shared_from_this<AVKitVideoPlayback>
{
public:
    static bool IsSupported();
    AVKitVideoPlayback() = default;
    ~AVKitVideoPlayback() override;

    void InitAndPlay(const avf::URL& url, VideoColor bgColor, bool showControls, const std::string& videoGravity, bool cancelOnTouch);
    void SetAllowsPictureInPicturePlayback(bool allow);
    void HandleTap(UICancelGestureRecognizer& recognizer);
    void OnPlayerTryResume();
    void Finish();

    void OnPlayerReady() override;
    void OnPlayerDidFinishPlayingVideo() override;
    void OnPlayerError(const avf::Error* error) override;
    void* AnimationControllerForDismissedController(PlayerViewController& dismissed) override;

    PlayerViewController* VideoViewController() const { return m_VideoViewController.get(); }
    VideoPlayer* GetVideoPlayer() const { return m_VideoPlayer.get(); }
    bool ShowControls() const { return m_ShowControls; }

private:
    void ActuallyStartTheMovie(const avf::URL& url);

    std::unique_ptr<PlayerViewController> m_VideoViewController;
    std::shared_ptr<VideoPlayer> m_VideoPlayer;
    VideoColor m_BgColor;
    std::string m_VideoGravity;
    bool m_ShowControls = true;
    bool m_CancelOnTouch = false;
    std::mutex m_Lock;
};

// The movie controller of the media player framework, over the media kit's player.
class MoviePlayerController
{
public:
    explicit MoviePlayerController(const avf::URL& url);
    ~MoviePlayerController();

    uikit::View& View() { return m_View; }
    VideoColor backgroundColor;
    int64_t controlStyle = 0;
    int64_t scalingMode = 1; // aspect fit

    // Loads the movie; the availability notices follow on the main queue.
    void PrepareToPlay();
    void Play();
    void Pause();
    void Stop();
    const std::shared_ptr<avf::Player>& Player() const { return m_Player; }

    enum { kSourceUnknown = 0, kSourceFile = 1, kSourceStreaming = 2 };
    enum { kMediaNone = 0, kMediaVideo = 1, kMediaAudio = 2 };
    int MovieSourceType() const { return m_SourceType; }
    int MovieMediaTypes() const { return m_MediaTypes; }
    double NaturalWidth() const { return m_NaturalWidth; }
    double NaturalHeight() const { return m_NaturalHeight; }

    std::function<void()> onPlaybackDidFinish, onDidExitFullscreen, onSourceTypeAvailable, onMediaTypesAvailable,
        onNaturalSizeAvailable;

private:
    avf::URL m_Url;
    uikit::View m_View;
    std::shared_ptr<avf::Player> m_Player;
    std::shared_ptr<avf::PlayerItem> m_Item;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    bool m_PlayRequested = false;
    int m_SourceType = kSourceUnknown;
    int m_MediaTypes = kMediaNone;
    double m_NaturalWidth = 0, m_NaturalHeight = 0;
};

class MPVideoPlayback : public std::enable_shared_from_this<MPVideoPlayback>
{
public:
    MPVideoPlayback() = default;
    ~MPVideoPlayback();

    void InitAndPlay(const avf::URL& url, VideoColor bgColor, int64_t controlMode, int64_t scalingMode, bool cancelOnTouch);
    void MoviePlayBackDidFinish();
    void MoviePlayBackSourceTypeAvailable();
    void MoviePlayBackMediaTypesAvailable();
    void MoviePlayBackNaturalSizeAvailable();
    void AudioRouteChanged();
    void ViewDidLayoutSubviews();
    void HandleTap(UICancelGestureRecognizer& recognizer);
    void Finish();

    MoviePlayerController* MoviePlayer() const { return m_MoviePlayer.get(); }
    UICancelGestureRecognizer* CancelRecognizer() const { return m_CancelRecognizer.get(); }
    int64_t ScalingMode() const { return m_ScalingMode; }

private:
    void ActuallyStartTheMovie(const avf::URL& url);

    std::unique_ptr<MoviePlayerController> m_MoviePlayer;
    std::unique_ptr<UICancelGestureRecognizer> m_CancelRecognizer;
    VideoColor m_BgColor;
    int64_t m_ControlMode = 0;
    int64_t m_ScalingMode = 1;
    bool m_CancelOnTouch = false;
    int m_RouteToken = 0;
    bool m_Finished = false;
    std::mutex m_Lock;
};

// Starts a full-screen movie: with the player view controller when it is available, else with
// the movie controller. Control modes: 0 full, 1 minimal, 2 cancel on touch, 3 hidden; scaling
// modes: 0 none, 1 aspect fit, 2 aspect fill, 3 fill. A movie already playing ends first.
void PlayFullScreenMovie(const char* path, VideoColor bgColor, int controlMode, int scalingMode);
AVKitVideoPlayback* CurrentAVKitVideoPlayback();
MPVideoPlayback* CurrentMPVideoPlayback();
// A touch on the screen while a movie plays (the cancel recogniser's first touch).
void FullScreenVideoTouchBegan();

extern "C"
{
bool IsFullscreenVideoPlaying();
void TryResumeFullscreenVideo();
}
