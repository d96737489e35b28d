// GraphicsCaps (also known as GraphicsCapabilities): the process-wide record of what the GPU and
// the graphics API support, with the defaults the shader code relies on before any device exists;
// filled by the active back end while it initialises, completed by the rendering-path step after
// each creation of the main device, and read by every rendering subsystem afterwards; the start-up
// check of the GPU (CheckGPUSupported). Written on the thread that initialises the device before
// any other reads it; read-only after that.
#pragma once

#include "Runtime/Core/CallbackList.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <string>

enum { kTextureFormatCount = 64, kRenderTextureFormatCount = 26, kMaxShaderTargets = 10 };

struct GraphicsCaps
{
    // The rendering-path step: path 2 needs shader level 30, depth render textures and 450 MB of
    // memory (or an unknown amount); path 3 is never available here. Then the capabilities-ready
    // callbacks run. Run by device creation after each creation of the main device.
    void UpdateRenderingPathSupport();
    // Empties the five device strings, releasing their storage (after the main device is freed).
    void ClearDeviceStrings();
    // Why this GPU or driver cannot run the project; empty when it can.
    core::string CheckGPUSupported() const;

    // Shared by every back end.
    int32_t shaderLevel = 20;
    // RGBM-encoded lightmaps can be decoded in vertex-lit passes ("VERTEXLMRGBM"); used from
    // shader level 30 on.
    bool hasRGBMLightmaps = false;
    int32_t graphicsTier = 2;
    float videoMemoryMB = 16.0f;
    int32_t maxAnisoLevel = 1;
    int32_t maxTexUnits = 8; // also the most texture parameters one program may use
    int32_t maxRandomWrite = 0;
    bool hasSRGBReadWrite = false;
    bool hasComputeShaders = false;
    // Blending the device can do (passes asking for more are dropped when a shader loads).
    bool hasSeparateAlphaBlend = true, hasBlendSubtract = true, hasBlendMinMax = true, hasBlendLogicOps = false, hasBlendAdvanced = false,
         hasSeparateMRTBlend = false;
    bool hasRenderingPath2 = false; // the light pre-pass path
    bool hasRenderingPath3 = false; // deferred shading: passes lit "DEFERRED" are built only with it
    // The deferred G-buffer gives the scene's depth as a texture itself, so a deferred camera
    // renders no depth texture of its own. No back end here has such a G-buffer.
    bool gbufferSuppliesDepth = false;
    int32_t shaderTargets[kMaxShaderTargets] = {};
    int32_t shaderTargetCount = 0;
    bool usesOpenGLTextureCoords = true;
    bool usesReverseZ = false;
    bool usesOpenGLClipSpace = true;
    int32_t maxRenderTextureSize = 4096;
    // The sides the shader and texture code may assume before a device reports its own.
    int32_t maxTextureSize = 256;
    int32_t maxCubemapSize = 64;
    int32_t maxRenderbufferSize = 128;
    int32_t maxTextureArrayLayers = 1;
    int32_t maxMRTs = 1;
    uint32_t defaultChannelMask = 0x85; // normal, colour and tangent may be filled with defaults
    int32_t copyTextureSupport = 0;
    bool textureFormatSupported[kTextureFormatCount] = {};
    // Compressed textures need power-of-two sides on devices with restricted NPOT support.
    bool compressedTexturesNeedPOT = false;
    bool renderTextureFormatSupported[kRenderTextureFormatCount] = { true }; // ARGB32 renders everywhere
    bool randomWriteFormatSupported[kRenderTextureFormatCount] = {};
    RenderTextureFormat defaultRenderTextureFormat = 0;
    // Multisampling per format: bit (1 << n) set when n samples (2, 4, 8) can be used, for each
    // entry of the render-texture formats (linear, sRGB) and of the three depth formats.
    uint32_t renderTextureSampleMask[2][kRenderTextureFormatCount] = {};
    uint32_t depthSampleMask[3] = {};
    // What render textures may be: non-power-of-two sides (0 none, 1 restricted, 2 full); the
    // dimensions that can be targets (volumes perhaps only for random writes); formats 1 and 3
    // rendered as real depth textures; multisampled 2D arrays, and the device resolving
    // multisampled 2D textures or arrays by itself; mip maps, and volumes without them.
    int32_t npotRenderTextureSupport = 2;
    bool hasRenderToCubemap = true;
    bool hasRenderTo3D = true;
    bool hasRenderTo3DOnlyRandomWrite = false;
    bool hasRenderTo2DArray = true;
    bool hasRenderToCubeArray = true;
    bool hasNativeDepthTexture = true;
    bool hasMultiSample2DArray = false;
    bool hasMultiSampleAutoResolve = false;
    bool hasMultiSampleAutoResolve2DArray = false;
    bool hasRenderTextureMipMaps = true;
    bool hasVolumeRenderTextureWithoutMipMaps = false;
    // Instancing's world-to-object arrays are computed on the CPU (no back end derives them in
    // its shaders).
    bool instancingNeedsWorldToObject = true;
    // What the immediate draws ask of the device: instanced and indirect procedural draws; whether
    // the device's clear stays inside the viewport (glClear does not: it follows the scissor), and
    // whether every clear must be drawn as a quad.
    bool hasInstancing = false, hasDrawIndirect = false;
    bool clearHonoursViewport = false, needsQuadClears = false;
    // Scaled by 1e-6, how far short of the far plane an infinite projection puts infinity.
    float infiniteProjectionEpsilon = 1.0f;
    // Dynamic font glyphs are written into the texture's CPU image and the texture applied (true),
    // or straight into the device texture by sub-image uploads (false: the glyphs then live on the
    // device only and are made again after a lost context).
    bool updateFontTexturesThroughImage = true;
    // Handed to the canvas geometry job as its copy-loop selector.
    uint8_t canvasGeometryJobMode = 0;
    std::string rendererString, vendorString, versionString, deviceVersionString, driverVersionString;
    // What the driver reports of the device itself (the device-info event sends them); 0 where it
    // reports nothing: OpenGL ES has no query for the PCI ids, and memory only through vendor
    // extensions.
    int32_t vendorID = 0, rendererID = 0;
    int32_t graphicsMemoryMB = 0;
    bool supportsShadows = false;
    // What shadow maps need: render textures at all; comparison sampling of depth maps (format
    // 3); a device of the lowest API class (OpenGL ES 2), whose point-light maps encode depth
    // in colour format 0; shadow maps that are always filtered bilinearly.
    bool hasRenderTextures = true;
    bool hasNativeShadowMap = false;
    bool lowestAPIClass = false;
    bool alwaysFilterShadowMaps = false;
    // The deferred path's re-draw of its forward left-overs into the G-buffer depth asks for a
    // global depth bias of (1, 0) so the re-drawn depth does not fight the G-buffer's. No
    // detected device sets it.
    bool depthBiasForLeftOverDepth = false;

    // OpenGL and OpenGL ES.
    struct GL
    {
        int32_t glLevel = 0;
        int32_t glVersionMajor = 0, glVersionMinor = 0, glesVersion = 0;
        bool forceClamped = false;
        bool isVideoCore = false, isPowerVR = false, isMali = false, isAdreno = false, isTegra = false, isIntel = false, isNVIDIA = false,
             isAMD = false, isVivante = false, isLegacyMobileGPU = false;
        bool needsAdrenoTargetWorkaround = false, needsTiledGPUClearWorkaround = false;
        bool hasComputeShaders = false;
        int32_t maxComputeBufferBindings = 0, maxAtomicCounterBufferBindings = 0, maxComputeBufferInputs = 0;
        bool hasDrawIndirect = false, hasBaseVertex = false, hasGeometryShaders = false, hasTessellation = false, hasProgramPointSize = false;
        int32_t maxTransformFeedbackBuffers = 0;
        bool hasGPUSkinning = false;
        int32_t maxVertexUniformComponents = 0;
        bool hasUniformBuffers = false;
        int32_t maxUniformBlockSize = 0, maxUniformBufferBindings = 0;
        bool hasInstancing = false;
        int32_t maxVertexAttribs = 15;
        bool hasHighpFragment = false, hasShaderTextureLod = false, hasClipDistance = false, hasES3Compatibility = false,
             hasES31Compatibility = false, hasMultiview = false, hasMultiviewMSAA = false;
        bool hasSeparateBlendPerTarget = false, hasBlendMinMax = false, hasAdvancedBlend = false, hasAdvancedBlendCoherent = false,
             hasTimerQuery = false, hasDisjointTimerQuery = false, hasDebugLabel = false, hasNVDepthNonlinear = false,
             hasNVCoverageSample = false, hasStereo = false;
        bool hasSRGB = false, hasSRGBDecode = false, hasTextureMaxLevel = false;
        int32_t npotSupport = 0;
        bool hasTextureStorage = false, hasSparseTextures = false, hasTextureBuffer = false;
        int32_t textureSwizzleSupport = 0;
        bool has3DTextures = false, has2DArrayTextures = false, hasCubeArrayTextures = false, hasDirectStateAccess = false,
             hasCopyImage = false, hasHalfLinearFiltering = false, hasFloatLinearFiltering = false, hasSamplerObjects = false,
             hasInternalFormatQuery = false;
        int32_t maxTextureUnits = 8;
        bool hasVertexTextures = false;
        int32_t maxAnisotropy = 1;
        bool hasAnisotropicFiltering = false, hasShadowSamplers = false, hasDepthTextures = false, hasPackedDepthStencil = false,
             noDepthCubemap = false, hasDepthStencilTextures = false, hasDepth24 = false;
        bool hasMSAARenderToTexture = false, hasMSAA = false;
        int32_t maxSamples = 1;
        bool hasInvalidateFramebuffer = false, hasFramebufferBlit = false, hasMSAAResolve = false, hasScaledMSAABlit = false;
        uint32_t attachFramebufferTarget = 0x8D40; // GL_FRAMEBUFFER
        bool hasMRT = false, hasFboRenderMipmap = false, hasImplementationReadFormat = false, hasMapBuffer = false,
             hasMapBufferRange = false, hasCopyBuffer = false;
        int32_t bufferCopyMode = 1;
        bool hasHalfFloatVertex = false, useLargeDynamicVBO = false, hasSRGBWriteControl = false, srgbWritePerTarget = false,
             clearBackBufferOnPresent = false, needsDrawBufferNone = false;
        bool hasTextureBaseLevel = false, hasTextureLodBias = false, hasSeamlessCubemap = false, hasPolygonMode = false,
             hasClearDepthf = false, useVertexArrayObjects = false, isGLES = false, isESLevel = false, isES2Level = false,
             isDesktopLevel = false;
    } gl;
};

typedef GraphicsCaps GraphicsCapabilities;

GraphicsCaps& GetGraphicsCapabilities();

// The graphics-capabilities-ready list of GlobalCallbacks, invoked every time the capabilities are
// complete (after each device creation): what other subsystems cache from them is copied there.
// Main thread.
CallbackList<>& GetGraphicsCapsFinishedCallbacks();
// The rendering-path step of the record; the installed derivation of dependent flags
// (GfxDeviceSetupServices::finishGraphicsCapabilities) runs inside it, before the callbacks.
void FinishGraphicsCapabilities();
