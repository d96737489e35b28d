// The engine functions the shell calls for its system rendering surfaces: engine surfaces made
// over the shell's GL objects, the settings that shape those objects, pointing the back buffer
// at them, copying an off-screen target into the display at present, and letting them go. Main
// thread, with the main context current. The Metal variants belong to the Metal back end.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct RenderSurfaceDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t reserved = 1; // the shell always passes 1
    int32_t samples = 1;
    bool backBuffer = true;
};

// The settings and engine services these functions read, installed by their owners.
struct RenderingSurfaceServices
{
    bool (*disableDepthAndStencilBuffers)() = nullptr; // player setting
    bool (*hasQualitySettings)() = nullptr;
    int (*qualityAntiAliasing)() = nullptr;
    bool (*linearColorSpace)() = nullptr;
    bool (*screenshotRequested)() = nullptr;
    void (*captureScreenshot)() = nullptr;
    // Every camera rendering into one of the surfaces goes back to the back buffer.
    void (*releaseCamerasTargeting)(RenderSurfaceBase* color, RenderSurfaceBase* depth) = nullptr;
    // The screen manager's lower-resolution blit texture: its ID, and where its size goes.
    TextureID (*lowerResBlitTexture)() = nullptr;
    void (*setBlitTextureSize)(int width, int height, float texelX, float texelY) = nullptr;
    RenderSurfaceBase* (*createMetalDummySurface)(bool color, const RenderSurfaceDesc& desc) = nullptr;
};
RenderingSurfaceServices& GetRenderingSurfaceServices();

bool EngineDisableDepthAndStencilBuffers();
int EngineDesiredMSAASampleCount(int defaultSamples);
bool EngineSRGBRequested();
bool EngineIsScreenshotRequested();
void EngineCaptureScreenshot();

RenderSurfaceBase* EngineCreateRenderSurfaceGLES(RenderSurfaceBase* surface, bool color, uint32_t glTexture, uint32_t glRenderbuffer, int format,
                                                 const RenderSurfaceDesc& desc);
RenderSurfaceBase* EngineCreateDummySurface(RenderSurfaceBase* surface, bool color, const RenderSurfaceDesc& desc);
void EngineDestroyRenderSurface(RenderSurfaceBase* surface);
void EngineSetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void EngineReleaseSurfaceFromCameras(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void EngineBlitToBackBuffer(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth);
