// The records an animation clip stores besides its muscle constant: curves by transform path
// (quaternion, Vector3 and float curves, object-reference curves), the generic bindings of the
// baked curves with the objects its reference curves name, and its events; with each one's
// field list for every back end. Also the state information an animator hands to events.
// Header only; plain values owned by their clip.
#pragma once

#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Settings/SettingsTransferHelpers.h"

#include <cstdint>

class AnimationState;

// The class IDs the bindings of clips name.
constexpr int32_t kTransformClassID = 4;
constexpr int32_t kAnimatorClassID = 95;

// Transform binding attributes and the custom type of humanoid curves; Euler curves carry their
// rotation order as customType 10 + order.
enum TransformBindingAttribute : uint32_t
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
};
constexpr uint8_t kBindHumanoidCurve = 8;
constexpr uint8_t kBindEulerRotationOrderBase = 10;

struct QuaternionCurve
{
    QuaternionAnimationCurve curve = QuaternionAnimationCurve(kMemAnimation);
    core::string path;
    uint32_t hash = 0; // the legacy binder's cached binding hash; 0: not yet computed

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct Vector3Curve
{
    Vector3AnimationCurve curve = Vector3AnimationCurve(kMemAnimation);
    core::string path;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct FloatCurve
{
    AnimationCurve curve = AnimationCurve(kMemAnimation);
    core::string attribute;
    core::string path;
    const RuntimeTypeInfo* classID = nullptr; // the bound component's class
    PPtr<MonoScript> script;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        settings_transfer::TransferTypePointer(transfer, classID, "classID");
        transfer.Transfer(script, "script");
    }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct PPtrCurve
{
    dynamic_array<PPtrKeyframe> curve = dynamic_array<PPtrKeyframe>(kMemAnimation);
    core::string attribute;
    core::string path;
    const RuntimeTypeInfo* classID = nullptr;
    PPtr<MonoScript> script;

    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        settings_transfer::TransferTypePointer(transfer, classID, "classID");
        transfer.Transfer(script, "script");
    }
};

// GenericBinding (Runtime/Objects/AnimationBinding.h), class version 2. Version 1 stored the
// bound class as "classID" ("Type*") instead of "typeID".
template<>
struct SerializeTraits<GenericBinding>
{
    static const char* GetTypeString() { return "GenericBinding"; }
    static int16_t GetVersion() { return 2; }
    static uint32_t GetNodeMetaFlags() { return 0; }
    template<class TransferFunction>
    static void Transfer(GenericBinding& binding, TransferFunction& transfer)
    {
        transfer.Transfer(binding.path, "path");
        transfer.Transfer(binding.attribute, "attribute");
        PPtr<Object> script(binding.script);
        transfer.Transfer(script, "script");
        binding.script = script.GetInstanceID();
        if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        {
            if (transfer.StoredVersionAtMost(1))
            {
                const RuntimeTypeInfo* type = nullptr;
                settings_transfer::TransferTypePointer(transfer, type, "classID");
                binding.typeID = type != nullptr ? type->persistentTypeID : -1;
            }
            else
                transfer.Transfer(binding.typeID, "typeID");
        }
        else
            transfer.Transfer(binding.typeID, "typeID");
        transfer.Transfer(binding.customType, "customType");
        transfer.Transfer(binding.isPPtrCurve, "isPPtrCurve");
        transfer.Align();
    }
};

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings = dynamic_array<GenericBinding>(kMemAnimation);
    dynamic_array<PPtr<Object>> pptrCurveMapping = dynamic_array<PPtr<Object>>(kMemAnimation);

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

// What an animator knows of the state that played a clip, as scripts receive it (36 bytes);
// the animator fills it.
struct AnimatorStateInfo
{
    uint32_t m_Name = 0;
    uint32_t m_Path = 0;
    uint32_t m_FullPath = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f;
    float m_Speed = 0.0f;
    float m_SpeedMultiplier = 0.0f;
    uint32_t m_Tag = 0;
    int32_t m_Loop = 0;
};
static_assert(sizeof(AnimatorStateInfo) == 36, "the script side's AnimatorStateInfo value");

struct AnimationEvent
{
    float time = 0.0f;
    core::string functionName;
    core::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // Set only while the event is delivered.
    AnimationState* stateSender = nullptr;
    const AnimatorStateInfo* stateInfo = nullptr;
    const NativeAnimatorClipInfo* clipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
