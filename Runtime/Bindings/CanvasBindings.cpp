// OrvexEngine.Canvas: a canvas's mode, camera, scale and sorting as the canvas UI library reads
// and sets them. Scale values live on the root canvas; the sorting order a nested canvas answers
// is that of the canvas it sorts with. A null or destroyed receiver raises
// NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasMaterials.h"

namespace canvas_bindings
{
UI::Canvas& Self(const ScriptObject* self) { return *RequireNative<UI::Canvas>(self); }

int32_t get_renderMode(ScriptObject* self) { return Self(self).GetRenderMode(); }
int32_t get_isRootCanvas(ScriptObject* self) { return ReturnBool(Self(self).IsRootCanvas()); }
// A nested canvas draws with its root's camera, so that is the one it reports.
ScriptObject* get_worldCamera(ScriptObject* self) { return ReturnObject(Self(self).GetRootCamera()); }
float get_scaleFactor(ScriptObject* self) { return Self(self).GetScaleFactor(); }
void set_scaleFactor(ScriptObject* self, float value) { Self(self).SetScaleFactor(value); }
float get_referencePixelsPerUnit(ScriptObject* self) { return Self(self).GetReferencePixelsPerUnit(); }
void set_referencePixelsPerUnit(ScriptObject* self, float value) { Self(self).SetReferencePixelsPerUnit(value); }
int32_t get_pixelPerfect(ScriptObject* self) { return ReturnBool(Self(self).GetPixelPerfect()); }
int32_t get_targetDisplay(ScriptObject* self) { return Self(self).GetTargetDisplay(); }
int32_t get_sortingLayerID(ScriptObject* self) { return Self(self).GetSortingLayerID(); }
void set_sortingLayerID(ScriptObject* self, int32_t id) { Self(self).SetSortingLayerID(id); }
int32_t get_renderOrder(ScriptObject* self) { return Self(self).GetRenderOrder(); }
int32_t get_overrideSorting(ScriptObject* self) { return ReturnBool(Self(self).GetOverrideSorting()); }
void set_overrideSorting(ScriptObject* self, int32_t value) { Self(self).SetOverrideSorting(ArgBool(value)); }

// The first canvas toward the root that overrides sorting or has no parent decides.
int32_t get_sortingOrder(ScriptObject* self)
{
    const UI::Canvas* canvas = &Self(self);
    while (canvas->GetParentCanvas() != nullptr && !canvas->GetOverrideSorting())
        canvas = canvas->GetParentCanvas();
    return canvas->m_SortingOrder;
}

// The order is stored in 16 bits: larger values wrap as the script side's short would.
void set_sortingOrder(ScriptObject* self, int32_t value) { Self(self).SetSortingOrder(static_cast<int16_t>(value)); }

ScriptObject* get_rootCanvas(ScriptObject* self) { return ReturnObject(&Self(self).GetRootCanvas()); }
ScriptObject* GetDefaultCanvasMaterial() { return ReturnObject(UI::GetDefaultCanvasMaterial()); }
ScriptObject* GetETC1SupportedCanvasMaterial() { return ReturnObject(UI::GetETC1SupportedCanvasMaterial()); }
} // namespace canvas_bindings

void RegisterCanvasBindings()
{
    using namespace canvas_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Canvas::get_renderMode", get_renderMode),
        BINDING("OrvexEngine.Canvas::get_isRootCanvas", get_isRootCanvas),
        BINDING("OrvexEngine.Canvas::get_worldCamera", get_worldCamera),
        BINDING("OrvexEngine.Canvas::get_scaleFactor", get_scaleFactor),
        BINDING("OrvexEngine.Canvas::set_scaleFactor", set_scaleFactor),
        BINDING("OrvexEngine.Canvas::get_referencePixelsPerUnit", get_referencePixelsPerUnit),
        BINDING("OrvexEngine.Canvas::set_referencePixelsPerUnit", set_referencePixelsPerUnit),
        BINDING("OrvexEngine.Canvas::get_pixelPerfect", get_pixelPerfect),
        BINDING("OrvexEngine.Canvas::get_targetDisplay", get_targetDisplay),
        BINDING("OrvexEngine.Canvas::get_sortingLayerID", get_sortingLayerID),
        BINDING("OrvexEngine.Canvas::set_sortingLayerID", set_sortingLayerID),
        BINDING("OrvexEngine.Canvas::get_renderOrder", get_renderOrder),
        BINDING("OrvexEngine.Canvas::get_overrideSorting", get_overrideSorting),
        BINDING("OrvexEngine.Canvas::set_overrideSorting", set_overrideSorting),
        BINDING("OrvexEngine.Canvas::get_sortingOrder", get_sortingOrder),
        BINDING("OrvexEngine.Canvas::set_sortingOrder", set_sortingOrder),
        BINDING("OrvexEngine.Canvas::get_rootCanvas", get_rootCanvas),
        BINDING("OrvexEngine.Canvas::GetDefaultCanvasMaterial", GetDefaultCanvasMaterial),
        BINDING("OrvexEngine.Canvas::GetETC1SupportedCanvasMaterial", GetETC1SupportedCanvasMaterial),
    };
    RegisterBindingTable(entries);
}
