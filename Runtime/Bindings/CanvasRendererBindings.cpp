// OrvexEngine.CanvasRenderer: one canvas element's colour, clipping, materials, textures and
// mesh, and the conversions between the script side's vertex list (UIVertex records) and its
// separate vertex streams. The stream calls check their lists (null, not a list of the record
// they hold) and every index against all streams before they write anything, so a bad call
// leaves every list as it was.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/UI/Canvas.h"

#include <algorithm>

namespace canvasrenderer_bindings
{
UI::CanvasRenderer& Self(const ScriptObject* self) { return *RequireNative<UI::CanvasRenderer>(self); }

void INTERNAL_CALL_SetColor(ScriptObject* self, const ColorRGBA* color) { Self(self).SetColor(*color); }
void INTERNAL_CALL_GetColor(ScriptObject* self, ColorRGBA* out) { *out = Self(self).GetColor(); }
void INTERNAL_CALL_EnableRectClipping(ScriptObject* self, const Rectf* rect) { Self(self).EnableRectClipping(*rect); }
void DisableRectClipping(ScriptObject* self) { Self(self).DisableRectClipping(); }
void set_hasPopInstruction(ScriptObject* self, int32_t value) { Self(self).SetHasPopInstruction(ArgBool(value)); }
int32_t get_materialCount(ScriptObject* self) { return Self(self).GetMaterialCount(); }
void set_materialCount(ScriptObject* self, int32_t count) { Self(self).SetMaterialCount(count); }
void set_popMaterialCount(ScriptObject* self, int32_t count) { Self(self).SetPopMaterialCount(count); }
void SetMaterial(ScriptObject* self, ScriptObject* material, int32_t index)
{
    UI::CanvasRenderer& renderer = Self(self);
    renderer.SetMaterial(OptionalNative(material), index);
}
void SetPopMaterial(ScriptObject* self, ScriptObject* material, int32_t index)
{
    UI::CanvasRenderer& renderer = Self(self);
    renderer.SetPopMaterial(OptionalNative(material), index);
}
void SetTexture(ScriptObject* self, ScriptObject* texture)
{
    UI::CanvasRenderer& renderer = Self(self);
    renderer.SetTexture(OptionalNative<Texture>(texture));
}
void SetAlphaTexture(ScriptObject* self, ScriptObject* texture)
{
    UI::CanvasRenderer& renderer = Self(self);
    renderer.SetAlphaTexture(OptionalNative<Texture>(texture));
}
void SetMesh(ScriptObject* self, ScriptObject* mesh)
{
    UI::CanvasRenderer& renderer = Self(self);
    renderer.SetMesh(OptionalNative<Mesh>(mesh));
}
void Clear(ScriptObject* self) { Self(self).Clear(); }
int32_t get_cull(ScriptObject* self) { return ReturnBool(Self(self).GetCull()); }
void set_cull(ScriptObject* self, int32_t value) { Self(self).SetCull(ArgBool(value)); }
int32_t get_absoluteDepth(ScriptObject* self) { return Self(self).GetAbsoluteDepth(); }
int32_t get_hasMoved(ScriptObject* self) { return ReturnBool(Self(self).GetHasMoved()); }

// ---- Streams ------------------------------------------------------------------------------------
// A list argument as the stream calls use it: its element class, its items and its size.
template<class T>
struct Stream
{
    ScriptList* list;
    ScriptClass* elementClass;
    const T* items;
    size_t size;
};

// System.ArgumentNullException for null; System.ArgumentException for anything but a List`1
// whose elements are T-sized values (a list of another type would be read past its items).
template<class T>
Stream<T> RequireStream(ScriptObject* object, const char* name)
{
    if (object == nullptr)
        RaiseArgumentNullException(name);
    ScriptClass* klass = object->GetClass();
    const ScriptClass* listDefinition = ScriptGetCorlibClasses().list;
    if (klass->genericDefinition != listDefinition || klass->genericArguments.size() != 1 || !klass->genericArguments[0]->isValueType ||
        ScriptClassElementSize(klass->genericArguments[0]) != int32_t(sizeof(T)))
        RaiseArgumentException("%s must be a list of %d-byte values", name, int(sizeof(T)));
    ScriptList* list = static_cast<ScriptList*>(object);
    const dynamic_array<T> view = ScriptingListView<T>(list); // read in place, no copy
    const T* items = view.empty() ? nullptr : view.data();
    return Stream<T>{ list, klass->genericArguments[0], items, view.size() };
}

// The list's items made ready for count elements as FillScriptingList leaves them (the array
// kept when long enough, else one of exactly count); the caller writes them, then Finish.
template<class T>
T* PrepareStream(const Stream<T>& stream, size_t count)
{
    ScriptList* list = stream.list;
    if (GetScriptingArrayLength(list->m_Items.Get()) < count)
        list->m_Items = ScriptArrayNew(stream.elementClass, count);
    return count != 0 ? reinterpret_cast<T*>(list->m_Items->Elements()) : nullptr;
}
template<class T>
void FinishStream(const Stream<T>& stream, size_t count)
{
    stream.list->m_Size = int32_t(count);
    stream.list->m_Version += 1;
}

void SplitUIVertexStreamsInternal(ScriptObject* vertices, ScriptObject* positions, ScriptObject* colors, ScriptObject* uv0S, ScriptObject* uv1S,
                                  ScriptObject* normals, ScriptObject* tangents)
{
    const Stream<UIVertex> source = RequireStream<UIVertex>(vertices, "verts");
    const Stream<Vector3f> p = RequireStream<Vector3f>(positions, "positions");
    const Stream<Color32> c = RequireStream<Color32>(colors, "colors");
    const Stream<Vector2f> t0 = RequireStream<Vector2f>(uv0S, "uv0S");
    const Stream<Vector2f> t1 = RequireStream<Vector2f>(uv1S, "uv1S");
    const Stream<Vector3f> n = RequireStream<Vector3f>(normals, "normals");
    const Stream<Vector4f> t = RequireStream<Vector4f>(tangents, "tangents");
    const size_t count = source.size;
    const UIVertex* v = source.items;
    Vector3f* outP = PrepareStream(p, count);
    Vector3f* outN = PrepareStream(n, count);
    Color32* outC = PrepareStream(c, count);
    Vector2f* out0 = PrepareStream(t0, count);
    Vector2f* out1 = PrepareStream(t1, count);
    Vector4f* outT = PrepareStream(t, count);
    for (size_t i = 0; i < count; ++i)
    {
        outP[i] = v[i].position;
        outN[i] = v[i].normal;
        outC[i] = v[i].color;
        out0[i] = v[i].uv0;
        out1[i] = v[i].uv1;
        outT[i] = v[i].tangent;
    }
    FinishStream(p, count);
    FinishStream(n, count);
    FinishStream(c, count);
    FinishStream(t0, count);
    FinishStream(t1, count);
    FinishStream(t, count);
}

void SplitIndiciesStreamsInternal(ScriptObject* vertices, ScriptObject* indices)
{
    const Stream<UIVertex> source = RequireStream<UIVertex>(vertices, "verts");
    const Stream<int32_t> out = RequireStream<int32_t>(indices, "indices");
    int32_t* values = PrepareStream(out, source.size);
    for (size_t i = 0; i < source.size; ++i)
        values[i] = int32_t(i);
    FinishStream(out, source.size);
}

void CreateUIVertexStreamInternal(ScriptObject* vertices, ScriptObject* positions, ScriptObject* colors, ScriptObject* uv0S, ScriptObject* uv1S,
                                  ScriptObject* normals, ScriptObject* tangents, ScriptObject* indices)
{
    const Stream<UIVertex> target = RequireStream<UIVertex>(vertices, "verts");
    const Stream<Vector3f> p = RequireStream<Vector3f>(positions, "positions");
    const Stream<Color32> c = RequireStream<Color32>(colors, "colors");
    const Stream<Vector2f> t0 = RequireStream<Vector2f>(uv0S, "uv0S");
    const Stream<Vector2f> t1 = RequireStream<Vector2f>(uv1S, "uv1S");
    const Stream<Vector3f> n = RequireStream<Vector3f>(normals, "normals");
    const Stream<Vector4f> t = RequireStream<Vector4f>(tangents, "tangents");
    const Stream<int32_t> index = RequireStream<int32_t>(indices, "indices");
    // An index must name an element of every stream; checked for all before the list changes.
    // Every index's test is folded into one flag without a branch per index, so several run
    // per instruction and the cost stays the same wherever the loop lands in the code; only a
    // bad list is read again for the first index to name. A negative index reads as a huge one;
    // the limit fits 32 bits, as a list's size does.
    const size_t limit = std::min({ p.size, c.size, t0.size, t1.size, n.size, t.size });
    const uint32_t bound = uint32_t(limit);
    uint32_t outside = 0;
    for (size_t j = 0; j < index.size; ++j)
        outside |= uint32_t(uint32_t(index.items[j]) >= bound);
    if (outside != 0)
        for (size_t j = 0; j < index.size; ++j)
            if (uint32_t(index.items[j]) >= bound)
                RaiseArgumentException("Index %d at position %d lies outside the vertex streams, which hold %d vertices", int(index.items[j]),
                                       int(j), int(limit));
    const size_t count = index.size;
    // The indices list itself is never the vertex list (their element sizes differ), so the
    // items read stay valid while the vertex list's array is replaced.
    UIVertex* out = PrepareStream(target, count);
    const Vector2f zero(0.0f, 0.0f);
    for (size_t j = 0; j < count; ++j)
    {
        const uint32_t e = uint32_t(index.items[j]);
        UIVertex& vertex = out[j];
        vertex.position = p.items[e];
        vertex.normal = n.items[e];
        vertex.color = c.items[e];
        vertex.uv0 = t0.items[e];
        vertex.uv1 = t1.items[e];
        vertex.uv2 = zero;
        vertex.uv3 = zero;
        vertex.tangent = t.items[e];
    }
    FinishStream(target, count);
}
} // namespace canvasrenderer_bindings

void RegisterCanvasRendererBindings()
{
    using namespace canvasrenderer_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.CanvasRenderer::INTERNAL_CALL_SetColor", INTERNAL_CALL_SetColor),
        BINDING("OrvexEngine.CanvasRenderer::INTERNAL_CALL_GetColor", INTERNAL_CALL_GetColor),
        BINDING("OrvexEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping", INTERNAL_CALL_EnableRectClipping),
        BINDING("OrvexEngine.CanvasRenderer::DisableRectClipping", DisableRectClipping),
        BINDING("OrvexEngine.CanvasRenderer::set_hasPopInstruction", set_hasPopInstruction),
        BINDING("OrvexEngine.CanvasRenderer::get_materialCount", get_materialCount),
        BINDING("OrvexEngine.CanvasRenderer::set_materialCount", set_materialCount),
        BINDING("OrvexEngine.CanvasRenderer::SetMaterial", SetMaterial),
        BINDING("OrvexEngine.CanvasRenderer::SetPopMaterial", SetPopMaterial),
        BINDING("OrvexEngine.CanvasRenderer::set_popMaterialCount", set_popMaterialCount),
        BINDING("OrvexEngine.CanvasRenderer::SetTexture", SetTexture),
        BINDING("OrvexEngine.CanvasRenderer::SetAlphaTexture", SetAlphaTexture),
        BINDING("OrvexEngine.CanvasRenderer::SetMesh", SetMesh),
        BINDING("OrvexEngine.CanvasRenderer::Clear", Clear),
        BINDING("OrvexEngine.CanvasRenderer::get_cull", get_cull),
        BINDING("OrvexEngine.CanvasRenderer::set_cull", set_cull),
        BINDING("OrvexEngine.CanvasRenderer::get_absoluteDepth", get_absoluteDepth),
        BINDING("OrvexEngine.CanvasRenderer::get_hasMoved", get_hasMoved),
        BINDING("OrvexEngine.CanvasRenderer::SplitUIVertexStreamsInternal", SplitUIVertexStreamsInternal),
        BINDING("OrvexEngine.CanvasRenderer::SplitIndiciesStreamsInternal", SplitIndiciesStreamsInternal),
        BINDING("OrvexEngine.CanvasRenderer::CreateUIVertexStreamInternal", CreateUIVertexStreamInternal),
    };
    RegisterBindingTable(entries);
}
