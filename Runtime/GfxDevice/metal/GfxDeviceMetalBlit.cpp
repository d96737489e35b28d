// The shader blits (format-converting copies and the final blit into the drawable) and the
// clear quad drawn inside an open pass, on the Metal device.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/Core/Logging.h"

#include <cstring>
#include <string>

namespace gfxdevicemetalblit_detail
{
// Each vertex packs its clip-space position in xy and its texture coordinate in zw, so the quad
// needs one float4 attribute and no matrices. The linear, clamped sampler scales the image when
// source and destination differ in size. FinalBlitTexture looks the two functions up by these
// names.
const char kBlitLibrarySource[] = R"(#include <metal_stdlib>
using namespace metal;
struct BlitVertex { float4 position [[attribute(0)]]; };
struct BlitOutput { float4 position [[position]]; float2 uv; };
vertex BlitOutput vprog(BlitVertex in [[stage_in]])
{
    BlitOutput out;
    out.position = float4(in.position.xy, 0.0, 1.0);
    out.uv = in.position.zw;
    return out;
}
fragment half4 fshader(BlitOutput in [[stage_in]], texture2d<half> source [[texture(0)]])
{
    constexpr sampler blitSampler(address::clamp_to_edge, filter::linear);
    return source.sample(blitSampler, in.uv);
}
)";

// The Globals block is two 4x4 matrices, 64 bytes each, which ClearWithQuad describes by hand in
// vertexLayout as offsets 0 and 64 of a 128-byte buffer at index 0. Attributes 0 and 1 likewise
// have to agree with its SetInputSlot calls, so a change here needs the same change there.
const char kClearLibrarySource[] = R"(#include <metal_stdlib>
using namespace metal;
struct Globals { float4x4 hlslcc_mtx4x4orvex_ObjectToWorld[1]; float4x4 hlslcc_mtx4x4orvex_MatrixVP[1]; };
struct ClearInput { float4 position [[attribute(0)]]; half4 color [[attribute(1)]]; };
struct ClearOutput { float4 position [[position]]; half4 color; };
vertex ClearOutput mtlClearVertexShader(ClearInput in [[stage_in]], constant Globals& globals [[buffer(0)]])
{
    ClearOutput out;
    out.position = globals.hlslcc_mtx4x4orvex_MatrixVP[0] * (globals.hlslcc_mtx4x4orvex_ObjectToWorld[0] * in.position);
    out.color = in.color;
    return out;
}
fragment half4 mtlClearFragmentShader(ClearOutput in [[stage_in]]) { return in.color; }
)";

// The full-target quad of the blit: {x, y, u, v} per vertex.
const float kBlitQuad[16] = { -1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0 };
// Triangles 0-1-2 and 2-3-0 share the diagonal from bottom right to top left. In kBlitQuad y = 1
// goes with v = 0, since Metal textures start at the top row, so the picture arrives upright.
const uint16_t kQuadIndices[6] = { 0, 1, 2, 2, 3, 0 };
} // namespace gfxdevicemetalblit_detail

using namespace gfxdevicemetalblit_detail;

// Holds what FinalBlitTexture needs between calls. The functions, buffers and vertex descriptor
// are made once, while the pipeline is replaced whenever the destination's pixel format differs
// from the one it was made for.
struct GfxDeviceMetal::FinalBlitter
{
    mtl::Function* vertexFunction = nullptr;
    mtl::Function* fragmentFunction = nullptr;
    mtl::Buffer* vertices = nullptr;
    mtl::Buffer* indices = nullptr;
    mtl::VertexDescriptor* vertexDescriptor = nullptr;
    mtl::RenderPipelineState* pipeline = nullptr;
    // The format that the pipeline was last attempted for. Starting as invalid makes the first
    // blit to a destination with a real format build one.
    mtl::PixelFormat pipelineFormat = mtl::PixelFormatInvalid;
    mtl::Texture* destination = nullptr; // retained
    // Tells that the one-time setup was attempted, not that it succeeded.
    bool built = false;

    ~FinalBlitter()
    {
        mtl::SafeRelease(vertexFunction);
        mtl::SafeRelease(fragmentFunction);
        mtl::SafeRelease(vertices);
        mtl::SafeRelease(indices);
        mtl::SafeRelease(vertexDescriptor);
        mtl::SafeRelease(pipeline);
        mtl::SafeRelease(destination);
    }
};

// While the clear quad is drawn, m_Programs and m_Layouts point at these members, so they have to
// stay alive until ClearWithQuad has put the former pointers back.
struct GfxDeviceMetal::ClearResources
{
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    ProgramParamLayout vertexLayout;
    ProgramParamLayout fragmentLayout;
    // 0x5 has bits 0 and 2 set, the two channels that ClearWithQuad assigns to shader attributes 0
    // and 1.
    uint32_t channelMask = 0x5; // the immediate-mode channels of the quad: position and colour
    ~ClearResources()
    {
        delete vertex;
        delete fragment;
    }
};

// The unique_ptr members delete through these functors. The delete has to stand below the struct
// definitions, because deleting a type that is still incomplete would not run its destructor
// properly.
void GfxDeviceMetal::FinalBlitterDeleter::operator()(FinalBlitter* blitter) const { delete blitter; }
void GfxDeviceMetal::ClearResourcesDeleter::operator()(ClearResources* resources) const { delete resources; }

// Both sets are made again on demand. The blit destination goes with the blitter, though, so final
// blits draw nothing until SetFinalBlitDestination is called again.
void GfxDeviceMetal::ReleaseBlitAndClearResources()
{
    m_FinalBlitter.reset();
    m_ClearResources.reset();
}

void GfxDeviceMetal::SetFinalBlitDestination(mtl::Texture* destination)
{
    if (!m_FinalBlitter)
        m_FinalBlitter = std::unique_ptr<FinalBlitter, FinalBlitterDeleter>(new FinalBlitter());
    // Retaining the new texture before releasing the old one matters when both are the same
    // object: the other order could drop its last reference in between.
    mtl::Retained(destination);
    mtl::SafeRelease(m_FinalBlitter->destination);
    m_FinalBlitter->destination = destination;
}

// The pointer is lent without an extra reference, so a caller that keeps it beyond the next change
// of destination has to retain it.
mtl::Texture* GfxDeviceMetal::GetFinalBlitDestination() const { return m_FinalBlitter ? m_FinalBlitter->destination : nullptr; }

// An ID without a record or without a Metal texture skips the blit silently. Otherwise slice 0 and
// level 0 are copied to slice 0 and level 0 of the destination.
void GfxDeviceMetal::FinalBlit(TextureID texture)
{
    TextureMetal* record = TextureRecord(texture);
    if (record != nullptr && record->texture != nullptr)
        FinalBlitTexture(record->texture, 0, 0, 0, 0);
}

// Ends whatever encoder is open and draws the source over the given slice and level of the
// destination in a pass of its own. The earlier pass is not reopened here, so the caller must not
// go on using an encoder it fetched before.
void GfxDeviceMetal::FinalBlitTexture(mtl::Texture* source, int srcSlice, int srcLevel, int dstSlice, int dstLevel)
{
    if (!m_FinalBlitter)
        m_FinalBlitter = std::unique_ptr<FinalBlitter, FinalBlitterDeleter>(new FinalBlitter());
    FinalBlitter& b = *m_FinalBlitter;
    // Checked before anything is built or ended, so a blit without source or destination leaves
    // the open pass alone.
    if (source == nullptr || b.destination == nullptr)
        return;
    if (!b.built)
    {
        // Set before compiling, so a library that fails is not compiled again on each blit.
        b.built = true;
        // The minus one leaves out the literal's terminating zero.
        mtl::Library* library = CompileMetalLibrary(m_Device, kBlitLibrarySource, sizeof(kBlitLibrarySource) - 1, true);
        if (library != nullptr)
        {
            b.vertexFunction = library->NewFunctionWithName("vprog");
            b.fragmentFunction = library->NewFunctionWithName("fshader");
            library->Release();
        }
        b.vertices = m_Device->NewBufferWithBytes(kBlitQuad, sizeof(kBlitQuad), 0);
        b.indices = m_Device->NewBufferWithBytes(kQuadIndices, sizeof(kQuadIndices), 0);
        b.vertexDescriptor = static_cast<mtl::VertexDescriptor*>(mtl::ClassNamed("MTLVertexDescriptor")->New());
        b.vertexDescriptor->attributes[0]->format = mtl::VertexFormatFloat4;
        b.vertexDescriptor->attributes[0]->offset = 0;
        b.vertexDescriptor->attributes[0]->bufferIndex = 0;
        // One vertex is four floats, 4 * 4 = 16 bytes. Layout 0 and bufferIndex 0 correspond to
        // slot 0 in the BindBuffer call below.
        b.vertexDescriptor->layouts[0]->stride = 16;
        b.vertexDescriptor->layouts[0]->stepFunction = mtl::VertexStepFunctionPerVertex;
        b.vertexDescriptor->layouts[0]->stepRate = 1;
    }
    const mtl::PixelFormat format = b.destination->GetPixelFormat();
    // A Metal pipeline is tied to the pixel format it renders to, so changing to another
    // destination of the same format keeps the pipeline and a different format replaces it.
    if (format != b.pipelineFormat)
    {
        // Recorded before the attempt, so a failure is printed once and not repeated while the
        // format stays the same.
        b.pipelineFormat = format;
        mtl::SafeRelease(b.pipeline);
        mtl::RenderPipelineDescriptor* d = static_cast<mtl::RenderPipelineDescriptor*>(mtl::ClassNamed("MTLRenderPipelineDescriptor")->New());
        d->sampleCount = 1;
        mtl::RenderPipelineColorAttachmentDescriptor attachment;
        attachment.pixelFormat = format;
        attachment.blendingEnabled = false;
        d->SetColorAttachment(0, attachment);
        d->SetVertexFunction(b.vertexFunction);
        d->SetFragmentFunction(b.fragmentFunction);
        d->SetVertexDescriptor(b.vertexDescriptor);
        d->SetLabel("Final Blit");
        mtl::Error* error = nullptr;
        b.pipeline = m_Device->NewRenderPipelineStateWithDescriptor(*d, &error);
        d->Release();
        if (b.pipeline == nullptr)
            PrintToConsole("Metal: Error creating pipeline state: %s\n%s\n", error != nullptr ? error->localizedDescription.c_str() : "",
                           error != nullptr ? error->localizedFailureReason.c_str() : "");
    }
    mtl::Texture* view = nullptr;
    // The shader samples a plain texture2d at its base level, so another slice, level or texture
    // type is reached through a 2D view. With srcSlice 3 and srcLevel 2 the view covers one level
    // from 2 and one slice from 3, and the shader sees them as the whole texture.
    if (srcSlice != 0 || srcLevel != 0 || source->GetTextureType() != mtl::TextureType2D)
    {
        // This return and the next come before EndEncoder, so a skipped blit does not break up the
        // current pass.
        if (!GetMetalCaps().isSystem9)
        {
            PrintToConsole("Metal: device doesn't support creating texture view with specific slice and level, skipping blit\n");
            return;
        }
        view = source->NewTextureView(source->GetPixelFormat(), mtl::TextureType2D, static_cast<uint32_t>(srcLevel), 1, static_cast<uint32_t>(srcSlice), 1);
        if (view == nullptr)
            return;
        // From here source is only an alias; the reference to give back is the one in view,
        // released after the draw.
        source = view;
    }
    // A command buffer can have only one encoder open at a time, so the render and compute
    // encoders have to end before the blit makes its own.
    EndEncoder();
    m_PassOpen = false;
    EnsureCommandBuffer();
    EndComputeEncoder();
    mtl::RenderPassDescriptor* pass = static_cast<mtl::RenderPassDescriptor*>(mtl::ClassNamed("MTLRenderPassDescriptor")->New());
    pass->colorAttachments[0]->SetTexture(b.destination);
    pass->colorAttachments[0]->slice = static_cast<uint32_t>(dstSlice);
    pass->colorAttachments[0]->level = static_cast<uint32_t>(dstLevel);
    // The quad covers every pixel of the target, so loading the old contents would be wasted work.
    pass->colorAttachments[0]->loadAction = mtl::LoadActionDontCare;
    pass->colorAttachments[0]->storeAction = mtl::StoreActionStore;
    // The blit's encoder is the current one while it draws, so the quad buffer goes through the
    // device's buffer binding like every other vertex buffer.
    mtl::RenderCommandEncoder* enc = m_Command.commandBuffer->MakeRenderCommandEncoder(pass);
    // BindBuffer takes the encoder from m_Command and does nothing without one, so this has to be
    // set before the vertex buffer is bound.
    m_Command.renderEncoder = enc;
    m_Command.passDescriptor = pass;
    if (b.pipeline != nullptr)
        enc->SetRenderPipelineState(b.pipeline);
    enc->SetCullMode(mtl::CullModeNone);
    BindBuffer(1, b.vertices, 0, 0);
    enc->SetFragmentTexture(source, 0);
    enc->DrawIndexedPrimitives(mtl::PrimitiveTypeTriangle, 6, mtl::IndexTypeUInt16, b.indices, 0);
    EndEncoder();
    mtl::SafeRelease(view);
    // The blit set a pipeline, a cull mode and a texture directly on its encoder, so the device's
    // record of current state must not be trusted for the next draw.
    InvalidateState();
}

// Clears by drawing: bit 1 of flags selects colour, 2 depth and 4 stencil. With flags 6, for
// example, the colour write mask is 0 while depth and stencil are written. Everything the draw
// changes on the device is saved first and put back at the end.
void GfxDeviceMetal::ClearWithQuad(uint32_t flags, const float color[4])
{
    if (!m_ClearResources)
    {
        m_ClearResources = std::unique_ptr<ClearResources, ClearResourcesDeleter>(new ClearResources());
        ClearResources& r = *m_ClearResources;
        r.vertex = new GpuProgramMetal();
        r.fragment = new GpuProgramMetal();
        r.vertex->SetLabel("Hidden/InternalClearMetal");
        r.fragment->SetLabel("Hidden/InternalClearMetal");
        r.vertex->CreateFromShaderLabSource(m_Device, kGpuProgramMetalVS, "mtlClearVertexShader", kClearLibrarySource, sizeof(kClearLibrarySource) - 1);
        r.fragment->CreateFromShaderLabSource(m_Device, kGpuProgramMetalFS, "mtlClearFragmentShader", kClearLibrarySource,
                                              sizeof(kClearLibrarySource) - 1);
        r.vertex->SetInputSlot(0, 0);
        r.vertex->SetInputSlot(2, 1);
        // With this single buffer at index 0, PrepareDraw places the vertex streams from buffer
        // slot 1 on.
        r.vertexLayout.AddConstantBuffer("Globals", 128, 0, false);
        r.vertexLayout.AddMatrixParam("orvex_ObjectToWorld", 0, 0, kShaderParamFloat, 4, 4, 0, 0, nullptr);
        r.vertexLayout.AddMatrixParam("orvex_MatrixVP", 64, 0, kShaderParamFloat, 4, 4, 0, 0, nullptr);
        r.vertexLayout.FinishParams();
        r.fragmentLayout.FinishParams();
    }
    ClearResources& r = *m_ClearResources;

    // Save what the quad changes.
    const MetalBlendState* blend = m_Blend;
    const MetalRasterState* raster = m_Raster;
    const MetalDepthState* depth = m_Depth;
    const MetalStencilState* stencil = m_Stencil;
    const int stencilRef = m_StencilRef;
    const bool wireframe = m_Wireframe;
    GpuProgram* programs[kShaderTypeCount];
    const ProgramParamLayout* layouts[kShaderTypeCount];
    // The arrays hold pointers, and all entries are copied, including index 0, which the render
    // stages do not use.
    std::memcpy(programs, m_Programs, sizeof(programs));
    std::memcpy(layouts, m_Layouts, sizeof(layouts));
    DeviceStateSnapshot matrices;
    SaveState(matrices);
    // Has to come before SetShadersThreadable, which begins a new constant block for the clear
    // programs.
    m_Constants->Save();

    GpuProgram* clearPrograms[kShaderTypeCount] = { nullptr, r.vertex, r.fragment };
    const GpuProgramParameters* clearLayouts[kShaderTypeCount] = { nullptr, reinterpret_cast<const GpuProgramParameters*>(&r.vertexLayout),
                                                                   reinterpret_cast<const GpuProgramParameters*>(&r.fragmentLayout) };
    // No parameter buffers are passed: the only constants are the two matrices, which
    // PrepareStateForDraw fills in through the built-in table.
    SetShadersThreadable(clearPrograms, clearLayouts, nullptr);
    BlendStateDesc blendDesc;
    for (RenderTargetBlendState& e : blendDesc.renderTarget)
        e = RenderTargetBlendState{ 0, 1, 0, 1, 0, 0, 0 };
    // A mask of 0 leaves the colour as it is when only depth or stencil is cleared.
    blendDesc.renderTarget[0].writeMask = (flags & 1) ? 15 : 0;
    SetBlendState(CreateBlendState(blendDesc));
    DepthStateDesc depthDesc;
    depthDesc.depthWrite = (flags & 2) ? 1 : 0;
    depthDesc.depthFunc = 8;
    SetDepthState(CreateDepthState(depthDesc));
    StencilStateDesc stencilDesc;
    stencilDesc.stencilEnable = (flags & 4) ? 1 : 0;
    stencilDesc.readMask = stencilDesc.writeMask = 0xFF;
    stencilDesc.stencilFuncFront = stencilDesc.stencilFuncBack = 8;
    stencilDesc.stencilPassOpFront = stencilDesc.stencilPassOpBack = (flags & 4) ? 1 : 0;
    SetStencilState(CreateStencilState(stencilDesc), 0);
    RasterStateDesc rasterDesc;
    // Without culling the quad is drawn whatever winding the current flip settings give it.
    rasterDesc.cullMode = kCullOff;
    SetRasterState(CreateRasterState(rasterDesc));
    // In line mode only the edges of the two triangles would be cleared.
    SetWireframe(false);

    Matrix4x4f identity, ortho;
    identity.SetIdentity();
    // With identity world and view matrices this projection maps x and y from 0..1 to the full
    // clip range, so corners at 0 and 1 span it exactly. A z of -100 lies at the far distance of
    // 100 for a view along negative z.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    SetWorldMatrix(identity);
    SetViewMatrix(identity);
    SetProjectionMatrix(ortho);
    UpdateViewProjectionMatrix();

    // One immediate-mode quad over the whole target in the clear colour; it draws inside the
    // open pass like any other immediate geometry.
    ImmBegin(kPrimitiveQuads, r.channelMask);
    ImmColor(color[0], color[1], color[2], color[3]);
    const float corners[4][3] = { { 0, 0, -100 }, { 0, 1, -100 }, { 1, 1, -100 }, { 1, 0, -100 } };
    for (const float* corner : corners)
        ImmVertex(corner[0], corner[1], corner[2]);
    ImmEnd();

    // Restore.
    SetWireframe(wireframe);
    // Put back directly and not through SetShadersThreadable, which would start yet another
    // constant block in place of the saved one.
    std::memcpy(m_Programs, programs, sizeof(programs));
    std::memcpy(m_Layouts, layouts, sizeof(layouts));
    // The table points into the layouts, so it has to be rebuilt once m_Layouts is back, or it
    // would still describe the clear programs.
    RebuildBuiltinTable();
    m_Blend = blend;
    m_Depth = depth;
    m_Stencil = stencil;
    m_StencilRef = stencilRef;
    m_Raster = raster;
    InvalidateState();
    m_Constants->Restore();
    RestoreState(matrices);
    // Bits 1 and 2 stand for view and projection. The quad's draw used up the mask for its own
    // matrices, so the next draw has to write the camera matrices again.
    m_ChangeMask |= 3;
}
