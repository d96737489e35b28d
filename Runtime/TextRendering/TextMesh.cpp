/*
 * Turns a component's UTF-8 text into a mesh drawn by the MeshRenderer on the same game object.
 * UpdateMesh takes a laid-out mesh from the shared TextMeshCache and copies it, scaled and moved,
 * into a mesh that belongs to this component. SetupMeshRenderer connects that mesh and a fallback
 * font material to the renderer, on waking and again when a component is added. After font
 * textures are rebuilt the cache has to be emptied before the texts are updated, or they would
 * copy stale glyph coordinates.
 */
#include "Runtime/TextRendering/TextMesh.h"

#include "Runtime/Core/UnicodeConversion.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/TextMeshCache.h"

#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(TextMesh)

namespace textmesh_detail
{
// Lets the renderer arrive after the text: when a MeshRenderer is added later, this gives it the
// mesh and, if needed, the material.
void OnDidAddComponent(void* receiver, int32_t, MessageData&) { static_cast<TextMesh*>(receiver)->SetupMeshRenderer(); }

// Null when the component has no game object or the object has no MeshRenderer, so callers must
// check.
MeshRenderer* RendererOf(TextMesh& text)
{
    GameObject* go = text.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<MeshRenderer>() : nullptr;
}
} // namespace textmesh_detail

TextMesh::TextMesh(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
TextMesh::~TextMesh() = default;

// The order of the fields and the Align calls after the string and the bool define the binary
// layout. Moving one changes how stored data is read.
template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}
ORVEX_DEFINE_BINARY_TRANSFERS(TextMesh)

void TextMesh::ResetToDefaults()
{
    Component::ResetToDefaults();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

void TextMesh::CleanupBeforeDestroy()
{
    // The component owns this mesh, so it goes with it. Looking it up by ID skips a mesh that has
    // already been destroyed.
    if (Object* mesh = Object::IDToPointer(m_MeshID))
        DestroyObjectHighLevel(mesh, true);
    m_MeshID = 0;
    Component::CleanupBeforeDestroy();
}

void TextMesh::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    // On an inactive object neither the mesh nor the renderer is touched here.
    if (go != nullptr && go->IsActive())
    {
        SetupMeshRenderer();
        UpdateMesh();
    }
}

void TextMesh::SetFont(Font* font) { m_Font = PPtr<Font>(font); }

// Falls back to the default GUI font when none is assigned or the assigned one no longer resolves.
// UpdateMesh still allows for a null result.
Font* TextMesh::GetFont() const
{
    Font* font = m_Font;
    return font != nullptr ? font : GetDefaultGUIFont();
}

// Creates the mesh on first use, and again if the stored ID no longer resolves to a Mesh. Callers
// should fetch it here rather than keep the pointer.
Mesh* TextMesh::GetMesh()
{
    if (Mesh* mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(m_MeshID)))
        return mesh;
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(61);
    m_MeshID = mesh->GetInstanceID();
    return mesh;
}

void TextMesh::SetupMeshRenderer()
{
    GameObject* go = GetGameObjectPtr();
    MeshRenderer* renderer = go != nullptr && go->IsActive() ? textmesh_detail::RendererOf(*this) : nullptr;
    if (renderer == nullptr)
        return;
    renderer->SetSharedMesh(GetMesh()->GetInstanceID());
    // Fills only slot 0, and only when its material does not resolve, so a material that was
    // assigned on purpose is kept.
    if (renderer->GetMaterialCount() > 0 && PPtr<Material>::Dereference(renderer->GetMaterial(0)) == nullptr)
        if (Font* font = GetFont())
            renderer->SetMaterial(font->GetDefaultMaterial(), 0);
}

// Rebuilds the mesh even without a renderer or an active game object; only the last step needs a
// renderer.
void TextMesh::UpdateMesh()
{
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    dynamic_array<uint16_t> units(kMemTempAlloc);
    // One UTF-16 unit per UTF-8 byte is always enough: a three-byte sequence becomes one unit and
    // a four-byte one becomes two.
    units.resize_uninitialized(m_Text.size());
    size_t count = 0;
    // Text that fails to convert is laid out as empty, so the previous text does not stay on
    // screen.
    if (!m_Text.empty() && !Unicode::ConvertUTF8ToUTF16(m_Text.c_str(), m_Text.size(), units.data(), count))
        count = 0;
    TextMeshCacheSettings settings;
    settings.anchor = m_Anchor;
    settings.alignment = m_Alignment;
    settings.richText = m_RichText;
    settings.pixelCorrect = false;
    settings.color = m_Color;
    settings.fontSize = m_FontSize;
    settings.wrapWidth = 0.0f;
    settings.tabSize = m_TabSize;
    settings.lineSpacing = m_LineSpacing;
    settings.roundingDensity = 1.0f;
    settings.fontStyle = m_FontStyle;
    TextMeshCacheEntry* entry = TextMeshCache::GetTextMesh(units.data(), static_cast<int32_t>(count), font, settings);
    const float W = entry->GetRect().width, H = entry->GetRect().height;
    Vector2f offset = entry->GetOffsetInRect(Rectf(0, 0, -W, 2.0f * H));
    // The mesh carries its lines' alignment; the box is placed by its left edge.
    if (m_Alignment == 1)
        offset.x += W * 0.5f;
    else if (m_Alignment == 2)
        offset.x += W;
    // Converts layout units to local units: with a pixel scale of 0.1 and a character size of 1, a
    // text 10 units wide becomes 1 wide.
    const float c = (font != nullptr ? font->GetCore().m_PixelScale : 0.1f) * m_CharacterSize;
    Matrix4x4f translation, scale;
    translation.SetTranslate(Vector3f(offset.x * c, offset.y * c, m_OffsetZ));
    scale.SetScale(Vector3f(c, -c, c));
    // The scale is applied first and the translation second, which is why the offset was
    // multiplied by c beforehand while m_OffsetZ stays unscaled. The negative y scale flips the
    // layout's y axis.
    const Matrix4x4f matrix = translation * scale;
    if (Mesh* source = entry->GetMesh())
    {
        mesh->CopyTransformed(*source, matrix);
        // Each extent component: the absolute matrix terms of its row times the extents.
        const AABB& bounds = source->GetBounds();
        const Vector3f centre = matrix.MultiplyPoint3(bounds.m_Center);
        const Vector3f e = bounds.m_Extent;
        Vector3f extent;
        // Without the absolute values the flipped y axis would give a negative extent: with c =
        // 0.1, an extent of 5 must become 0.5, not -0.5.
        for (int row = 0; row < 3; ++row)
            extent[row] = std::fabs(matrix.Get(row, 0)) * e.x + std::fabs(matrix.Get(row, 1)) * e.y + std::fabs(matrix.Get(row, 2)) * e.z;
        mesh->SetBounds(AABB(centre, extent));
    }
    else
        mesh->Clear(false);
    // Assigned on each update because GetMesh may have created a new mesh with a different ID.
    if (MeshRenderer* renderer = textmesh_detail::RendererOf(*this))
        renderer->SetSharedMesh(mesh->GetInstanceID());
}

void TextMesh::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kDidAddComponent, &textmesh_detail::OnDidAddComponent, Component::GetTypeStatic());
}

void RefreshTextAfterFontTexturesRebuilt()
{
    TextMeshCache::Clear();
    // The type may not be registered yet, in which case there are no texts to find and clearing
    // the cache is enough.
    if (TextMesh::GetTypeStatic() == nullptr || !TextMesh::GetTypeStatic()->HasValidRuntimeTypeIndex())
        return;
    dynamic_array<Object*> texts(kMemTempAlloc);
    // The list is gathered before any update, since UpdateMesh can itself create Mesh objects.
    Object::FindObjectsOfType(TextMesh::GetTypeStatic(), texts);
    for (Object* text : texts)
        static_cast<TextMesh*>(text)->UpdateMesh();
}

void RegisterTextMeshAndGUITextClasses()
{
    // GUIText's base.
    RegisterGUIElementClasses();
    ObjectClassOptions guiText;
    guiText.classNamespace = "TextRenderingPrivate";
    RegisterObjectClass<GUIText>("GUIText", GUIText::kClassID, guiText);
    ObjectClassOptions textMesh;
    textMesh.classNamespace = "TextRenderingPrivate";
    textMesh.initializeClass = &TextMesh::InitializeClass;
    RegisterObjectClass<TextMesh>("TextMesh", TextMesh::kClassID, textMesh);
}
