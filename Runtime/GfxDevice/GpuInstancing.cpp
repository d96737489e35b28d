/*
 * Turns runs of render nodes or one property block into instanced draws, working from a layout
 * that says which values vary by instance. Build reads the programs' instancing buffers into that
 * layout; the draw functions then size temporary sheets by it, fill them, hand them to the device
 * and draw. Node and sprite draws share one routine, which plans all its runs first and then makes
 * sheets and draws in the same order. The block draw works in chunks instead and passes the
 * caller's block straight to the device where its arrays are long enough. The end of the code
 * holds process-wide state: two pools and an atomic flag, set up and torn down by a pair of
 * functions that may be run again.
 */
#include "Runtime/GfxDevice/GpuInstancing.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Memory/PoolAllocator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace gpuinstancing_detail
{
// Anything that is neither float nor vector comes out as a matrix, so callers must skip per-draw
// properties before asking.
PropertyValueKind InstancingSheetKind(InstancedPropertyKind kind)
{
    return kind == kInstancedFloat ? kShaderPropFloat : (kind == kInstancedVector ? kShaderPropVector : kShaderPropMatrix);
}

// Element sizes are in bytes and a float takes 4, so a 64-byte matrix gives 16.
int ShaderPropertyElementFloats(PropertyValueKind kind) { return static_cast<int>(GetPropertyElementSize(kind) / 4); }

int32_t IndexOfName(const char* name) { return FastPropertyName::IndexOf(name).index; }

// The values of an array property of n elements, added zeroed when the sheet lacks it.
float* AddArray(ShaderPropertySheet& sheet, int32_t nameID, PropertyValueKind kind, int n)
{
    // A negative index means the sheet could not take the array, and the caller gets null instead
    // of a pointer.
    const int index = sheet.ReserveArray(FastPropertyName(nameID), kind, n);
    return index >= 0 ? sheet.GetValues<float>(index) : nullptr;
}

// These sizes must agree with what FillInstances writes for the same kind, since MakeInstanceSheet
// reserves its value bytes from their sum.
int32_t InstancingBytesOf(InstancedPropertyKind kind) { return kind == kInstancedFloat ? 4 : (kind == kInstancedVector ? 16 : 64); }

// The sort is stable and unique keeps the first of equal names, so the entry pushed earliest wins.
// With name 7 pushed as a vector and later as per draw, the vector entry stays. Build depends on
// this.
void SortUniqueByName(std::vector<InstancingLayout::Prop>& props)
{
    std::stable_sort(props.begin(), props.end(), [](const InstancingLayout::Prop& a, const InstancingLayout::Prop& b) { return a.nameID < b.nameID; });
    props.erase(std::unique(props.begin(), props.end(), [](const InstancingLayout::Prop& a, const InstancingLayout::Prop& b) { return a.nameID == b.nameID; }),
                props.end());
}

// An instance sheet for n instances: one array for each instanced property, the built-ins last.
ShaderPropertySheet* MakeInstanceSheet(const InstancingLayout& layout, int n)
{
    const InstancingPropertyNames& names = GetInstancingPropertyNames();
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempJobAlloc);
    // instancedCount and bytesPerInstance already include the built-in arrays added below. A
    // layout with one float property and object-to-world needs 68 bytes an instance, so ten
    // instances reserve 680.
    sheet->ReserveProperties(static_cast<size_t>(layout.instancedCount));
    sheet->ReserveValueBytes(static_cast<size_t>(n) * static_cast<size_t>(layout.bytesPerInstance));
    for (const InstancingLayout::Prop& p : layout.props)
        if (p.kind != kInstancedPerDraw)
            AddArray(*sheet, p.nameID, InstancingSheetKind(p.kind), n);
    if (layout.useLODFade)
        AddArray(*sheet, names.lodFadeArray, kShaderPropFloat, n);
    if (layout.useObjectToWorld)
        AddArray(*sheet, names.objectToWorldArray, kShaderPropMatrix, n);
    if (layout.useWorldToObject)
        AddArray(*sheet, names.worldToObjectArray, kShaderPropMatrix, n);
    if (layout.useSpriteFlip)
        AddArray(*sheet, names.spriteFlipArray, kShaderPropVector, n);
    if (layout.useSpriteColor)
        AddArray(*sheet, names.spriteRendererColorArray, kShaderPropVector, n);
    return sheet;
}

// The value a property takes when no instance gives its own: the defaults sheet's, else zero
// (the identity for matrices).
void InstancingDefaultValue(const InstancingLayout& layout, int32_t nameID, PropertyValueKind kind, float* out)
{
    const int floats = ShaderPropertyElementFloats(kind);
    // The lookup needs both name and kind to match; a default stored under the same name with
    // another kind is passed over and the zero or identity value is used.
    const int i = layout.defaults != nullptr ? layout.defaults->FindPropertyIndex(FastPropertyName(nameID), kind) : -1;
    if (i >= 0)
    {
        std::memcpy(out, layout.defaults->GetValuePointer(i), static_cast<size_t>(floats) * 4);
        return;
    }
    // Zero the whole element first, then set the diagonal: elements 0, 5, 10 and 15 of the
    // sixteen.
    std::memset(out, 0, static_cast<size_t>(floats) * 4);
    if (kind == kShaderPropMatrix)
        out[0] = out[5] = out[10] = out[15] = 1.0f;
}

// A sprite node's values; a node without its record draws as a white, unflipped sprite.
const RenderNodeSpriteRecord& SpriteOf(const RenderNode& node)
{
    static const RenderNodeSpriteRecord s_Plain;
    // The cast is unchecked, so a node whose sprite values are asked for must have custom data
    // that begins with this record.
    return node.customData != nullptr ? *static_cast<const RenderNodeSpriteRecord*>(node.customData) : s_Plain;
}

// What instances of one draw share: the mesh (sprites: the sprite mesh).
const void* InstancedMeshKey(const RenderNode& node, bool sprites)
{
    if (sprites)
        return SpriteOf(node).meshKey;
    const RenderNodeMeshRecord* record = GetRenderNodeMeshRecord(node);
    // Nodes without a record all get the null key, so neighbours of that sort count as having the
    // same mesh.
    return record != nullptr ? record->mesh : nullptr;
}

// Fills n instances from element k of every array, from the items starting at first.
void FillInstances(ShaderPropertySheet& sheet, const InstancingLayout& layout, const RenderNode* nodes, const InstancedDrawItem* items,
                   int first, int n, int k)
{
    const InstancingPropertyNames& names = GetInstancingPropertyNames();
    // The first item's own sheet decides for the whole run whether a property is looked up by
    // node. That holds because the caller starts a new fill run wherever the custom properties
    // differ.
    const ShaderPropertySheet* firstSheet = nodes[items[first].nodeIndex].data.customProperties;
    for (int pi = 0; pi < sheet.GetPropertyCount(); ++pi)
    {
        struct
        {
            int32_t nameID;
            PropertyValueKind kind;
        } const p = { sheet.GetName(pi).index, sheet.GetKind(pi) };
        const int floats = ShaderPropertyElementFloats(p.kind);
        float* values = sheet.GetValues<float>(pi);
        const int capacity = sheet.GetArraySize(pi);
        // Clamp to what is left of the array: with a capacity of 10 and k at 8, a request for 5
        // instances writes 2. Nothing is written when k is at or past the end.
        const int count = std::min(n, capacity - k);
        if (count <= 0)
            continue;
        // k counts instances and the pointer counts floats, so instance 3 of a vector array starts
        // at float 12.
        float* out = values + static_cast<size_t>(k) * floats;
        // Built-ins are recognised by name and kind together; a built-in name with another kind is
        // treated as an ordinary property further down.
        if (p.nameID == names.lodFadeArray && p.kind == kShaderPropFloat)
        {
            for (int i = 0; i < count; ++i)
                out[i] = PackLODFade(nodes[items[first + i].nodeIndex].lodFade);
        }
        else if (p.nameID == names.spriteRendererColorArray && p.kind == kShaderPropVector)
        {
            for (int i = 0; i < count; ++i)
                std::memcpy(out + i * 4, SpriteOf(nodes[items[first + i].nodeIndex]).color, 16);
        }
        else if (p.nameID == names.spriteFlipArray && p.kind == kShaderPropVector)
        {
            for (int i = 0; i < count; ++i)
            {
                const RenderNodeSpriteRecord& sprite = SpriteOf(nodes[items[first + i].nodeIndex]);
                // Maps the flip value to a sign: 0 becomes 1 and 1 becomes -1. The last two
                // components are unused padding and are zeroed.
                out[i * 4 + 0] = 1.0f - 2.0f * sprite.flipX;
                out[i * 4 + 1] = 1.0f - 2.0f * sprite.flipY;
                out[i * 4 + 2] = 0.0f;
                out[i * 4 + 3] = 0.0f;
            }
        }
        else if (p.nameID == names.objectToWorldArray && p.kind == kShaderPropMatrix)
        {
            // With both arrays the inverse goes in the same pass (the next matrix property).
            const int w2o = layout.useWorldToObject ? sheet.FindPropertyIndex(FastPropertyName(names.worldToObjectArray), kShaderPropMatrix) : -1;
            // Offset by k like the main output, so matrix and inverse of an instance sit at the
            // same index in their arrays. Null means no inverse is wanted or the sheet has no such
            // array.
            float* inverse = w2o >= 0 ? sheet.GetValues<float>(w2o) + static_cast<size_t>(k) * 16 : nullptr;
            for (int i = 0; i < count; ++i)
            {
                const Matrix4x4f& world = nodes[items[first + i].nodeIndex].worldMatrix;
                std::memcpy(out + i * 16, world.GetPtr(), 64);
                if (inverse != nullptr)
                {
                    Matrix4x4f inv;
                    Matrix4x4f::InvertAffine(world, inv);
                    std::memcpy(inverse + i * 16, inv.GetPtr(), 64);
                }
            }
        }
        else if (p.nameID == names.worldToObjectArray && p.kind == kShaderPropMatrix)
        {
            // This continue moves on to the next property of the outer loop, which avoids
            // inverting each matrix a second time.
            if (layout.useObjectToWorld)
                continue; // written with the object-to-world array
            for (int i = 0; i < count; ++i)
            {
                Matrix4x4f inv;
                Matrix4x4f::InvertAffine(nodes[items[first + i].nodeIndex].worldMatrix, inv);
                std::memcpy(out + i * 16, inv.GetPtr(), 64);
            }
        }
        else if (firstSheet != nullptr && firstSheet->FindPropertyIndex(FastPropertyName(p.nameID), p.kind) >= 0)
        {
            for (int i = 0; i < count; ++i)
            {
                const ShaderPropertySheet* own = nodes[items[first + i].nodeIndex].data.customProperties;
                // Each node is searched again because the index of a property can differ between
                // sheets, even when their contents were judged the same.
                const int j = own != nullptr ? own->FindPropertyIndex(FastPropertyName(p.nameID), p.kind) : -1;
                if (j >= 0)
                    std::memcpy(out + i * floats, own->GetValuePointer(j), static_cast<size_t>(floats) * 4);
                else
                    InstancingDefaultValue(layout, p.nameID, p.kind, out + i * floats);
            }
        }
        else
        {
            // Sixteen floats hold the largest kind, a matrix. No node value applies here, so the
            // default is found once and repeated for the run.
            float value[16];
            InstancingDefaultValue(layout, p.nameID, p.kind, value);
            for (int i = 0; i < count; ++i)
                std::memcpy(out + i * floats, value, static_cast<size_t>(floats) * 4);
        }
    }
}

// A null sheet and one without value bytes count as the same. Otherwise the byte counts are
// compared first, as the cheap test, and the hashes decide. A difference starts a new fill run but
// does not split the draw.
bool SameCustomProperties(const ShaderPropertySheet* a, const ShaderPropertySheet* b)
{
    const size_t sa = a != nullptr ? a->GetValueByteCount() : 0, sb = b != nullptr ? b->GetValueByteCount() : 0;
    if (sa != sb)
        return false;
    if (sa == 0)
        return true;
    return a->CalculateHash() == b->CalculateHash();
}

void SetBaseInstanceValue(GfxDevice& device, float value)
{
    // The sheet lives on the stack and is gone on return, so it has to be passed by copy and not
    // shared like the instance sheets.
    ShaderPropertySheet perDraw;
    perDraw.SetFloat(FastPropertyName(GetInstancingPropertyNames().baseInstanceID), value);
    device.SetShaderValuesByCopy(perDraw);
}

void DrawWithInstances(GfxDevice& device, const InstancedMeshBuffers& mesh, int instances, uint32_t channels)
{
    // Work on a copy of the range, because the same mesh buffers serve several runs with different
    // instance counts.
    DrawRange range = mesh.range;
    range.instanceCount = instances;
    device.DrawBuffers(mesh.indices, mesh.streams, mesh.streamCount, &range, 1, mesh.declaration, channels);
}

// Neighbouring items with the same custom properties, written by one FillInstances call. first
// indexes the items and position is the slot in the sheet where the run begins.
struct InstancingFillRun
{
    int first, count, position;
};
// Neighbouring items drawn by one call. base is the run's first slot in its sheet, and 0 also
// marks the run that needs a new sheet. changesMesh is false when a full sheet split a run of the
// same mesh, so the buffers already prepared are used again.
struct InstancingDrawRun
{
    int first, count, base;
    bool changesMesh;
};

void DrawInstancedItems(GfxDevice& device, const InstancingLayout& layout, const RenderNode* nodes, const InstancedDrawItem* items, int count,
                        const InstancedDrawParams& params, bool sprites)
{
    // Past this point items[0] exists and maxInstances is not zero.
    if (count <= 0 || layout.IsEmpty())
        return;
    // The winding is set once from the first node, so the caller must group nodes that agree on
    // this transform bit.
    device.SetOddNegativeScale((nodes[items[0].nodeIndex].transformType & 4) != 0);
    const int maxInstances = layout.maxInstances;
    // One walk collects every run before the first sheet is made.
    std::vector<InstancingFillRun> fills;
    // With maxInstances 4 and meshes A A B B B A, the draws start at items 0, 2, 4 and 5 with
    // bases 0, 2, 0 and 1. Item 4 opens a new sheet but keeps mesh B. If the custom properties all
    // match, the fills are items 0 to 3 and 4 to 5.
    std::vector<InstancingDrawRun> draws;
    int position = 0;
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        // position is the next free slot in the current sheet; when it reaches maxInstances the
        // sheet is full and counting restarts at 0.
        const bool newSheet = i == 0 || position == maxInstances;
        if (newSheet)
            position = 0;
        bool meshChanges = i == 0;
        if (i > 0)
        {
            const RenderNode& previous = nodes[items[i - 1].nodeIndex];
            meshChanges = InstancedMeshKey(node, sprites) != InstancedMeshKey(previous, sprites) || items[i].subMeshIndex != items[i - 1].subMeshIndex;
            if (sprites && !meshChanges)
            {
                const float* rect = SpriteOf(node).rect;
                // Compare with the first sprite of the current draw and not with the previous one,
                // so that many tiny steps cannot add up to a large drift within one draw.
                const float* firstRect = SpriteOf(nodes[items[draws.back().first].nodeIndex]).rect;
                float d = 0.0f;
                for (int c = 0; c < 4; ++c)
                    d += (rect[c] - firstRect[c]) * (rect[c] - firstRect[c]);
                // d is a squared distance, so the limit is about 0.00001 in length. A change of
                // 0.001 in one component gives 0.000001 and starts a new draw.
                meshChanges = d > 9.9999994e-11f;
            }
        }
        // The first item always opens a sheet, so the test stops there and items[i - 1] is never
        // read with i at 0. Breaking at a new sheet also keeps a fill run from spanning two
        // sheets.
        if (newSheet || !SameCustomProperties(node.data.customProperties, nodes[items[i - 1].nodeIndex].data.customProperties))
            fills.push_back({ i, 0, position });
        if (newSheet || meshChanges)
            draws.push_back({ i, 0, position, meshChanges });
        // Both runs were pushed with a count of zero, so the item that opened them is counted here
        // like those that follow.
        ++fills.back().count;
        ++draws.back().count;
        ++position;
    }
    // Moves on through the fills across all sheets and is not reset, since both lists are in item
    // order.
    size_t nextFill = 0;
    bool prepared = false;
    InstancedMeshBuffers mesh;
    for (const InstancingDrawRun& run : draws)
    {
        if (run.base == 0)
        {
            // The last sheet may be smaller: 10 items at 4 a sheet give sheets of 4, 4 and 2.
            const int instances = std::min(maxInstances, count - run.first);
            ShaderPropertySheet* sheet = MakeInstanceSheet(layout, instances);
            int filled = 0;
            // Takes fill runs until the sheet is full. Since fills break at sheet boundaries,
            // their counts add up to exactly this number of instances.
            while (nextFill < fills.size() && filled < instances)
            {
                const InstancingFillRun& f = fills[nextFill++];
                FillInstances(*sheet, layout, nodes, items, f.first, f.count, f.position);
                filled += f.count;
            }
            device.SetShaderValuesShared(*sheet);
            // Gives up this function's own reference once the device has been handed the sheet;
            // the pointer is not used after this.
            sheet->Release(kMemTempJobAlloc);
        }
        if (run.changesMesh)
        {
            // Start from empty buffers so that nothing of the previous mesh remains if the
            // callback sets just some of the fields.
            mesh = InstancedMeshBuffers();
            const RenderNode& node = nodes[items[run.first].nodeIndex];
            prepared = params.prepareMesh != nullptr && params.prepareMesh(node, items[run.first].subMeshIndex, mesh, params.userData);
        }
        // Skips the draw but not the sheet above it: later runs with other meshes may read their
        // instances from the same sheet.
        if (!prepared)
            continue;
        // Adds a half to the slot number, so base 4 is sent as 4.5, which still truncates to 4.
        // The value must be set before each draw, as runs in one sheet differ in nothing else the
        // shader arrays can show.
        SetBaseInstanceValue(device, static_cast<float>(run.base) + 0.5f);
        DrawWithInstances(device, mesh, run.count, params.channels);
    }
}
} // namespace gpuinstancing_detail

using namespace gpuinstancing_detail;

const InstancingPropertyNames& GetInstancingPropertyNames()
{
    // The entries are positional and must stay in the order of the struct's fields.
    static const InstancingPropertyNames names = {
        IndexOfName("OrvexDrawCallInfo"),          IndexOfName("orvex_BaseInstanceID"),
        IndexOfName("orvex_ObjectToWorldArray"),   IndexOfName("orvex_WorldToObjectArray"),
        IndexOfName("orvex_LODFadeArray"),         IndexOfName("orvex_SpriteRendererColorArray"),
        IndexOfName("orvex_SpriteFlipArray"),
    };
    return names;
}

float PackLODFade(float fade)
{
    if (fade <= 0.0f)
        return -fade;
    return std::min(std::floor(16.0f * fade), 15.0f) / 16.0f;
}

// The defaults sheet is left alone, so one assigned before Build is still there afterwards.
void InstancingLayout::Clear()
{
    maxInstances = 0;
    useObjectToWorld = useWorldToObject = useLODFade = useSpriteFlip = useSpriteColor = false;
    props.clear();
    instancedCount = 0;
    bytesPerInstance = 0;
}

// A binary search, valid while props is sorted by name as Build leaves it. The result points into
// props and is lost when the layout is rebuilt or cleared.
const InstancingLayout::Prop* InstancingLayout::FindProp(int32_t nameID) const
{
    auto it = std::lower_bound(props.begin(), props.end(), nameID, [](const Prop& p, int32_t id) { return p.nameID < id; });
    return it != props.end() && it->nameID == nameID ? &*it : nullptr;
}

// Collects instanced properties first, totals their sizes, and then appends the per-draw names.
// That order matters twice: the totals must not count per-draw entries, and an instanced entry
// must come first to win over a per-draw one of the same name.
void InstancingLayout::Build(const ProgramParamLayout* const programs[kShaderTypeCount])
{
    Clear();
    const InstancingPropertyNames& names = GetInstancingPropertyNames();
    for (int s = 0; s < kShaderTypeCount; ++s)
    {
        if (programs[s] == nullptr)
            continue;
        for (const ConstantBufferParameters& cb : programs[s]->m_ConstantBuffers)
        {
            if (!cb.isInstancing)
                continue;
            for (const ValueParameter& v : cb.params.values)
            {
                // Values that are not arrays cannot vary by instance, so they neither limit the
                // batch size nor join the layout.
                if (v.arraySize <= 0)
                    continue;
                // The smallest array in any stage limits the batch: sizes 128 and 64 give 64. Zero
                // stands for no array seen yet.
                maxInstances = maxInstances == 0 ? v.arraySize : std::min(maxInstances, v.arraySize);
                // Either the flag bit or more than one row makes the value a matrix; the built-in
                // matrix names are matched only in this branch.
                const bool matrix = (v.flags & 1) != 0 || v.rows > 1;
                if (matrix)
                {
                    if (v.nameID == names.objectToWorldArray)
                        useObjectToWorld = true;
                    else if (v.nameID == names.worldToObjectArray)
                        useWorldToObject = true;
                    else
                        props.push_back({ v.nameID, kInstancedMatrix });
                }
                else if (v.nameID == names.lodFadeArray)
                    useLODFade = true;
                else if (v.nameID == names.spriteRendererColorArray)
                    useSpriteColor = true;
                else if (v.nameID == names.spriteFlipArray)
                    useSpriteFlip = true;
                else
                    props.push_back({ v.nameID, v.rows * v.columns == 1 ? kInstancedFloat : kInstancedVector });
            }
        }
    }
    // Without an instanced array the layout stays empty, per-draw names included, and the draw
    // functions return early on it.
    if (maxInstances == 0)
    {
        Clear();
        return;
    }
    // Remove duplicates before counting, so that a property used by two stages is charged once.
    SortUniqueByName(props);
    instancedCount = static_cast<int32_t>(props.size());
    bytesPerInstance = 0;
    for (const Prop& p : props)
        bytesPerInstance += InstancingBytesOf(p.kind);
    // The built-ins are kept as flags and not in props, so their count and bytes are added
    // separately. The two tables run in the same order and must be changed together.
    const bool flags[5] = { useObjectToWorld, useWorldToObject, useLODFade, useSpriteFlip, useSpriteColor };
    const int32_t flagBytes[5] = { 64, 64, 4, 16, 16 };
    for (int i = 0; i < 5; ++i)
        if (flags[i])
        {
            ++instancedCount;
            bytesPerInstance += flagBytes[i];
        }
    // Every other property is per draw; a name both instanced and per draw stays instanced.
    for (int s = 0; s < kShaderTypeCount; ++s)
    {
        if (programs[s] == nullptr)
            continue;
        for (const ValueParameter& v : programs[s]->m_Globals.values)
            props.push_back({ v.nameID, kInstancedPerDraw });
        for (const ConstantBufferParameters& cb : programs[s]->m_ConstantBuffers)
            if (!cb.isInstancing)
                for (const ValueParameter& v : cb.params.values)
                    props.push_back({ v.nameID, kInstancedPerDraw });
    }
    // Sorts again because the per-draw names were appended at the end. instancedCount is left as
    // it was, so from here on it can differ from the size of props.
    SortUniqueByName(props);
}

// A name the layout does not know is ignored. A name known as per draw fails the kind test below,
// because no value kind maps to per draw: an object cannot give its own value for something the
// whole draw shares.
bool InstancingLayout::IsPropertyBlockCompatible(const ShaderPropertySheet* sheet) const
{
    if (sheet == nullptr)
        return true;
    for (int i = 0; i < sheet->GetPropertyCount(); ++i)
    {
        struct
        {
            int32_t nameID;
            PropertyValueKind kind;
        } const p = { sheet->GetName(i).index, sheet->GetKind(i) };
        // Textures and the kinds ordered after them cannot go into an instance array, and neither
        // can a property that is itself an array.
        if (p.kind >= kShaderPropTexture || sheet->GetArraySize(i) != 1)
            return false;
        const Prop* known = FindProp(p.nameID);
        if (known == nullptr)
            continue;
        const InstancedPropertyKind expected =
            p.kind == kShaderPropFloat ? kInstancedFloat : (p.kind == kShaderPropVector ? kInstancedVector : kInstancedMatrix);
        if (known->kind != expected)
            return false;
    }
    return true;
}

void DrawInstancedRenderNodes(GfxDevice& device, const InstancingLayout& layout, const RenderNode* nodes, const InstancedDrawItem* items,
                              int count, const InstancedDrawParams& params)
{
    DrawInstancedItems(device, layout, nodes, items, count, params, false);
}

void DrawInstancedSprites(GfxDevice& device, const InstancingLayout& layout, const RenderNode* nodes, const InstancedDrawItem* items,
                          int count, const InstancedDrawParams& params)
{
    DrawInstancedItems(device, layout, nodes, items, count, params, true);
}

// Splits the block's matrices into chunks of maxInstances. Properties the block lacks are set once
// before the loop; the others are shared or copied chunk by chunk.
void DrawMeshInstancedWithProperties(GfxDevice& device, const InstancingLayout& layout, const ShaderPropertySheet& block,
                                     const InstancedMeshBuffers& mesh, uint32_t channels)
{
    const InstancingPropertyNames& names = GetInstancingPropertyNames();
    const int o2wIndex = block.FindPropertyIndex(FastPropertyName(names.objectToWorldArray), kShaderPropMatrix);
    if (o2wIndex < 0 || layout.IsEmpty())
        return;
    // The length of the matrix array is the instance count; shorter arrays of other properties are
    // topped up with defaults.
    const int d = block.GetArraySize(o2wIndex);
    const int maxInstances = layout.maxInstances;
    device.SetOddNegativeScale(false);
    // Set once for all chunks, because each chunk's values begin at slot 0 of their arrays.
    SetBaseInstanceValue(device, 0.0f);

    // An instanced property found in the block. prop points into the layout's props, which must
    // not change during the call.
    struct Provided
    {
        const InstancingLayout::Prop* prop;
        int blockIndex;
        int length;
    };
    std::vector<Provided> provided;
    std::vector<const InstancingLayout::Prop*> lacking;
    for (const InstancingLayout::Prop& p : layout.props)
    {
        if (p.kind == kInstancedPerDraw)
            continue;
        const int i = block.FindPropertyIndex(FastPropertyName(p.nameID), InstancingSheetKind(p.kind));
        if (i >= 0)
            provided.push_back({ &p, i, block.GetArraySize(i) });
        else
            lacking.push_back(&p);
    }
    if (!lacking.empty())
    {
        // Sized for the largest chunk, the first, so the same default arrays serve the smaller
        // last one too.
        const int n = std::min(d, maxInstances);
        ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempJobAlloc);
        for (const InstancingLayout::Prop* p : lacking)
        {
            const PropertyValueKind kind = InstancingSheetKind(p->kind);
            const int floats = ShaderPropertyElementFloats(kind);
            float* out = AddArray(*sheet, p->nameID, kind, n);
            float value[16];
            InstancingDefaultValue(layout, p->nameID, kind, value);
            for (int i = 0; i < n; ++i)
                std::memcpy(out + i * floats, value, static_cast<size_t>(floats) * 4);
        }
        device.SetShaderValuesShared(*sheet);
        sheet->Release(kMemTempJobAlloc);
    }
    const float* matrices = block.GetValues<float>(o2wIndex);
    // maxInstances is above zero here because an empty layout returned early; otherwise the step
    // would never advance.
    for (int start = 0; start < d; start += maxInstances)
    {
        const int n = std::min(maxInstances, d - start);
        // Sharing works for the first chunk alone, since the block's arrays are read from their
        // start. With 10 matrices, maxInstances 4 and a colour array of 3, even the first chunk is
        // copied, and instance 3 takes the default colour.
        bool blockCovers = start == 0;
        for (const Provided& p : provided)
            blockCovers = blockCovers && p.length >= n;
        if (blockCovers)
        {
            // The block already holds this chunk's arrays: shared without a copy.
            device.SetShaderValuesShared(block);
            // The inverses are computed from the block's matrices and travel in a small sheet of
            // their own, since the block is const.
            if (layout.useWorldToObject)
            {
                ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempJobAlloc);
                float* out = AddArray(*sheet, names.worldToObjectArray, kShaderPropMatrix, n);
                for (int i = 0; i < n; ++i)
                {
                    Matrix4x4f world, inv;
                    // No start offset is needed, as this branch runs with start at 0.
                    std::memcpy(world.GetPtr(), matrices + static_cast<size_t>(i) * 16, 64);
                    Matrix4x4f::InvertAffine(world, inv);
                    std::memcpy(out + i * 16, inv.GetPtr(), 64);
                }
                device.SetShaderValuesShared(*sheet);
                sheet->Release(kMemTempJobAlloc);
            }
        }
        else
        {
            ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempJobAlloc);
            for (const Provided& p : provided)
            {
                const PropertyValueKind kind = InstancingSheetKind(p.prop->kind);
                const int floats = ShaderPropertyElementFloats(kind);
                float* out = AddArray(*sheet, p.prop->nameID, kind, n);
                const float* in = block.GetValues<float>(p.blockIndex);
                for (int i = 0; i < n; ++i)
                {
                    // The index is taken over the whole draw, not the chunk. In a second chunk
                    // starting at 4, an array of 6 supplies instances 4 and 5 and the rest get the
                    // default.
                    if (start + i < p.length)
                        std::memcpy(out + i * floats, in + static_cast<size_t>(start + i) * floats, static_cast<size_t>(floats) * 4);
                    else
                        InstancingDefaultValue(layout, p.prop->nameID, kind, out + i * floats);
                }
            }
            if (layout.useObjectToWorld)
                std::memcpy(AddArray(*sheet, names.objectToWorldArray, kShaderPropMatrix, n), matrices + static_cast<size_t>(start) * 16,
                            static_cast<size_t>(n) * 64);
            if (layout.useWorldToObject)
            {
                float* out = AddArray(*sheet, names.worldToObjectArray, kShaderPropMatrix, n);
                for (int i = 0; i < n; ++i)
                {
                    Matrix4x4f world, inv;
                    // Here the chunk's offset does count: the inverse in slot i belongs to matrix
                    // start + i.
                    std::memcpy(world.GetPtr(), matrices + static_cast<size_t>(start + i) * 16, 64);
                    Matrix4x4f::InvertAffine(world, inv);
                    std::memcpy(out + i * 16, inv.GetPtr(), 64);
                }
            }
            device.SetShaderValuesShared(*sheet);
            sheet->Release(kMemTempJobAlloc);
        }
        DrawWithInstances(device, mesh, n, channels);
    }
}

// ---- Process-wide pools and the world-to-object flag

namespace gpuinstancing_statics
{
// The size is a multiple of the alignment, 22 times 16, so objects laid end to end from an aligned
// start stay aligned.
constexpr uint32_t kIntermediateRendererSize = 352;
constexpr uint32_t kIntermediateRendererAlignment = 16;
constexpr uint32_t kIntermediateRendererBubble = 32 * 1024;

PoolAllocator* s_InstancedMeshPool = nullptr;
PoolAllocator* s_IndirectMeshPool = nullptr;
// Written on the main thread when the capabilities are finished; read by the render loops.
std::atomic<bool> s_NeedsWorldToObject{ false };

void CopyWorldToObjectCapability() { s_NeedsWorldToObject.store(GetGraphicsCapabilities().instancingNeedsWorldToObject); }

// The caller owns the result; CleanupGpuInstancingStatics deletes both pools.
PoolAllocator* MakePool(const char* name)
{
    return new PoolAllocator(kMemRenderer, false, name, kIntermediateRendererSize, kIntermediateRendererBubble, kIntermediateRendererAlignment);
}

StaticInitCleanupRegistration s_Registration(&InitializeGpuInstancingStatics, &CleanupGpuInstancingStatics, 0);
} // namespace gpuinstancing_statics

PoolAllocator* GetInstancedMeshIntermediateRendererPool() { return gpuinstancing_statics::s_InstancedMeshPool; }
PoolAllocator* GetIndirectMeshIntermediateRendererPool() { return gpuinstancing_statics::s_IndirectMeshPool; }
bool InstancingNeedsWorldToObjectArray() { return gpuinstancing_statics::s_NeedsWorldToObject.load(); }

void InitializeGpuInstancingStatics(void*)
{
    using namespace gpuinstancing_statics;
    // The null checks keep existing pools on a repeated call, so objects and pointers already
    // handed out stay valid.
    if (s_InstancedMeshPool == nullptr)
        s_InstancedMeshPool = MakePool("InstancedMeshIntermediateRenderer");
    if (s_IndirectMeshPool == nullptr)
        s_IndirectMeshPool = MakePool("IndirectMeshIntermediateRenderer");
    // Unregistering first leaves a single entry however often this runs.
    GetGraphicsCapsFinishedCallbacks().Unregister(&CopyWorldToObjectCapability);
    GetGraphicsCapsFinishedCallbacks().Register(&CopyWorldToObjectCapability);
}

void CleanupGpuInstancingStatics(void*)
{
    using namespace gpuinstancing_statics;
    // The callback goes first, so that capabilities finished later cannot set the flag again after
    // it is cleared below.
    GetGraphicsCapsFinishedCallbacks().Unregister(&CopyWorldToObjectCapability);
    s_NeedsWorldToObject.store(false);
    delete s_InstancedMeshPool;
    delete s_IndirectMeshPool;
    // Null pointers make a second cleanup harmless, as deleting null does nothing, and let a later
    // initialisation create new pools.
    s_InstancedMeshPool = s_IndirectMeshPool = nullptr;
}
