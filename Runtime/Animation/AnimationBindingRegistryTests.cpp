// The binding registry and the value writers: which fields a curve binds, the active flag, the
// custom slots, how floats become booleans, the change notifications, and transform curves
// under a humanoid avatar.
#include "Runtime/Animation/AnimationBindingRegistry.h"

#include "Runtime/Animation/AnimatedValueWriting.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Testing/AnimatorTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace animatortest;

namespace animationbindingregistrytests
{
std::vector<int32_t>& Woken()
{
    static std::vector<int32_t> woken;
    return woken;
}

// A component with an animatable float, a float marked not animatable (meta flag 0x800000) and
// an animatable boolean; it records the animation's AwakeAfterLoad calls by instance ID.
class BindingTestsTarget : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(BindingTestsTarget, Component)
public:
    static constexpr int32_t kClassID = 95901;
    explicit BindingTestsTarget(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Hidden, "m_Hidden", 0x800000u);
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
    }
    void AwakeAfterLoad(int32_t mode) override
    {
        if (mode == kAwakeFromAnimation)
            Woken().push_back(GetInstanceID());
    }
    float m_Speed = 0.0f;
    float m_Hidden = 0.0f;
    bool m_Flag = false;
};
ORVEX_DEFINE_OBJECT_CLASS(BindingTestsTarget)
ORVEX_DEFINE_BINARY_TRANSFERS(BindingTestsTarget)

void RegisterBindingTestsClasses() { RegisterObjectClass<BindingTestsTarget>("BindingTestsTarget", BindingTestsTarget::kClassID); }
ORVEX_TEST_CLASS_REGISTRATION(RegisterBindingTestsClasses);

GenericBinding Binding(const char* path, int32_t classID, const char* attribute)
{
    GenericBinding b;
    b.path = Hash(path);
    b.typeID = classID;
    b.attribute = Hash(attribute);
    return b;
}

// A custom binding that accepts everything and records nothing.
class NullBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string&, bool, GenericBinding&) const override { return true; }
    const RuntimeTypeInfo* BindValue(Object&, const GenericBinding&, BoundCurve&) const override { return &BuiltinTypes::Float; }
};
} // namespace animationbindingregistrytests

using namespace animationbindingregistrytests;

// "m_IsActive" of the game object: the animator's own object (path hash 0) is never switched
// off by its animation; one level down the curve binds as the object's active flag.
TEST(AnimationBindingRegistry, TheActiveFlagBindsBelowTheAnimatorsOwnObjectOnly)
{
    World world;
    GameObject* root = world.Object3D("Root");
    GameObject* child = world.Object3D("Child", root);
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    BoundCurve bound;
    EXPECT_EQ(registry.BindFloatCurve(Binding("", 1, "m_IsActive"), root->GetTransform(), bound), nullptr);
    EXPECT_EQ(bound.targetType, kBindUnbound);
    ASSERT_EQ(registry.BindFloatCurve(Binding("Child", 1, "m_IsActive"), child->GetTransform(), bound), &BuiltinTypes::Bool);
    EXPECT_EQ(bound.targetType, kBindGameObjectActive);
    EXPECT_EQ(bound.targetObject, child);
    WriteBoundFloat(bound, 0.0f);
    EXPECT_FALSE(child->IsSelfActive());
    WriteBoundFloat(bound, 1.0f);
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_EQ(registry.BindFloatCurve(Binding("Child", 1, "m_Layer"), child->GetTransform(), bound), nullptr);
}

// Fields bind by the CRC-32 of their name: a float as a float, a bool as a boolean byte; a field
// carrying the not-animatable meta flag (0x800000) never binds, nor does an unknown name.
TEST(AnimationBindingRegistry, AFieldMarkedNotAnimatableNeverBinds)
{
    World world;
    GameObject* object = world.Object3D("Target");
    BindingTestsTarget* target = static_cast<BindingTestsTarget*>(AddComponent(*object, BindingTestsTarget::GetTypeStatic()));
    ASSERT_NE(target, nullptr);
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    const struct
    {
        const char* attribute;
        const RuntimeTypeInfo* type;
        int32_t kind;
        void* field;
    } cases[] = {
        { "m_Speed", &BuiltinTypes::Float, kBindFloat, &target->m_Speed },
        { "m_Flag", &BuiltinTypes::Bool, kBindFloatToBool, &target->m_Flag },
        { "m_Hidden", nullptr, kBindUnbound, nullptr },
        { "m_Missing", nullptr, kBindUnbound, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        BoundCurve bound;
        EXPECT_EQ(registry.BindFloatCurve(Binding("", BindingTestsTarget::kClassID, c.attribute), object->GetTransform(), bound), c.type);
        EXPECT_EQ(bound.targetType, c.kind);
        EXPECT_EQ(bound.targetPtr, c.field);
    }
}

// A float reads as true outside -0.001 to 0.001.
TEST(AnimatedValueWriting, ABooleanFieldIsTrueOutsideAThousandthOfZero)
{
    World world;
    GameObject* object = world.Object3D("Target");
    BindingTestsTarget* target = static_cast<BindingTestsTarget*>(AddComponent(*object, BindingTestsTarget::GetTypeStatic()));
    BoundCurve bound;
    ASSERT_NE(GetAnimationBindingRegistry()->BindFloatCurve(Binding("", BindingTestsTarget::kClassID, "m_Flag"), object->GetTransform(), bound),
              nullptr);
    const struct
    {
        float value;
        bool stored;
    } cases[] = { { 0.0005f, false }, { -0.0005f, false }, { 0.001f, false }, { -0.002f, true }, { 0.002f, true }, { 1.0f, true }, { 0.0f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        target->m_Flag = !c.stored;
        WriteBoundFloat(bound, c.value);
        EXPECT_EQ(target->m_Flag, c.stored);
    }
}

// Changed values tell each owner once, in the curves' order; unchanged values tell nobody.
TEST(AnimatedValueWriting, ChangedFloatsOnTwoComponentsGiveTwoNotificationsInOrder)
{
    World world;
    GameObject* first = world.Object3D("First");
    GameObject* second = world.Object3D("Second");
    BindingTestsTarget* a = static_cast<BindingTestsTarget*>(AddComponent(*first, BindingTestsTarget::GetTypeStatic()));
    BindingTestsTarget* b = static_cast<BindingTestsTarget*>(AddComponent(*second, BindingTestsTarget::GetTypeStatic()));
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    BoundCurve curves[3];
    registry.BindFloatCurve(Binding("", BindingTestsTarget::kClassID, "m_Speed"), first->GetTransform(), curves[0]);
    registry.BindFloatCurve(Binding("", BindingTestsTarget::kClassID, "m_Flag"), first->GetTransform(), curves[1]);
    registry.BindFloatCurve(Binding("", BindingTestsTarget::kClassID, "m_Speed"), second->GetTransform(), curves[2]);
    vudarav::memory::ChainedAllocator blob(4096);
    vudarav::ValueArrayConstant* constant =
        vudarav::animtest::MakeValueConstant({ { 1, vudarav::kFloatType }, { 2, vudarav::kFloatType }, { 3, vudarav::kFloatType } }, blob);
    vudarav::ValueArray* values = vudarav::CreateValueArray(*constant, blob);
    values->m_FloatValues[0] = 2.5f;
    values->m_FloatValues[1] = 1.0f;
    values->m_FloatValues[2] = -4.0f;
    AnimatorGenericBindings bindings;
    bindings.floatCurveCount = 3;
    bindings.floatCurves = curves;
    Woken().clear();
    WriteGenericFloats(bindings, *values);
    EXPECT_EQ(Woken(), (std::vector<int32_t>{ a->GetInstanceID(), b->GetInstanceID() }));
    EXPECT_EQ(a->m_Speed, 2.5f);
    EXPECT_TRUE(a->m_Flag);
    EXPECT_EQ(b->m_Speed, -4.0f);
    Woken().clear();
    WriteGenericFloats(bindings, *values);
    EXPECT_TRUE(Woken().empty());
    values->m_FloatValues[2] = 0.0f;
    WriteGenericFloats(bindings, *values);
    EXPECT_EQ(Woken(), (std::vector<int32_t>{ b->GetInstanceID() }));
}

// Under a humanoid avatar the human pose drives the human bones: a transform curve on one stays
// unbound, one on a bone the human does not use binds.
TEST(AnimatorGenericBindings, ATransformCurveOnAHumanBoneIsUnbound)
{
    World world;
    vudarav::memory::ChainedAllocator blob(1 << 16);
    const vudarav::animtest::HumanRig rig = vudarav::animtest::MakeHumanRig(blob);
    const std::vector<vudarav::animtest::RigBone>& bones = vudarav::animtest::HumanRigBones();
    std::vector<GameObject*> objects{ world.Object3D("Rig") };
    for (size_t i = 1; i < bones.size(); ++i)
        objects.push_back(world.Object3D(bones[i].name, objects[size_t(bones[i].parent)]));
    const std::string spine = vudarav::animtest::RigPath(2), prop = vudarav::animtest::RigPath(16);
    AnimationClip* clip = world.Clip("Moves", { Position(Hash(spine.c_str()), 0.0f, 0.3f, 0.0f), Position(Hash(prop.c_str()), 0.2f, 0.0f, 0.0f) });
    vudarav::memory::VudaravAllocator allocator(kMemTempAlloc);
    AnimationClip* clips[] = { clip };
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, 1, allocator);
    ASSERT_NE(set, nullptr);
    AnimatorGenericBindings* bindings = CreateAnimatorGenericBindings(*set, objects[0]->GetTransform(), *rig.avatar, false, allocator);
    ASSERT_NE(bindings, nullptr);
    bool spineBound = false, propBound = false;
    for (uint32_t i = 0; i < bindings->transformCurveCount; ++i)
    {
        spineBound = spineBound || bindings->transformCurves[i].targetObject == &objects[2]->GetTransform();
        propBound = propBound || bindings->transformCurves[i].targetObject == &objects[16]->GetTransform();
    }
    EXPECT_FALSE(spineBound);
    EXPECT_TRUE(propBound);
    DestroyAnimatorGenericBindings(bindings, allocator);
    DestroyAnimationSetBindings(set, allocator);
}

// A custom binding registered outside the 31 slots is refused with an error naming its type and
// nothing is stored; the slots 0-30 take one.
TEST(AnimationBindingRegistry, ACustomBindingOutsideTheSlotsIsRefused)
{
    World world;
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    NullBinding binding;
    const struct
    {
        int32_t index;
        bool stored;
    } cases[] = { { 31, false }, { -1, false }, { 1000, false }, { 30, true }, { 21, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        LogCapture log;
        GetVudaravAnimation()->RegisterCustomBinding(BindingTestsTarget::GetTypeStatic(), c.index, &binding);
        EXPECT_EQ(registry.GetCustomBinding(c.index), c.stored ? &binding : nullptr);
        if (c.stored)
            EXPECT_TRUE(log.Entries().empty());
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, "The animation binding of 'BindingTestsTarget' was not registered: its binding type " +
                                                    std::to_string(c.index) + " lies outside 0 to 30.");
            EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
        }
        GetVudaravAnimation()->UnregisterCustomBinding(c.index);
        EXPECT_EQ(registry.GetCustomBinding(c.index), nullptr);
    }
    // None of the refused ones wrote past the table: its last slot is still empty.
    EXPECT_EQ(registry.GetCustomBinding(30), nullptr);
}

// The script tables are keyed by script classes: when the script manager and its domain go, the
// tables go with them, and a later domain builds its own.
TEST(AnimationBindingRegistry, TheScriptDomainsTearDownDropsItsScriptTables)
{
    World world;
    AnimationBindingRegistry& registry = *GetAnimationBindingRegistry();
    for (int domain = 0; domain < 2; ++domain)
    {
        SCOPED_TRACE(domain);
        {
            scripthosttest::ScriptHostScope host;
            ScriptClass* klass = scripthosttest::Classes().lifecycle;
            MonoBehaviour* behaviour = host.Add(klass);
            ASSERT_NE(behaviour->GetInstance(), nullptr);
            const MonoScript* script = CreateMonoScriptForClass(klass);
            ASSERT_NE(script, nullptr);
            GenericBinding binding = Binding("", MonoBehaviour::GetTypeStatic()->persistentTypeID, "m_Anything");
            binding.script = script->GetInstanceID();
            BoundCurve bound;
            registry.BindFloatCurve(binding, behaviour->GetGameObject().GetTransform(), bound);
            ASSERT_EQ(registry.GetScriptTableCount(), 1u) << "a table for the behaviour's script class";
        }
        EXPECT_EQ(registry.GetScriptTableCount(), 0u) << "dropped with the domain";
    }
}
