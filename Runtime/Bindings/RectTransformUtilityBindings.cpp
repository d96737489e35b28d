// OrvexEngine.RectTransformUtility: screen-point hits on rect transforms and pixel snapping,
// forwarded to the canvas module's geometry. Every object argument may be null.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace recttransformutility_bindings
{
// Turns script arguments into native objects and hands them to the UI geometry functions. Lookups
// are of the optional kind, so an absent object becomes a null pointer and raises nothing. A
// missing rect is answered here without calling the geometry, while a missing camera, canvas or
// element is passed on as null.
int32_t INTERNAL_CALL_RectangleContainsScreenPoint(ScriptObject* rect, const Vector2f* point, ScriptObject* camera)
{
    RectTransform* transform = OptionalNative<RectTransform>(rect);
    // With no rect there is nothing to hit, so the answer is a miss.
    if (transform == nullptr)
        return 0;
    return ReturnBool(UI::RectangleContainsScreenPoint(transform, *point, OptionalNative<Camera>(camera)));
}

// The element is looked up as a plain Transform, so it need not be a RectTransform.
void INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, ScriptObject* element, ScriptObject* canvas, Vector2f* out)
{
    *out = UI::PixelAdjustPoint(*point, OptionalNative<Transform>(element), OptionalNative<UI::Canvas>(canvas));
}

void INTERNAL_CALL_PixelAdjustRect(ScriptObject* rect, ScriptObject* canvas, Rectf* out)
{
    // Without a rect, out still gets a value, a rect of four zeros, so the caller never reads
    // stale data.
    RectTransform* transform = OptionalNative<RectTransform>(rect);
    *out = transform != nullptr ? UI::PixelAdjustRect(transform, OptionalNative<UI::Canvas>(canvas)) : Rectf(0, 0, 0, 0);
}
} // namespace recttransformutility_bindings

void RegisterRectTransformUtilityBindings()
{
    using namespace recttransformutility_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint", INTERNAL_CALL_RectangleContainsScreenPoint),
        BINDING("OrvexEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint", INTERNAL_CALL_PixelAdjustPoint),
        BINDING("OrvexEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect", INTERNAL_CALL_PixelAdjustRect),
    };
    RegisterBindingTable(entries);
}
