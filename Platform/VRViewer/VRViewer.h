// The stand-in for the phone-in-a-viewer headset kit and the platform's run-time class lookup.
// Two things: (1) a registry of integration classes found by name, each a table of selectors
// that take and answer boxed values (pointer, bool or text), in place of the platform's class
// lookup, selector test and selector call; empty unless an application carrying the viewer or a
// test registers a class; (2) our viewer, whose integration class fills the engine's 1008-byte
// entry table: a settable recommended size, per-eye field of view, an identity head pose with a
// neck model, eye-from-head matrices 0.032 either side along x, an identity distortion, vendor
// and model texts, a nanosecond clock, and a swap chain of OpenGL ES framebuffers whose submit
// draws the two eye buffers side by side into the display framebuffer.
// Over EGL and OpenGL ES from Mesa. Framebuffers are made only while a GL context is current
// (else their names are 0). Context calls: the thread that owns the GL context for the render
// calls, the main thread for the rest; the registry and the settings: main thread.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- (1) Integration classes found by name
struct VRViewerValue
{
    enum Kind : int32_t
    {
        kNone = 0,
        kPointer,
        kBool,
        kText,
    };
    Kind kind = kNone;
    void* pointer = nullptr;
    bool boolean = false;
    const char* text = nullptr;

    static VRViewerValue Pointer(void* p);
    static VRViewerValue Bool(bool b);
    static VRViewerValue Text(const char* t);
    // As the platform's boxes answer boolValue: a bool box's value, a non-null pointer, a text.
    bool BoolValue() const;
};

typedef VRViewerValue (*VRViewerMethod)(const VRViewerValue& first, const VRViewerValue& second);

struct VRViewerSelector
{
    const char* name; // "loadPlugin:withName:", ...
    VRViewerMethod method;
};

struct VRViewerClass
{
    const char* name;
    const VRViewerSelector* selectors;
    int32_t selectorCount;
};

// The class must outlive its registration; a second class of the same name replaces the first.
void VRViewerRegisterClass(const VRViewerClass* cls);
void VRViewerUnregisterClass(const char* name);
const VRViewerClass* VRViewerClassFromName(const char* name); // null when none is registered
bool VRViewerRespondsToSelector(const VRViewerClass* cls, const char* selector);
// Calls the selector; an empty box when the class is null or does not respond.
VRViewerValue VRViewerPerformSelector(const VRViewerClass* cls, const char* selector, const VRViewerValue& first = VRViewerValue(),
                                      const VRViewerValue& second = VRViewerValue());

// ---- (2) Our viewer
constexpr size_t kVRViewerTableSize = 1008;

// Plain records passed by value through the table. Matrices are row-major (m[row][column]) in the
// viewer's right-handed frame.
struct VRViewerSize
{
    int32_t width;
    int32_t height;
};
struct VRViewerRect
{
    float left, right, bottom, top;
};
struct VRViewerFov
{
    float left, right, bottom, top; // degrees
};
struct VRViewerMat4
{
    float m[4][4];
};
struct VRViewerVec2
{
    float x, y;
};

// Byte offsets of the entries in the table (each an 8-byte function pointer unless noted).
enum VRViewerEntry : size_t
{
    kVRViewerCreateContext = 0,      // void* (void*)
    kVRViewerDestroyContext = 88,    // void (void** context)
    kVRViewerInitializeGL = 96,      // void (void* context)
    kVRViewerGetRecommendedViewports = 112, // void (void* context, void* list)
    kVRViewerGetRecommendedSize = 128,      // VRViewerSize (void* context)
    kVRViewerIsFeatureSupported = 160,      // bool (void* context, int32_t feature)
    kVRViewerViewportCreate = 168,          // void* (void* context)
    kVRViewerViewportDestroy = 176,         // void (void** viewport)
    kVRViewerViewportGetSourceUv = 184,     // VRViewerRect (const void* viewport)
    kVRViewerViewportSetSourceUv = 192,     // void (void* viewport, VRViewerRect)
    kVRViewerViewportGetSourceFov = 200,    // VRViewerFov (const void* viewport)
    kVRViewerViewportSetTargetBuffer = 256, // void (void* viewport, int32_t index)
    kVRViewerViewportSetSourceLayer = 296,  // void (void* viewport, int32_t layer)
    kVRViewerListCreate = 328,              // void* (void* context)
    kVRViewerListDestroy = 336,             // void (void** list)
    kVRViewerListGetItem = 352,             // void (const void* list, size_t index, void* viewport)
    kVRViewerListSetItem = 360,             // void (void* list, size_t index, const void* viewport)
    kVRViewerBufferDescCreate = 368,              // void* (void* context)
    kVRViewerBufferDescDestroy = 376,             // void (void** bufferDesc)
    kVRViewerBufferDescSetSize = 392,             // void (void* bufferDesc, VRViewerSize)
    kVRViewerBufferDescSetSamples = 408,          // void (void* bufferDesc, int32_t samples)
    kVRViewerBufferDescSetColorFormat = 416,      // void (void* bufferDesc, int32_t format) 0 RGBA8, 1 RGB565
    kVRViewerBufferDescSetDepthStencilFormat = 424, // void (void* bufferDesc, int32_t format) 255 none
    kVRViewerBufferDescSetLayers = 432,           // void (void* bufferDesc, int32_t layers)
    kVRViewerSwapChainCreate = 440,         // void* (void* context, const void** bufferDescs, int32_t count)
    kVRViewerSwapChainDestroy = 448,        // void (void** chain)
    kVRViewerSwapChainAcquire = 480,        // void* (void* chain): null when no frame is free
    kVRViewerFrameBind = 496,               // void (void* frame, int32_t buffer)
    kVRViewerFrameGetFramebuffer = 512,     // int32_t (void* frame, int32_t buffer)
    kVRViewerFrameSubmit = 528,             // void (void** frame, const void* list, VRViewerMat4 headPose)
    kVRViewerNowNanoseconds = 544,          // int64_t ()
    kVRViewerGetHeadPose = 552,             // VRViewerMat4 (void* context, int64_t time)
    kVRViewerApplyNeckModel = 568,          // VRViewerMat4 (void* context, VRViewerMat4 pose, float factor)
    kVRViewerPause = 576,                   // void (void* context)
    kVRViewerResume = 584,                  // void (void* context)
    kVRViewerRefreshViewer = 592,           // void (void* context)
    kVRViewerContextLost = 616,             // void (void* context)
    kVRViewerGetVendor = 624,               // const char* (void* context)
    kVRViewerGetModel = 632,                // const char* (void* context)
    kVRViewerGetEyeFromHead = 648,          // VRViewerMat4 (void* context, int32_t eye)
    kVRViewerDistort = 664,                 // VRViewerVec2 (void* context, int32_t eye, VRViewerVec2 point)
    kVRViewerLoadedByte = 976,              // uint8_t
    kVRViewerContextSlot = 984,             // void*
    kVRViewerValueSlot = 992,               // uintptr_t
};

// Reads an entry of a table as its function type.
template<class Function>
Function VRViewerEntryAt(const void* table, size_t offset)
{
    Function f;
    __builtin_memcpy(&f, static_cast<const unsigned char*>(table) + offset, sizeof(f));
    return f;
}

// Fills a table with our viewer's entries and sets its loaded byte: what our integration class's
// loadPlugin:withName: does for the name "gvr".
bool VRViewerFillTable(void* table);

// The name our integration class registers under, and its registration (the player carrying
// the viewer and tests call these).
extern const char* const kVRViewerIntegrationClassName;
void VRViewerRegisterIntegration();
void VRViewerUnregisterIntegration();

// Settings of the viewer: a test or the player sets them before the device starts.
struct VRViewerSettings
{
    VRViewerSize recommendedSize{ 1920, 1080 };
    VRViewerFov eyeFov[2]{ { 40.0f, 40.0f, 40.0f, 40.0f }, { 40.0f, 40.0f, 40.0f, 40.0f } };
    char vendor[64] = "Orvex";
    char model[64] = "Stand-in viewer";
    bool multiview = false;
    // The framebuffer submit draws into (the shell's system framebuffer; 0 is the default).
    uint32_t displayFramebuffer = 0;
    int32_t displayWidth = 0; // 0: the recommended size
    int32_t displayHeight = 0;
    // The lens distortion of a point (entry 664); null: none (the point itself).
    VRViewerVec2 (*distortion)(int32_t eye, VRViewerVec2 point) = nullptr;
};
VRViewerSettings& GetVRViewerSettings();

// What the viewer saw (for tests): frames submitted, GL contexts prepared, swap chains made.
struct VRViewerStats
{
    int32_t contexts = 0;
    int32_t glInitializations = 0;
    int32_t swapChains = 0;
    int32_t submits = 0;
    int32_t lastBoundBuffer = -1; // the buffer index of the last frame bind, GL current or not
    int32_t transitionViewChanges = 0;
    int32_t enableStatusChanges = 0;
    bool lastEnableStatus = false;
};
VRViewerStats& GetVRViewerStats();
