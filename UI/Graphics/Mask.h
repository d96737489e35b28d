// Mask: placed beside a graphic, it hides every maskable graphic below it outside that graphic's
// shape through the stencil buffer. The mask at depth d (enabled masks above it) writes stencil
// bit d and a pop material after its children clears it again; at most 8 levels nest. Its
// graphic may draw (colour writes on) or only write the stencil. Main thread.
#pragma once

#include "UI/Core/Graphic.h"

namespace OrvexEngine::UI
{
struct MaskOps : EventSystems::UIBehaviourOps
{
    bool (*MaskEnabled)(ScriptObject* self);

    template<class T>
    static void Fill(MaskOps& ops)
    {
        EventSystems::UIBehaviourOps::Fill<T>(ops);
        ops.MaskEnabled = [](ScriptObject* s) { return static_cast<T*>(s)->MaskEnabledImpl(); };
    }
};

struct Mask : EventSystems::UIBehaviour
{
    using Ops = MaskOps;

    // Not stored.
    ScriptRef<RectTransform> m_RectTransform;
    // Stored (older data names it "m_ShowGraphic").
    bool m_ShowMaskGraphic;
    // Not stored.
    ScriptRef<Graphic> m_Graphic;
    ScriptRef<Material> m_MaskMaterial;
    ScriptRef<Material> m_UnmaskMaterial;

    void Construct() { m_ShowMaskGraphic = true; }

    ScriptRef<RectTransform> get_rectTransform();
    ScriptRef<Graphic> get_graphic();
    bool get_showMaskGraphic() const { return m_ShowMaskGraphic; }
    // A change re-renders the mask's graphic.
    void set_showMaskGraphic(bool value);
    // Active and beside a graphic.
    bool MaskEnabled() { return GetOpsAs<Ops>().MaskEnabled(this); }
    bool MaskEnabledImpl();

    // IMaterialModifier: the material that tests the bits of the masks above and writes this
    // mask's own; the pop material goes to the canvas renderer.
    ScriptRef<Material> GetModifiedMaterial(Material* baseMaterial);
    // ICanvasRaycastFilter: inside the mask's rect (everything while disabled).
    bool IsRaycastLocationValid(Vector2 sp, Camera* eventCamera);

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
};

void RegisterMaskClass();
} // namespace OrvexEngine::UI
