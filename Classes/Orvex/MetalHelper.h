// Metal buffers of one display surface: the view's Metal layer and its per-frame drawable, an
// optional off-screen colour texture (plain or backed by a CoreVideo pixel buffer), an optional
// multisampled colour texture, depth and stencil textures, and the engine's render surfaces over
// them; plus the hooks through which the Metal device reaches the displays. Building runs on the
// main thread; the frame begin, end and present steps on the thread that executes the device.
#pragma once

#include "Classes/Orvex/DisplayManager.h"

void InitRenderingMTL();
void CreateScreenLayerMTL(OrvexDisplaySurfaceMTL* surface);
void ReleaseScreenDrawableTextureMTL(OrvexDisplaySurfaceMTL* surface);
void CreateTargetTexturesMTL(OrvexDisplaySurfaceMTL* surface);
void DestroyTargetTexturesMTL(OrvexDisplaySurfaceMTL* surface);
void CreateDepthTexturesMTL(OrvexDisplaySurfaceMTL* surface);
void DestroyDepthTexturesMTL(OrvexDisplaySurfaceMTL* surface);
void BindEngineSurfacesMTL(OrvexDisplaySurfaceMTL* surface);
void ReleaseEngineSurfacesMTL(OrvexDisplaySurfaceMTL* surface);
void BeginDisplayFrameMTL(OrvexDisplaySurfaceMTL* surface);
void EndDisplayFrameMTL(OrvexDisplaySurfaceMTL* surface);
void PreparePresentMTL(OrvexDisplaySurfaceMTL* surface);
void PresentScreenMTL(OrvexDisplaySurfaceMTL* surface);
bool SupportsSampleCountMTL(mtl::Device* device, uint32_t count);

// Engine render surfaces over Metal textures (each kept with a reference of the surface's own).
RenderSurfaceBase* EngineCreateColorSurfaceMTL(RenderSurfaceBase* existing, mtl::Texture* texture, mtl::Texture* resolve,
                                               const RenderSurfaceDesc& desc);
RenderSurfaceBase* EngineCreateDepthSurfaceMTL(RenderSurfaceBase* existing, mtl::Texture* depth, mtl::Texture* stencil,
                                               const RenderSurfaceDesc& desc);
// The Metal back end of EngineCreateDummySurface for a new surface (the shell itself resets and
// destroys its surfaces through EngineCreateDummySurface and EngineDestroyRenderSurface).
RenderSurfaceBase* CreateDummySurfaceMTL(bool color, const RenderSurfaceDesc& desc);

// Gives the Metal device the shell's side: the system device, the main display's queue and
// surfaces, and the displays' frame begin and end. The device's present (with the frame's
// statistics) presents the displays (through present, normally the frame driver's present
// callback; null: every display presents); the frame end then drops their drawables.
void InstallMetalDisplayHooks(void (*present)());
