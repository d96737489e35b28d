/*
 * Drives a property table directly, with no animation module: names are registered, turned into a
 * binding by their hash, looked up again and bound to a target. The getters and setters are plain
 * functions over one shared set of values and a remembered target, so the checks can see which
 * function ran and with which object. The second test fills the table to its limit and needs none
 * of that shared state.
 */
#include "Runtime/Assets/GenericPropertyBinding.h"

#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace genericpropertybinding_tests
{
// A light-like target: two float properties reached through the binding.
struct Values
{
    float intensity = 1.5f;
    float range = 10.0f;
};
Values s_Values;
// Only the intensity pair records its target; a call through the range pair leaves this as it was.
Object* s_LastTarget = nullptr;

float GetIntensity(Object& target, const BoundCurve&) { s_LastTarget = &target; return s_Values.intensity; }
void SetIntensity(Object& target, const BoundCurve&, float value) { s_LastTarget = &target; s_Values.intensity = value; }
float GetRange(Object&, const BoundCurve&) { return s_Values.range; }
void SetRange(Object&, const BoundCurve&, float value) { s_Values.range = value; }

RuntimeTypeInfo MakeFloatRecord()
{
    RuntimeTypeInfo record;
    record.className = "float";
    return record;
}
// The tests compare the address of this record, so every registration and expectation has to use
// this one object.
const RuntimeTypeInfo s_Float = MakeFloatRecord();

TEST(GenericPropertyBinding, NamesBindByTheirCrcAndReachTheirGetterAndSetter)
{
    EXPECT_EQ(0xCBF43926u, GenericPropertyNameHash("123456789")); // the IEEE check value
    GenericPropertyBinding binding;
    ASSERT_TRUE(binding.Register("m_Intensity", &s_Float, &GetIntensity, &SetIntensity));
    ASSERT_TRUE(binding.Register("m_Range", &s_Float, &GetRange, &SetRange));

    struct Case
    {
        const char* name;
        bool isPPtrCurve;
        bool accepted;
        uint32_t attribute;
        int index;
    };
    const Case cases[] = {
        { "m_Intensity", false, true, 0x35929989u, 0 },
        { "m_Range", false, true, 0x1EB1CA29u, 1 },
        { "m_Range", true, false, 0, -1 }, // object-reference curves are not this binding's
        { "m_Color", false, false, 0, -1 },
        { "", false, false, 0, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The second pass also shows that a lookup leaves nothing behind in the table that changes
        // the next one.
        for (int time = 0; time < 2; ++time) // the same attribute every time
        {
            GenericBinding parsed;
            parsed.isPPtrCurve = c.isPPtrCurve;
            EXPECT_EQ(c.accepted, binding.GenerateBinding(c.name, c.isPPtrCurve, parsed));
            EXPECT_EQ(c.attribute, parsed.attribute);
            // Starts at a value no case expects, so a refused lookup has to write -1 itself; an
            // untouched index would stay 7 and fail.
            int index = 7;
            EXPECT_EQ(c.accepted ? &s_Float : nullptr, binding.FindProperty(parsed, index));
            EXPECT_EQ(c.index, index);
        }
    }

    // Bound to a target, reads and writes go to the property's functions with the target.
    EnsureObjectModel();
    Object* target = CreateGameObject("Light", nullptr);
    GenericBinding parsed;
    ASSERT_TRUE(binding.GenerateBinding("m_Intensity", false, parsed));
    BoundCurve bound;
    EXPECT_EQ(&s_Float, binding.BindValue(*target, parsed, bound));
    // The parsed binding carries the hash, but the bound one carries the table index, here 0 for
    // the first name registered.
    EXPECT_EQ(0u, bound.attribute);
    EXPECT_EQ(&binding, bound.customBinding);
    EXPECT_EQ(1.5f, binding.GetFloatValue(bound));
    binding.SetFloatValue(bound, 3.0f);
    EXPECT_EQ(3.0f, s_Values.intensity);
    EXPECT_EQ(target, s_LastTarget);
    EXPECT_EQ(10.0f, s_Values.range);
    EXPECT_EQ(0, binding.GetPPtrValue(bound));

    // A bound attribute past the table reads 0 and writes nothing.
    bound.attribute = 5;
    // Index 5 lies inside the 16 slots but past the two in use, so the limit has to be the count,
    // not the capacity: an unused slot has null functions.
    EXPECT_EQ(0.0f, binding.GetFloatValue(bound));
    binding.SetFloatValue(bound, 9.0f);
    EXPECT_EQ(3.0f, s_Values.intensity);
    EXPECT_EQ(10.0f, s_Values.range);
    Object::DestroyAndFree(target);
}

TEST(GenericPropertyBinding, TheTableHoldsSixteenProperties)
{
    GenericPropertyBinding binding;
    for (int i = 0; i < GenericPropertyBinding::kMaxProperties; ++i)
        EXPECT_TRUE(binding.Register(("p" + std::to_string(i)).c_str(), &s_Float, &GetRange, &SetRange));
    // Indices 0 to 15 are taken, so the seventeenth name is turned away and, as the last check
    // shows, cannot be bound afterwards.
    EXPECT_FALSE(binding.Register("p16", &s_Float, &GetRange, &SetRange));
    EXPECT_EQ(16, binding.GetPropertyCount());
    GenericBinding parsed;
    EXPECT_TRUE(binding.GenerateBinding("p15", false, parsed));
    EXPECT_FALSE(binding.GenerateBinding("p16", false, parsed));
}
} // namespace genericpropertybinding_tests
