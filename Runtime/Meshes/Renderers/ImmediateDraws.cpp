/*
 * Issues draws and clears straight to the device, outside any render loop. The mesh calls funnel
 * down: a pose becomes a matrix, the matrix is set for the length of a scope, and DrawMeshNow
 * submits one submesh range. The dynamic buffer path instead copies the mesh into a chunk,
 * releases it and then draws it, and falls back to DrawMeshNow on other renderer kinds. Clearing
 * picks between the device's clear and a quad drawn with a clear shader. The procedural draws
 * update the frame counters themselves.
 */
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"

#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/Meshes/Data/VertexData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"

#include <algorithm>
#include <cstring>

namespace immediatedraws_detail
{
// One pass for each combination of the three flag bits, so flags & 7 is a valid pass index once
// the count has been checked.
enum { kClearShaderPassCount = 8 };

// The device's world matrix is put back however the draw ends.
class ImmediateWorldMatrixScope
{
public:
    // The initialiser list saves the current matrix before the body replaces it.
    ImmediateWorldMatrixScope(GfxDevice& device, const Matrix4x4f& matrix) : m_Device(device), m_Saved(device.GetWorldMatrix())
    {
        device.SetWorldMatrixAndType(matrix, ComputeTransformType(matrix, 0.00001f));
    }
    ~ImmediateWorldMatrixScope() { m_Device.SetWorldMatrix(m_Saved); }
    // Not copyable: a second instance would write the saved matrix back a second time.
    ImmediateWorldMatrixScope(const ImmediateWorldMatrixScope&) = delete;
    ImmediateWorldMatrixScope& operator=(const ImmediateWorldMatrixScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_Saved;
};

void CountProceduralDraw(GfxDevice& device, int32_t vertices)
{
    GfxDeviceStats::Counters& c = device.GetFrameStats().m_Counters;
    c.batches += 1;
    c.calls += 1;
    c.primitives += vertices;
    c.triangles += vertices;
    c.vertices += vertices;
}
} // namespace immediatedraws_detail

using namespace immediatedraws_detail;

void DrawMeshNow(GfxDevice& device, uint32_t channels, Mesh& mesh, int32_t subMesh, Mesh* additionalStreams)
{
    MeshBuffers buffers;
    if (!mesh.GetMeshBuffers(buffers, channels, additionalStreams))
        return;
    // Zero has to be ruled out before count - 1 below, which would wrap to a huge index. With 3
    // submeshes, a request for 5 or for -1 ends at index 2.
    const uint32_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return; // nothing to take a range from
    // Unsigned: a negative submesh is a huge one and selects the last.
    const uint32_t index = std::min(static_cast<uint32_t>(subMesh), count - 1);
    // Tessellation stages work on patches rather than strips, so the range is asked for with
    // strips replaced when a hull or domain program is active.
    const bool replaceStrips = device.HasActiveProgram(kShaderHull) || device.HasActiveProgram(kShaderDomain);
    const DrawRange range = mesh.GetSubMeshDrawRange(index, replaceStrips);
    if (range.indexCount == 0)
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration, channels);
}

void DrawMeshNowWithMatrix(GfxDevice& device, uint32_t channels, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMesh)
{
    // Lives to the end of the function, so the early return and the loop both draw under the
    // matrix and restore it afterwards.
    ImmediateWorldMatrixScope world(device, matrix);
    // -1 has to be caught here: DrawMeshNow would take it for the last submesh instead of all of
    // them.
    if (subMesh != -1)
    {
        DrawMeshNow(device, channels, mesh, subMesh);
        return;
    }
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
        DrawMeshNow(device, channels, mesh, static_cast<int32_t>(i));
}

void DrawMeshNowWithPose(GfxDevice& device, uint32_t channels, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation, int32_t subMesh)
{
    Matrix4x4f matrix;
    QuaternionToMatrix(rotation, matrix);
    // The position goes into the fourth column after the rotation is written, which gives a
    // rotation followed by a translation, without scale.
    matrix.Get(0, 3) = position.x;
    matrix.Get(1, 3) = position.y;
    matrix.Get(2, 3) = position.z;
    DrawMeshNowWithMatrix(device, channels, mesh, matrix, subMesh);
}

void DrawMeshThroughDynamicBuffer(GfxDevice& device, uint32_t channels, Mesh& mesh)
{
    const SharedMeshData& data = mesh.GetMeshData();
    if (data.GetIndexCount() == 0 || mesh.GetSubMeshCount() == 0)
        return;
    // Kind 18 is the other renderer that copies meshes into its dynamic buffer; no device of
    // this platform answers it.
    constexpr int32_t kRendererKindCopyingMeshes = 18;
    const int32_t kind = static_cast<int32_t>(device.GetRenderer());
    if (kind != kRendererMetal && kind != kRendererKindCopyingMeshes)
    {
        DrawMeshNow(device, channels, mesh, 0);
        return;
    }
    DynamicVBO* vbo = device.TryGetDynamicVBO();
    const uint32_t vertexCount = data.GetVertexCount();
    if (vbo == nullptr || vertexCount == 0)
        return;

    // The requested channels the mesh has, packed into one stream in channel order.
    const ChannelInfo* source = data.m_VertexData.GetChannels();
    ChannelInfo packed[kShaderChannelCount] = {};
    uint32_t supplied = 0, stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0 || !source[c].IsValid())
            continue;
        // The stride so far is the channel's offset. With 4-byte components, a channel of three
        // followed by one of two get offsets 0 and 12, and the stride ends at 20.
        packed[c] = ChannelInfo{ 0, static_cast<uint8_t>(stride), source[c].format, source[c].dimension };
        stride += GetVertexFormatSize(source[c].format) * source[c].dimension;
        supplied |= 1u << c;
    }
    // Offsets and stride are stored in 8 bits, so a larger layout is refused before the packed
    // channels are used. Zero means that the mesh has none of the requested channels.
    if (stride == 0 || stride > 255)
        return;
    const DrawRange range = mesh.GetSubMeshDrawRange(0, false);
    // Indices are 16 bits wide, so byte 12 is index 6; with 6 indices the range ends at 12, which
    // must not exceed the mesh's index count. This keeps the memcpy below inside the index data.
    if (range.indexCount <= 0 || static_cast<size_t>(range.firstIndexByte) / 2 + static_cast<size_t>(range.indexCount) > data.GetIndexCount())
        return;
    const uint32_t indexCount = static_cast<uint32_t>(range.indexCount);
    DynamicVBOChunkHandle chunk;
    if (!vbo->GetChunk(stride, vertexCount, indexCount, range.topology, &chunk) || chunk.vertexData == nullptr || chunk.indexData == nullptr)
        return;
    VertexStreamInfo streams[kMaxVertexStreams] = {};
    streams[0].channelMask = supplied;
    streams[0].stride = static_cast<uint8_t>(stride);
    VertexData view;
    // The view lies directly over the chunk's memory, so CopyChannels writes the packed vertices
    // in place.
    view.InitView(chunk.vertexData, static_cast<size_t>(stride) * vertexCount, vertexCount, packed, streams);
    // All vertices are copied, not just those the submesh uses, because its indices are copied
    // unchanged and must still point at the same vertices.
    VertexData::CopyChannels(vertexCount, supplied, data.m_VertexData, view);
    std::memcpy(chunk.indexData, data.GetIndexData() + range.firstIndexByte / 2, static_cast<size_t>(indexCount) * 2);
    // Both copies must be finished by now; the chunk is drawn only after its release.
    vbo->ReleaseChunk(&chunk, vertexCount, indexCount);

    DynamicVBODrawRange drawn;
    // The counts describe the chunk after its release: 8 quad indices are two quads, drawn as 8 /
    // 4 * 6 = 12 indices.
    drawn.stride = stride;
    drawn.vertexCount = vertexCount;
    // A quad chunk is drawn as the triangles its commit made of it.
    drawn.indexCount = range.topology == kPrimitiveQuads ? indexCount / 4 * 6 : indexCount;
    // Looked up from the packed layout, since the mesh's own offsets and streams do not describe
    // the chunk.
    VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(packed);
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(device, supplied) : nullptr;
    vbo->DrawChunk(chunk, channels, supplied, declaration, &drawn, 1);
}

void DrawProcedural(GfxDevice& device, PrimitiveTopology topology, int32_t vertexCount, int32_t instanceCount)
{
    // A single instance needs no instancing support and goes through on any device.
    if (instanceCount > 1 && !GetGraphicsCapabilities().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device.DrawWithoutVertices(topology, vertexCount, instanceCount);
    // Counted over all instances: 3 vertices in 4 instances add 12.
    CountProceduralDraw(device, vertexCount * instanceCount);
}

void DrawProceduralIndirect(GfxDevice& device, PrimitiveTopology topology, ComputeBufferID buffer, uint32_t argumentOffset)
{
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    // Tested before the buffer, so a device without support reports that even when the buffer is
    // also invalid.
    if (!caps.hasInstancing || !caps.hasDrawIndirect)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (buffer == 0)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    device.DrawWithoutVerticesIndirect(topology, buffer, argumentOffset);
    // The vertex count lies in the device's buffer: each counter grows by one.
    CountProceduralDraw(device, 1);
}

void ClearRenderTarget(GfxDevice& device, uint32_t flags, const ColorRGBA& colour, float depth, int32_t stencil, Shader* clearShader)
{
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    if (!caps.clearHonoursViewport)
    {
        const int32_t mip = device.GetActiveMipLevel();
        // The viewport is compared with the size of the active mip: 1024 at mip 3 is 128. The
        // lower bound of 1 covers small targets, where 4 >> 3 would give 0.
        const int32_t width = std::max(1, device.GetActiveTargetWidth() >> mip), height = std::max(1, device.GetActiveTargetHeight() >> mip);
        const RectInt viewport = device.GetViewport();
        // On these devices the clear does not keep to the viewport, so it is usable only when the
        // viewport is the whole mip level.
        if (viewport.x != 0 || viewport.y != 0 || viewport.width != width || viewport.height != height)
        {
            ClearWithQuad(device, flags, colour, stencil, clearShader);
            return;
        }
    }
    // Such devices take the quad even when the viewport covers the whole target.
    if (caps.needsQuadClears)
    {
        ClearWithQuad(device, flags, colour, stencil, clearShader);
        return;
    }
    const float rgba[4] = { colour.r, colour.g, colour.b, colour.a };
    device.Clear(flags, rgba, depth, stencil);
}

void ClearWithQuad(GfxDevice& device, uint32_t flags, const ColorRGBA& colour, int32_t stencil, Shader* clearShader)
{
    Shader* shader = clearShader != nullptr ? clearShader : Shader::GetClearShader();
    if (shader == nullptr)
        return;
    // Parsing comes first, as the runtime shader is fetched from its result.
    shader->ParseIfNeeded();
    const ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
    const ShaderLab::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // Pass n clears what flags n ask for: anything but the full set of 8 is not this shader.
    if (sub == nullptr || sub->GetPassCount() != kClearShaderPassCount)
        return;

    GfxDeviceMatrixScope matrices(device);
    // The depth range ends at 100, which puts the quad's z of -100 on the far plane.
    LoadOrthoMatrices(device, -1.0f, 100.0f);
    ShaderLab::SubProgram* chosen[ShaderLab::kStageCount];
    // The stencil value as the draw's own property: the globals stay as they are.
    static const FastPropertyName s_StencilName = FastPropertyName::IndexOf(kClearStencilProperty);
    ShaderPropertySheet values(kMemTempAlloc);
    values.SetFloat(s_StencilName, static_cast<float>(stencil));
    // The low three bits choose the pass: colour and stencil, 1 + 4, take pass 5. The result is
    // the set of vertex channels the pass wants; a negative one is turned into no channels below.
    const int32_t channels = sub->GetPass(static_cast<int32_t>(flags & 7))->ApplyPass(0, &values, GetGlobalShaderContext(), shader, nullptr, chosen);
    SRGBWriteScope sRGBWrite(device);
    device.ImmBegin(kPrimitiveQuads, channels < 0 ? 0u : static_cast<uint32_t>(channels));
    device.ImmColor(colour.r, colour.g, colour.b, colour.a);
    // The four corners go around the unit square, which these matrices map onto the whole
    // viewport.
    device.ImmVertex(0.0f, 0.0f, -100.0f);
    device.ImmVertex(0.0f, 1.0f, -100.0f);
    device.ImmVertex(1.0f, 1.0f, -100.0f);
    device.ImmVertex(1.0f, 0.0f, -100.0f);
    device.ImmEnd();
}

void SetRenderTargetsFromSurfaces(GfxDevice& device, int32_t colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int32_t mipLevel,
                                  int32_t cubeFace, int32_t depthSlice, uint32_t flags)
{
    RenderTargetBinding binding;
    // Keeps the loop inside the binding's arrays. A negative count becomes 0, and the colour array
    // is then not read at all.
    binding.colorCount = std::clamp(colorCount, 0, int32_t(kMaxSupportedRenderTargets));
    for (int32_t i = 0; i < binding.colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors[i];
        binding.color[i] = surface;
        // An empty slot keeps its position, so the surfaces after it stay at their own target
        // index.
        if (surface == nullptr)
            continue;
        binding.colorLoadAction[i] = surface->loadAction;
        binding.colorStoreAction[i] = surface->storeAction;
        // Reset only after both actions are copied. A surface listed in two slots therefore hands
        // its actions to the first, and the second gets 0.
        surface->loadAction = surface->storeAction = 0;
    }
    binding.depth = depth;
    if (depth != nullptr)
    {
        binding.depthLoadAction = depth->loadAction;
        binding.depthStoreAction = depth->storeAction;
        // The depth surface gives up its actions in the same way, so binding it again without
        // setting new ones passes 0.
        depth->loadAction = depth->storeAction = 0;
    }
    binding.mipLevel = mipLevel;
    binding.cubemapFace = cubeFace;
    binding.depthSlice = depthSlice;
    binding.flags = flags;
    device.SetRenderTargets(binding);
}
