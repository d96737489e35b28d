// OrvexEngine.RectTransform: the computed rect, anchors, anchored position, size delta, pivot.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Transform/RectTransform.h"

namespace recttransform_bindings
{
// Passes script reads and writes of a rect transform's layout values to the native component. Each
// call resolves the script object through one helper and then copies a value in or out through a
// pointer. No value is kept here, so a read after a write asks the component again. The rect
// itself has a getter but no setter.
RectTransform* Self(ScriptObject* self)
{
    // Looked up on each call and not remembered, because the native object can be destroyed while
    // the script object lives on.
    return RequireNative<RectTransform>(self);
}

void get_rect(ScriptObject* self, ScriptRect* out)
{
    // The native rect and the script's rect are separate types, so the fields are copied one by
    // one.
    const RectTransformRect r = Self(self)->GetRect();
    *out = ScriptRect{ r.x, r.y, r.width, r.height };
}

void get_anchorMin(ScriptObject* self, Vector2f* out) { *out = Self(self)->GetAnchorMin(); }
// The vector is passed on unchanged; any limit on its values is up to the component. v is read
// directly and must not be null.
void set_anchorMin(ScriptObject* self, const Vector2f* v) { Self(self)->SetAnchorMin(*v); }
void get_anchorMax(ScriptObject* self, Vector2f* out) { *out = Self(self)->GetAnchorMax(); }
void set_anchorMax(ScriptObject* self, const Vector2f* v) { Self(self)->SetAnchorMax(*v); }
void get_anchoredPosition(ScriptObject* self, Vector2f* out) { *out = Self(self)->GetAnchoredPosition(); }
void set_anchoredPosition(ScriptObject* self, const Vector2f* v) { Self(self)->SetAnchoredPosition(*v); }
void get_sizeDelta(ScriptObject* self, Vector2f* out) { *out = Self(self)->GetSizeDelta(); }
void set_sizeDelta(ScriptObject* self, const Vector2f* v) { Self(self)->SetSizeDelta(*v); }
void get_pivot(ScriptObject* self, Vector2f* out) { *out = Self(self)->GetPivot(); }
void set_pivot(ScriptObject* self, const Vector2f* v) { Self(self)->SetPivot(*v); }
} // namespace recttransform_bindings

void RegisterRectTransformBindings()
{
    using namespace recttransform_bindings;
    // The vector getters share one signature, and so do the setters, so an entry that paired a
    // name with the wrong property would still compile.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.RectTransform::INTERNAL_get_rect", get_rect),
        BINDING("OrvexEngine.RectTransform::INTERNAL_get_anchorMin", get_anchorMin),
        BINDING("OrvexEngine.RectTransform::INTERNAL_set_anchorMin", set_anchorMin),
        BINDING("OrvexEngine.RectTransform::INTERNAL_get_anchorMax", get_anchorMax),
        BINDING("OrvexEngine.RectTransform::INTERNAL_set_anchorMax", set_anchorMax),
        BINDING("OrvexEngine.RectTransform::INTERNAL_get_anchoredPosition", get_anchoredPosition),
        BINDING("OrvexEngine.RectTransform::INTERNAL_set_anchoredPosition", set_anchoredPosition),
        BINDING("OrvexEngine.RectTransform::INTERNAL_get_sizeDelta", get_sizeDelta),
        BINDING("OrvexEngine.RectTransform::INTERNAL_set_sizeDelta", set_sizeDelta),
        BINDING("OrvexEngine.RectTransform::INTERNAL_get_pivot", get_pivot),
        BINDING("OrvexEngine.RectTransform::INTERNAL_set_pivot", set_pivot),
    };
    RegisterBindingTable(entries);
}
