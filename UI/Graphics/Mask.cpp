/*
 * Turns a graphic's material into one that writes a stencil bit, and hands the canvas renderer a
 * second material that takes the bit back after the children. Enabling or disabling marks the
 * graphic's material dirty and tells the maskable components below to work out their depth again.
 * GetModifiedMaterial then finds the depth through MaskUtility and swaps the two cached materials,
 * which the mask holds until they are replaced or it is disabled.
 */
#include "UI/Graphics/Mask.h"

#include "ScriptApi/Core/Logging.h"
#include "UI/Graphics/MaskUtility.h"
#include "UI/Graphics/StencilMaterialCache.h"

namespace OrvexEngine::UI
{
ScriptRef<RectTransform> Mask::get_rectTransform()
{
    // Looked up on first use and kept. A lookup that finds nothing is repeated on the next call.
    if (!m_RectTransform)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

ScriptRef<Graphic> Mask::get_graphic()
{
    if (!m_Graphic)
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void Mask::set_showMaskGraphic(bool value)
{
    if (m_ShowMaskGraphic == value)
        return;
    m_ShowMaskGraphic = value;
    ScriptRef<Graphic> graphic = get_graphic();
    // The flag is baked into the mask material as its colour mask, so a change shows once
    // GetModifiedMaterial runs again.
    if (!Object::CompareObjects(graphic.Get(), nullptr))
        graphic->SetMaterialDirty();
}

bool Mask::MaskEnabledImpl() { return IsActive() && !Object::CompareObjects(get_graphic().Get(), nullptr); }

bool Mask::IsRaycastLocationValid(Vector2 sp, Camera* eventCamera)
{
    // A disabled mask must not block clicks on what lies below it. An enabled one tests its
    // rectangle, not the shape its graphic draws.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform().Get(), sp, eventCamera);
}

ScriptRef<Material> Mask::GetModifiedMaterial(Material* baseMaterial)
{
    if (!MaskEnabled())
        return ScriptRef<Material>(baseMaterial);
    ScriptRef<Transform> rootSortCanvas = MaskUtility::FindSortRootCanvas(get_transform().Get());
    const int32_t stencilDepth = MaskUtility::GetStencilDepth(get_transform().Get(), rootSortCanvas.Get());
    // Each level owns one bit of an 8-bit stencil value. Depth 7 uses 128, the last one; depth 8
    // would need 256, so the material is returned unmasked.
    if (stencilDepth >= 8)
    {
        Debug::LogError(ScriptStringNew("Attempting to use a stencil mask with depth > 8").Get(), get_gameObject().Get());
        return ScriptRef<Material>(baseMaterial);
    }
    const int32_t desiredStencilBit = 1 << stencilDepth;
    const ColorWriteMask colorMask = m_ShowMaskGraphic ? ColorWriteAll : ColorWriteNone;
    CanvasRenderer* renderer = get_graphic()->RequireCanvasRenderer();
    if (desiredStencilBit == 1)
    {
        // The outermost mask has no bits above it to test, so it writes 1 wherever it draws. The
        // new material is acquired before the old one is released, so the mask keeps its hold when
        // both are the same.
        ScriptRef<Material> maskMaterial = StencilMaterialCache::Acquire(baseMaterial, 1, StencilReplace, CompareAlways, colorMask);
        StencilMaterialCache::Release(m_MaskMaterial.Get());
        m_MaskMaterial = maskMaterial;
        ScriptRef<Material> unmaskMaterial = StencilMaterialCache::Acquire(baseMaterial, 1, StencilZero, CompareAlways, ColorWriteNone);
        StencilMaterialCache::Release(m_UnmaskMaterial.Get());
        m_UnmaskMaterial = unmaskMaterial;
    }
    else
    {
        // All bits of the masks above. At depth 2 the own bit is 4 and this is 3: the mask
        // material passes where the low bits equal 3 and writes 7, so it marks just the pixels
        // inside both outer masks.
        const int32_t below = desiredStencilBit - 1;
        ScriptRef<Material> maskMaterial = StencilMaterialCache::Acquire(baseMaterial, desiredStencilBit | below, StencilReplace, CompareEqual,
                                                                         colorMask, below, desiredStencilBit | below);
        StencilMaterialCache::Release(m_MaskMaterial.Get());
        m_MaskMaterial = maskMaterial;
        renderer->set_hasPopInstruction(true);
        // Undoes the own bit alone: at depth 2 it again matches pixels whose low bits are 3 and
        // writes 3 through mask 7, turning 7 back into 3 for siblings drawn later.
        ScriptRef<Material> unmaskMaterial =
            StencilMaterialCache::Acquire(baseMaterial, below, StencilReplace, CompareEqual, ColorWriteNone, below, desiredStencilBit | below);
        StencilMaterialCache::Release(m_UnmaskMaterial.Get());
        m_UnmaskMaterial = unmaskMaterial;
    }
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(m_UnmaskMaterial.Get(), 0);
    return m_MaskMaterial;
}

void Mask::OnEnable()
{
    UIBehaviour::OnEnable();
    ScriptRef<Graphic> graphic = get_graphic();
    if (!Object::CompareObjects(graphic.Get(), nullptr))
    {
        graphic->RequireCanvasRenderer()->set_hasPopInstruction(true);
        graphic->SetMaterialDirty();
    }
    // Components below counted their depth without this mask, and their stencil tests have to
    // include its bit from now on.
    MaskUtility::NotifyStencilStateChanged(this);
}

void Mask::OnDisable()
{
    UIBehaviour::OnDisable();
    ScriptRef<Graphic> graphic = get_graphic();
    if (!Object::CompareObjects(graphic.Get(), nullptr))
    {
        graphic->SetMaterialDirty();
        CanvasRenderer* renderer = graphic->RequireCanvasRenderer();
        renderer->set_hasPopInstruction(false);
        // The renderer drops its pop slot before the unmask material is released below, so it
        // isn't left holding a material this mask has given up.
        renderer->set_popMaterialCount(0);
    }
    StencilMaterialCache::Release(m_MaskMaterial.Get());
    m_MaskMaterial.Reset();
    StencilMaterialCache::Release(m_UnmaskMaterial.Get());
    m_UnmaskMaterial.Reset();
    MaskUtility::NotifyStencilStateChanged(this);
}

void RegisterMaskClass()
{
    using namespace EventSystems;
    const FieldStorage state = FieldStorage::kNotSerialized;
    const ScriptType material = ScriptTypeOf(ScriptClassOf<Material>());
    ScriptClass* mask = RegisterUIClass<Mask>("OrvexEngine.UI", "Mask", ScriptClassOf<UIBehaviour>());
    // Only the flag is stored; the other fields are caches that the getters and
    // GetModifiedMaterial fill again.
    AddUIField(mask, "m_RectTransform", &Mask::m_RectTransform, state, ScriptTypeOf(ScriptClassOf<RectTransform>()));
    AddUIField(mask, "m_ShowMaskGraphic", &Mask::m_ShowMaskGraphic, FieldStorage::kSerialized);
    AddUIField(mask, "m_Graphic", &Mask::m_Graphic, state, ScriptTypeOf(ScriptClassOf<Graphic>()));
    AddUIField(mask, "m_MaskMaterial", &Mask::m_MaskMaterial, state, material);
    AddUIField(mask, "m_UnmaskMaterial", &Mask::m_UnmaskMaterial, state, material);
    RegisterFormerFieldName(mask, "m_ShowGraphic", "m_ShowMaskGraphic");
    AddConstructor<Mask, &Mask::Construct>(mask);
    AddMessage<Mask, &Mask::OnEnable>(mask, "OnEnable");
    AddMessage<Mask, &Mask::OnDisable>(mask, "OnDisable");
    ImplementInterface<IMaterialModifier, Mask>(mask);
    ImplementInterface<ICanvasRaycastFilter, Mask>(mask);
}
} // namespace OrvexEngine::UI
