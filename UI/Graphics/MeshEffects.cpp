/*
 * Rewrites a graphic's mesh after it is built. Shadow and Outline unfold the helper's indexed mesh
 * into a plain triangle stream in a pooled list, add recoloured offset copies ahead of the
 * original vertices, and put the stream back; later triangles draw over earlier ones, so the
 * copies end up behind. PositionAsUV1 edits the vertices in place instead. The Shadow setters mark
 * the graphic's vertices, so that the next rebuild runs the effect with the new values.
 */
#include "UI/Graphics/MeshEffects.h"

#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Math/Mathf.h"
#include "UI/EventSystem/ObjectPool.h"

namespace OrvexEngine::UI
{
namespace mesheffects_detail
{
constexpr float kMaxEffectDistance = 600.0f;

// Clamps before scaling, because converting a float outside the byte range is undefined. The
// fraction is cut off, not rounded: 0.5 gives 127.
Color32 EffectColorBytes(Color c)
{
    auto channel = [](float v) { return uint8_t(Mathf::Clamp01(v) * 255.0f); };
    return Color32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// Reallocates to exactly the requested capacity and carries over the vertices in use; the list's
// size does not change. Calling it up front spares the appends repeated growth.
void EnsureVertexCapacity(ScriptList* list, size_t capacity)
{
    if (list->m_Items && ScriptArrayLength(list->m_Items.Get()) >= capacity)
        return;
    const int32_t count = list->m_Size;
    ScriptRef<ScriptArray> items = ScriptArrayNew(ScriptClassOf<UIVertex>(), capacity);
    for (int32_t i = 0; i < count; ++i)
        items->At<UIVertex>(size_t(i)) = list->m_Items->At<UIVertex>(size_t(i));
    list->m_Items = items;
}
} // namespace mesheffects_detail

using namespace mesheffects_detail;

void Shadow::Construct()
{
    m_EffectColor = Color(0.0f, 0.0f, 0.0f, 0.5f);
    m_EffectDistance = Vector2(1.0f, -1.0f);
    m_UseGraphicAlpha = true;
}

void Shadow::MarkGraphicVertices()
{
    ScriptRef<Graphic> graphic = get_graphic();
    if (!Object::CompareObjects(graphic.Get(), nullptr))
        graphic->SetVerticesDirty();
}

void Shadow::set_effectColor(Color value)
{
    m_EffectColor = value;
    MarkGraphicVertices();
}

// Clamps first and compares afterwards, so asking for 1000 when 600 is already stored counts as no
// change and triggers no rebuild.
void Shadow::set_effectDistance(Vector2 value)
{
    value.x = value.x > kMaxEffectDistance ? kMaxEffectDistance : (value.x < -kMaxEffectDistance ? -kMaxEffectDistance : value.x);
    value.y = value.y > kMaxEffectDistance ? kMaxEffectDistance : (value.y < -kMaxEffectDistance ? -kMaxEffectDistance : value.y);
    if (m_EffectDistance == value)
        return;
    m_EffectDistance = value;
    MarkGraphicVertices();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    MarkGraphicVertices();
}

// With six vertices and the range 0..6, the list grows to twelve: 0..5 become the offset copy and
// 6..11 hold the untouched originals. Leaving the originals at the end keeps them on top and lets
// a further pass start from them.
void Shadow::ApplyShadow(ScriptList* verts, Color32 color, int32_t start, int32_t end, float x, float y)
{
    const int32_t needed = verts->m_Size + end - start;
    if (needed > 0)
        EnsureVertexCapacity(verts, size_t(needed));
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex vt = ValueListAt<UIVertex>(verts, size_t(i));
        // Appended before the local copy is edited, so the vertex at the end keeps its position
        // and colour.
        ValueListAdd(verts, vt);
        vt.position.x += x;
        vt.position.y += y;
        Color32 newColor = color;
        // Slot i still holds the original here, as it is overwritten last. An effect alpha of 127
        // over a vertex alpha of 128 gives 127 * 128 / 255 = 63.
        if (m_UseGraphicAlpha)
            newColor.a = uint8_t(int32_t(newColor.a) * int32_t(ValueListAt<UIVertex>(verts, size_t(i)).color.a) / 255);
        vt.color = newColor;
        ValueListAt<UIVertex>(verts, size_t(i)) = vt;
    }
}

void Shadow::ModifyMeshImpl(VertexHelper* vh)
{
    if (!IsActive())
        return;
    EventSystems::PooledList output(EventSystems::ListPool<UIVertex>::s_ListPool());
    vh->GetUIVertexStream(output.Get());
    ApplyShadow(output.Get(), EffectColorBytes(m_EffectColor), 0, output.Get()->m_Size, m_EffectDistance.x, m_EffectDistance.y);
    vh->Clear();
    vh->AddUIVertexTriangleStream(output.Get());
}

// Four shadow passes over one list, ending with four offset copies followed by the original
// geometry.
void Outline::ModifyMeshImpl(VertexHelper* vh)
{
    if (!IsActive())
        return;
    EventSystems::PooledList verts(EventSystems::ListPool<UIVertex>::s_ListPool());
    vh->GetUIVertexStream(verts.Get());
    const int32_t n = verts.Get()->m_Size;
    // Room for the four copies and the original, so none of the passes has to reallocate.
    EnsureVertexCapacity(verts.Get(), size_t(n) * 5);
    const Color32 color = EffectColorBytes(m_EffectColor);
    const float x = m_EffectDistance.x;
    const float y = m_EffectDistance.y;
    ApplyShadow(verts.Get(), color, 0, n, x, y);
    // Works on the untouched vertices that the previous pass appended, not on its recoloured ones.
    // For n = 6 the passes cover 0..6, 6..12, 12..18 and 18..24, and 24..30 stays original; each
    // copy's alpha is therefore scaled just once.
    ApplyShadow(verts.Get(), color, n, n * 2, x, -y);
    ApplyShadow(verts.Get(), color, n * 2, n * 3, -x, y);
    ApplyShadow(verts.Get(), color, n * 3, n * 4, -x, -y);
    vh->Clear();
    vh->AddUIVertexTriangleStream(verts.Get());
}

// Reads and writes back each vertex by index, so the vertex count and the triangles stay as they
// were.
void PositionAsUV1::ModifyMeshImpl(VertexHelper* vh)
{
    UIVertex vert{};
    for (int32_t i = 0; i < vh->get_currentVertCount(); ++i)
    {
        vh->PopulateUIVertex(vert, i);
        vert.uv1 = Vector2(vert.position.x, vert.position.y);
        vh->SetUIVertex(vert, i);
    }
}

void RegisterMeshEffectComponentClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    ScriptClass* shadow = RegisterUIClass<Shadow>(ns, "Shadow", ScriptClassOf<BaseMeshEffect>());
    AddUIField(shadow, "m_EffectColor", &Shadow::m_EffectColor, stored);
    AddUIField(shadow, "m_EffectDistance", &Shadow::m_EffectDistance, stored);
    AddUIField(shadow, "m_UseGraphicAlpha", &Shadow::m_UseGraphicAlpha, stored);
    AddConstructor<Shadow, &Shadow::Construct>(shadow);
    // Takes Shadow's class as its parent, so Shadow has to be registered first; the stored fields
    // are added there and not repeated here.
    ScriptClass* outline = RegisterUIClass<Outline>(ns, "Outline", shadow);
    AddConstructor<Outline, &Outline::Construct>(outline);
    RegisterUIClass<PositionAsUV1>(ns, "PositionAsUV1", ScriptClassOf<BaseMeshEffect>());
}
} // namespace OrvexEngine::UI
