// OrvexEngine.CanvasGroup: a group's alpha and its three flags. The setters go through the
// group, which ignores an unchanged value, clamps alpha to 0..1 and tells its canvases.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/UI/Canvas.h"

namespace canvasgroup_bindings
{
// Every accessor resolves its script receiver to the native group through Self, then reads or
// writes one value on it. Flags cross the script boundary as int32_t, with ReturnBool converting
// on the way out and ArgBool on the way in, while alpha passes as a plain float. The registration
// function ties each accessor to a script method name.
UI::CanvasGroup& Self(const ScriptObject* self) { return *RequireNative<UI::CanvasGroup>(self); }

float get_alpha(ScriptObject* self) { return Self(self).GetAlpha(); }
void set_alpha(ScriptObject* self, float value) { Self(self).SetAlpha(value); }
int32_t get_interactable(ScriptObject* self) { return ReturnBool(Self(self).GetInteractable()); }
void set_interactable(ScriptObject* self, int32_t value) { Self(self).SetInteractable(ArgBool(value)); }
int32_t get_blocksRaycasts(ScriptObject* self) { return ReturnBool(Self(self).GetBlocksRaycasts()); }
void set_blocksRaycasts(ScriptObject* self, int32_t value) { Self(self).SetBlocksRaycasts(ArgBool(value)); }
int32_t get_ignoreParentGroups(ScriptObject* self) { return ReturnBool(Self(self).GetIgnoreParentGroups()); }
} // namespace canvasgroup_bindings

void RegisterCanvasGroupBindings()
{
    using namespace canvasgroup_bindings;
    // The table is static, so its entries outlive this call and stay valid if the registry keeps
    // pointers to them. A key has to spell the script method exactly, as Namespace.Class::method.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.CanvasGroup::get_alpha", get_alpha),
        BINDING("OrvexEngine.CanvasGroup::set_alpha", set_alpha),
        BINDING("OrvexEngine.CanvasGroup::get_interactable", get_interactable),
        BINDING("OrvexEngine.CanvasGroup::set_interactable", set_interactable),
        BINDING("OrvexEngine.CanvasGroup::get_blocksRaycasts", get_blocksRaycasts),
        BINDING("OrvexEngine.CanvasGroup::set_blocksRaycasts", set_blocksRaycasts),
        BINDING("OrvexEngine.CanvasGroup::get_ignoreParentGroups", get_ignoreParentGroups),
    };
    RegisterBindingTable(entries);
}
