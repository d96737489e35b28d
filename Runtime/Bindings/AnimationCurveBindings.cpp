// OrvexEngine.AnimationCurve: a script object that owns a native float curve in its first
// field, made by Init and freed by Cleanup.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Math/AnimationCurve.h"

#include <algorithm>
#include <vector>

namespace animationcurve_bindings
{
static_assert(sizeof(Keyframe) == 16, "time, value, in slope, out slope");

void Init(ScriptObject* self, ScriptArray* keys)
{
    CheckNullReference(self);
    AnimationCurve* curve = new AnimationCurve(kMemAnimation);
    curve->SetPreInfinity(kWrapModeClamp);
    curve->SetPostInfinity(kWrapModeClamp);
    curve->SetRotationOrder(kOrderZXY);
    const size_t count = GetScriptingArrayLength(keys);
    if (count != 0)
    {
        const Keyframe* first = GetScriptingArrayElementPtr<Keyframe>(keys, 0);
        std::vector<Keyframe> sorted(first, first + count);
        std::stable_sort(sorted.begin(), sorted.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        curve->Assign(sorted.data(), sorted.data() + sorted.size());
    }
    curve->InvalidateCache();
    delete static_cast<AnimationCurve*>(GetNativePointerField(self)); // a second Init replaces the curve
    SetNativePointerField(self, curve);
}

// The reference field stays: the script side drops the object.
// Clears the field too: a second Cleanup, or a call after it, must not reach freed memory.
void Cleanup(ScriptObject* self)
{
    if (self == nullptr)
        return;
    delete static_cast<AnimationCurve*>(GetNativePointerField(self));
    SetNativePointerField(self, nullptr);
}

float Evaluate(ScriptObject* self, float time)
{
    return RequireNativePointer<AnimationCurve>(self)->Evaluate(time);
}

int32_t get_length(ScriptObject* self)
{
    return RequireNativePointer<AnimationCurve>(self)->GetKeyCount();
}

void GetKey_Internal(ScriptObject* self, int32_t index, Keyframe* out)
{
    if (index < 0)
        RaiseIndexOutOfRangeException("GetKey");
    AnimationCurve* curve = RequireNativePointer<AnimationCurve>(self);
    if (index >= curve->GetKeyCount())
        RaiseIndexOutOfRangeException("GetKey");
    *out = curve->GetKey(index);
}
} // namespace animationcurve_bindings

void RegisterAnimationCurveBindings()
{
    using namespace animationcurve_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.AnimationCurve::Init", Init),
        BINDING("OrvexEngine.AnimationCurve::Cleanup", Cleanup),
        BINDING("OrvexEngine.AnimationCurve::Evaluate", Evaluate),
        BINDING("OrvexEngine.AnimationCurve::get_length", get_length),
        BINDING("OrvexEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal", GetKey_Internal),
    };
    RegisterBindingTable(entries);
}

