// PlayerSettings: the global game manager (slot 0, class 129) with the project-wide settings
// of the built player: identity, display and orientation defaults, rendering switches, the
// splash screen, VR devices, iOS switches, stack-trace settings per log type, assets kept
// loaded, and the stored switches of other platforms. Loaded once at start; main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Settings/SettingsTransferHelpers.h"

namespace settings_transfer
{
// A reference field whose stored type names a class this library does not link against
// ("PPtr<Texture2D>", "PPtr<Sprite>"): kept as an instance ID, described under that name.
template<class TransferFunction>
void TransferNamedPPtr(TransferFunction& transfer, PPtr<Object>& data, const char* name, const char* typeName)
{
    // Chosen at compile time for each back end. The type-tree back end and those derived from it
    // describe the layout; the others move the real reference.
    if constexpr (std::is_base_of_v<transfer::TypeTree, TransferFunction>)
    {
        // The type name given here is the reason for the branch: a plain Transfer of PPtr<Object>
        // has no argument for it.
        transfer.BeginTransfer(name, typeName, nullptr, 0);
        int32_t fileID = 0;
        int64_t pathID = 0;
        // Both locals are zero and only their types count: a 32-bit file ID followed by a 64-bit
        // path ID. The data argument is not read on this path.
        transfer.TransferBasic(fileID, "m_FileID", kHideInEditorMask);
        transfer.TransferBasic(pathID, "m_PathID", kHideInEditorMask);
        // Closes the node opened by BeginTransfer, so that the next field becomes its sibling and
        // not its child.
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(data, name);
}
} // namespace settings_transfer

// One entry of the splash screen's logo list. A default entry refers to no object and lasts 2.0.
struct SplashScreenLogo
{
    PPtr<Object> logo; // a Sprite
    float duration = 2.0f;

    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The name must say Sprite although the member is a PPtr<Object>, because the description
        // carries the stored type and not the C++ one.
        settings_transfer::TransferNamedPPtr(transfer, logo, "logo", "PPtr<Sprite>");
        transfer.Transfer(duration, "duration");
        transfer.Align();
    }
};

class PlayerSettings;

// The splash screen part of the player settings, kept in its own class but stored flat among the
// owner's fields. It has no type string and sets no version, because the owner calls its Transfer
// directly and does not pass it as a field.
class SplashScreenSettings
{
public:
    explicit SplashScreenSettings(PlayerSettings* owner);
    // Restores the defaults but keeps the owner pointer. The owner's ResetToDefaults calls it too.
    void Reset();

    bool GetShowSplashScreen() const { return m_ShowOrvexSplashScreen; }
    float GetBackgroundLandscapeAspect() const { return m_SplashScreenBackgroundLandscapeAspect; }
    float GetBackgroundPortraitAspect() const { return m_SplashScreenBackgroundPortraitAspect; }
    // Raises the value to at least 0 without changing the field: -0.25 reads as 0 and 1.5 stays
    // 1.5, as there is no upper limit. A NaN also reads as 0, since it fails the comparison. Code
    // that reads the member directly gets the unlimited value.
    float GetOverlayOpacity() const { return m_SplashScreenOverlayOpacity > 0.0f ? m_SplashScreenOverlayOpacity : 0.0f; }
    const Rectf& GetBackgroundLandscapeUvs() const { return m_SplashScreenBackgroundLandscapeUvs; }
    const Rectf& GetBackgroundPortraitUvs() const { return m_SplashScreenBackgroundPortraitUvs; }
    // Hands out the instance ID and does not resolve it, so the caller has to look the object up
    // and deal with one that is gone.
    int32_t GetBackgroundLandscape() const { return m_SplashScreenBackgroundLandscape.GetInstanceID(); }
    int32_t GetBackgroundPortrait() const { return m_SplashScreenBackgroundPortrait.GetInstanceID(); }
    PlayerSettings* GetOwner() const { return m_Owner; }

    // Fields 11 to 27 of the stored list.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The members from here on have no initialisers and rely on Reset. Their order differs from
    // the stored order, which Transfer alone decides.
    bool m_ShowOrvexSplashScreen;
    bool m_ShowOrvexSplashLogo;
    int32_t m_SplashScreenLogoStyle;
    int32_t m_SplashScreenAnimation;
    int32_t m_SplashScreenDrawMode;
    float m_SplashScreenBackgroundAnimationZoom;
    float m_SplashScreenLogoAnimationZoom;
    float m_SplashScreenBackgroundLandscapeAspect;
    float m_SplashScreenBackgroundPortraitAspect;
    float m_SplashScreenOverlayOpacity;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    // The entries own no images; they hold references by instance ID plus a duration.
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Object> m_SplashScreenBackgroundLandscape;
    PPtr<Object> m_SplashScreenBackgroundPortrait;
    PPtr<Object> m_VirtualRealitySplashScreen;
    ColorRGBA m_SplashScreenBackgroundColor;

private:
    // Set once by the constructor. It is a back pointer to the object that contains this one, so
    // it implies no ownership and must not be deleted.
    PlayerSettings* m_Owner;
};

// A device entry without settings. Its empty Transfer still lets VRSettings name it as a field, so
// the entry appears in the stored structure without any data of its own.
struct VRDeviceNone
{
    static const char* GetTypeString() { return "DeviceNone"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}
};

// Shares its type string with the Daydream settings; the field names "cardboard" and "daydream" in
// VRSettings tell the two apart.
struct VRCardboardSettings
{
    int32_t depthFormat = 0;
    bool enableTransitionView = false;
    static const char* GetTypeString() { return "Google"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(depthFormat, "depthFormat");
        // Stands before the flag, not after it. The padding behind the flag comes from the Align
        // that VRSettings makes after this struct.
        transfer.Align();
        transfer.Transfer(enableTransitionView, "enableTransitionView");
    }
};

// Unlike the Cardboard struct, it aligns after its flag, so the two must not be merged into one
// type although both hold an int and a bool.
struct VRDaydreamSettings
{
    int32_t depthFormat = 0;
    bool useSustainedPerformanceMode = false;
    static const char* GetTypeString() { return "Google"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(depthFormat, "depthFormat");
        transfer.Transfer(useSustainedPerformanceMode, "useSustainedPerformanceMode");
        transfer.Align();
    }
};

struct VRHoloLensSettings
{
    // The default is 1 here, while the Cardboard and Daydream structs start with 0.
    int32_t depthFormat = 1;
    static const char* GetTypeString() { return "HoloLens"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(depthFormat, "depthFormat"); }
};

// Groups the settings of the VR devices under one stored field. The order of the four entries and
// the Align after each belong to the stored layout, so a new device cannot be slipped in between
// without changing it.
struct VRSettings
{
    VRDeviceNone none;
    VRCardboardSettings cardboard;
    VRDaydreamSettings daydream;
    VRHoloLensSettings hololens;

    static const char* GetTypeString() { return "VRSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(none, "none");
        // Follows the pattern of the other entries, although the one before it transfers no data.
        transfer.Align();
        transfer.Transfer(cardboard, "cardboard");
        transfer.Align();
        transfer.Transfer(daydream, "daydream");
        transfer.Align();
        transfer.Transfer(hololens, "hololens");
        transfer.Align();
    }
};

// In memory indexed 0 "Others", 1 "4:3", 2 "5:4", 3 "16:10", 4 "16:9".
struct AspectRatios
{
    // All ratios are allowed by default; assigning a fresh AspectRatios, as ResetToDefaults does,
    // restores that.
    bool flags[5] = { true, true, true, true, true };
    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The stored order is 1, 2, 3, 4 and then 0. With only flags[0] false, the values are
        // transferred as true, true, true, true, false.
        transfer.Transfer(flags[1], "4:3");
        transfer.Transfer(flags[2], "5:4");
        transfer.Transfer(flags[3], "16:10");
        transfer.Transfer(flags[4], "16:9");
        // Last in the stored order though first in memory, so a loop over flags from 0 to 4 would
        // put the values under the wrong names.
        transfer.Transfer(flags[0], "Others");
        transfer.Align();
    }
};

// The fields are public and read directly by other code; only the splash screen sits behind an
// accessor. Plain fields have no initialisers, so a new one needs a default in ResetToDefaults
// and, if it is to be stored, a line in Transfer.
class PlayerSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 129;
    // Handed to SetVersion before the first field. The one number also covers the splash screen's
    // fields, which are transferred inline.
    static constexpr int kSerializeVersion = 11;

    explicit PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void AwakeAfterLoad(int32_t awakeMode) override;
    // Limits the colour space to 0 or 1 and gives the stack-trace list exactly one entry per log
    // type.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Deliberately empty body: the call leaves the present values as they are.
    void ResetFromContext() override {}

    // The Transfer template declared below is the single description of the stored fields; the
    // back ends run through it, so reading and writing cannot differ in their order.
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The two class hooks are static and take no object; they are handed over by
    // RegisterPlayerSettingsClass and are not meant to be called for each instance.
    static void InitializeClass();
    static void PostInitializeClass();

    bool IsAutorotationAllowed(int32_t orientation) const;
    // Returns the field as it stands. The range 0 to 1 holds after CheckConsistency, not straight
    // after the values were read.
    int32_t GetActiveColorSpace() const { return m_ActiveColorSpace; }
    SplashScreenSettings& GetSplashScreenSettings() { return m_SplashScreen; }
    const SplashScreenSettings& GetSplashScreenSettings() const { return m_SplashScreen; }

    // identity
    OrvexGUID productGUID;
    // Of these strings only bundleVersion has a default, "1.0". The others start empty and keep
    // their contents through ResetToDefaults.
    core::string cloudProjectId, projectName, organizationId, companyName, productName, bundleVersion;
    bool cloudEnabled;
    // display
    int32_t defaultScreenOrientation, defaultScreenWidth, defaultScreenHeight, defaultScreenWidthWeb, defaultScreenHeightWeb;
    bool defaultIsFullScreen, defaultIsNativeResolution;
    int32_t displayResolutionDialog;
    // Declared in the order of the orientation numbers 0 to 3 that IsAutorotationAllowed maps them
    // to.
    bool allowedAutorotateToPortrait, allowedAutorotateToPortraitUpsideDown, allowedAutorotateToLandscapeRight,
        allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation, use32BitDisplayBuffer, disableDepthAndStencilBuffers;
    AspectRatios m_SupportedAspectRatios;
    // rendering
    int32_t m_ActiveColorSpace, m_StereoRenderingPath;
    bool m_MTRendering, m_MobileMTRendering, gpuSkinning, graphicsJobs;
    int32_t graphicsJobMode;
    // Moves the frame's end (the geometry-job and dynamic-buffer advance, the frame clean-up)
    // out of the render step into a step of its own; the threaded device client answers
    // DoesFrameEndInRender from it. Off by default; not stored in the settings asset, which
    // has no field for it, so only the player's code sets it.
    bool frameEndOutsideRender;
    bool protectGraphicsMemory, useHDRDisplay, ignoreAlphaClear;
    // cursor
    PPtr<Object> defaultCursor; // a Texture2D
    // Passed to SetDefaultCursor together with the cursor texture, so a change to this field alone
    // has no effect until the cursor is applied again.
    Vector2f cursorHotspot;
    // VR
    VRSettings vrSettings;
    PPtr<Object> m_HolographicTrackingLossScreen;
    bool m_HolographicPauseOnTrackingLoss;
    // iOS
    int32_t accelerometerFrequency, iosShowActivityIndicatorOnLoading, iosAppInBackgroundBehavior;
    bool iosAllowHTTPDownload, runInBackground, muteOtherAudioSources, prepareIOSForRecording;
    int32_t deferSystemGesturesMode;
    bool hideHomeButton;
    int32_t targetDevice;
    bool useOnDemandResources;
    // logging and assets
    dynamic_array<int32_t> m_StackTraceTypes;
    // Emptied by ResetToDefaults, whereas the entries of m_StackTraceTypes are kept there.
    dynamic_array<PPtr<Object>> preloadedAssets;
    // other platforms: stored and transferred only
    bool AndroidProfiler;
    int32_t androidShowActivityIndicatorOnLoading, tizenShowActivityIndicatorOnLoading;
    bool captureSingleScreen, submitAnalytics, usePlayerLog, bakeCollisionMeshes, forceSingleInstance, resizableWindow,
        useMacAppStoreValidation;
    core::string macAppStoreCategory;
    bool xboxPIXTextureCapture, xboxEnableAvatar, xboxEnableKinect, xboxEnableKinectAutoTracking, xboxEnableFitness,
        visibleInBackground, allowFullscreenSwitch;
    int32_t macFullscreenMode, d3d9FullscreenMode, d3d11FullscreenMode;
    // Unsigned, unlike the neighbouring modes. Transfer receives the member itself, so changing
    // its C++ type would change the type it is transferred as.
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation, xboxEnableGuest, xboxEnablePIXSampling, n3dsDisableStereoscopicView, n3dsEnableSharedListOpt,
        n3dsEnableVSync;
    int32_t xboxOneResolution, xboxOneSResolution, xboxOneXResolution, xboxOneMonoLoggingLevel, xboxOneLoggingLevel,
        videoMemoryForVertexBuffers, psp2PowerMode;
    bool psp2AcquireBGM;
    int32_t wiiUTVResolution, wiiUGamePadMSAA;
    bool wiiUSupportsNunchuk, wiiUSupportsClassicController, wiiUSupportsBalanceBoard, wiiUSupportsMotionPlus,
        wiiUSupportsProController, wiiUAllowScreenCapture;
    int32_t wiiUControllerCount, metroInputSource;
    bool xboxOneDisableKinectGpuReservation, xboxOneEnable7thCore, enableNewInputSystem;

private:
    // Turns 0 into 1 and leaves other values alone: the default 2 stays 2. A second call changes
    // nothing, so it may run on every transfer.
    void FixMacFullscreenMode()
    {
        if (macFullscreenMode == 0)
            macFullscreenMode = 1;
    }

    // Declared last, so it is constructed after the other members and destroyed before them. Both
    // accessors return a reference into this object, which ends with the settings object.
    SplashScreenSettings m_SplashScreen;
};

// For code that runs once the settings are in their slot; there is no null result to test.
PlayerSettings& GetPlayerSettings();
// Null if the slot is empty or holds an object of another class.
PlayerSettings* FindPlayerSettings();
// m_ActiveColorSpace of the loaded settings, -1 without any (1 means linear). The class
// hook installs it as the colour-space query behind GetColorSpace (ColorUtility.h).
int PlayerSettingsColorSpace();

// Whether the graphics device exists, asked before the cursor is set after a load; the
// device library hands its query in at start-up (none: no device).
typedef bool (*GfxDeviceExistsQuery)();
// Keeps one query; a later call replaces it, and null returns to the state without a device.
void SetPlayerSettingsGfxDeviceQuery(GfxDeviceExistsQuery query);

// Hands the class, its ID and both class hooks to the object system; without it InitializeClass
// and PostInitializeClass are not hooked up there.
void RegisterPlayerSettingsClass();

// Defined in the header because it is a template over the back end. The strings are the stored
// names and the sequence is the stored order, so neither may be changed to suit the members.
// Seventeen fields follow the ten that the owner transfers first, which makes them fields 11 to
// 27.
template<class TransferFunction>
void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    using settings_transfer::TransferNamedPPtr;
    // First in the stored order although it is declared last among the public members.
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    transfer.Transfer(m_ShowOrvexSplashScreen, "m_ShowOrvexSplashScreen");
    transfer.Transfer(m_ShowOrvexSplashLogo, "m_ShowOrvexSplashLogo");
    // Closes the two flags, so that the opacity after them starts on an aligned position.
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    // The animation comes before the logo style, the reverse of the declaration; both are int32_t,
    // so swapping them would compile and quietly exchange their values in a reader that goes by
    // position.
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    // The array transfers its elements through SplashScreenLogo::Transfer, which aligns after each
    // one.
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    // The three image references go through the helper so that they are described as Texture2D
    // references.
    TransferNamedPPtr(transfer, m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape", "PPtr<Texture2D>");
    TransferNamedPPtr(transfer, m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait", "PPtr<Texture2D>");
    TransferNamedPPtr(transfer, m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen", "PPtr<Texture2D>");
}

// Lists the stored fields in their stored order and runs for reading, writing and describing
// alike. Names, order, types and Align positions together form the layout: data read by position
// goes wrong from the first difference on. Most lines therefore need no condition, and anything
// done besides transferring, such as the mode correction below, happens in all back ends.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    using settings_transfer::TransferNamedPPtr;
    // Has to come before the fields, since the version applies to the whole object.
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    // Pads after the single flag; the int32_t that follows would otherwise start at an unaligned
    // position.
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    TransferNamedPPtr(transfer, defaultCursor, "defaultCursor", "PPtr<Texture2D>");
    transfer.Transfer(cursorHotspot, "cursorHotspot", kTransferAsArrayEntryNameInMetaFiles);
    // A direct call, not transfer.Transfer with a name. It adds no level of nesting, so the splash
    // screen fields lie beside those of the player settings.
    m_SplashScreen.Transfer(transfer);
    TransferNamedPPtr(transfer, m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen", "PPtr<Texture2D>");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    // Taken as it comes, without a range test; CheckConsistency limits it later.
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Align();
    // A list read here replaces the defaults and may have another length than the current number
    // of log types. CheckConsistency and AwakeAfterLoad deal with that.
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(tizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    // Eight flags in a row share the one Align after them. A flag added to this run would move
    // those behind it.
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    // The stored name has spaces and differs from the member's name. Tidying it up would stop
    // existing data from being found by name.
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Align();
    transfer.Transfer(deferSystemGesturesMode, "deferSystemGesturesMode");
    transfer.Transfer(hideHomeButton, "hideHomeButton");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(useMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Align();
    transfer.Transfer(macAppStoreCategory, "macAppStoreCategory");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(graphicsJobMode, "graphicsJobMode");
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    // Mode 0 is no longer offered; stored zeros run as mode 1 (in every back end).
    FixMacFullscreenMode();
    // Transferred after the correction above, which touches the Mac mode only; a 0 here stays 0.
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    // This flag and the next two are each padded separately. Gathering them under one Align, as
    // elsewhere, would shift everything behind them.
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneSResolution, "xboxOneSResolution");
    transfer.Transfer(xboxOneXResolution, "xboxOneXResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    // The struct aligns after its own flags, so the string that follows needs no Align here.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleVersion, "bundleVersion");
    // Plain references without a special type name, as the list may hold objects of different
    // classes.
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroInputSource, "metroInputSource");
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Transfer(xboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    transfer.Transfer(vrSettings, "vrSettings");
    // VRSettings has already aligned after its last entry; the call is still part of the sequence
    // shared by the back ends.
    transfer.Align();
    // Again two flags with an Align each, not one for the pair.
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Transfer(useHDRDisplay, "useHDRDisplay");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    // The last two flags close the object, and no Align follows them. A field appended after them
    // would have to take account of that.
    transfer.Transfer(cloudEnabled, "cloudEnabled");
    transfer.Transfer(enableNewInputSystem, "enableNewInputSystem");
}
