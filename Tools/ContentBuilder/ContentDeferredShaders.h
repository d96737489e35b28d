// The content's shaders of the deferred paths: the deferred shading shader (pass 0 one light,
// pass 1 the final pass), the deferred reflections (pass 0 a probe, pass 1 the composite), the
// legacy deferred lighting (pass 0 LDR, pass 1 HDR), "Hidden/Internal-CombineDepthNormals", the
// motion-vector shader (object motion, then camera motion with a shared or an own depth buffer)
// and a lit test shader whose "DEFERRED" and forward passes light alike (and which casts
// shadows). The light passes have shadowed variants under the shadow keywords. Main thread.
#pragma once

#include "Tools/ContentBuilder/ContentShaders.h"

#include <vector>

extern const char* const kContentDeferredShadingShaderName;
extern const char* const kContentDeferredReflectionsShaderName;
extern const char* const kContentLegacyDeferredShaderName;
extern const char* const kContentMotionVectorsShaderName;
extern const char* const kContentLitTestShaderName;

// In the order they join the shader name map.
const std::vector<ContentShaderSource>& GetContentDeferredShaderSources();
