// The render-buffer ID map: the one process-wide table from a render buffer's ID (the texture ID
// its render texture gave the buffer) to the buffer's surface. Exists from the main device's
// creation to its destruction; render textures enter their surfaces as they make them and take
// them out as they release them. Main thread only.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

void CreateRenderBufferIdMap();
void DestroyRenderBufferIdMap();
bool IsRenderBufferIdMapCreated();

// Without the map (no device), for ID 0 (no texture) or the map's reserved keys (-1, -2),
// nothing is entered or found.
void SetRenderBufferSurface(TextureID id, RenderSurfaceBase* surface);
void EraseRenderBufferSurface(TextureID id);
RenderSurfaceBase* FindRenderBufferSurface(TextureID id);
