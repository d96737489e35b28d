// The native values behind the engine's script wrapper classes that hold one (RectOffset's four
// sides; the starting value of a fresh wrapper, where AnimationCurve differs from its default).
// Shared by the script serializer and the JSON form of script objects.
#pragma once

#include "Runtime/Math/AnimationCurve.h"

#include <cstdint>
#include <type_traits>

// The native value of a script RectOffset.
struct RectOffsetValue
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;
    static const char* GetTypeString() { return "RectOffset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};

// The value a new wrapper object holds.
template<class N>
N DefaultNativeValue()
{
    N value;
    if constexpr (std::is_same_v<N, AnimationCurve>)
    {
        value.SetPreInfinity(2);
        value.SetPostInfinity(2);
        value.SetRotationOrder(static_cast<RotationOrder>(4));
    }
    return value;
}
