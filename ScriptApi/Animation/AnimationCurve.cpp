#include "ScriptApi/Animation/AnimationCurve.h"

#include "ScriptApi/Core/ScriptBinding.h"

namespace OrvexEngine
{
void RegisterAnimationCurveClasses(ScriptImage* image)
{
    ScriptClass* curve = ScriptRegisterClass(image, "OrvexEngine", "AnimationCurve", nullptr, int32_t(sizeof(AnimationCurve)));
    curve->typeFlags |= kScriptTypeAttrSerializable;
    EnsureScriptField(curve, "m_Ptr", ScriptType{ kScriptTypeI, ScriptGetCorlibClasses().intPtr }, kScriptFieldPrivate, 16);
    ScriptClassSlot<AnimationCurve>::klass = curve;
}
} // namespace OrvexEngine
