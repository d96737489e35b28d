// SetPropertyUtility: the change test of every UI property setter. Each stores the new value and
// answers true only when it differs from the stored one, so that the setter marks the element
// dirty only for a real change. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Geometry.h"

#include <cmath>
#include <type_traits>

namespace OrvexEngine::UI
{
struct SetPropertyUtility
{
    // Exact equality of all four components counts as no change.
    static bool SetColor(Color& currentValue, Color newValue)
    {
        if (currentValue.r == newValue.r && currentValue.g == newValue.g && currentValue.b == newValue.b && currentValue.a == newValue.a)
            return false;
        currentValue = newValue;
        return true;
    }

    // Value equality (the type's ==); a NaN float equals a NaN, as the value comparer has it, so
    // storing NaN over NaN dirties nothing.
    template<class T>
    static bool SetStruct(T& currentValue, T newValue)
    {
        if constexpr (std::is_floating_point_v<T>)
        {
            if (std::isnan(currentValue) && std::isnan(newValue))
                return false;
        }
        if (currentValue == newValue)
            return false;
        currentValue = newValue;
        return true;
    }

    // Both null is no change, and so is a stored value equal to the new one by its own equality:
    // for engine objects the engine's, where a destroyed object equals null (a setter given null
    // over a destroyed sprite dirties nothing); for other classes the same reference. A null
    // stored value takes any new one, even a destroyed object.
    template<class T>
    static bool SetClass(ScriptRef<T>& currentValue, T* newValue)
    {
        T* current = currentValue.Get();
        if (current == nullptr && newValue == nullptr)
            return false;
        if constexpr (std::is_base_of_v<OrvexEngine::Object, T>)
        {
            if (current != nullptr && OrvexEngine::Object::CompareObjects(current, newValue))
                return false;
        }
        else if (current == newValue)
            return false;
        currentValue = ScriptRef<T>(newValue);
        return true;
    }
};
} // namespace OrvexEngine::UI
