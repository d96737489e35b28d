// Drawing outside the render loops, with whatever shader pass is set: one mesh "now" (with or
// without a world matrix), procedural geometry without vertex buffers (direct and indirect), and
// clearing the current render target, by a quad of the built-in clear shader where the device's
// clear would not do. Stands on the meshes, the shader runtime's pass application and the
// device's immediate mode. Main thread (the device records for its render thread when it has
// one). The textured screen quad of the same family is Blit.h's DrawBlitQuad.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class GfxDevice;
class Mesh;
class Shader;
struct RenderSurfaceBase;

// One submesh with the pass set now; a submesh past the end (or negative) draws the last one.
// Nothing when the mesh has no device buffers for the channels.
void DrawMeshNow(GfxDevice& device, uint32_t channels, Mesh& mesh, int32_t subMesh, Mesh* additionalStreams = nullptr);
// The same under a world matrix (restored afterwards); submesh -1 draws every submesh in order.
void DrawMeshNowWithMatrix(GfxDevice& device, uint32_t channels, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMesh);
void DrawMeshNowWithPose(GfxDevice& device, uint32_t channels, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation, int32_t subMesh);
// Submesh 0 of the mesh. Devices of renderer kind 16 (Metal) and 18 draw it from a chunk of
// their dynamic buffer: every vertex with the requested channels the mesh has, packed in channel
// order, and the submesh's 16-bit indices; every other device draws it as DrawMeshNow does.
// Nothing for a mesh without indices, or when no chunk can be had.
void DrawMeshThroughDynamicBuffer(GfxDevice& device, uint32_t channels, Mesh& mesh);

// Vertex count x instance count vertices without buffers; more than one instance needs
// instancing ("Can't do instanced Graphics.DrawProcedural" otherwise).
void DrawProcedural(GfxDevice& device, PrimitiveTopology topology, int32_t vertexCount, int32_t instanceCount);
// The arguments come from the buffer at the byte offset.
void DrawProceduralIndirect(GfxDevice& device, PrimitiveTopology topology, ComputeBufferID buffer, uint32_t argumentOffset);

// Clears the current target (flags: 1 colour, 2 depth, 4 stencil): with the device's clear when
// it covers exactly the viewport, else with a quad (of the given clear shader, else the built-in one).
void ClearRenderTarget(GfxDevice& device, uint32_t flags, const ColorRGBA& colour, float depth, int32_t stencil, Shader* clearShader = nullptr);
// Draws the clear quad over the viewport with pass (flags & 7) of the clear shader (the built-in
// one when none is given); nothing when it is missing or has not exactly 8 passes. The quad lies
// on the far plane, so a depth clear writes the far depth. The stencil value reaches the pass as
// the float kClearStencilProperty of the draw's own sheet: the clear shader's stencil passes
// replace the stencil with it.
void ClearWithQuad(GfxDevice& device, uint32_t flags, const ColorRGBA& colour, int32_t stencil, Shader* clearShader = nullptr);
// The property a clear shader's stencil reference reads.
constexpr const char* kClearStencilProperty = "orvex_ClearStencil";

// Binds the surfaces as the render targets with the load and store actions they carry, which
// then read 0 on the surfaces (an action applies to one binding). At most 8 colour surfaces.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int32_t colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int32_t mipLevel,
                                  int32_t cubeFace, int32_t depthSlice, uint32_t flags);
