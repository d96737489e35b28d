// The two fixed-layout records through which a VR device implementation and the engine meet,
// and the numbered events the engine sends it. Implementations may be compiled apart from the
// engine, so every field sits at a fixed byte offset (checked below); a null callback means the
// implementation does not support the operation. Plain data: no constructors, zero-filled when
// made with {}.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstddef>
#include <cstdint>

struct VRDeviceRuntime;
struct VRTrackedNode;
struct VRControllerState;

constexpr size_t kVRNameSize = 64;
constexpr int32_t kVRLibraryNameCount = 5;

struct VRDeviceDefinition
{
    char deviceName[kVRNameSize];  // compared case-insensitively; "None" is the empty device
    char displayName[kVRNameSize];
    char libraryNames[kVRLibraryNameCount][kVRNameSize];
    int32_t libraryNameCount;
    uint8_t unused452[329];
    uint8_t optionA;               // GetOptionA
    uint8_t stereoBackBuffer;      // both eyes go to a stereo back buffer
    uint8_t optionC;               // GetOptionC
    uint8_t noHeadLockedSplash;    // the default splash screen does not follow the head
    uint8_t reserved785[7];
    bool (*initialize)(VRDeviceRuntime* runtime, bool enable);
    bool (*isPresent)();
    int32_t (*createWindowContext)(void* window);
    const uint8_t* (*getAudioOutputId)(); // a 16-byte identifier, or null
    const uint8_t* (*getAudioInputId)();
    uint8_t unused832[384];
};

// What the implementation is told of an eye texture surface it may make itself.
struct VREyeSurfaceDesc
{
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    uint32_t sRGB;
};

// Eye texture layouts (bits of the supported-layout mask).
enum VREyeTextureLayout : int32_t
{
    kVRLayoutNone = 0,
    kVRLayoutSeparate = 1,
    kVRLayoutDoubleWide = 2,
    kVRLayoutArray = 4,
};

// Bits of VRDeviceRuntime::eyeTextureFlags.
enum VREyeTextureFlags : uint32_t
{
    kVREyeFlagIntermediate = 1u << 0,     // render into intermediates, copied into the device's textures
    kVREyeFlagNoFlag80 = 1u << 1,         // no render-texture flag 0x80; the mirror flips vertically
    kVREyeFlagArrayOnValue3 = 1u << 2,    // the array layout when the hardware reports single-pass value 3
    kVREyeFlagNoWidthRounding = 1u << 3,  // double-wide widths are not rounded up to a multiple of 128
};

struct VRDeviceRuntime
{
    char modelName[kVRNameSize];   // cleared when the headset goes away
    float fieldOfView;             // vertical, degrees (providesFieldOfView)
    float aspect;                  // (providesAspect)
    float eyeViewport[4];          // x, y, width, height (providesEyeViewport)
    float mirrorSource[4];         // (providesMirrorSource)
    float refreshRate;             // Hz
    uint32_t frameIndex;           // 0 at activation, one more after each EndFrame
    uint32_t supportedLayouts;     // VREyeTextureLayout bits
    uint32_t eyeTextureWidth;      // 0: half the screen width
    uint32_t eyeTextureHeight;     // 0: the screen height
    int32_t eyeTextureSetCount;    // 0: the device needs no eye textures
    int32_t eyeTextureColorFormat;
    int32_t depthFormatKey;        // 0-3
    uint32_t eyeTextureFlags;      // VREyeTextureFlags
    int32_t mirrorMode;            // 0 none, 1 left, 2 right, 3 both side by side, 4 distortion mesh
    int32_t mirrorOption;          // non-zero: letterbox; zero: fill and crop
    uint8_t ownsFramePacing;       // SkipsFrameThrottle
    uint8_t presentsFrames;        // PresentsFrames
    uint8_t pad150[2];
    int32_t syncMode;              // 1 wait at the end of rendering, 2 fence at the end of the frame
    uint32_t unused156;
    uint8_t skyboxNoStereoCorrection;
    uint8_t swapEyeOffsets;
    uint8_t providesTrackedNodes;  // the device creates the tracking manager
    uint8_t providesFieldOfView;
    uint8_t providesAspect;
    uint8_t providesSeparation;
    uint8_t providesEyeViewport;
    uint8_t providesMirrorSource;
    uint8_t alwaysPauseOnRequest;  // pause the player even when it may run in the background
    uint8_t cannotUnload;
    uint8_t pad170[26];
    float renderScaleOffset;       // the initial render scale is 1 plus this
    void* context;                 // the implementation's own
    void (*eventCallback)(int32_t code, uint32_t data);
    void (*renderEventCallback)(int32_t code, intptr_t data);
    bool (*getTrackedNode)(int32_t index, VRTrackedNode* node);
    void (*refreshDeviceInfo)(VRDeviceRuntime* runtime);
    bool (*createEyeTextureSurface)(int32_t eye, int32_t set, void* data, int32_t layout, const VREyeSurfaceDesc* desc, intptr_t* nativeTexture);
    uint32_t (*releaseEyeTextureSurface)(int32_t eye, int32_t set);
    bool (*eyeProjection)(int32_t eye, float* matrix16, float nearPlane, float farPlane);
    bool (*pauseRequested)();
    bool (*quitRequested)();
    void (*waitWhilePaused)();
    // (x, y) pairs over the eye's [0, 1] square, and the triangles' indices into them.
    void (*occlusionMesh)(int32_t eye, const float** vertices, const uint16_t** indices, int32_t* indexCount);
    void (*buildDistortionMesh)(int32_t eye, int32_t columns, int32_t rows, float* positions, float* texCoords, uint16_t* indices);
    bool (*distortionMeshesStale)(void* material);
    void (*beforeOcclusionMesh)(int32_t eye);
    void (*trackedCameraAdded)(int32_t cameraInstanceID, const float* position, const float* rotation);
    void (*trackingReset)();
    bool (*showSplashQuad)(void* texture, const float* position, const float* scale);
    void (*hideSplashQuad)();
    void (*getControllerStates)(VRControllerState* states, int32_t capacity);
    bool (*restartRequested)();
    uint8_t unused368[16];
};

// A tracked node as the implementation's getTrackedNode reports it (rotation x, y, z, w).
struct VRTrackedNode
{
    char name[kVRNameSize];
    float position[3];
    float rotation[4];
};

constexpr int32_t kVRControllerAxisCount = 28;
constexpr int32_t kVRControllerButtonCount = 20;
constexpr int32_t kVRControllerCapacity = 12; // records per getControllerStates call

// One controller as getControllerStates reports it; an empty name ends the list. Axis values of
// 255 or more and button states of -1 are not reported; other states are released (0) or pressed.
struct VRControllerState
{
    char name[kVRNameSize];
    float axes[kVRControllerAxisCount];
    int8_t buttons[kVRControllerButtonCount];
};

// What the engine tells the implementation on the main thread (eventCallback). Data is a 32-bit
// value; floats travel as their bit pattern.
enum VRDeviceEvent : int32_t
{
    kVREventUpdate = 0,
    kVREventFixedUpdate = 1,
    kVREventRenderThreadSynced = 2,
    kVREventBeginFrame = 3,
    kVREventRenderViewportScale = 4,
    kVREventFirstEyeOfFrame = 5,
    kVREventBeginFrameDone = 6,
    kVREventCameraStereoMode = 7,
    kVREventEndRendering = 8,
    kVREventEndFrame = 9,
    kVREventActivate = 10,
    kVREventDeactivate = 11,
    kVREventRenderScale = 12,
    kVREventShutdown = 15,
    kVREventRecreateWindow = 16,
};

// What the engine queues for the thread that executes graphics commands (renderEventCallback).
enum VRRenderEvent : int32_t
{
    kVRRenderEventBeginFrame = 0,
    kVRRenderEventEndEye = 1,
    kVRRenderEventEndRendering = 2,
    kVRRenderEventEndFrame = 3,
    kVRRenderEventActivate = 4,
    kVRRenderEventDeactivate = 5,
    kVRRenderEventRecreateWindow = 6,
    kVRRenderEventViewportScale = 7,
    kVRRenderEventFirstEyeFrameIndex = 8,
    kVRRenderEventShutdown = 9,
};

static_assert(sizeof(void*) == 8, "the records' callbacks are 8-byte pointers");
static_assert(offsetof(VRDeviceDefinition, displayName) == 64);
static_assert(offsetof(VRDeviceDefinition, libraryNames) == 128);
static_assert(offsetof(VRDeviceDefinition, libraryNameCount) == 448);
static_assert(offsetof(VRDeviceDefinition, unused452) == 452);
static_assert(offsetof(VRDeviceDefinition, optionA) == 781);
static_assert(offsetof(VRDeviceDefinition, stereoBackBuffer) == 782);
static_assert(offsetof(VRDeviceDefinition, optionC) == 783);
static_assert(offsetof(VRDeviceDefinition, noHeadLockedSplash) == 784);
static_assert(offsetof(VRDeviceDefinition, initialize) == 792);
static_assert(offsetof(VRDeviceDefinition, isPresent) == 800);
static_assert(offsetof(VRDeviceDefinition, createWindowContext) == 808);
static_assert(offsetof(VRDeviceDefinition, getAudioOutputId) == 816);
static_assert(offsetof(VRDeviceDefinition, getAudioInputId) == 824);
static_assert(offsetof(VRDeviceDefinition, unused832) == 832);
static_assert(sizeof(VRDeviceDefinition) == 1216);

static_assert(offsetof(VRDeviceRuntime, fieldOfView) == 64);
static_assert(offsetof(VRDeviceRuntime, aspect) == 68);
static_assert(offsetof(VRDeviceRuntime, eyeViewport) == 72);
static_assert(offsetof(VRDeviceRuntime, mirrorSource) == 88);
static_assert(offsetof(VRDeviceRuntime, refreshRate) == 104);
static_assert(offsetof(VRDeviceRuntime, frameIndex) == 108);
static_assert(offsetof(VRDeviceRuntime, supportedLayouts) == 112);
static_assert(offsetof(VRDeviceRuntime, eyeTextureWidth) == 116);
static_assert(offsetof(VRDeviceRuntime, eyeTextureHeight) == 120);
static_assert(offsetof(VRDeviceRuntime, eyeTextureSetCount) == 124);
static_assert(offsetof(VRDeviceRuntime, eyeTextureColorFormat) == 128);
static_assert(offsetof(VRDeviceRuntime, depthFormatKey) == 132);
static_assert(offsetof(VRDeviceRuntime, eyeTextureFlags) == 136);
static_assert(offsetof(VRDeviceRuntime, mirrorMode) == 140);
static_assert(offsetof(VRDeviceRuntime, mirrorOption) == 144);
static_assert(offsetof(VRDeviceRuntime, ownsFramePacing) == 148);
static_assert(offsetof(VRDeviceRuntime, presentsFrames) == 149);
static_assert(offsetof(VRDeviceRuntime, syncMode) == 152);
static_assert(offsetof(VRDeviceRuntime, unused156) == 156);
static_assert(offsetof(VRDeviceRuntime, skyboxNoStereoCorrection) == 160);
static_assert(offsetof(VRDeviceRuntime, swapEyeOffsets) == 161);
static_assert(offsetof(VRDeviceRuntime, providesTrackedNodes) == 162);
static_assert(offsetof(VRDeviceRuntime, providesFieldOfView) == 163);
static_assert(offsetof(VRDeviceRuntime, providesAspect) == 164);
static_assert(offsetof(VRDeviceRuntime, providesSeparation) == 165);
static_assert(offsetof(VRDeviceRuntime, providesEyeViewport) == 166);
static_assert(offsetof(VRDeviceRuntime, providesMirrorSource) == 167);
static_assert(offsetof(VRDeviceRuntime, alwaysPauseOnRequest) == 168);
static_assert(offsetof(VRDeviceRuntime, cannotUnload) == 169);
static_assert(offsetof(VRDeviceRuntime, renderScaleOffset) == 196);
static_assert(offsetof(VRDeviceRuntime, context) == 200);
static_assert(offsetof(VRDeviceRuntime, eventCallback) == 208);
static_assert(offsetof(VRDeviceRuntime, renderEventCallback) == 216);
static_assert(offsetof(VRDeviceRuntime, getTrackedNode) == 224);
static_assert(offsetof(VRDeviceRuntime, refreshDeviceInfo) == 232);
static_assert(offsetof(VRDeviceRuntime, createEyeTextureSurface) == 240);
static_assert(offsetof(VRDeviceRuntime, releaseEyeTextureSurface) == 248);
static_assert(offsetof(VRDeviceRuntime, eyeProjection) == 256);
static_assert(offsetof(VRDeviceRuntime, pauseRequested) == 264);
static_assert(offsetof(VRDeviceRuntime, quitRequested) == 272);
static_assert(offsetof(VRDeviceRuntime, waitWhilePaused) == 280);
static_assert(offsetof(VRDeviceRuntime, occlusionMesh) == 288);
static_assert(offsetof(VRDeviceRuntime, buildDistortionMesh) == 296);
static_assert(offsetof(VRDeviceRuntime, distortionMeshesStale) == 304);
static_assert(offsetof(VRDeviceRuntime, beforeOcclusionMesh) == 312);
static_assert(offsetof(VRDeviceRuntime, trackedCameraAdded) == 320);
static_assert(offsetof(VRDeviceRuntime, trackingReset) == 328);
static_assert(offsetof(VRDeviceRuntime, showSplashQuad) == 336);
static_assert(offsetof(VRDeviceRuntime, hideSplashQuad) == 344);
static_assert(offsetof(VRDeviceRuntime, getControllerStates) == 352);
static_assert(offsetof(VRDeviceRuntime, restartRequested) == 360);
static_assert(offsetof(VRDeviceRuntime, unused368) == 368);
static_assert(sizeof(VRDeviceRuntime) == 384);
static_assert(sizeof(VREyeSurfaceDesc) == 20);
static_assert(offsetof(VRTrackedNode, position) == 64);
static_assert(offsetof(VRTrackedNode, rotation) == 76);
static_assert(sizeof(VRTrackedNode) == 92);
static_assert(offsetof(VRControllerState, axes) == 64);
static_assert(offsetof(VRControllerState, buttons) == 176);
static_assert(sizeof(VRControllerState) == 196);

// A name field as text: up to its fixed size, NUL or not.
core::string VRNameText(const char (&field)[kVRNameSize]);
// Copies text into a fixed name field, cut to fit and NUL-padded.
void SetVRNameField(char (&field)[kVRNameSize], const char* text);
// Case-insensitive (ASCII) comparison of a name field with text.
bool VRNameEquals(const char (&field)[kVRNameSize], const char* text);
// A float as the 32-bit event data that carries it.
uint32_t VRFloatEventData(float value);
