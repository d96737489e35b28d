// MaskableGraphic: the graphic base of images, raw images and texts, which two kinds of mask
// hide. Under enabled stencil masks it renders with a stencil-testing variant of its material
// (the depth is recomputed lazily after any change of the mask hierarchy); below an enabled rect
// mask it registers as that mask's clip target, takes its clip rectangle and is culled when it
// lies outside. Main thread.
#pragma once

#include "ScriptApi/Core/Events.h"
#include "UI/Core/Graphic.h"

namespace OrvexEngine::UI
{
struct RectMask2D;

struct MaskableGraphic : Graphic
{
    using Ops = GraphicOps;

    bool m_ShouldRecalculateStencil;
    ScriptRef<Material> m_MaskMaterial;
    ScriptRef<RectMask2D> m_ParentMask;
    // Stored fields follow the graphic's: maskable, and the cull event.
    bool m_Maskable;
    ScriptRef<OrvexEvent<bool>> m_OnCullStateChanged;
    int32_t m_StencilValue;
    Vector3 m_Corners[4];
    ScriptRef<ScriptArray> m_CornerArray;

    void Construct();

    bool get_maskable() const { return m_Maskable; }
    // A change marks the material, which then finds the stencil depth again.
    void set_maskable(bool value);
    ScriptRef<OrvexEvent<bool>> get_onCullStateChanged() const { return m_OnCullStateChanged; }
    void set_onCullStateChanged(OrvexEvent<bool>* value) { m_OnCullStateChanged = ScriptRef<OrvexEvent<bool>>(value); }

    // IMaterialModifier: under masks (and not itself a mask), the variant that tests their bits.
    ScriptRef<Material> GetModifiedMaterial(Material* baseMaterial);
    // IClippable.
    void RecalculateClipping() { UpdateClipParent(); }
    // Culled when the rect is invalid or does not overlap the graphic's rect in root canvas space.
    void Cull(Rect clipRect, bool validRect);
    void SetClipRect(Rect clipRect, bool validRect);
    // IMaskable.
    void RecalculateMasking();

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged();
    void OnCanvasHierarchyChanged();

private:
    void UpdateCull(bool cull);
    void UpdateClipParent();
    Rect get_rootCanvasRect();
};

void RegisterMaskableGraphicClass();
} // namespace OrvexEngine::UI
