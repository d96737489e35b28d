// Stand-ins for the colour and bounds types in the serialization tests: the same members as
// the engine's types, plugged into the shared serialized forms.
#pragma once

#include "Runtime/Math/Vector.h"
#include "Runtime/Serialize/SerializedValueTypes.h"

struct TestColorRGBA
{
    float r, g, b, a;
};
struct TestColor32
{
    uint8_t r, g, b, a;
};
struct TestAABB
{
    Vector3f m_Center;
    Vector3f m_Extent;
};

template<> struct SerializeTraits<TestColorRGBA> : FloatColorSerializeTraits<TestColorRGBA> {};
template<> struct SerializeTraits<TestColor32> : Color32SerializeTraits<TestColor32> {};
template<> struct SerializeTraits<TestAABB> : AABBSerializeTraits<TestAABB> {};
