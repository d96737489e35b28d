// Draw state, pipeline states, buffer and texture binding, draws, GPU programs and their
// per-draw constants on the Metal device.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/StackTemporary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace gfxdevicemetaldraw_detail
{
// Makes a map key from an object's raw memory. Padding bytes count too, so the object has to be
// zeroed before its fields are set, as PrepareDraw does for RenderPipelineKey.
template<class T> std::string BytesOf(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Metal has no quad primitive, so quads go out as triangles and their index data has to list two
// triangles per quad already.
mtl::PrimitiveType PrimitiveTypeFor(PrimitiveTopology topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip: return mtl::PrimitiveTypeTriangleStrip;
    case kPrimitiveLines: return mtl::PrimitiveTypeLine;
    case kPrimitiveLineStrip: return mtl::PrimitiveTypeLineStrip;
    case kPrimitivePoints: return mtl::PrimitiveTypePoint;
    default: return mtl::PrimitiveTypeTriangle; // triangles and quads
    }
}

// Codes 0 to 4 are cast straight to the Metal enum, so their order has to stay the same as its
// enumerators. Any other code falls back to add.
mtl::BlendOperation BlendOperationFor(int code)
{
    return code >= 0 && code <= 4 ? static_cast<mtl::BlendOperation>(code) : mtl::BlendOperationAdd;
}

// Any code that is neither front nor back, kCullOff included, turns culling off.
mtl::CullMode CullModeFor(int code)
{
    return code == kCullFront ? mtl::CullModeFront : code == kCullBack ? mtl::CullModeBack : mtl::CullModeNone;
}

// Picks the format by adding to the first enumerator of a family, which works only while each
// family's enumerators are consecutive. An unsupported dimension gives the invalid format.
mtl::VertexFormat VertexFormatFor(const ChannelInfo& c)
{
    switch (c.format)
    {
    case kChannelFormatFloat:
        // For example, dimension 3 gives VertexFormatFloat + 2, the three-component float.
        return c.dimension >= 1 && c.dimension <= 4 ? static_cast<mtl::VertexFormat>(mtl::VertexFormatFloat + c.dimension - 1) : mtl::VertexFormatInvalid;
    case kChannelFormatFloat16:
        // The half family starts at two components here, so the offset is dimension - 2 and a
        // single half is refused.
        return c.dimension >= 2 && c.dimension <= 4 ? static_cast<mtl::VertexFormat>(mtl::VertexFormatHalf2 + c.dimension - 2) : mtl::VertexFormatInvalid;
    // The dimension is not looked at: this format is read as four bytes.
    case kChannelFormatUNorm8: return mtl::VertexFormatUChar4Normalized;
    case kChannelFormatSNorm8:
        return c.dimension >= 2 && c.dimension <= 4 ? static_cast<mtl::VertexFormat>(mtl::VertexFormatUChar2 + c.dimension - 2) : mtl::VertexFormatInvalid;
    default: return mtl::VertexFormatInvalid;
    }
}

// Used for a channel that the shader reads and the mesh lacks: four floats at offset 0 of stream
// 4, one past the four real streams. BindVertexStreams supplies that stream from m_DefaultStream.
const ChannelInfo kDefaultChannel = { 4, 0, kChannelFormatFloat, 4 };

// Channels 0-7 of the mask, stopping once no higher bit is left.
template<class F> void ForEachMaskedChannel(uint32_t mask, F&& f)
{
    // With mask 0x5, n = 0 and n = 2 are visited, and at n = 3 the shifted mask is 0 and the loop
    // ends.
    for (int n = 0; n < kShaderChannelCount && (mask >> n) != 0; ++n)
        if (mask & (1u << n))
            f(n);
}

// A blend entry that changes nothing: blending stays off.
bool IsPassThroughBlend(const RenderTargetBlendState& e)
{
    // The write mask is part of the test because GetRenderPipeline copies the mask only for
    // entries that fail it. An entry with factors 1 and 0 but mask 0 still has to take that path,
    // or it would write colour.
    return e.srcBlend == 1 && e.dstBlend == 0 && e.srcBlendAlpha == 1 && e.dstBlendAlpha == 0 && e.blendOp == 0 && e.blendOpAlpha == 0 &&
           e.writeMask == 15;
}

// Converts by table lookup and cuts off the surplus mantissa bits without rounding. For -2.5 the
// exponent is 1, so base is 16 << 10 = 0x4000; the mantissa 0x200000 >> 13 gives 0x100, and with
// the sign 0x8000 the result is 0xC100.
uint16_t FloatToHalf(float value)
{
    // Half = base[e] | sign | (mantissa >> shift[e]), with tables over the float's exponent.
    struct Tables
    {
        uint16_t base[256];
        uint8_t shift[256];
        Tables()
        {
            for (int i = 0; i < 256; ++i)
            {
                // The float's exponent without its bias; i = 127 is the range from 1.0 up to 2.0.
                const int e = i - 127;
                // Too small even for a subnormal half. The shift by 24 removes all 23 mantissa
                // bits, so only a signed zero is left.
                if (e < -24)
                {
                    base[i] = 0x0000;
                    shift[i] = 24;
                }
                else if (e < -14)
                {
                    // Subnormal halves have no implied leading one, so base supplies that bit at
                    // its shifted place. For e = -15 it is 0x0400 >> 1 = 0x0200 with a shift of
                    // 14, which is 512 steps of 2^-24, that is 2^-15.
                    base[i] = static_cast<uint16_t>(0x0400 >> (-e - 14));
                    shift[i] = static_cast<uint8_t>(-e - 1);
                }
                else if (e <= 15)
                {
                    // Normal range: the exponent is rebiased from 127 to 15 and the mantissa goes
                    // from 23 to 10 bits, hence the shift of 13. 1.0 becomes 15 << 10 = 0x3C00.
                    base[i] = static_cast<uint16_t>((e + 15) << 10);
                    shift[i] = 13;
                }
                else if (e < 128)
                {
                    // From 65536 on the value is too large for a half and becomes infinity. The
                    // mantissa has to vanish completely here, since any bit left over would turn
                    // the infinity into a NaN.
                    base[i] = 0x7C00;
                    shift[i] = 24;
                }
                else
                {
                    // Exponent field 255 is infinity or NaN. Keeping the top ten mantissa bits
                    // leaves infinity as it is and a quiet NaN a NaN.
                    base[i] = 0x7C00;
                    shift[i] = 13;
                }
            }
        }
    };
    // Filled on the first call and shared by later ones; the language makes this initialisation
    // happen once even with several threads.
    static const Tables tables;
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t e = (bits >> 23) & 0xFF;
    // Moves the sign from bit 31 to bit 15.
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    return static_cast<uint16_t>(tables.base[e] | sign | ((bits & 0x007FFFFF) >> tables.shift[e]));
}

// Converts count values into a buffer of the converted type and stores the buffer at
// destination; pairs takes the first two of every four source floats (two-column vectors). The
// buffer is on the stack up to N values and from the temporary label above that, so that long
// arrays cost one temporary block and never a stack of their size.
template<class T, size_t N, class Convert>
void ConvertThroughBuffer(unsigned char* destination, const float* values, size_t count, bool pairs, Convert convert)
{
    StackTemporary<T, N> converted(count, count, T());
    // With pairs set, i = 0, 1, 2, 3 reads floats 0, 1, 4, 5, so the last two floats of each group
    // of four are passed over.
    for (size_t i = 0; i < count; ++i)
        converted[i] = convert(pairs ? values[(i / 2) * 4 + (i & 1)] : values[i]);
    std::memcpy(destination, converted.data(), count * sizeof(T));
}

// Writes count float values converted to a parameter's type code: 0 float (copied as it is),
// 2 boolean (one byte), 3 half, 4 16-bit integer, others 32-bit integer. The stack holds up to
// 1999 booleans, 999 halves or 16-bit integers and 499 32-bit integers: about 2 KB each.
void WriteConvertedValues(unsigned char* destination, const float* values, size_t count, bool pairs, int typeCode)
{
    // Here count is the number of single values, not of vectors: three two-column vectors arrive
    // as count 6.
    switch (typeCode)
    {
    case 0:
        // Float pairs need no conversion, only packing: 8 of every 16 source bytes are kept. With
        // count 4, floats 0, 1, 4 and 5 fill destination bytes 0 to 15.
        if (!pairs)
            std::memcpy(destination, values, count * 4);
        else
            for (size_t i = 0; i < count / 2; ++i)
                std::memcpy(destination + 8 * i, values + 4 * i, 8);
        break;
    case 2: ConvertThroughBuffer<uint8_t, 1999>(destination, values, count, pairs, [](float v) -> uint8_t { return v != 0.0f ? 1 : 0; }); break;
    case 3: ConvertThroughBuffer<uint16_t, 999>(destination, values, count, pairs, &FloatToHalf); break;
    // The integer casts drop the fraction towards zero, so 2.9 becomes 2 and -1.7 becomes -1. The
    // value has to fit the target type, as C++ leaves the cast undefined otherwise.
    case 4: ConvertThroughBuffer<int16_t, 999>(destination, values, count, pairs, [](float v) { return static_cast<int16_t>(v); }); break;
    default: ConvertThroughBuffer<int32_t, 499>(destination, values, count, pairs, [](float v) { return static_cast<int32_t>(v); }); break;
    }
}

// WriteParameters checks its writes against this size, so it has to agree with the element types
// in WriteConvertedValues.
size_t ConvertedSize(int typeCode) { return typeCode == 2 ? 1 : (typeCode == 3 || typeCode == 4) ? 2 : 4; }
} // namespace gfxdevicemetaldraw_detail

using namespace gfxdevicemetaldraw_detail;

// ---- binding ---------------------------------------------------------------------------------
void GfxDeviceMetal::BindBuffer(int kind, mtl::Buffer* buffer, size_t offset, int slot)
{
    // Kind 0 is the compute stage, 1 the vertex stage and 2 the fragment stage. Slots run from 0
    // to 30, as Metal has 31 buffer slots per stage. Arguments outside these ranges and null
    // buffers are ignored without a message.
    if (kind < 0 || kind > 2 || slot < 0 || slot > 30 || buffer == nullptr)
        return;
    BoundBuffer& bound = m_BoundBuffers[kind][slot];
    mtl::RenderCommandEncoder* render = m_Command.renderEncoder;
    mtl::ComputeCommandEncoder* compute = m_Command.computeEncoder;
    // Without the encoder that the kind needs, nothing is bound and the record stays as it was, so
    // the record never claims a binding that was not made.
    if ((kind == 0 && compute == nullptr) || (kind != 0 && render == nullptr))
        return;
    // m_BoundBuffers remembers what each slot holds. The same buffer and offset cost no call, and
    // the same buffer at another offset needs only the cheaper offset call. A nonzero
    // m_ForceBufferRebind bypasses the record.
    if (m_ForceBufferRebind == 0 && bound.buffer == buffer)
    {
        if (bound.offset == static_cast<int64_t>(offset))
            return;
        // Without these setters control falls through to the full binding below, which sets the
        // offset as well.
        if (GetMetalCaps().hasBufferOffsetSetters)
        {
            if (kind == 0)
                compute->SetBufferOffset(offset, static_cast<uint32_t>(slot));
            else if (kind == 1)
                render->SetVertexBufferOffset(offset, static_cast<uint32_t>(slot));
            else
                render->SetFragmentBufferOffset(offset, static_cast<uint32_t>(slot));
            bound.offset = static_cast<int64_t>(offset);
            return;
        }
    }
    if (kind == 0)
        compute->SetBuffer(buffer, offset, static_cast<uint32_t>(slot));
    else if (kind == 1)
        render->SetVertexBuffer(buffer, offset, static_cast<uint32_t>(slot));
    else
        render->SetFragmentBuffer(buffer, offset, static_cast<uint32_t>(slot));
    bound.buffer = buffer;
    bound.offset = static_cast<int64_t>(offset);
}

// Binds a texture together with the sampler chosen by its own record. The stage kShaderNone means
// the compute encoder. False means that nothing was bound, which is what makes
// BindTextureOrDefault try the default texture.
bool GfxDeviceMetal::BindTexture(int stage, int textureSlot, int samplerSlot, TextureID texture)
{
    TextureMetal* record = TextureRecord(texture);
    if (record == nullptr || record->texture == nullptr || textureSlot < 0 || textureSlot > 31)
        return false;
    mtl::SamplerState* sampler = GetSamplerState(record->samplerKey);
    if (stage == kShaderFragment || stage == kShaderVertex)
    {
        mtl::RenderCommandEncoder* enc = m_Command.renderEncoder;
        if (enc == nullptr)
            return false;
        if (stage == kShaderFragment)
        {
            enc->SetFragmentTexture(record->texture, static_cast<uint32_t>(textureSlot));
            // A negative sampler slot leaves the sampler alone; PrepareStateForDraw uses that for
            // random-write textures.
            if (samplerSlot >= 0)
                enc->SetFragmentSamplerState(sampler, static_cast<uint32_t>(samplerSlot));
        }
        else
        {
            enc->SetVertexTexture(record->texture, static_cast<uint32_t>(textureSlot));
            if (samplerSlot >= 0)
                enc->SetVertexSamplerState(sampler, static_cast<uint32_t>(samplerSlot));
        }
    }
    else if (stage == kShaderNone)
    {
        if (m_Command.computeEncoder == nullptr)
            return false;
        m_Command.computeEncoder->SetTexture(record->texture, static_cast<uint32_t>(textureSlot));
        // The compute path puts the sampler in the texture's slot and does not use samplerSlot.
        m_Command.computeEncoder->SetSamplerState(sampler, static_cast<uint32_t>(textureSlot));
    }
    return true;
}

// A texture ID without a record (not uploaded yet, or destroyed) samples the built-in default
// texture, so that the shader never reads whatever the slot held before.
void GfxDeviceMetal::BindTextureOrDefault(int stage, int textureSlot, int samplerSlot, TextureID texture)
{
    if (!BindTexture(stage, textureSlot, samplerSlot, texture))
    {
        const TextureID fallback = GetDefaultTextureID(kTexDim2D);
        // If the ID that failed is the default texture itself, a second attempt would fail the
        // same way, so it is left out.
        if (fallback != 0 && fallback != texture)
            BindTexture(stage, textureSlot, samplerSlot, fallback);
    }
}

void GfxDeviceMetal::SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings)
{
    if (stage < 0 || stage >= kShaderTypeCount || bindings == nullptr)
        return;
    // The render stages bind on the render encoder, so a pass has to be open before the loop.
    if (stage != kShaderNone)
        EnsureRenderPass();
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureBinding& b = bindings[i];
        if (b.unit >= 32)
            continue;
        // A slot that already holds the ID is skipped, unless m_RebindTextures says that the
        // recorded bindings have to be made again.
        if (m_RebindTextures || m_BoundTextures[stage][b.unit] != b.textureID)
            BindTextureOrDefault(stage, static_cast<int>(b.unit), static_cast<int>(b.unit), b.textureID);
        // The requested ID is recorded even when the default texture was bound in its place, so a
        // later rebind in PrepareDraw tries the real texture again.
        m_BoundTextures[stage][b.unit] = b.textureID;
    }
}

// Binds the buffer and notes which command buffer uses it for writing. A missing buffer is skipped
// without touching the slot.
void GfxDeviceMetal::BindComputeBuffer(ComputeBufferID id, int slot, int kind, bool writes)
{
    ComputeBufferMetal* b = ComputeBuffer(id);
    if (b == nullptr || b->storage.buffer == nullptr)
        return;
    // Marks the buffer as used in this frame.
    b->Stamp(metal::FrameNumber().load());
    // The whole storage, counter included, is the shader's buffer.
    BindBuffer(kind, b->storage.buffer, b->storage.offset, slot);
    if (writes && m_Command.commandBuffer != nullptr)
    {
        b->pendingWrite = true;
        // The writer is retained, so the pointer stays valid for as long as it is kept. Binding
        // again within the same command buffer changes no reference counts.
        if (b->lastWriter != m_Command.commandBuffer)
        {
            mtl::SafeRelease(b->lastWriter);
            b->lastWriter = mtl::Retained(m_Command.commandBuffer);
        }
    }
    // A buffer with a counter is noted as written even when writes is false, and its counter's
    // writer is tracked apart from the data's.
    if (b->hasCounter && m_Command.commandBuffer != nullptr && b->counterWriter != m_Command.commandBuffer)
    {
        b->pendingWrite = true;
        mtl::SafeRelease(b->counterWriter);
        b->counterWriter = mtl::Retained(m_Command.commandBuffer);
    }
}

// ---- pipeline states ---------------------------------------------------------------------------
mtl::RenderPipelineState* GfxDeviceMetal::GetRenderPipeline(const RenderPipelineKey& key)
{
    // The key is compared byte by byte, so programs, declaration and blend state count by address
    // and not by content.
    const std::string bytes = BytesOf(key);
    auto it = m_PipelineCache.find(bytes);
    if (it != m_PipelineCache.end())
        return it->second;
    // Returns without caching, so the same key is looked at again on a later draw.
    if (key.vertexProgram == nullptr || key.fragmentProgram == nullptr)
        return nullptr;

    mtl::RenderPipelineDescriptor* d = static_cast<mtl::RenderPipelineDescriptor*>(mtl::ClassNamed("MTLRenderPipelineDescriptor")->New());
    d->depthAttachmentPixelFormat = static_cast<mtl::PixelFormat>(key.depthFormat);
    d->stencilAttachmentPixelFormat = static_cast<mtl::PixelFormat>(key.stencilFormat);
    d->sampleCount = key.sampleCount;
    const MetalBlendState* blend = static_cast<const MetalBlendState*>(key.blend);
    // Coverage from alpha has a use only with several samples per pixel, so bit 4 of the blend
    // flags is ignored for single-sampled targets.
    if (key.sampleCount > 1 && blend != nullptr)
        d->alphaToCoverageEnabled = (blend->desc.flags & 4) != 0;
    const mtl::ClassObject* attachmentClass = mtl::ClassNamed("MTLRenderPipelineColorAttachmentDescriptor");
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        // Unused slots past the colour count are left out, while an empty slot below the count
        // still gets a descriptor, with format 0.
        if (key.colorFormats[i] == 0 && i >= m_Targets.colorCount)
            continue;
        auto* a = static_cast<mtl::RenderPipelineColorAttachmentDescriptor*>(attachmentClass->New());
        a->pixelFormat = static_cast<mtl::PixelFormat>(key.colorFormats[i]);
        if (blend != nullptr && key.colorFormats[i] != 0)
        {
            // Bit 2 of the flags gives each target its own blend entry; without it entry 0 applies
            // to all of them.
            const RenderTargetBlendState& e = blend->desc.renderTarget[(blend->desc.flags & 2) ? i : 0];
            if (!IsPassThroughBlend(e))
            {
                a->blendingEnabled = true;
                a->rgbBlendOperation = BlendOperationFor(e.blendOp);
                a->alphaBlendOperation = BlendOperationFor(e.blendOpAlpha);
                a->sourceRGBBlendFactor = MetalBlendFactor(e.srcBlend);
                a->destinationRGBBlendFactor = MetalBlendFactor(e.dstBlend);
                a->sourceAlphaBlendFactor = MetalBlendFactor(e.srcBlendAlpha);
                a->destinationAlphaBlendFactor = MetalBlendFactor(e.dstBlendAlpha);
                a->writeMask = e.writeMask;
            }
        }
        d->SetColorAttachment(i, *a);
        a->Release();
    }
    d->SetVertexFunction(key.vertexProgram->GetFunction());
    d->SetFragmentFunction(key.fragmentProgram->GetFunction());
    if (!key.fragmentProgram->GetLabel().empty())
        d->SetLabel(key.fragmentProgram->GetLabel());

    // The vertex layout: one attribute per channel the program reads, at its input slot.
    mtl::VertexDescriptor* vd = static_cast<mtl::VertexDescriptor*>(mtl::ClassNamed("MTLVertexDescriptor")->New());
    // Indices 0 to 3 are the mesh's streams and 4 is the default stream.
    bool streamUsed[5] = {};
    ForEachMaskedChannel(key.channels, [&](int n) {
        ChannelInfo c = key.declaration != nullptr ? key.declaration->Channel(n) : ChannelInfo{ 0, 0, 0, 0 };
        // Dimension 0 means that the mesh does not have the channel, which is also the result for
        // a null declaration.
        if (c.dimension == 0)
            c = kDefaultChannel;
        const int slot = key.vertexProgram->InputSlot(n);
        // A negative slot means that the program has no input for this channel, so no attribute is
        // written. The other two tests keep the array indices below in range.
        if (slot < 0 || slot >= mtl::kMaxVertexAttributes || c.stream > 4)
            return;
        mtl::VertexAttributeDescriptor* attribute = vd->attributes[slot];
        attribute->format = VertexFormatFor(c);
        attribute->offset = c.offset;
        // Streams sit behind the constant buffers: with firstVertexBuffer 1, stream 2 is read from
        // slot 3. BindVertexStreams computes the slot the same way, and the two have to stay in
        // step.
        attribute->bufferIndex = key.firstVertexBuffer + c.stream;
        streamUsed[c.stream] = true;
    });
    for (int s = 0; s < 4; ++s)
    {
        const uint32_t index = key.firstVertexBuffer + static_cast<uint32_t>(s);
        // Only streams that some attribute reads get a layout, which also leaves out bound streams
        // that this shader ignores.
        if (streamUsed[s] && key.strides[s] != 0 && index < static_cast<uint32_t>(mtl::kMaxBufferSlots))
        {
            vd->layouts[index]->stride = key.strides[s];
            vd->layouts[index]->stepFunction = mtl::VertexStepFunctionPerVertex;
            vd->layouts[index]->stepRate = 1;
        }
    }
    // The constant step function makes every vertex read the same 16 bytes, one float4, so
    // m_DefaultStream needs no data per vertex. Metal requires a step rate of 0 with it.
    if (streamUsed[4] && key.firstVertexBuffer + 4 < static_cast<uint32_t>(mtl::kMaxBufferSlots))
    {
        mtl::VertexBufferLayoutDescriptor* layout = vd->layouts[key.firstVertexBuffer + 4];
        layout->stride = 16;
        layout->stepFunction = mtl::VertexStepFunctionConstant;
        layout->stepRate = 0;
    }
    d->SetVertexDescriptor(vd);
    vd->Release();

    mtl::Error* error = nullptr;
    mtl::RenderPipelineState* state = m_Device->NewRenderPipelineStateWithDescriptor(*d, &error);
    d->Release();
    if (state == nullptr)
    {
        const std::string text = "Metal: Error creating pipeline state (" + key.vertexProgram->GetLabel() +
                                 "): " + (error != nullptr ? error->localizedDescription : std::string()) + "\n" +
                                 (error != nullptr ? error->localizedFailureReason : std::string());
        // The text goes in as an argument and not as the format, so a percent sign in a compiler
        // message does no harm.
        PrintToConsole("%s", text.c_str());
    }
    // A failed key stays cached: its draws are skipped without another attempt or message.
    m_PipelineCache.emplace(bytes, state);
    return state;
}

void GfxDeviceMetal::ApplyRasterState(mtl::RenderCommandEncoder* enc)
{
    // With no raster state set the dirty flag stays up, so the state is applied on the first draw
    // that has one.
    if (!m_RasterDirty || m_Raster == nullptr)
        return;
    m_RasterDirty = false;
    // -1 means that there is no override.
    const int cull = m_CullModeOverride != -1 ? m_CullModeOverride : m_Raster->desc.cullMode;
    enc->SetCullMode(CullModeFor(cull));
    // Mirrored scale, inverted culling and a flipped projection each turn the winding round, and
    // two of them cancel out. With all three false, (false == false) == false is false, so front
    // faces are clockwise; setting any one of them gives counter-clockwise. With culling off the
    // winding stays clockwise.
    const bool ccw = cull != kCullOff && ((m_OddNegativeScale == m_InvertCulling) == m_InvertProjectionMatrix);
    enc->SetFrontFacingWinding(ccw ? mtl::WindingCounterClockwise : mtl::WindingClockwise);
    // Reversed depth: biases are negated.
    enc->SetDepthBias(-(static_cast<float>(m_Raster->desc.depthBias) + m_GlobalDepthBias), -(m_Raster->desc.slopeScaledDepthBias + m_GlobalSlopeDepthBias),
                      0.0f);
    enc->SetTriangleFillMode(m_Wireframe ? mtl::TriangleFillModeLines : mtl::TriangleFillModeFill);
}

// Brings the encoder up to date for one draw: it opens the pass, fills the key, finds the
// pipeline, writes and binds the constants, then sets pipeline, depth, raster and texture state.
// On false the caller must not draw. On true the key also tells BindVertexStreams where the
// streams go.
bool GfxDeviceMetal::PrepareDraw(const VertexDeclarationMetal* declaration, const VertexStreamBinding* streams, int streamCount, uint32_t channels,
                                 RenderPipelineKey& key)
{
    EnsureRenderPass();
    mtl::RenderCommandEncoder* enc = m_Command.renderEncoder;
    if (enc == nullptr || m_Command.passDescriptor == nullptr)
        return false;
    const MetalCaps& caps = GetMetalCaps();
    const mtl::RenderPassDescriptor* pass = m_Command.passDescriptor;

    // The formats of what the open pass really has attached.
    mtl::Texture* depthTexture = pass->depthAttachment->texture;
    mtl::Texture* stencilTexture = pass->stencilAttachment->texture;
    RenderSurfaceBase* depthSurface = m_Targets.depth;
    // A surface flagged as never used counts as absent even when a texture is attached, and the
    // key then carries format 0 for it. The stencil test below works the same way.
    const bool depthPresent = depthSurface != nullptr && !(depthSurface->flags & kSurfaceCreateNeverUsed) && depthTexture != nullptr &&
                              depthTexture->GetPixelFormat() != mtl::PixelFormatInvalid;
    const bool stencilPresent = depthSurface != nullptr && !(depthSurface->flags & kSurfaceCreateNeverUsed) && stencilTexture != nullptr &&
                                stencilTexture->GetPixelFormat() != mtl::PixelFormatInvalid;

    // GetRenderPipeline compares the raw bytes of the key. Without this, leftover padding could
    // make two equal states look different and build the same pipeline again.
    std::memset(&key, 0, sizeof(key));
    // A program of another class becomes null here, and GetRenderPipeline then returns null, so
    // the draw is skipped.
    key.vertexProgram = dynamic_cast<const GpuProgramMetal*>(m_Programs[kShaderVertex]);
    key.fragmentProgram = dynamic_cast<const GpuProgramMetal*>(m_Programs[kShaderFragment]);
    key.declaration = declaration;
    key.blend = m_Blend;
    key.channels = channels;
    for (int s = 0; s < streamCount && s < 4; ++s)
        key.strides[s] = static_cast<uint8_t>(std::min<uint32_t>(streams[s].stride, 255));
    for (int i = 0; i < m_Targets.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        mtl::Texture* t = pass->colorAttachments[i]->texture;
        key.colorFormats[i] = t != nullptr ? static_cast<uint64_t>(t->GetPixelFormat()) : 0;
    }
    key.depthFormat = depthPresent ? static_cast<uint64_t>(depthTexture->GetPixelFormat()) : 0;
    key.stencilFormat = stencilPresent ? static_cast<uint64_t>(stencilTexture->GetPixelFormat()) : 0;
    // A depth-only pass has no colour texture, so its sample count comes from the depth texture.
    // With neither attached the count is 1.
    mtl::Texture* first = pass->colorAttachments[0]->texture != nullptr ? pass->colorAttachments[0]->texture : depthTexture;
    key.sampleCount = first != nullptr ? std::max<uint32_t>(1, first->SampleCount()) : 1;
    (void)caps;
    key.depthWrite = depthPresent && m_Depth != nullptr ? m_Depth->desc.depthWrite : 0;
    key.stencilPresent = stencilPresent ? 1 : 0;
    // One missing channel is enough to need the default stream, and with a null declaration any
    // channel in the mask does.
    ForEachMaskedChannel(channels, [&](int n) {
        if (declaration == nullptr || declaration->Channel(n).dimension == 0)
            key.defaultStream = 1;
    });
    const ProgramParamLayout* vertexLayout = m_Layouts[kShaderVertex];
    // Vertex streams follow the vertex stage's constant buffers: after the slots from their base
    // index (the lowest bind index) on.
    key.firstVertexBuffer = 0;
    if (vertexLayout != nullptr && !vertexLayout->m_ConstantBuffers.empty())
    {
        // Takes the constant buffers to lie side by side from the lowest index: buffers at 0 and 1
        // put the first stream at 0 + 2 = 2, and a single buffer at 3 puts it at 4. With no
        // constant buffers the streams start at 0.
        int32_t base = vertexLayout->m_ConstantBuffers[0].bindIndex;
        for (const ConstantBufferParameters& cb : vertexLayout->m_ConstantBuffers)
            base = std::min(base, cb.bindIndex);
        key.firstVertexBuffer = static_cast<uint32_t>(std::max(base, 0)) + static_cast<uint32_t>(vertexLayout->m_ConstantBuffers.size());
    }

    // Looked up before the constants are written, so a draw without a pipeline does not do that
    // work.
    mtl::RenderPipelineState* pipeline = GetRenderPipeline(key);
    if (pipeline == nullptr)
        return false;
    PrepareStateForDraw();
    // PrepareStateForDraw calls EnsureRenderPass itself, so the encoder is fetched again in case
    // it is no longer the one read above.
    enc = m_Command.renderEncoder;
    if (enc == nullptr)
        return false;
    // The draws that follow with the same pipeline skip the call; DestroyGpuProgram clears the
    // pointer when the pipeline goes.
    if (pipeline != m_CurrentPipeline)
    {
        enc->SetRenderPipelineState(pipeline);
        m_CurrentPipeline = pipeline;
    }
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        mtl::DepthStencilState* ds = GetDepthStencilState(depthPresent, stencilPresent);
        if (depthPresent)
            enc->SetDepthStencilState(ds);
        // Sent along with the depth state, so a new reference value reaches the encoder only when
        // m_DepthStencilDirty is set. Negative values become 0, as Metal takes an unsigned number.
        enc->SetStencilReferenceValue(static_cast<uint32_t>(std::max(0, m_StencilRef)));
    }
    ApplyRasterState(enc);
    // Binds every recorded texture of the render stages again, then clears the flag so that
    // SetTextures can go back to skipping unchanged slots.
    if (m_RebindTextures)
    {
        for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
            for (int slot = 0; slot < 32; ++slot)
                if (m_BoundTextures[stage][slot] != 0)
                    BindTextureOrDefault(stage, slot, slot, m_BoundTextures[stage][slot]);
        m_RebindTextures = false;
    }
    return true;
}

// Call this only after PrepareDraw has succeeded, since it needs the open encoder and the slot
// numbers in the key.
void GfxDeviceMetal::BindVertexStreams(const RenderPipelineKey& key, const VertexStreamBinding* streams, int streamCount, int baseVertex)
{
    const uint32_t frame = metal::FrameNumber().load();
    for (int s = 0; s < streamCount && s < 4; ++s)
    {
        BufferMetal* b = static_cast<BufferMetal*>(streams[s].buffer);
        // An empty stream keeps its place in the numbering, so the streams after it still land in
        // the slots that the pipeline expects.
        if (b == nullptr || b->storage.buffer == nullptr)
            continue;
        b->Stamp(frame);
        // The base vertex is turned into a byte offset, since the draw calls here pass none: base
        // vertex 100 with a stride of 32 moves the start by 3200 bytes. Negative values count as
        // 0.
        const size_t offset = b->storage.offset + streams[s].offset + static_cast<size_t>(std::max(0, baseVertex)) * streams[s].stride;
        BindBuffer(1, b->storage.buffer, offset, static_cast<int>(key.firstVertexBuffer) + s);
    }
    // Slot + 4 is the one that GetRenderPipeline gave the constant step function.
    if (key.defaultStream)
        BindBuffer(1, m_DefaultStream, 0, static_cast<int>(key.firstVertexBuffer) + 4);
}

// Takes the index count for indexed draws and the vertex count for others, while vertices is
// counted on its own. 36 indices of a triangle list in 10 instances add 12 * 10 = 120 primitives
// but a single call.
void GfxDeviceMetal::CountDraw(PrimitiveTopology topology, int count, int vertices, int instances)
{
    const int primitives = static_cast<int>(GetPrimitiveCount(static_cast<uint32_t>(std::max(0, count)), topology)) * instances;
    m_Stats.m_Counters.calls++;
    m_Stats.m_Counters.primitives += primitives;
    m_Stats.m_Counters.triangles += primitives;
    m_Stats.m_Counters.vertices += vertices * instances;
}

// ---- draws -------------------------------------------------------------------------------------
void GfxDeviceMetal::DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                                 VertexDeclaration* declaration, uint32_t channels)
{
    // A draw that has no vertex data on purpose goes through DrawWithoutVertices, which passes a
    // null declaration to PrepareDraw itself.
    if (declaration == nullptr)
        return;
    RenderPipelineKey key;
    // PrepareDraw is evaluated first, so the pass and state are brought up to date even when there
    // are no ranges to draw.
    if (!PrepareDraw(static_cast<const VertexDeclarationMetal*>(declaration), streams, streamCount, channels, key) || rangeCount < 1)
        return;
    mtl::RenderCommandEncoder* enc = m_Command.renderEncoder;
    BufferMetal* ib = static_cast<BufferMetal*>(indices);
    const uint32_t frame = metal::FrameNumber().load();
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawRange& range = ranges[r];
        // The base vertex is part of the stream offsets, so the streams are bound again only when
        // it differs from the range before.
        if (r == 0 || range.baseVertex != ranges[r - 1].baseVertex)
            BindVertexStreams(key, streams, streamCount, range.baseVertex);
        // A count of 0 or less marks a plain draw, which Metal expects as one instance.
        const int instances = range.instanceCount > 0 ? range.instanceCount : 1;
        if (ib != nullptr && ib->storage.buffer != nullptr)
        {
            ib->Stamp(frame);
            // Indices are 16 bits wide, and firstIndexByte is already in bytes, so it is added to
            // the storage offset unscaled.
            enc->DrawIndexedPrimitives(PrimitiveTypeFor(range.topology), static_cast<size_t>(range.indexCount), mtl::IndexTypeUInt16, ib->storage.buffer,
                                       ib->storage.offset + static_cast<size_t>(range.firstIndexByte), static_cast<size_t>(instances));
            CountDraw(range.topology, range.indexCount, range.vertexCount, instances);
        }
        else
        {
            enc->DrawPrimitives(PrimitiveTypeFor(range.topology), static_cast<size_t>(range.firstVertex), static_cast<size_t>(range.vertexCount),
                                static_cast<size_t>(instances));
            CountDraw(range.topology, range.vertexCount, range.vertexCount, instances);
        }
    }
    // One batch for the whole call, however many ranges it has, while CountDraw adds one call per
    // range.
    m_Stats.m_Counters.batches++;
}

// Finds the argument buffer and the byte position of the arguments: the storage's own offset, then
// dataOffset to the start of the data, then the caller's argsOffset. On null the offset is not
// written.
ComputeBufferMetal* GfxDeviceMetal::IndirectArguments(ComputeBufferID id, uint32_t argsOffset, size_t* offset)
{
    ComputeBufferMetal* b = ComputeBuffer(id);
    if (b == nullptr || b->storage.buffer == nullptr)
        return nullptr;
    *offset = b->storage.offset + b->dataOffset + argsOffset;
    b->Stamp(metal::FrameNumber().load());
    return b;
}

namespace gfxdevicemetaldraw_detail
{
// Reads n 32-bit arguments from the CPU copy of an argument buffer; false when they do not fit.
bool ReadArguments(mtl::Buffer* buffer, size_t offset, uint32_t* out, int n)
{
    // The offset is tested first because the unsigned subtraction would wrap round otherwise. With
    // length 16 and offset 12, two arguments need 8 bytes and only 4 are left, so the result is
    // false.
    if (offset > buffer->Length() || buffer->Length() - offset < sizeof(uint32_t) * static_cast<size_t>(n))
        return false;
    std::memcpy(out, static_cast<const unsigned char*>(buffer->Contents()) + offset, sizeof(uint32_t) * static_cast<size_t>(n));
    return true;
}
} // namespace gfxdevicemetaldraw_detail

void GfxDeviceMetal::DrawBuffersIndirect(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, VertexDeclaration* declaration,
                                         PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset, uint32_t channels)
{
    size_t offset = 0;
    // Resolved before PrepareDraw, so a missing argument buffer does not open a pass.
    ComputeBufferMetal* argBuffer = IndirectArguments(args, argsOffset, &offset);
    if (argBuffer == nullptr)
        return;
    RenderPipelineKey key;
    if (!PrepareDraw(static_cast<const VertexDeclarationMetal*>(declaration), streams, streamCount, channels, key))
        return;
    // The base vertex is 0 because the vertex start in the arguments is not used for the stream
    // offsets.
    BindVertexStreams(key, streams, streamCount, 0);
    mtl::RenderCommandEncoder* enc = m_Command.renderEncoder;
    BufferMetal* ib = static_cast<BufferMetal*>(indices);
    if (ib != nullptr && ib->storage.buffer != nullptr)
        ib->Stamp(metal::FrameNumber().load());
    const bool indexed = ib != nullptr && ib->storage.buffer != nullptr;
    // With device support the GPU reads the counts when it runs the draw, so they may come from
    // earlier GPU work.
    if (GetMetalCaps().hasIndirectArguments)
    {
        if (indexed)
            enc->DrawIndexedPrimitivesIndirect(PrimitiveTypeFor(topology), mtl::IndexTypeUInt16, ib->storage.buffer, ib->storage.offset,
                                               argBuffer->storage.buffer, offset);
        else
            enc->DrawPrimitivesIndirect(PrimitiveTypeFor(topology), argBuffer->storage.buffer, offset);
        return;
    }
    // Here the counts are read while the draw is being encoded, so they have to be in the buffer
    // by now. Unindexed arguments are vertex count, instance count and first vertex: {4, 10, 0}
    // draws vertices 0 to 3 ten times. Indexed draws need just index count and instance count.
    uint32_t a[3] = {};
    if (indexed)
    {
        if (ReadArguments(argBuffer->storage.buffer, offset, a, 2))
            enc->DrawIndexedPrimitives(PrimitiveTypeFor(topology), a[0], mtl::IndexTypeUInt16, ib->storage.buffer, ib->storage.offset, a[1]);
    }
    else if (ReadArguments(argBuffer->storage.buffer, offset, a, 3))
        enc->DrawPrimitives(PrimitiveTypeFor(topology), a[2], a[0], a[1]);
}

// For shaders that make their vertices from the vertex number alone. The null declaration and
// channel mask 0 give a pipeline without attributes, so no stream has to be bound.
void GfxDeviceMetal::DrawWithoutVertices(PrimitiveTopology topology, int vertexCount, int instanceCount)
{
    RenderPipelineKey key;
    if (vertexCount <= 0 || !PrepareDraw(nullptr, nullptr, 0, 0, key))
        return;
    const int instances = std::max(1, instanceCount);
    m_Command.renderEncoder->DrawPrimitives(PrimitiveTypeFor(topology), 0, static_cast<size_t>(vertexCount), static_cast<size_t>(instances));
    CountDraw(topology, vertexCount, vertexCount, instances);
    m_Stats.m_Counters.batches++;
}

void GfxDeviceMetal::DrawIndexedWithoutVertices(PrimitiveTopology topology, GfxBuffer* indices, int indexCount, int instanceCount, int firstIndex)
{
    BufferMetal* ib = static_cast<BufferMetal*>(indices);
    RenderPipelineKey key;
    // PrepareDraw comes last in the condition, so bad arguments return before a pass is opened or
    // any state is set.
    if (ib == nullptr || ib->storage.buffer == nullptr || indexCount <= 0 || firstIndex < 0 || !PrepareDraw(nullptr, nullptr, 0, 0, key))
        return;
    ib->Stamp(metal::FrameNumber().load());
    const int instances = std::max(1, instanceCount);
    // firstIndex counts indices, not bytes, unlike firstIndexByte in DrawRange: index 6 starts 12
    // bytes in.
    m_Command.renderEncoder->DrawIndexedPrimitives(PrimitiveTypeFor(topology), static_cast<size_t>(indexCount), mtl::IndexTypeUInt16, ib->storage.buffer,
                                                   ib->storage.offset + static_cast<size_t>(firstIndex) * 2, static_cast<size_t>(instances));
    CountDraw(topology, indexCount, indexCount, instances);
    m_Stats.m_Counters.batches++;
}

void GfxDeviceMetal::DrawWithoutVerticesIndirect(PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset)
{
    size_t offset = 0;
    ComputeBufferMetal* argBuffer = IndirectArguments(args, argsOffset, &offset);
    RenderPipelineKey key;
    // The argument buffer is tested first, so PrepareDraw runs only when there is something to
    // draw.
    if (argBuffer == nullptr || !PrepareDraw(nullptr, nullptr, 0, 0, key))
        return;
    if (GetMetalCaps().hasIndirectArguments)
    {
        m_Command.renderEncoder->DrawPrimitivesIndirect(PrimitiveTypeFor(topology), argBuffer->storage.buffer, offset);
        return;
    }
    // Without GPU-side arguments the CPU copy gives them, as for the other indirect calls.
    uint32_t a[3] = {};
    if (ReadArguments(argBuffer->storage.buffer, offset, a, 3))
        m_Command.renderEncoder->DrawPrimitives(PrimitiveTypeFor(topology), a[2], a[0], a[1]);
}

void GfxDeviceMetal::DrawIndexedWithoutVerticesIndirect(PrimitiveTopology topology, GfxBuffer* indices, ComputeBufferID args, uint32_t argsOffset)
{
    BufferMetal* ib = static_cast<BufferMetal*>(indices);
    size_t offset = 0;
    ComputeBufferMetal* argBuffer = IndirectArguments(args, argsOffset, &offset);
    RenderPipelineKey key;
    if (ib == nullptr || ib->storage.buffer == nullptr || argBuffer == nullptr || !PrepareDraw(nullptr, nullptr, 0, 0, key))
        return;
    ib->Stamp(metal::FrameNumber().load());
    if (GetMetalCaps().hasIndirectArguments)
    {
        m_Command.renderEncoder->DrawIndexedPrimitivesIndirect(PrimitiveTypeFor(topology), mtl::IndexTypeUInt16, ib->storage.buffer, ib->storage.offset,
                                                              argBuffer->storage.buffer, offset);
        return;
    }
    uint32_t a[2] = {};
    // a[0] is the index count and a[1] the instance count; the draw starts at the beginning of the
    // index buffer.
    if (ReadArguments(argBuffer->storage.buffer, offset, a, 2))
        m_Command.renderEncoder->DrawIndexedPrimitives(PrimitiveTypeFor(topology), a[0], mtl::IndexTypeUInt16, ib->storage.buffer, ib->storage.offset, a[1]);
}

// ---- GPU programs ------------------------------------------------------------------------------
GpuProgram* GfxDeviceMetal::CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output)
{
    // Program types other than the two Metal ones are left to the base class.
    if (programType != kGpuProgramMetalVS && programType != kGpuProgramMetalFS)
        return GfxDevice::CreateGpuProgram(programType, source, output);
    GpuProgramMetal* program = CreateMetalGpuProgram(m_Device, programType, reinterpret_cast<const uint8_t*>(source.text.data()), source.text.size());
    // The output is filled in only on success; a null program goes back to the caller as it is.
    if (program != nullptr)
        program->SetCreationValues(output.metalValues);
    return program;
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (GpuProgramMetal* metal = dynamic_cast<GpuProgramMetal*>(program))
        metal->SetLabel(name);
}

// Removes each pointer this class keeps to the program before deleting it: cached pipelines,
// current stages and the built-in table. A null program is ignored.
void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Pipelines made with the program leave the cache with it.
    for (auto it = m_PipelineCache.begin(); it != m_PipelineCache.end();)
    {
        RenderPipelineKey key;
        // The bytes of a string need not be aligned for the key, so they are copied out and not
        // read through a cast.
        std::memcpy(&key, it->first.data(), sizeof(key));
        // The cache compares programs by address. If such an entry stayed, a new program at the
        // same address would get the old program's pipeline.
        if (key.vertexProgram == program || key.fragmentProgram == program)
        {
            // Otherwise a new pipeline at the same address would look like the current one, and
            // PrepareDraw would not set it.
            if (it->second == m_CurrentPipeline)
                m_CurrentPipeline = nullptr;
            mtl::SafeRelease(it->second);
            it = m_PipelineCache.erase(it);
        }
        else
            ++it;
    }
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] == program)
        {
            m_Programs[stage] = nullptr;
            m_Layouts[stage] = nullptr;
        }
    // The table may still point into a layout that was just dropped from m_Layouts.
    RebuildBuiltinTable();
    delete program;
}

// Makes the programs current and gives them a fresh constant block in two rounds. The first
// reserves a slot for every constant buffer of both stages; the second writes the values, once the
// space for all slots is there. Null programs or parameters unset the stages.
void GfxDeviceMetal::SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* parameters[kShaderTypeCount],
                                          const uint8_t* parameterBuffers[kShaderTypeCount])
{
    metal::MetalConstantStream& stream = *m_Constants;
    EnsureRenderPass();
    stream.BeginBlock();
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        m_Programs[stage] = programs != nullptr ? programs[stage] : nullptr;
        // The parameter layouts of this back end are the programs' ProgramParamLayout.
        m_Layouts[stage] = parameters != nullptr ? reinterpret_cast<const ProgramParamLayout*>(parameters[stage]) : nullptr;
        if (m_Programs[stage] != nullptr && m_Layouts[stage] != nullptr)
            for (const ConstantBufferParameters& cb : m_Layouts[stage]->m_ConstantBuffers)
                stream.ReserveSlot(stage, static_cast<size_t>(std::max(0, cb.size)), cb.bindIndex);
    }
    // Has to stand between the two loops: the total is known only after all slots are reserved,
    // and WriteParameters needs the slot pointers.
    stream.EnsureCapacity();
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] != nullptr && m_Layouts[stage] != nullptr && parameterBuffers != nullptr && parameterBuffers[stage] != nullptr)
            WriteParameters(stage, *m_Layouts[stage], parameterBuffers[stage]);
    RebuildBuiltinTable();
    m_ChangeMask |= 3; // a fresh block has not seen the camera matrices yet
}

// Writes the sheet's values over those in the current block, stage by stage.
// WriteParamValuesFromSheet builds the same kind of stream that WriteParameters reads for
// SetShadersThreadable. An empty sheet does not even open a pass.
void GfxDeviceMetal::SetShaderValuesByCopy(const ShaderPropertySheet& sheet)
{
    if (sheet.IsEmpty())
        return;
    EnsureRenderPass();
    ShaderPropertySheetValueSource source(sheet);
    std::vector<uint8_t> values;
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Layouts[stage] == nullptr)
            continue;
        // The vector is shared by both stages to reuse its memory, so the first stage's stream has
        // to be cleared out.
        values.clear();
        WriteParamValuesFromSheet(*m_Layouts[stage], source, values);
        WriteParameters(stage, *m_Layouts[stage], values.data());
    }
}

bool GfxDeviceMetal::HasActiveProgram(ShaderType stage) { return stage >= 0 && stage < kShaderTypeCount && m_Programs[stage] != nullptr; }

// Works out once per program change where each of the six built-in matrices goes in each stage, so
// PrepareStateForDraw can copy them without a search. It has to run after every change to
// m_Programs or m_Layouts.
void GfxDeviceMetal::RebuildBuiltinTable()
{
    for (int j = 0; j < 6; ++j)
    {
        BuiltinEntry& entry = m_Builtins[j];
        entry = BuiltinEntry();
        for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        {
            const ProgramParamLayout* layout = m_Layouts[stage];
            // -1 marks a stage without a buffer for this matrix, which writeBuiltin then skips.
            entry.bufferIndex[stage] = -1;
            if (layout == nullptr || m_Programs[stage] == nullptr)
                continue;
            const BuiltinMatrixBinding& b = layout->m_BuiltinMatrices[j];
            // Points into the layout itself and not to a copy, so the entry is good only as long
            // as that layout stays current.
            entry.binding[stage] = &b;
            // The low 16 bits are the position in m_ConstantBuffers, not a Metal slot; the bind
            // index is found below.
            const int cb = static_cast<int>(b.constantBufferAndName & 0xFFFF);
            // A negative location means that the stage does not use the matrix. The vertex stage
            // is bit 0 and the fragment stage bit 1.
            if (b.location >= 0)
                entry.stageMask |= 1u << (stage - 1);
            if (cb < 0 || cb >= static_cast<int>(layout->m_ConstantBuffers.size()))
                continue;
            // The buffer of the built-in's name and size (the first such, as the stream lays
            // them out).
            const ConstantBufferParameters& holder = layout->m_ConstantBuffers[cb];
            for (const ConstantBufferParameters& candidate : layout->m_ConstantBuffers)
                if (candidate.nameID == holder.nameID && candidate.size == holder.size)
                {
                    entry.bufferIndex[stage] = candidate.bindIndex;
                    break;
                }
        }
    }
}

void GfxDeviceMetal::WriteParameters(int stage, const ProgramParamLayout& layout, const uint8_t* values)
{
    // The value stream: a section per parameter list (globals first, then one per constant
    // buffer) of records {index | count << 16, values}, each section ended by 0xFFFF; then the
    // texture bindings.
    const uint8_t* p = values;
    // Reads one word and moves p past it. Every part of the stream is read through p, so each
    // branch has to advance it by exactly the bytes it covers.
    auto readU32 = [&p]() {
        uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    };
    const size_t sections = 1 + layout.m_ConstantBuffers.size();
    for (size_t section = 0; section < sections; ++section)
    {
        const ValueParameterList& list = section == 0 ? layout.m_Globals : layout.m_ConstantBuffers[section - 1].params;
        // The globals have no constant buffer here, so their records are stepped over and not
        // written.
        unsigned char* base = section == 0 ? nullptr : m_Constants->SlotPointer(stage, layout.m_ConstantBuffers[section - 1].bindIndex);
        const size_t cbSize = section == 0 ? 0 : static_cast<size_t>(std::max(0, layout.m_ConstantBuffers[section - 1].size));
        for (;;)
        {
            const uint32_t header = readU32();
            if (header == kParamBufferSectionEnd)
                break;
            // A header of 0x00030002 means parameter 2 with three elements.
            const uint32_t index = header & 0xFFFF;
            const uint32_t n = header >> 16;
            if (index >= list.values.size())
                return; // a stream that does not match the layout: stop rather than misread it
            const ValueParameter& param = list.values[index];
            const bool matrix = (param.flags & 1) != 0;
            // Sizes in the stream, not in the constant buffer: a matrix takes 64 bytes, a vector
            // is padded to 16 whatever its columns, and a scalar takes 4.
            const size_t elementBytes = matrix ? 64 : (param.columns > 1 ? 16 : 4);
            const float* data = reinterpret_cast<const float*>(p);
            // Advanced before the checks below, so a skipped parameter still leaves p at the next
            // header.
            p += elementBytes * n;
            if (base == nullptr || param.index < 0)
                continue;
            // Counts the floats to convert. Three two-column vectors take 48 bytes of the stream
            // but give 6 values; three-column vectors are written with all four floats.
            size_t count;
            if (matrix)
                count = 16 * static_cast<size_t>(n);
            else if (param.columns <= 1)
                count = n;
            else
                count = (param.columns == 2 ? 2 : 4) * static_cast<size_t>(n);
            const size_t bytes = count * ConvertedSize(param.dataType);
            // The index is compared first so that the unsigned subtraction cannot wrap. In a
            // 64-byte buffer at index 48, one float4 fits the 16 bytes left, while two need 32 and
            // are skipped.
            if (static_cast<size_t>(param.index) > cbSize || bytes > cbSize - static_cast<size_t>(param.index))
                continue; // never write past the constant buffer's slot
            // Two-column vectors are packed: two of each vec4 in the stream.
            WriteConvertedValues(base + param.index, data, count, !matrix && param.columns == 2, param.dataType);
        }
    }
    const uint32_t textureCount = readU32();
    if (textureCount > 32)
        return; // not a texture section of this layout
    if (textureCount > 0)
    {
        GfxTextureBinding bindings[32];
        // Copied into a typed array, since the stream is only bytes and need not be aligned for
        // the struct.
        std::memcpy(bindings, p, sizeof(GfxTextureBinding) * textureCount);
        SetTextures(static_cast<ShaderType>(stage), static_cast<int>(textureCount), bindings);
    }
    p += sizeof(GfxTextureBinding) * textureCount;
    // Compute-buffer bindings {random-write parameter, buffer ID} up to the stream's end mark;
    // each buffer is bound to the stage at its parameter's bind index.
    for (size_t pair = 0; pair < layout.m_RandomWrites.size(); ++pair)
    {
        const uint32_t position = readU32();
        // A position beyond the list ends the reading just as the end mark does.
        if (position == 0xFFFFFFFFu || position >= layout.m_RandomWrites.size())
            break;
        const ComputeBufferID buffer = static_cast<ComputeBufferID>(readU32());
        // ID 0 means that no buffer is set. Its pair has been read by now, so the next one starts
        // at the right place.
        if (buffer != 0)
            BindComputeBuffer(buffer, layout.m_RandomWrites[position].index, stage == kShaderVertex ? 1 : stage == kShaderFragment ? 2 : 0, true);
    }
}

// Writes the built-in matrices into the current constant block, then binds the block's buffers and
// the random-write targets. SetShadersThreadable has to have set the programs and reserved the
// slots before.
void GfxDeviceMetal::PrepareStateForDraw()
{
    EnsureRenderPass();
    // The world-view product is brought up to date for the draw; the base multiplies only when
    // the world or view matrix changed since the last product.
    GetWorldViewMatrix();
    metal::MetalConstantStream& stream = *m_Constants;
    // Copies one matrix, 64 bytes, to its place in each stage that uses it. Both the stage bit and
    // a valid buffer index are needed, as RebuildBuiltinTable can set the bit and still find no
    // buffer.
    auto writeBuiltin = [&](int j, const Matrix4x4f& m) {
        const BuiltinEntry& entry = m_Builtins[j];
        for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        {
            if (!(entry.stageMask & (1u << (stage - 1))) || entry.bufferIndex[stage] < 0)
                continue;
            unsigned char* slot = stream.SlotPointer(stage, entry.bufferIndex[stage]);
            if (slot != nullptr)
                std::memcpy(slot + entry.binding[stage]->location, m.GetPtr(), 64);
        }
    };
    writeBuiltin(kPerDrawObjectToWorld, m_WorldMatrix);
    Matrix4x4f inverse;
    // Written on every draw like the world matrix itself. The affine inverse presumes a last row
    // of 0, 0, 0, 1, so a projective world matrix would not be inverted correctly.
    Matrix4x4f::InvertAffine(m_WorldMatrix, inverse);
    writeBuiltin(kPerDrawWorldToObject, inverse);
    // The camera matrices are written only after a change: bit 1 for the view and its inverse, bit
    // 2 for the projection. The view-projection product depends on both, so either bit rewrites
    // it.
    if (m_ChangeMask != 0)
    {
        if (m_ChangeMask & 1)
        {
            writeBuiltin(kPerDrawMatrixV, m_BuiltinParams.GetMatrix(kBuiltinMatrixView));
            writeBuiltin(kPerDrawMatrixInvV, m_BuiltinParams.GetMatrix(kBuiltinMatrixInvView));
        }
        if (m_ChangeMask & 2)
            writeBuiltin(kPerDrawMatrixP, m_BuiltinParams.GetMatrix(kBuiltinMatrixProj));
        writeBuiltin(kPerDrawMatrixVP, m_BuiltinParams.GetMatrix(kBuiltinMatrixViewProj));
        m_ChangeMask = 0;
    }
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        const ProgramParamLayout* layout = m_Layouts[stage];
        if (m_Programs[stage] == nullptr || layout == nullptr)
            continue;
        for (const ConstantBufferParameters& cb : layout->m_ConstantBuffers)
        {
            mtl::Buffer* buffer = nullptr;
            size_t offset = 0;
            // The slot's offset can differ from one draw to the next while the buffer stays the
            // same, which BindBuffer handles with the short offset call where the device has it.
            if (cb.bindIndex >= 0 && stream.SlotBinding(stage, cb.bindIndex, &buffer, &offset))
                BindBuffer(stage == kShaderVertex ? 1 : stage == kShaderFragment ? 2 : 0, buffer, offset, cb.bindIndex);
        }
    }
    stream.CopyForward();
    // Random-write targets of the fragment stage.
    for (int i = 0; i <= m_RandomWriteMax && i < 8; ++i)
    {
        if (m_RandomWriteTextures[i] != 0)
        {
            if (m_Command.renderEncoder != nullptr)
                BindTexture(kShaderFragment, i, -1, m_RandomWriteTextures[i]);
            // Recorded as the slot's texture, so SetTextures sees that the unit has changed and
            // binds the ordinary texture again when it is next set.
            m_BoundTextures[kShaderFragment][i] = m_RandomWriteTextures[i];
        }
        else if (m_RandomWriteBuffers[i] != 0)
            BindComputeBuffer(m_RandomWriteBuffers[i], i, 2, true);
    }
}
