// The description of one controller parameter that the animator hands to scripts, and its
// script form (the name as a script string, then the type and the three defaults; the trailing
// field stays native). Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Mono/ScriptingBridge.h"

#include <cstdint>

struct AnimatorControllerParameter
{
    core::string m_Name;
    int32_t m_Type = 1; // the value type code: 1 float, 3 int, 4 bool, 9 trigger
    float m_DefaultFloat = 0.0f;
    int32_t m_DefaultInt = 0;
    bool m_DefaultBool = false;
    int32_t m_Trailing = 0; // native only
};

// The managed AnimatorControllerParameter's fields after its header.
struct ScriptingAnimatorControllerParameter : ScriptObject
{
    ScriptRef<ScriptString> m_Name;
    int32_t m_Type;
    float m_DefaultFloat;
    int32_t m_DefaultInt;
    bool m_DefaultBool;
};

void AnimatorControllerParameterToScripting(const AnimatorControllerParameter& parameter, ScriptingAnimatorControllerParameter& managed);
