/*
 * Holds the defaults, the repair after loading and the class hooks of the player settings object,
 * and gives the rest of the program access to it. Construction fills the fields with defaults; a
 * load overwrites the stored ones, after which CheckConsistency brings values into range and
 * AwakeAfterLoad passes the cursor and the stack-trace types on to other modules. Since awakening
 * may come before the consistency check, it copes with a short stack-trace list by itself. The
 * colour space travels the other way: other code asks for it through a query installed by the
 * class hook.
 */
#include "Runtime/Settings/PlayerSettings.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/PlayerLoop/InputEvents.h"
#include "Runtime/Serialize/SafeReadTransfer.h"

ORVEX_DEFINE_OBJECT_CLASS(PlayerSettings)

namespace playersettings_detail
{
// While this is null, AwakeAfterLoad treats the device as absent and leaves the cursor alone.
GfxDeviceExistsQuery s_GfxDeviceExists = nullptr;

void ApplyDefaultCursor(const PlayerSettings& settings)
{
    // A cursor that no longer resolves leaves the current one as it is.
    if (Object* texture = DereferenceInstanceID(settings.defaultCursor.GetInstanceID()))
        SetDefaultCursor(texture, settings.cursorHotspot.x, settings.cursorHotspot.y);
}
} // namespace playersettings_detail

// The owner is still under construction when it passes itself in, so its pointer is stored here
// and not followed.
SplashScreenSettings::SplashScreenSettings(PlayerSettings* owner) : m_SplashScreenLogos(kMemDefault), m_Owner(owner)
{
    Reset();
}

// The scalar members have no initialisers of their own, so a newly added one needs its first value
// here.
void SplashScreenSettings::Reset()
{
    m_ShowOrvexSplashScreen = true;
    m_ShowOrvexSplashLogo = true;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenAnimation = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundLandscape = PPtr<Object>();
    m_SplashScreenBackgroundPortrait = PPtr<Object>();
    m_VirtualRealitySplashScreen = PPtr<Object>();
    // Gives the array's memory back as well as emptying it, whereas preloadedAssets is merely
    // cleared in the owner's reset.
    m_SplashScreenLogos.clear_dealloc();
    // Byte components scaled to the range 0 to 1: 34 / 255 is about 0.133. The alpha is given
    // directly as 1.
    m_SplashScreenBackgroundColor = ColorRGBA(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
}

// The body's ResetToDefaults call gives the many plain fields their first values; being made in a
// constructor, it runs this class's version even for a derived object. The splash screen is reset
// twice on the way, once by its own constructor.
PlayerSettings::PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_StackTraceTypes(label)
    , preloadedAssets(label)
    , m_SplashScreen(this)
{
    m_HolographicTrackingLossScreen = PPtr<Object>();
    ResetToDefaults();
}

// Works on a fresh object and on one in use. productGUID and the name and id strings are not
// touched, so they survive a reset; of the identity fields, bundleVersion and cloudEnabled are set
// again.
void PlayerSettings::ResetToDefaults()
{
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    // Entries added here run with script-only stack traces; existing ones are kept.
    if (m_StackTraceTypes.size() < static_cast<size_t>(kStackTraceLogTypeCount))
        m_StackTraceTypes.resize_initialized(kStackTraceLogTypeCount, kStackTraceLogScriptOnly);
    m_SplashScreen.Reset();

    AndroidProfiler = false;
    // Not an orientation that IsAutorotationAllowed accepts: that method takes 0 to 3 and logs an
    // error for 4.
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultCursor = PPtr<Object>();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    m_HolographicTrackingLossScreen = PPtr<Object>();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    deferSystemGesturesMode = 0;
    hideHomeButton = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    useMacAppStoreValidation = false;
    macAppStoreCategory = "public.app-category.games";
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    graphicsJobMode = 0;
    frameEndOutsideRender = false;
    // Must not be 0, which FixMacFullscreenMode would turn into 1 at the next transfer.
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneSResolution = 0;
    xboxOneXResolution = 3;
    xboxOneMonoLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    m_SupportedAspectRatios = AspectRatios();
    bundleVersion = "1.0";
    preloadedAssets.clear();
    metroInputSource = 0;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = false;
    xboxOneEnable7thCore = false;
    vrSettings = VRSettings();
    protectGraphicsMemory = false;
    useHDRDisplay = false;
    cloudEnabled = false;
    enableNewInputSystem = false;
}

// Repairs what a stored asset may hold: a colour space of -3 becomes 0 and one of 7 becomes 1.
void PlayerSettings::CheckConsistency()
{
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    else if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
    // Compares for inequality, so a list that is too long is cut as well; ResetToDefaults just
    // lengthens a short one.
    if (m_StackTraceTypes.size() != static_cast<size_t>(kStackTraceLogTypeCount))
        m_StackTraceTypes.resize_initialized(kStackTraceLogTypeCount, kStackTraceLogScriptOnly);
}

// The cursor depends on the awake mode and on an existing device, but the stack-trace types are
// passed on in every mode.
void PlayerSettings::AwakeAfterLoad(int32_t awakeMode)
{
    // The query pointer is tested before it is called, since it may not have been set.
    if ((awakeMode == 1 || awakeMode == 2) && playersettings_detail::s_GfxDeviceExists != nullptr &&
        playersettings_detail::s_GfxDeviceExists())
        playersettings_detail::ApplyDefaultCursor(*this);
    // The loader may awaken before checking consistency: missing entries read as script-only.
    for (int32_t type = 0; type < kStackTraceLogTypeCount; ++type)
    {
        const int32_t value = static_cast<size_t>(type) < m_StackTraceTypes.size() ? m_StackTraceTypes[static_cast<size_t>(type)]
                                                                                   : kStackTraceLogScriptOnly;
        SetStackTraceLogType(type, static_cast<StackTraceLogType>(value));
    }
}

// Maps 0 to 3 to the four autorotation switches. Any other value logs an error and counts as not
// allowed.
bool PlayerSettings::IsAutorotationAllowed(int32_t orientation) const
{
    switch (orientation)
    {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default:
        LogMessage("orientation out of range", 0, "", __LINE__, kLogModeError);
        return false;
    }
}

// Hooked up in RegisterPlayerSettingsClass. The query is installed even though no settings object
// may exist yet, which PlayerSettingsColorSpace answers with -1.
void PlayerSettings::InitializeClass()
{
    SetColorSpaceQuery(&PlayerSettingsColorSpace);
    // The arguments are the class, the former stored name and the present one. The present name
    // has to match the string that Transfer passes for the field, not merely the member's name.
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterFieldRename("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterFieldRename("PlayerSettings", "preloadShaders", "keepLoadedShadersAlive");
    RegisterFieldRename("PlayerSettings", "Override IPod Music", "muteOtherAudioSources");
    RegisterFieldRename("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath");
}

// Sets the cursor of settings that are already there when the hook runs. Without any it does
// nothing, and unlike AwakeAfterLoad it does not ask whether a device exists.
void PlayerSettings::PostInitializeClass()
{
    if (PlayerSettings* settings = FindPlayerSettings())
        playersettings_detail::ApplyDefaultCursor(*settings);
}

// Requires a filled settings slot: the cast is unchecked and the result is dereferenced at once.
// Code that may run earlier should use FindPlayerSettings and test for null.
PlayerSettings& GetPlayerSettings()
{
    return *static_cast<PlayerSettings*>(GetGameManager(kPlayerSettingsSlot));
}

PlayerSettings* FindPlayerSettings()
{
    return dynamic_pptr_cast<PlayerSettings>(FindGameManager(kPlayerSettingsSlot));
}

// Reads the settings on each call, so a later load or reset shows without installing the query
// again.
int PlayerSettingsColorSpace()
{
    const PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr ? settings->GetActiveColorSpace() : -1;
}

void SetPlayerSettingsGfxDeviceQuery(GfxDeviceExistsQuery query)
{
    playersettings_detail::s_GfxDeviceExists = query;
}

void RegisterPlayerSettingsClass()
{
    RegisterObjectClass<PlayerSettings>("PlayerSettings", PlayerSettings::kClassID,
                                        ObjectClassOptions{ .isSealed = true,
                                                            .initializeClass = &PlayerSettings::InitializeClass,
                                                            .postInitializeClass = &PlayerSettings::PostInitializeClass });
}
