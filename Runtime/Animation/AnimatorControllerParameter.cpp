/*
 * Copies a native parameter description into its managed counterpart field by field; the name
 * becomes a newly made script string and the rest are plain values.
 */
#include "Runtime/Animation/AnimatorControllerParameter.h"

void AnimatorControllerParameterToScripting(const AnimatorControllerParameter& parameter, ScriptingAnimatorControllerParameter& managed)
{
    managed.m_Name = NewScriptingString(parameter.m_Name.c_str());
    managed.m_Type = parameter.m_Type;
    managed.m_DefaultFloat = parameter.m_DefaultFloat;
    managed.m_DefaultInt = parameter.m_DefaultInt;
    managed.m_DefaultBool = parameter.m_DefaultBool;
}
