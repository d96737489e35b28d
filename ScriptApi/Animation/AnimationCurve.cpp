/*
 * Forwards curve operations to the engine through internal calls looked up by their managed
 * signature. New allocates the script object and lets Init attach the native curve; Cleanup
 * releases it, and the finalizer does so for a curve that still has one when collected.
 * RegisterAnimationCurveClasses ties the script class, its pointer field and that finalizer
 * together.
 */
#include "ScriptApi/Animation/AnimationCurve.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <cstring>

namespace OrvexEngine
{
ScriptRef<AnimationCurve> AnimationCurve::New(ScriptArray* keys)
{
    ScriptRef<AnimationCurve> curve = NewScriptObject<AnimationCurve>();
    curve->Init(keys);
    return curve;
}

ScriptRef<ScriptArray> AnimationCurve::KeysOf(const Keyframe* keys, size_t count)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptClassOf<Keyframe>(), count);
    // With no keys there is no element 0 to address, and keys may be null, which memcpy does not
    // accept even for zero bytes.
    if (count != 0)
        std::memcpy(ScriptArrayElementAddress(array.Get(), sizeof(Keyframe), 0), keys, count * sizeof(Keyframe));
    return array;
}

void AnimationCurve::Init(ScriptArray* keys)
{
    ORVEX_ICALL("OrvexEngine.AnimationCurve::Init(OrvexEngine.Keyframe[])", void(ScriptObject*, ScriptArray*))(this, keys);
}

void AnimationCurve::Cleanup() { ORVEX_ICALL("OrvexEngine.AnimationCurve::Cleanup()", void(ScriptObject*))(this); }

float AnimationCurve::Evaluate(float time)
{
    return ORVEX_ICALL("OrvexEngine.AnimationCurve::Evaluate(System.Single)", float(ScriptObject*, float))(this, time);
}

int32_t AnimationCurve::get_length() { return ORVEX_ICALL("OrvexEngine.AnimationCurve::get_length()", int32_t(ScriptObject*))(this); }

Keyframe AnimationCurve::GetKey_Internal(int32_t index)
{
    Keyframe key;
    // The record comes back through the by-reference last parameter, hence the trailing "&" in the
    // signature.
    ORVEX_ICALL("OrvexEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal(OrvexEngine.AnimationCurve,System.Int32,OrvexEngine.Keyframe&)",
                void(ScriptObject*, int32_t, Keyframe*))(this, index, &key);
    return key;
}

namespace animationcurve_detail
{
// The collector's last word on a curve: the engine releases the native curve (a curve already
// cleaned up has none left).
void FinalizeAnimationCurve(ScriptObject* object)
{
    auto* curve = static_cast<AnimationCurve*>(object);
    // A null pointer means there is nothing native to release, so the engine is not called.
    if (curve->m_Ptr == nullptr)
        return;
    RunFinalizerCleanup([&] { curve->Cleanup(); });
}
} // namespace animationcurve_detail

void RegisterAnimationCurveClasses(ScriptImage* image)
{
    ScriptClass* curve = ScriptRegisterClass(image, "OrvexEngine", "AnimationCurve", nullptr, int32_t(sizeof(AnimationCurve)));
    // Or-ed in, so flags the class already has survive.
    curve->typeFlags |= kScriptTypeAttrSerializable;
    // The offset 16 must stay equal to the place of m_Ptr in the struct, since both describe the
    // same memory.
    EnsureScriptField(curve, "m_Ptr", ScriptType{ kScriptTypeI, ScriptGetCorlibClasses().intPtr }, kScriptFieldPrivate, 16);
    curve->finalizer = &animationcurve_detail::FinalizeAnimationCurve;
    ScriptClassSlot<AnimationCurve>::klass = curve;
}
} // namespace OrvexEngine
