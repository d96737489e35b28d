// The engine's side of the shell, filled in one place: the ShellEngine table gets the engine's
// platform-layer functions, and the shell's parts that report to the engine (touches, sensors
// and controllers, the keyboard's toolbars, the splash screen's size report, the video frames'
// textures) get their hooks. The shell's tests install their own tables instead.
#include "Classes/OrvexAppController.h"

#include "Classes/Orvex/CVTextureCache.h"
#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/FullScreenVideoPlayer.h"
#include "Classes/Orvex/PlatformHelpers.h"
#include "Classes/Orvex/VideoPlayer.h"
#include "Classes/Orvex/WWWConnection.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrvexViewControllerBaseiOS.h"
#include "Classes/UI/MainOrvexView.h"
#include "Classes/UI/OrvexView.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/iPhone_Sensors.h"
#include "Platform/UIKit/DisplayScreen.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Window.h"
#include "Platform/WebView/WebView.h"
#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Assets/DataFolders.h"
#include "Platform/GameKit/GameKit.h"
#include "Platform/UserNotifications/UserNotifications.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/GameCenter.h"
#include "Runtime/PlatformLayer/iOS/LocalNotifications.h"
#include "Runtime/PlatformLayer/iOS/RemoteNotifications.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"
#include "Runtime/PlatformLayer/iOS/ScreenInterface.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WebRequestModule.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace engineshellcalls_detail
{
// The touches the view has seen begin and not yet end: the engine cancels any touch that an
// event's complete set no longer holds, so every event carries all of them.
std::vector<int64_t> s_ActiveTouches;

const void* TouchIdentity(int64_t identifier)
{
    // Identifiers start at 0; the engine takes a null identity for "no touch".
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(identifier) + 1);
}

void SendTouchesToEngine(int phase, uikit::View* view, const void* touchData, int count)
{
    const uikit::Touch* touches = static_cast<const uikit::Touch*>(touchData);
    if (phase == 0 && IsFullscreenVideoPlaying())
        FullScreenVideoTouchBegan();

    for (int i = 0; i < count; ++i)
        if (touches[i].phase == uikit::TouchPhase::Began &&
            std::find(s_ActiveTouches.begin(), s_ActiveTouches.end(), touches[i].identifier) == s_ActiveTouches.end())
            s_ActiveTouches.push_back(touches[i].identifier);

    // A view registered for main-view coordinates (mode 1) reports its touches as the main view
    // would see them.
    uikit::View* coordinates = view;
    if (view != nullptr && TouchViewUsesMainViewCoordinates(view) && MainOrvexView() != nullptr)
        coordinates = MainOrvexView();
    const uikit::Rect frame = coordinates != nullptr ? coordinates->Frame() : uikit::Rect{};
    std::vector<PlatformTouch> converted(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
    {
        const uikit::Touch& in = touches[i];
        PlatformTouch& out = converted[static_cast<size_t>(i)];
        out.identity = TouchIdentity(in.identifier);
        out.view = view;
        out.phase = static_cast<int32_t>(in.phase);
        out.timestamp = in.timestamp;
        const uikit::Rect at = coordinates != nullptr ? coordinates->ConvertFromWindow({ in.x, in.y, 0, 0 }) : uikit::Rect{ in.x, in.y, 0, 0 };
        const uikit::Rect was = coordinates != nullptr ? coordinates->ConvertFromWindow({ in.previousX, in.previousY, 0, 0 })
                                                       : uikit::Rect{ in.previousX, in.previousY, 0, 0 };
        out.location[0] = static_cast<float>(at.x);
        out.location[1] = static_cast<float>(at.y);
        out.previousLocation[0] = static_cast<float>(was.x);
        out.previousLocation[1] = static_cast<float>(was.y);
        out.viewSize[0] = static_cast<float>(frame.width);
        out.viewSize[1] = static_cast<float>(frame.height);
        out.tapCount = in.tapCount;
    }
    std::vector<const void*> all;
    all.reserve(s_ActiveTouches.size());
    for (int64_t identifier : s_ActiveTouches)
        all.push_back(TouchIdentity(identifier));

    const int allCount = static_cast<int>(all.size());
    switch (phase)
    {
        case 0: EngineSendTouchesBegan(converted.data(), count, all.data(), allCount); break;
        case 1: EngineSendTouchesMoved(converted.data(), count, all.data(), allCount); break;
        case 2: EngineSendTouchesEnded(converted.data(), count, all.data(), allCount); break;
        default: EngineSendTouchesCancelled(converted.data(), count, all.data(), allCount); break;
    }

    for (int i = 0; i < count; ++i)
        if (touches[i].phase == uikit::TouchPhase::Ended || touches[i].phase == uikit::TouchPhase::Cancelled)
            s_ActiveTouches.erase(std::remove(s_ActiveTouches.begin(), s_ActiveTouches.end(), touches[i].identifier), s_ActiveTouches.end());
}

// Decoded video frames become textures of the selected API through the shell's texture cache.
// Without a cache (no API yet) a frame stays a CPU image whose handle is its address.
struct VideoTextures
{
    std::mutex lock;
    std::map<uintptr_t, CVTexture*> byHandle;
};
VideoTextures& GetVideoTextures()
{
    static VideoTextures textures;
    return textures;
}

uintptr_t VideoFrameTexture(void* cache, const avf::SampleBuffer& image)
{
    CVTextureCache* textureCache = static_cast<CVTextureCache*>(cache);
    const size_t bytes = static_cast<size_t>(std::max(image.width, 0)) * static_cast<size_t>(std::max(image.height, 0)) * 4;
    if (textureCache == nullptr || image.width <= 0 || image.height <= 0 || image.bgra.size() < bytes)
        return reinterpret_cast<uintptr_t>(&image);
    CVPixelBuffer* pixels = CreateBGRAPixelBuffer(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height));
    if (pixels == nullptr)
        return reinterpret_cast<uintptr_t>(&image);
    if (uint8_t* base = CVPixelBufferLockBaseAddress(pixels))
    {
        const size_t row = static_cast<size_t>(image.width) * 4;
        for (int y = 0; y < image.height; ++y)
            std::memcpy(base + static_cast<size_t>(y) * pixels->bytesPerRow, image.bgra.data() + static_cast<size_t>(y) * row, row);
        CVPixelBufferUnlockBaseAddress(pixels);
    }
    CVTexture* texture = CreateTextureFromPixelBuffer(textureCache, pixels, pixels->width, pixels->height);
    CVRelease(pixels); // the texture keeps its pixels
    if (texture == nullptr)
        return reinterpret_cast<uintptr_t>(&image);
    const uintptr_t handle = reinterpret_cast<uintptr_t>(TextureFromCVTexture(texture));
    VideoTextures& textures = GetVideoTextures();
    std::lock_guard<std::mutex> hold(textures.lock);
    CVTexture*& slot = textures.byHandle[handle];
    if (slot != nullptr)
        CVRelease(slot);
    slot = texture;
    return handle;
}

void ReleaseVideoFrameTexture(uintptr_t handle)
{
    CVTexture* texture = nullptr;
    {
        VideoTextures& textures = GetVideoTextures();
        std::lock_guard<std::mutex> hold(textures.lock);
        const auto it = textures.byHandle.find(handle);
        if (it == textures.byHandle.end())
            return; // a CPU image: nothing was made for it
        texture = it->second;
        textures.byHandle.erase(it);
    }
    CVRelease(texture);
}

// Web-view loads report on the main thread, once per run-loop turn.
struct WebViewEventSource : uikit::InputSource
{
    bool Poll() override { return webview::DeliverWebViewEvents() > 0; }
};

// The social platform's completions run from its main queue, once a turn of the run loop.
struct GameKitMainQueueSource : uikit::InputSource
{
    bool Poll() override { return gamekit::RunMainQueue(); }
};

bool DeferSystemGestures(int edgeBit)
{
    switch (edgeBit)
    {
        case 1: return EngineDeferSystemGesturesTop();
        case 2: return EngineDeferSystemGesturesLeft();
        case 4: return EngineDeferSystemGesturesBottom();
        case 8: return EngineDeferSystemGesturesRight();
        default: return false;
    }
}

void InstallSensorHooks()
{
    SensorEngineHooks sensors;
    sensors.reportAcceleration = [](float x, float y, float z, double timestamp) { EngineSetAcceleration(x, y, z, timestamp); };
    sensors.setGyroRotationRate = [](float x, float y, float z) { EngineSetGyroRotationRate(x, y, z); };
    sensors.setGyroRotationRateUnbiased = [](float x, float y, float z) { EngineSetMotionRotationRate(x, y, z); };
    sensors.setGravity = [](float x, float y, float z) { EngineSetGravity(x, y, z); };
    sensors.setUserAcceleration = [](float x, float y, float z) { EngineSetUserAcceleration(x, y, z); };
    sensors.setAttitude = [](float x, float y, float z, float w) { EngineSetAttitude(x, y, z, w); };
    sensors.setJoystickAxis = [](int joystick, int axis, float value) { EngineSetJoystickAxis(joystick, axis, value); };
    sensors.setKeyState = [](int keyCode, bool pressed) { EngineSetJoystickButton(keyCode, pressed); };
    sensors.keyCodeFromName = [](const char* name) { return static_cast<int>(InputManager::GetKeyCode(name)); };
    sensors.accelerometerFrequency = &EngineGetAccelerometerFrequency;
    // Values outside 2-4 (no view yet included) leave the device's axes as they are.
    sensors.contentOrientation = [] { return static_cast<int>(MainViewContentOrientation()); };
    sensors.setLocation = [](double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy, float verticalAccuracy) {
        SetLastLocation({ timestamp, latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy });
    };
    sensors.setHeading = [](float magneticHeading, float trueHeading, float x, float y, float z, double timestamp) {
        SetLastHeading({ magneticHeading, trueHeading, { x, y, z }, timestamp });
    };
    SetSensorEngineHooks(std::move(sensors));
}

// A screen of the social platform (the sign-in screen, the achievements and leaderboard
// screens) as one of the shell's view controllers: presented on the application's root view
// controller, with its view over the root's, until the screen is dismissed. Nothing is drawn
// on it here.
class GameKitScreenViewController : public uikit::ViewController
{
public:
    explicit GameKitScreenViewController(std::shared_ptr<gamekit::ViewController> screen) : m_Screen(std::move(screen))
    {
        SetView(&m_View);
    }
    ~GameKitScreenViewController() override { m_View.RemoveFromSuperview(); }

private:
    std::shared_ptr<gamekit::ViewController> m_Screen;
    uikit::ResponderView m_View;
};
std::unique_ptr<GameKitScreenViewController> s_GameKitScreen;

void PresentGameKitScreen(const std::shared_ptr<gamekit::ViewController>& screen)
{
    uikit::ViewController* root = RootViewControllerOfApp();
    auto controller = std::make_unique<GameKitScreenViewController>(screen);
    if (root != nullptr)
    {
        root->SetPresentedViewController(controller.get());
        if (uikit::ResponderView* rootView = root->GetView())
        {
            controller->GetView()->SetFrame(rootView->Bounds());
            rootView->AddSubview(controller->GetView());
        }
    }
    GameKitScreenViewController* presented = controller.get();
    s_GameKitScreen = std::move(controller);
    screen->MarkPresented([root, presented] {
        if (root != nullptr && root->PresentedViewController() == presented)
            root->SetPresentedViewController(nullptr);
        if (s_GameKitScreen.get() == presented)
            s_GameKitScreen.reset();
    });
}

// The platform's notification receipts reach the application delegate's entries, which post
// them for native plugins and hand them to the engine's queues. Before a delegate exists (or
// after it went) they go to the queues directly, so none is lost.
void InstallNotificationReceipt()
{
    ShellEngine& e = GetShellEngine();
    e.queueLocalNotification = [](const void* notification) {
        EngineQueueLocalNotification(static_cast<const usernotifications::LocalNotification*>(notification));
    };
    e.queueRemoteNotification = [](const void* userInfo) {
        EngineQueueRemoteNotification(static_cast<const usernotifications::Property*>(userInfo));
    };
    e.setDeviceToken = [](const void* token) {
        if (const auto* bytes = static_cast<const std::vector<uint8_t>*>(token))
            EngineSetDeviceToken(bytes->data(), static_cast<int>(bytes->size()));
    };
    e.setRemoteRegistrationError = &EngineSetRemoteRegistrationError;

    usernotifications::Receivers receivers;
    receivers.localNotification = [](const usernotifications::LocalNotification& notification) {
        if (OrvexAppController* controller = GetAppController())
            controller->DidReceiveLocalNotification(&notification);
        else
            EngineQueueLocalNotification(&notification);
    };
    receivers.remoteNotification = [](const usernotifications::Property& payload) {
        if (OrvexAppController* controller = GetAppController())
            controller->DidReceiveRemoteNotification(&payload);
        else
            EngineQueueRemoteNotification(&payload);
    };
    receivers.deviceToken = [](const std::vector<uint8_t>& token) {
        if (OrvexAppController* controller = GetAppController())
            controller->DidRegisterForRemoteNotificationsWithDeviceToken(&token);
        else
            EngineSetDeviceToken(token.data(), static_cast<int>(token.size()));
    };
    receivers.registrationError = [](const std::optional<std::string>& description) {
        const char* text = description ? description->c_str() : nullptr;
        if (OrvexAppController* controller = GetAppController())
            controller->DidFailToRegisterForRemoteNotificationsWithError(text);
        else
            EngineSetRemoteRegistrationError(text);
    };
    usernotifications::SetReceivers(std::move(receivers));
}
} // namespace engineshellcalls_detail

using namespace engineshellcalls_detail;

void InstallWebConnectionCalls()
{
    WebConnectionFunctions connection;
    connection.create = [](void* transport, const char* method, const foundation::HeaderFields& headers, const char* url) -> void* {
        return WWWConnectionCreate(transport, method, headers, url);
    };
    connection.start = [](void* c, const void* body, uint32_t length, bool wait, uint64_t timeoutSeconds) {
        WWWConnectionStart(static_cast<OrvexWWWConnectionDelegate*>(c), body, length, wait, timeoutSeconds);
    };
    connection.isDone = [](void* c) { return WWWConnectionIsDone(static_cast<OrvexWWWConnectionDelegate*>(c)); };
    connection.wait = [](void* c) { WWWConnectionWait(static_cast<OrvexWWWConnectionDelegate*>(c)); };
    connection.cancel = [](void* c) { WWWConnectionCancel(static_cast<OrvexWWWConnectionDelegate*>(c)); };
    connection.destroy = [](void* c) { WWWConnectionDestroy(static_cast<OrvexWWWConnectionDelegate*>(c)); };
    SetWebConnectionFunctions(connection);
    WWWTransportCallbacks callbacks;
    callbacks.reportResponse = &TransportOnResponse;
    callbacks.receiveData = &TransportOnData;
    callbacks.uploadProgress = &TransportOnSendProgress;
    callbacks.reportError = &TransportOnError;
    callbacks.finished = &TransportOnFinished;
    SetWWWTransportCallbacks(callbacks);
}

void InstallEngineShellCalls()
{
    ShellEngine& e = GetShellEngine();
    e.recordLaunchTime = &EngineRecordLaunchTime;
    e.initRuntime = &EngineInitRuntime;
    e.initApplication = &EngineInitApplication;
    e.selectRenderingAPIs = &EngineSelectRenderingAPIs;
    // The shell's Metal display surfaces are the Metal device's own records, made and presented
    // through the main device: on Metal the shell asks for a direct device (no client in front).
    e.initGraphics = [] { EngineInitGraphics(OrvexSelectedRenderingAPI() == apiMetal); };
    e.loadApplication = &EngineLoadApplication;
    e.cleanup = &EngineCleanup;
    e.processInput = &EngineProcessInput;
    e.playerLoop = &EnginePlayerLoop;
    e.setApplicationFocus = &EngineSetApplicationFocus;
    e.isPaused = &EngineIsPaused;
    e.pause = [](int pause) { OrvexPause(pause); };
    e.willResignActive = &EngineWillResignActive;
    e.didBecomeActive = &EngineDidBecomeActive;
    e.handleLowMemory = &EngineHandleLowMemory;
    e.targetFrameRate = &EngineGetTargetFrameRate;
    // A rate the scripts set retimes the display link at once with the value they set, not the
    // capped rate the link is made with: 0 or less runs every vsync until the link is made again.
    SetTargetFrameRateListener([](int32_t rate) { NotifyTargetFrameRateChanged(rate); });
    e.finishRendering = &EngineFinishRenderingBeforeRotation;
    e.desiredMSAASamples = &EngineDesiredMSAASampleCount;
    e.usesLinearColorSpace = &EngineSRGBRequested;
    e.disableDepthAndStencil = &EngineDisableDepthAndStencilBuffers;
    e.setSelectedRenderingAPI = &EngineSetSelectedRenderingAPI;

    e.isAutorotating = &EngineAutoRotationRequested;
    e.isOrientationEnabled = &EngineIsOrientationEnabled;
    e.orientationChangeRequested = &EngineOrientationChangeRequested;
    e.requestedOrientation = &EngineRequestedOrientation;
    e.clearOrientationRequest = &EngineClearOrientationRequest;
    e.updateSurfaceSizeAndOrientation = [](uint32_t width, uint32_t height, int orientation) {
        return EngineUpdateScreenSize(static_cast<int>(width), static_cast<int>(height), orientation);
    };
    e.requestedResolution = &EngineGetRequestedResolution;
    e.useAnimatedAutorotation = &EngineUseAnimatedAutorotation;
    e.backgroundBehavior = [] { return static_cast<int32_t>(EngineGetBackgroundBehavior()); };
    e.deferSystemGestures = &DeferSystemGestures;
    e.hideHomeIndicator = &EngineHideHomeIndicator;
    e.sendTouches = &SendTouchesToEngine;

    InstallSensorHooks();
    InstallNotificationReceipt();
    InstallWebConnectionCalls();
    InstallWebRequestModule();
    SetGameCenterScreenPresenter(&PresentGameKitScreen);
    // The engine's data folders ask through its shell queries, which answer the shell's folders.
    SetPlatformFolderQueries({ &BundlePathCString, &EngineGetDocumentsPath, &EngineGetCachesPath });
    // Downloaded bundles are cached under the shell's library folder.
    if (const char* library = LibraryPathCString(); library != nullptr && *library != '\0')
        SetCachingLibraryFolder(library);
    ShellDeviceServices device;
    device.deviceModel = &DeviceModel;
    device.deviceName = &DeviceName;
    device.systemName = &DeviceSystemName;
    device.systemVersion = &DeviceSystemVersion;
    device.uniqueIdentifier = &DeviceUniqueIdentifier;
    device.documentsPath = &DocumentsPathCString;
    device.cachesPath = &CachesPathCString;
    device.cjkFallbackFontNames = &CJKFallbackFontNames;
    device.processorCount = [] { return static_cast<int32_t>(DeviceProcessorCount()); };
    device.deviceGeneration = [] { return static_cast<int32_t>(DeviceGeneration()); };
    SetShellDeviceServices(device);
    // Adding a source twice keeps one.
    static WebViewEventSource s_WebViewEvents;
    uikit::RunLoop::Main().AddInputSource(&s_WebViewEvents);
    static GameKitMainQueueSource s_GameKitMainQueue;
    uikit::RunLoop::Main().AddInputSource(&s_GameKitMainQueue);
    TouchInputServices input = GetTouchInputServices();
    input.joystickCount = &GetJoystickCount;
    input.joystickName = &GetJoystickName;
    input.isGyroAvailable = &IsGyroAvailable;
    input.bundleInfoValue = &uikit::InfoDictionaryValue;
    // The input layer's shutdown stops the orientation notifications the controller started.
    input.stopOrientationNotifications = [] {
        uikit::Device& device = uikit::Device::Current();
        if (device.IsGeneratingDeviceOrientationNotifications())
            device.EndGeneratingDeviceOrientationNotifications();
    };
    input.mainViewMultipleTouch = [] {
        const auto* view = dynamic_cast<const uikit::ResponderView*>(MainOrvexView());
        return view != nullptr && view->MultipleTouchEnabled();
    };
    SetTouchInputServices(input);
    // The keyboard's toolbars are the keyboard's own: the engine's touch input leaves them out.
    SetKeyboardViewTouchProcessing([](uikit::View* view, int mode) { EngineSetTouchViewMode(view, mode); });
    SplashEnvironment splash = GetSplashEnvironment();
    // The splash is drawn at the main screen's scale and shows the launch storyboard the bundle
    // names, as the engine's storyboard query (over the bundle value given above) answers.
    splash.screenScale = ScreenScaleFactor(uikit::DisplayScreen::Main());
    if (const char* storyboard = EngineGetLaunchStoryboardName())
        splash.launchStoryboardName = std::string(storyboard);
    else
        splash.launchStoryboardName.reset();
    splash.updateSurfaceSizeAndOrientation = [](uint32_t width, uint32_t height, int orientation) {
        EngineUpdateScreenSize(static_cast<int>(width), static_cast<int>(height), orientation);
    };
    SetSplashEnvironment(std::move(splash));
    VideoTextureHooks video;
    video.createTextureCache = [] { return static_cast<void*>(CreateCVTextureCache()); };
    video.flushTextureCache = [](void* cache) {
        if (cache != nullptr)
            FlushCVTextureCache(static_cast<CVTextureCache*>(cache));
    };
    video.releaseTextureCache = [](void* cache) {
        if (cache != nullptr)
            CVRelease(static_cast<CVTextureCache*>(cache));
    };
    video.createTexture = &VideoFrameTexture;
    video.releaseTexture = &ReleaseVideoFrameTexture;
    SetVideoTextureHooks(std::move(video));
}
