// The legacy deferred lighting path (rendering path 2): a base pass writes every object's
// normals and specular power into "Deferred NormalsSpec", the lights are drawn into a light
// buffer ("Light Buffer") with the deferred paths' light shapes and stencil scheme, and a final
// pass draws every object again reading that buffer. Objects without such passes go to the
// left-over list the caller draws forward. Main thread, inside one camera's render.
#pragma once

#include "Runtime/RenderLoops/DeferredRenderLoop.h"

// The deferred order with one more tie-break: equal static-batch words and distances put the
// larger batch order first.
bool CompareLegacyDeferredObjects(const RenderObjectData& a, const RenderObjectData& b, const RenderNode* nodes, bool frontToBack);

// The subshader an object draws with on this path (its own, else its shader's legacy one).
int32_t LegacyDeferredSubShader(const RenderObjectData& object);

// The same contract as DoDeferredRenderLoop; false when the camera could not render this way.
bool DoLegacyDeferredLighting(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& leftOvers,
                              CullResults& results, DeferredOutputs& out);

// The path's lighting material, made from the graphics settings on each render and kept in a
// process-wide slot until the shutdown clean-up (registered in the static clean-up table) empties it.
class Material;
Material* GetLegacyDeferredLightingMaterial();
void CleanupLegacyDeferredLighting(void*);
