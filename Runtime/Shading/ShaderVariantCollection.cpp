/*
 * Edits, stores and warms up a list of shader variants. The list is one array of entries sorted by
 * shader reference: AddVariant inserts at the sorted place, Normalize restores the order after a
 * read or a remap, and Find relies on it for a binary search. Storing nests from collection to
 * entry to shader info to variant, with keywords passing through text. WarmUp walks the same
 * array, once per collection, and hands each variant of a loadable shader to WarmPassesOfType,
 * which applies the matching passes and draws one shared triangle with them.
 */
#include "Runtime/Shading/ShaderVariantCollection.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Serialized/SerializedShader.h"
#include "Runtime/Shading/Shader.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(ShaderVariantCollection)

namespace shadervariantcollection_detail
{
// Warm-up draws feed every channel a variant may read: position, normal, colour, two texture
// coordinate sets and tangent, 60 bytes a vertex.
constexpr uint32_t kWarmupChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                                     (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTangent);
// Has to agree with the channel mask above: the chunk is reserved, cleared and drawn with this
// stride, so its 3 vertices take 180 bytes.
constexpr uint32_t kWarmupStride = 60;
StaticVertexFormat s_WarmupFormat(kWarmupChannels);

// Lets the Transfer methods drop, at compile time, whatever holds no object reference when
// references alone are being rewritten.
template<class TF> inline constexpr bool kIsRemap = std::is_same_v<TF, transfer::RemapPPtr>;

// Compares the shader reference alone, so a search key can be an Entry with an empty variant list.
bool EntryLess(const ShaderVariantCollection::Entry& a, const ShaderVariantCollection::Entry& b) { return a.first < b.first; }

// The passes of that type over every subshader within the global LOD limit (the shader's own
// limit is not consulted), so that variants of subshaders other than the active one warm too.
void WarmPassesOfType(ShaderLab::RuntimeShader& runtime, Shader* shader, const ShaderVariantCollection::VariantInfo& variant,
                      GlobalShaderContext& context, DynamicVBO* vbo, const DynamicVBOChunkHandle& chunk)
{
    const int32_t maximumLOD = ShaderLab::GetGlobalMaximumLOD();
    for (int32_t s = 0; s < runtime.GetSubShaderCount(); ++s)
    {
        const ShaderLab::SubShader* sub = runtime.GetSubShader(s);
        // With a limit of 200, a subshader of LOD 100 is warmed and one of LOD 300 is passed over.
        if (sub->lod > maximumLOD)
            continue;
        for (int32_t p = 0; p < sub->GetPassCount(); ++p)
        {
            ShaderLab::Pass* pass = sub->GetPass(p);
            if (pass->kind != ShaderLab::kPassKindNormal || pass->state.passType != variant.passType)
                continue;
            // One context serves the whole warm-up, so the keywords left by the preceding variant
            // must be replaced before ApplyPass reads it.
            context.keywords = variant.keywords;
            // The result is a mask of vertex channels, or -1 when there is nothing to draw. It is
            // tested while still signed, because cast to uint32_t a -1 would look like a mask with
            // every channel set.
            const int32_t channels = pass->ApplyPass(0, &runtime.GetDefaultProperties(), context, shader, nullptr, nullptr);
            if (channels == -1)
                continue;
            VertexFormat* format = s_WarmupFormat.GetVertexFormat();
            VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(static_cast<uint32_t>(channels)) : nullptr;
            const DynamicVBODrawRange range{ kWarmupStride, 0, 3, 0, 0 };
            // The same chunk is drawn again for each pass; only the applied state and the channel
            // mask differ between draws.
            vbo->DrawChunk(chunk, static_cast<uint32_t>(channels), kWarmupChannels, declaration, &range, 1);
        }
    }
}
} // namespace shadervariantcollection_detail

template<class TransferFunction>
void ShaderVariantCollection::VariantInfo::Transfer(TransferFunction& transfer)
{
    using namespace shadervariantcollection_detail;
    // Stored as text: keyword indices are per process, names are not.
    core::string text;
    // On a read the string stays empty until the transfer fills it; on the other passes it carries
    // the current keywords out.
    if (!transfer.IsReading())
        text = KeywordSetToText(keywords);
    transfer.Transfer(text, "keywords");
    // A reader that matches fields by name can find no "keywords" in the data. The keywords
    // already held are then kept, rather than being wiped by an empty text.
    bool present = true;
    if constexpr (serializedshader_detail::kIsSafeRead<TransferFunction>)
        present = transfer.DidReadLastProperty();
    if (transfer.IsReading() && present)
    {
        // Clearing first leaves the set with the stored names and nothing from before the read.
        keywords.Clear();
        ParseKeywordText(text, keywords);
    }
    transfer.Transfer(passType, "passType");
}

template<class TransferFunction>
void ShaderVariantCollection::ShaderInfo::Transfer(TransferFunction& transfer)
{
    transfer.TransferSTLStyleArray(variants, "variants", "set");
    if (transfer.IsReading())
    {
        // A set: a variant read twice is listed once.
        dynamic_array<VariantInfo> unique(kMemShader);
        // Linear search per element, which keeps the order of first appearance: A, B, A becomes A,
        // B.
        for (const VariantInfo& v : variants)
            if (std::find(unique.begin(), unique.end(), v) == unique.end())
                unique.push_back(v);
        variants.swap(unique);
    }
}

template<class TransferFunction>
void ShaderVariantCollection::Entry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    // Variants hold keywords and a number but no references, so a remap has only the key to visit.
    if constexpr (!shadervariantcollection_detail::kIsRemap<TransferFunction>)
        transfer.Transfer(second, "second");
}

template<class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    core::string name(GetName());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        SetName(name.c_str());
    if constexpr (shadervariantcollection_detail::kIsRemap<TransferFunction>)
    {
        // A remap edits the entries in place, so unlike a read it must not empty the list first.
        transfer.Transfer(m_Shaders, "m_Shaders");
        Normalize(); // the keys' instance IDs may have changed
    }
    else
    {
        // Emptied before the read so that entries added earlier cannot survive beside the stored
        // ones.
        if (transfer.IsReading())
            m_Shaders.clear();
        // The stored order follows the instance IDs of the process that wrote it. Those can differ
        // here, hence the Normalize after a read.
        transfer.TransferSTLStyleArray(m_Shaders, "m_Shaders", "map");
        if (transfer.IsReading())
            Normalize();
    }
}

ORVEX_DEFINE_BINARY_TRANSFERS(ShaderVariantCollection)

void ShaderVariantCollection::Normalize()
{
    using namespace shadervariantcollection_detail;
    // The sort must be stable: among equal references the one stored first stays in front, and
    // std::unique keeps that one. Keys 7, 3, 7 become 3, 7, 7 and then 3, 7; the variants of the
    // second 7 are dropped, not merged.
    std::stable_sort(m_Shaders.begin(), m_Shaders.end(), &EntryLess);
    m_Shaders.erase(std::unique(m_Shaders.begin(), m_Shaders.end(), [](const Entry& a, const Entry& b) { return a.first == b.first; }), m_Shaders.end());
}

ShaderVariantCollection::Entry* ShaderVariantCollection::Find(Shader* shader)
{
    // The returned pointer goes into the array itself, so inserting or erasing an entry
    // invalidates it. Callers turn a null shader away before coming here.
    Entry key;
    key.first = PPtr<Shader>(shader);
    auto it = std::lower_bound(m_Shaders.begin(), m_Shaders.end(), key, &shadervariantcollection_detail::EntryLess);
    return it != m_Shaders.end() && it->first == key.first ? &*it : nullptr;
}

bool ShaderVariantCollection::AddVariant(Shader* shader, int32_t passType, const ShaderKeywordSet& keywords)
{
    if (shader == nullptr)
        return false;
    const VariantInfo variant{ keywords, passType };
    Entry* entry = Find(shader);
    if (entry == nullptr)
    {
        Entry added;
        added.first = PPtr<Shader>(shader);
        // Inserting at the lower bound keeps the array sorted, so no Normalize is needed after an
        // addition.
        auto at = std::lower_bound(m_Shaders.begin(), m_Shaders.end(), added, &shadervariantcollection_detail::EntryLess);
        // The pointer is taken from the iterator insert returns, since growing the array can move
        // every entry.
        entry = &*m_Shaders.insert(at, added);
    }
    dynamic_array<VariantInfo>& variants = entry->second.variants;
    if (std::find(variants.begin(), variants.end(), variant) != variants.end())
        return false;
    variants.push_back(variant);
    return true;
}

bool ShaderVariantCollection::RemoveVariant(Shader* shader, int32_t passType, const ShaderKeywordSet& keywords)
{
    Entry* entry = shader != nullptr ? Find(shader) : nullptr;
    if (entry == nullptr)
        return false;
    dynamic_array<VariantInfo>& variants = entry->second.variants;
    auto it = std::find(variants.begin(), variants.end(), VariantInfo{ keywords, passType });
    if (it == variants.end())
        return false;
    variants.erase(it);
    // Only the inner list has changed so far, so the entry pointer still holds and its distance
    // from the start is the index: the third entry gives 2.
    if (variants.empty())
        m_Shaders.erase(m_Shaders.begin() + (entry - m_Shaders.data()));
    return true;
}

bool ShaderVariantCollection::ContainsVariant(Shader* shader, int32_t passType, const ShaderKeywordSet& keywords) const
{
    // The cast only reaches the non-const Find, which changes nothing; the result is held as const
    // again.
    const Entry* entry = shader != nullptr ? const_cast<ShaderVariantCollection*>(this)->Find(shader) : nullptr;
    if (entry == nullptr)
        return false;
    const dynamic_array<VariantInfo>& variants = entry->second.variants;
    return std::find(variants.begin(), variants.end(), VariantInfo{ keywords, passType }) != variants.end();
}

int32_t ShaderVariantCollection::GetVariantCount() const
{
    size_t count = 0;
    for (const Entry& entry : m_Shaders)
        count += entry.second.variants.size();
    return static_cast<int32_t>(count);
}

void ShaderVariantCollection::WarmUp()
{
    using namespace shadervariantcollection_detail;
    if (m_WarmedUp)
        return;
    // Set before the checks below, so a call with an empty list or without a device also uses up
    // the one warm-up.
    m_WarmedUp = true;
    GfxDevice* device = GetMainGfxDevice();
    if (m_Shaders.empty() || device == nullptr)
        return;
    // Remembers who opened the frame: a frame that was already running is left open at the end.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
    {
        device->BeginFrame();
        if (!device->IsValidState())
        {
            device->EndFrame();
            return;
        }
    }
    DynamicVBO* vbo = nullptr;
    DynamicVBOChunkHandle chunk;
    // Without a real renderer vbo stays null, so the drawing block is skipped while the frame is
    // still closed below.
    if (device->GetRenderer() != kRendererNone)
    {
        vbo = device->TryGetDynamicVBO();
        if (vbo != nullptr)
        {
            chunk = vbo->AllocateChunkHandle();
            if (vbo->GetChunk(kWarmupStride, 3, 0, kPrimitiveTriangles, &chunk) && chunk.vertexData != nullptr)
            {
                // Zeroes place all three corners on one point, so a shader that merely transforms
                // positions covers no pixels, yet the draw call is still issued.
                std::memset(chunk.vertexData, 0, 3 * kWarmupStride);
                // The chunk is released once written, with 3 vertices and no indices used; the
                // handle stays in use for the draws that follow.
                vbo->ReleaseChunk(&chunk, 3, 0);
            }
            else
                vbo = nullptr;
        }
    }
    if (vbo != nullptr)
    {
        // The triangle lies over the unit square in an orthographic view; the device's matrices
        // are put back afterwards.
        const Matrix4x4f world = device->GetWorldMatrix(), view = device->GetViewMatrix(), projection = device->GetProjectionMatrix();
        Matrix4x4f ortho, identity;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        identity.SetIdentity();
        device->SetProjectionMatrix(ortho);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);

        GlobalShaderContext context;
        // Works on a copy, so the keywords set for each variant do not reach the global context.
        GetGlobalShaderContext().CopyTo(context);
        for (const Entry& entry : m_Shaders)
        {
            Shader* shader = entry.first; // loads the shader when needed
            ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
            if (runtime == nullptr)
                continue;
            for (const VariantInfo& variant : entry.second.variants)
                if (variant.passType >= 0 && variant.passType < kPassTypeCount)
                    WarmPassesOfType(*runtime, shader, variant, context, vbo, chunk);
        }
        device->SetWorldMatrix(world);
        device->SetViewMatrix(view);
        device->SetProjectionMatrix(projection);
    }
    if (beganFrame)
        device->EndFrame();
}

void RegisterShaderVariantCollectionClass()
{
    RegisterObjectClass<ShaderVariantCollection>("ShaderVariantCollection", ShaderVariantCollection::kClassID);
}
