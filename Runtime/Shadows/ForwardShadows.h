// The shadow seam of the render loops: once per camera render, before its opaque objects draw,
// each shadowed light of the cull gets its shadow map (a directional light with cascades its
// screen-space mask) into the camera's shadow map cache; the lit passes then ask for one light's
// shadow state. The loops call the same two functions whatever their path.
//
// Main thread (the render loops' set-up, before their render jobs copy the shader state).
#pragma once

#include <cstddef>
#include <cstdint>

class Camera;
class CullResults;
class ShadowMapJobHeader;
struct CameraShadowMapRecord;
struct GlobalShaderContext;
struct MinMaxAABB;

// Each shadowed active light's receivers' bounds (indexed like the cull's active lights), as the
// forward loop gathers them from its objects' light blocks: a light whose box is empty, or that
// lies past the end of the array, has no receiver and makes no map. After the shadow passes the
// camera's render target, viewport, scissor and matrices are as they were. Lights already in the
// cache are left.
void RenderForwardShadowMaps(Camera& camera, CullResults& results, const MinMaxAABB* receiverBounds, size_t lightCount, GlobalShaderContext& keywordState);

// The map of the active light of that index drawn from its caster job into out (a directional
// light's screen-space mask when the camera resolves one, in its place); the device's targets,
// viewport and matrices come back as they were. False when no map could be had. The caller
// keeps the map: in the camera's cache, or back to the temporary pool.
bool RenderLightShadowMap(Camera& camera, CullResults& results, int32_t lightIndex, ShadowMapJobHeader& job, GlobalShaderContext& keywordState,
                          CameraShadowMapRecord& out);

// The shadow state the lit passes read for the active light of that index: "_ShadowMapTexture",
// the world-to-shadow matrices and cascade constants, "_LightShadowData", the fade centre, a
// point light's position and range, the soft-shadow offsets and the shadow keywords. False (the
// keywords cleared) when the light has no map this render.
bool SetupLightShadows(Camera& camera, const CullResults& results, int32_t lightIndex, GlobalShaderContext& keywordState);
// The same from a map the caller holds (null: none).
bool SetupLightShadowsFromRecord(Camera& camera, const CullResults& results, int32_t lightIndex, const CameraShadowMapRecord* record,
                                 GlobalShaderContext& keywordState);

// The camera's depth texture is wanted for a screen-space mask when a light casts in this cull.
bool AnyActiveLightCastsShadows(const CullResults& results);
