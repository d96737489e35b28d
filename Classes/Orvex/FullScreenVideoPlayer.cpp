/*
 * Plays one full-screen movie at a time over the game and keeps the engine paused meanwhile.
 * PlayFullScreenMovie ends the current playback, stores the new one in a file-level shared pointer
 * and calls its InitAndPlay, which pauses the engine and starts the movie on a later turn of the
 * main queue. Callbacks from the player, a touch or a dismissal lead to Finish, which takes the
 * view down, clears that pointer and resumes the engine. Queued work holds weak references, so a
 * playback that has gone is skipped. Objects that may be the caller of Finish are released one
 * queue turn later.
 */
#include "Classes/Orvex/FullScreenVideoPlayer.h"

#include "Classes/OrvexAppController.h"
#include "Classes/UI/MainOrvexView.h"
#include "Runtime/Player/PlayerStartup.h"

namespace fullscreenvideo_detail
{
// Calls a copy of the notice: the handler may clear or replace the one it was called through.
void NotifyMovieObserver(const std::function<void()>& notice)
{
    // An empty notice is skipped. MPVideoPlayback::Finish relies on this when it clears the
    // handlers while a series of notices is still being sent.
    if (const std::function<void()> copy = notice)
        copy();
}

// Hooks are looked up one by one at each use, and an empty one falls back to the shell's own
// function, so a caller may set just some of them.
FullScreenVideoHooks s_VideoHooks;
// These two pointers keep a playback alive between callbacks. Finish clears the one that refers to
// itself, and IsFullscreenVideoPlaying reads both.
std::shared_ptr<MPVideoPlayback> s_CurrentMP;
std::shared_ptr<AVKitVideoPlayback> s_CurrentAVKit;

void Pause(int pause)
{
    if (s_VideoHooks.orvexPause)
        s_VideoHooks.orvexPause(pause);
    else
        OrvexPause(pause);
}

bool IsPaused()
{
    return s_VideoHooks.engineIsPaused ? s_VideoHooks.engineIsPaused() : EngineIsPaused();
}

// Asks first, so an engine that something else has already resumed gets no second call.
void ResumeEngineIfPaused()
{
    if (IsPaused())
        Pause(0);
}

uikit::View* RootView()
{
    return s_VideoHooks.rootView ? s_VideoHooks.rootView() : MainOrvexView();
}

constexpr const char* kGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
constexpr const char* kGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
constexpr const char* kGravityResize = "AVLayerVideoGravityResize";
// These share their numbering with the scalingMode argument of PlayFullScreenMovie, which
// MPVideoPlayback receives unconverted.
constexpr int64_t kScalingAspectFit = 1;
constexpr int64_t kScalingAspectFill = 2;
} // namespace fullscreenvideo_detail

using namespace fullscreenvideo_detail;

void SetFullScreenVideoHooks(FullScreenVideoHooks hooks) { s_VideoHooks = std::move(hooks); }

void UICancelGestureRecognizer::TouchesBegan()
{
    // The state must change before the action runs, because both HandleTap methods ignore a
    // recogniser that is not in the recognised state.
    m_State = kStateRecognized;
    if (m_Action)
        m_Action(*this);
}

// --- Player view controller ----------------------------------------------------------------

PlayerViewController::PlayerViewController() = default;

PlayerViewController::~PlayerViewController()
{
    m_View.RemoveFromSuperview();
}

void PlayerViewController::PresentIn(uikit::View* root)
{
    if (root != nullptr)
    {
        m_View.SetFrame(root->Bounds());
        root->AddSubview(&m_View);
    }
    // Set even without a root view, so that Finish still goes through Dismiss and OnPlayerReady
    // does not present twice.
    m_Presented = true;
}

void PlayerViewController::Dismiss()
{
    m_Dismissing = true;
    m_View.RemoveFromSuperview();
    m_Presented = false;
    m_Dismissing = false;
}

void PlayerViewController::UserDismiss()
{
    // The flag stays up across the delegate call: the delegate runs Finish, which must not dismiss
    // this controller again. The write after that call is valid because Finish leaves the
    // destruction of the controller to a later queue turn.
    m_Dismissing = true;
    m_View.RemoveFromSuperview();
    m_Presented = false;
    if (transitioningDelegate != nullptr)
        transitioningDelegate->AnimationControllerForDismissedController(*this);
    m_Dismissing = false;
}

uint32_t PlayerViewController::SupportedInterfaceOrientations() const
{
    // Without a hook the mask is 2 + 4 + 8 + 16 = 30.
    return s_VideoHooks.rootSupportedInterfaceOrientations ? s_VideoHooks.rootSupportedInterfaceOrientations() : 2u | 4u | 8u | 16u;
}

bool PlayerViewController::PrefersStatusBarHidden() const
{
    // The bar shows together with the controls: control mode 0 sets showsPlaybackControls, so this
    // answers false, while modes 2 and 3 hide both. Before the controller exists, the root
    // controller's answer applies.
    if (s_CurrentAVKit && s_CurrentAVKit->VideoViewController() != nullptr)
        return !s_CurrentAVKit->VideoViewController()->showsPlaybackControls;
    return s_VideoHooks.rootPrefersStatusBarHidden ? s_VideoHooks.rootPrefersStatusBarHidden() : true;
}

// --- AVKit playback ------------------------------------------------------------------------

bool AVKitVideoPlayback::IsSupported()
{
    return true; // the player view controller is part of this shell
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    // Finish has already reset m_VideoPlayer, so this matters only for a playback released without
    // it.
    if (m_VideoPlayer)
        m_VideoPlayer->UnloadPlayer();
}

void AVKitVideoPlayback::InitAndPlay(const avf::URL& url, VideoColor bgColor, bool showControls, const std::string& videoGravity, bool cancelOnTouch)
{
    AttachMediaKitToMainRunLoop();
    Pause(1);
    m_BgColor = bgColor;
    m_ShowControls = showControls;
    m_VideoGravity = videoGravity;
    m_CancelOnTouch = cancelOnTouch;
    // The playback must already be owned by a shared_ptr, or weak_from_this is empty and the movie
    // never starts. If the playback is released before this turn, nothing is loaded.
    avf::DispatchToMainQueue([weak = weak_from_this(), url] {
        if (const auto self = weak.lock())
            self->ActuallyStartTheMovie(url);
    });
}

void AVKitVideoPlayback::ActuallyStartTheMovie(const avf::URL& url)
{
    m_VideoViewController = std::make_unique<PlayerViewController>();
    PlayerViewController& c = *m_VideoViewController;
    c.showsPlaybackControls = m_ShowControls;
    c.backgroundColor = m_BgColor;
    c.videoGravity = m_VideoGravity;
    c.transitioningDelegate = this;
    c.allowsPictureInPicturePlayback = false;
    if (m_CancelOnTouch)
        c.cancelRecognizer = std::make_unique<UICancelGestureRecognizer>([this](UICancelGestureRecognizer& r) { HandleTap(r); });

    m_VideoPlayer = std::make_shared<VideoPlayer>();
    // The delegate is set before loading starts, so that a ready or error report finds it.
    m_VideoPlayer->SetDelegate(shared_from_this());
    m_VideoPlayer->LoadVideo(url);
}

void AVKitVideoPlayback::SetAllowsPictureInPicturePlayback(bool allow)
{
    // Has an effect only once the controller exists. ActuallyStartTheMovie creates it with picture
    // in picture off.
    if (m_VideoViewController)
        m_VideoViewController->allowsPictureInPicturePlayback = allow;
}

void AVKitVideoPlayback::OnPlayerReady()
{
    // Finish empties both pointers, so a ready report that arrives afterwards is ignored.
    if (!m_VideoViewController || !m_VideoPlayer)
        return;
    PlayerViewController& c = *m_VideoViewController;
    c.player = m_VideoPlayer->Player();
    const uikit::Rect root = RootView() != nullptr ? RootView()->Bounds() : uikit::Rect{};
    // Only the aspect-fit gravity may be switched to fill. A caller who asked for scaling mode 2
    // or 3 keeps that gravity whatever the sizes are.
    if (VideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->VideoWidth(), m_VideoPlayer->VideoHeight(), root.width, root.height) &&
        c.videoGravity == kGravityResizeAspect)
        c.videoGravity = kGravityResizeAspectFill;
    m_VideoPlayer->PlayVideoPlayer();
    if (!c.IsPresented() && !c.IsBeingPresented())
        c.PresentIn(RootView());
}

void AVKitVideoPlayback::OnPlayerDidFinishPlayingVideo() { Finish(); }
void AVKitVideoPlayback::OnPlayerError(const avf::Error*) { Finish(); }

void* AVKitVideoPlayback::AnimationControllerForDismissedController(PlayerViewController& dismissed)
{
    // Compares addresses so that only the controller in use can end the playback.
    if (&dismissed == m_VideoViewController.get())
        Finish();
    return nullptr;
}

void AVKitVideoPlayback::OnPlayerTryResume()
{
    if (m_VideoPlayer && !m_VideoPlayer->IsPlaying())
        m_VideoPlayer->Resume();
}

void AVKitVideoPlayback::HandleTap(UICancelGestureRecognizer& recognizer)
{
    if (m_CancelOnTouch && recognizer.State() == UICancelGestureRecognizer::kStateRecognized)
        Finish();
}

void AVKitVideoPlayback::Finish()
{
    // Clearing the current playback may drop the last reference while this runs.
    const std::shared_ptr<AVKitVideoPlayback> keep = weak_from_this().lock();
    // Declared after keep, so the mutex is unlocked before keep can release the last reference and
    // destroy it.
    std::lock_guard<std::mutex> lock(m_Lock);
    // After UserDismiss the view is already removed and the controller is marked as being
    // dismissed, so this step is skipped.
    if (m_VideoViewController && m_VideoViewController->IsPresented() && !m_VideoViewController->IsBeingDismissed())
        m_VideoViewController->Dismiss();
    if (m_VideoPlayer)
        m_VideoPlayer->UnloadPlayer();
    m_VideoPlayer.reset();
    // The controller (its recogniser or its dismissal) may be what called us: it is dropped on
    // the next turn of the main queue, not under its own feet.
    if (m_VideoViewController)
        m_VideoViewController->transitioningDelegate = nullptr;
    // The move empties m_VideoViewController at once, so later calls see no controller. The
    // closure does nothing when run; releasing it destroys the controller. A shared_ptr keeps the
    // closure copyable, which a unique_ptr would not.
    if (m_VideoViewController)
        avf::DispatchToMainQueue([dropped = std::shared_ptr<PlayerViewController>(std::move(m_VideoViewController))] {});
    // A playback that is no longer the current one must not clear its successor.
    if (s_CurrentAVKit.get() == this)
        s_CurrentAVKit.reset();
    ResumeEngineIfPaused();
}

// --- Movie controller ----------------------------------------------------------------------

MoviePlayerController::MoviePlayerController(const avf::URL& url)
    : m_Url(url)
{
}

// Queued callbacks hold a weak reference to m_Alive and stop once it has expired. It is declared
// after m_Player and m_Item, so it is destroyed before them.
MoviePlayerController::~MoviePlayerController()
{
    *m_Alive = false;
    m_View.RemoveFromSuperview();
}

void MoviePlayerController::PrepareToPlay()
{
    std::shared_ptr<avf::Asset> asset = avf::Asset::URLAsset(m_Url);
    if (!asset)
    {
        // m_SourceType is still kSourceUnknown here, which makes the playback finish. The notice
        // is queued because ActuallyStartTheMovie assigns its handlers only after PrepareToPlay
        // returns.
        avf::DispatchToMainQueue([this, alive = std::weak_ptr<bool>(m_Alive)] {
            if (alive.lock())
                NotifyMovieObserver(onSourceTypeAvailable);
        });
        return;
    }
    asset->LoadValuesAsynchronously({ "tracks", "playable" }, [this, asset, alive = std::weak_ptr<bool>(m_Alive)] {
        if (!alive.lock())
            return;
        avf::Error error;
        const bool failed = asset->StatusOfValue("tracks", &error) == avf::kKeyValueFailed;
        m_SourceType = failed ? kSourceUnknown : m_Url.IsFileURL() ? kSourceFile : kSourceStreaming;
        if (!failed)
        {
            // The types are bits: a movie with picture and sound gives 1 | 2 = 3, and one with
            // sound only gives 2.
            m_MediaTypes = (asset->VideoTracks().empty() ? 0 : kMediaVideo) | (asset->AudioTracks().empty() ? 0 : kMediaAudio);
            if (!asset->VideoTracks().empty())
            {
                m_NaturalWidth = asset->VideoTracks().front().naturalWidth;
                m_NaturalHeight = asset->VideoTracks().front().naturalHeight;
            }
            m_Item = std::make_shared<avf::PlayerItem>(asset);
            m_Item->AddDidPlayToEndObserver([this, alive] {
                if (alive.lock())
                    NotifyMovieObserver(onPlaybackDidFinish);
            });
            m_Player = std::make_shared<avf::Player>(m_Item);
            // ActuallyStartTheMovie calls Play right after PrepareToPlay, normally before a player
            // exists. The request is honoured here.
            if (m_PlayRequested)
                m_Player->Play();
        }
        // Each notice may end the playback and destroy this controller.
        const std::weak_ptr<bool> guard = alive;
        NotifyMovieObserver(onSourceTypeAvailable);
        if (!guard.lock() || failed)
            return;
        NotifyMovieObserver(onMediaTypesAvailable);
        // A movie with sound only stops here, since it has no picture size to report.
        if (!guard.lock() || m_MediaTypes == kMediaNone || (m_MediaTypes & kMediaVideo) == 0)
            return;
        NotifyMovieObserver(onNaturalSizeAvailable);
    });
}

void MoviePlayerController::Play()
{
    m_PlayRequested = true; // a play before the movie has loaded starts it once loaded
    if (m_Player)
        m_Player->Play();
}

void MoviePlayerController::Pause()
{
    // Withdraws a play requested before loading, so that the movie does not start by itself
    // afterwards.
    m_PlayRequested = false;
    if (m_Player)
        m_Player->Pause();
}

void MoviePlayerController::Stop()
{
    if (m_Player)
    {
        m_Player->Pause();
        m_Player->SeekToTime(avf::MediaTime::Zero());
    }
}

// --- Media-player playback ----------------------------------------------------------------

MPVideoPlayback::~MPVideoPlayback()
{
    // Does nothing after an earlier Finish, because m_Finished is set. Otherwise it removes the
    // listener and the route observer, which are registered outside this object.
    Finish();
}

void MPVideoPlayback::InitAndPlay(const avf::URL& url, VideoColor bgColor, int64_t controlMode, int64_t scalingMode, bool cancelOnTouch)
{
    AttachMediaKitToMainRunLoop();
    Pause(1);
    m_BgColor = bgColor;
    m_ControlMode = controlMode;
    m_ScalingMode = scalingMode;
    m_CancelOnTouch = cancelOnTouch;
    // The listener is registered under this pointer, and Finish unregisters it by the same one.
    // Layout notices may come before the movie controller exists, which ViewDidLayoutSubviews
    // allows for.
    if (s_VideoHooks.registerViewControllerListener)
        s_VideoHooks.registerViewControllerListener(this);
    else
    {
        OrvexViewControllerListener listener;
        listener.viewDidLayoutSubviews = [weak = weak_from_this()](const uikit::Notification&) {
            if (const auto self = weak.lock())
                self->ViewDidLayoutSubviews();
        };
        RegisterViewControllerListener(this, listener);
    }
    avf::DispatchToMainQueue([weak = weak_from_this(), url] {
        if (const auto self = weak.lock())
            self->ActuallyStartTheMovie(url);
    });
}

void MPVideoPlayback::ActuallyStartTheMovie(const avf::URL& url)
{
    m_MoviePlayer = std::make_unique<MoviePlayerController>(url);
    MoviePlayerController& m = *m_MoviePlayer;
    m.backgroundColor = m_BgColor;
    m.PrepareToPlay();
    m.controlStyle = m_ControlMode;
    m.scalingMode = m_ScalingMode;
    std::weak_ptr<MPVideoPlayback> weak = weak_from_this();
    // Turns a member function into a handler that locks the playback for the length of the call
    // and does nothing once it is gone.
    auto call = [weak](void (MPVideoPlayback::*method)()) {
        return [weak, method] {
            if (const auto self = weak.lock())
                ((*self).*method)();
        };
    };
    m.onPlaybackDidFinish = call(&MPVideoPlayback::MoviePlayBackDidFinish);
    m.onDidExitFullscreen = call(&MPVideoPlayback::MoviePlayBackDidFinish);
    m.onSourceTypeAvailable = call(&MPVideoPlayback::MoviePlayBackSourceTypeAvailable);
    m.onMediaTypesAvailable = call(&MPVideoPlayback::MoviePlayBackMediaTypesAvailable);
    m.onNaturalSizeAvailable = call(&MPVideoPlayback::MoviePlayBackNaturalSizeAvailable);
    m_RouteToken = avf::AddAudioRouteChangeObserver(call(&MPVideoPlayback::AudioRouteChanged));

    uikit::View* root = RootView();
    if (root != nullptr)
        m.View().SetFrame(root->Bounds());
    if (m_CancelOnTouch)
        m_CancelRecognizer = std::make_unique<UICancelGestureRecognizer>([weak](UICancelGestureRecognizer& r) {
            if (const auto self = weak.lock())
                self->HandleTap(r);
        });
    if (root != nullptr)
        root->AddSubview(&m.View());
    m.Play();
}

void MPVideoPlayback::MoviePlayBackDidFinish() { Finish(); }

void MPVideoPlayback::MoviePlayBackSourceTypeAvailable()
{
    if (m_MoviePlayer && m_MoviePlayer->MovieSourceType() == MoviePlayerController::kSourceUnknown)
        Finish();
}

void MPVideoPlayback::MoviePlayBackMediaTypesAvailable()
{
    if (m_MoviePlayer && m_MoviePlayer->MovieMediaTypes() == MoviePlayerController::kMediaNone)
        Finish();
}

void MPVideoPlayback::MoviePlayBackNaturalSizeAvailable()
{
    if (!m_MoviePlayer)
        return;
    const uikit::Rect root = RootView() != nullptr ? RootView()->Bounds() : uikit::Rect{};
    // Changes aspect fit only, and updates both copies of the mode so that ScalingMode agrees with
    // the controller.
    if (VideoPlayer::CheckScalingModeAspectFill(m_MoviePlayer->NaturalWidth(), m_MoviePlayer->NaturalHeight(), root.width, root.height) &&
        m_MoviePlayer->scalingMode == kScalingAspectFit)
        m_MoviePlayer->scalingMode = m_ScalingMode = kScalingAspectFill;
}

void MPVideoPlayback::AudioRouteChanged()
{
    // iOS can pause playback when an audio output goes away, such as unplugged headphones, so the
    // movie is told to play again.
    if (m_MoviePlayer)
        m_MoviePlayer->Play();
}

void MPVideoPlayback::ViewDidLayoutSubviews()
{
    if (m_MoviePlayer && RootView() != nullptr)
        m_MoviePlayer->View().SetFrame(RootView()->Bounds());
}

void MPVideoPlayback::HandleTap(UICancelGestureRecognizer& recognizer)
{
    if (recognizer.State() == UICancelGestureRecognizer::kStateRecognized)
        Finish();
}

void MPVideoPlayback::Finish()
{
    const std::shared_ptr<MPVideoPlayback> keep = weak_from_this().lock();
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Finished)
        return;
    // Set before the teardown, so that the end of the movie, a tap and the destructor together
    // resume the engine only once.
    m_Finished = true;
    if (m_RouteToken != 0)
        avf::RemoveAudioRouteChangeObserver(m_RouteToken);
    m_RouteToken = 0;
    if (m_MoviePlayer)
    {
        // The handlers go before the pause and stop below, so that neither can lead back into
        // Finish while the non-recursive m_Lock is held.
        m_MoviePlayer->onPlaybackDidFinish = m_MoviePlayer->onDidExitFullscreen = nullptr;
        m_MoviePlayer->onSourceTypeAvailable = m_MoviePlayer->onMediaTypesAvailable = m_MoviePlayer->onNaturalSizeAvailable = nullptr;
        m_MoviePlayer->View().RemoveFromSuperview();
        m_MoviePlayer->Pause();
        m_MoviePlayer->Stop();
    }
    // Dropped on the next turn: the finish may have come from inside the controller.
    if (m_MoviePlayer)
        avf::DispatchToMainQueue([dropped = std::shared_ptr<MoviePlayerController>(std::move(m_MoviePlayer))] {});
    if (m_CancelRecognizer)
        avf::DispatchToMainQueue([dropped = std::shared_ptr<UICancelGestureRecognizer>(std::move(m_CancelRecognizer))] {});
    if (s_VideoHooks.unregisterViewControllerListener)
        s_VideoHooks.unregisterViewControllerListener(this);
    else
        UnregisterViewControllerListener(this);
    if (s_CurrentMP.get() == this)
        s_CurrentMP.reset();
    ResumeEngineIfPaused();
}

// --- Entry points ----------------------------------------------------------------------------

void PlayFullScreenMovie(const char* path, VideoColor bgColor, int controlMode, int scalingMode)
{
    // A null path also leaves a movie that is already playing untouched.
    if (path == nullptr)
        return;
    // The old playback ends before the new one starts because its Finish resumes the engine; run
    // later, it would undo the new movie's pause.
    if (s_CurrentAVKit)
        s_CurrentAVKit->Finish();
    if (s_CurrentMP)
        s_CurrentMP->Finish();
    AttachMediaKitToMainRunLoop();
    const avf::URL url = avf::URL::FromString(path);
    const bool cancelOnTouch = controlMode == 2;
    if (AVKitVideoPlayback::IsSupported())
    {
        // Modes 0 and 1 both give aspect fit, 2 gives aspect fill and 3 stretches.
        const char* gravity = scalingMode == 2 ? kGravityResizeAspectFill : scalingMode == 3 ? kGravityResize : kGravityResizeAspect;
        s_CurrentAVKit = std::make_shared<AVKitVideoPlayback>();
        // Modes 0 and 1 show controls. Mode 2 hides them and ends on a touch; mode 3 hides them
        // and ignores touches.
        s_CurrentAVKit->InitAndPlay(url, bgColor, controlMode == 0 || controlMode == 1, gravity, cancelOnTouch);
    }
    else
    {
        s_CurrentMP = std::make_shared<MPVideoPlayback>();
        s_CurrentMP->InitAndPlay(url, bgColor, controlMode, scalingMode, cancelOnTouch);
    }
}


// Borrowed pointers, null when nothing plays. Finish may destroy the object, so fetch them again
// rather than keep them.
AVKitVideoPlayback* CurrentAVKitVideoPlayback() { return s_CurrentAVKit.get(); }
MPVideoPlayback* CurrentMPVideoPlayback() { return s_CurrentMP.get(); }

void FullScreenVideoTouchBegan()
{
    // A recogniser exists only for control mode 2, so in other modes the touch has no effect.
    if (s_CurrentAVKit && s_CurrentAVKit->VideoViewController() != nullptr && s_CurrentAVKit->VideoViewController()->cancelRecognizer)
        s_CurrentAVKit->VideoViewController()->cancelRecognizer->TouchesBegan();
    else if (s_CurrentMP && s_CurrentMP->CancelRecognizer() != nullptr)
        s_CurrentMP->CancelRecognizer()->TouchesBegan();
}

extern "C" bool IsFullscreenVideoPlaying()
{
    // True from the PlayFullScreenMovie call, before the queued start has run, until Finish.
    return s_CurrentMP != nullptr || s_CurrentAVKit != nullptr;
}

extern "C" void TryResumeFullscreenVideo()
{
    if (s_CurrentAVKit)
        s_CurrentAVKit->OnPlayerTryResume();
}
