// What the object model offers the animation module for custom property bindings: the
// generic binding a curve path is parsed into, the bound curve the animation system hands
// back when it reads or writes, and IAnimationBinding, the interface of every binding object
// (operations in the order the animation module calls them). Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>

class Object;
struct RuntimeTypeInfo;

// One animated property as a clip stores it: the CRC-32 of the transform path, the attribute
// (the binding's own attribute, or for transform and humanoid curves a small index), the
// script of a script component (an instance ID), the class ID of the bound component (-1 for
// none), the custom binding kind (0 none, 8 humanoid curve, 20-30 registered bindings) and
// whether the curve holds object references instead of floats. Serialized, class version 2,
// as "path", "attribute", "script", "typeID", "customType", "isPPtrCurve" (its transfer
// lives with the animation clip).
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    int32_t script = 0;
    int32_t typeID = -1;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
};
static_assert(sizeof(GenericBinding) == 20, "four 32-bit words and two bytes");

// A curve bound to one target: the address of the animated field (null for custom bindings,
// active flags and unbound curves), the kind of write (0 unbound, 5 float field, 6 one-byte
// boolean field, 7 a game object's active flag, 9 an object reference of a script instance,
// 20-30 a registered custom binding), the attribute the binding resolved (for the generic
// binding, the index of its property), the binding object that reads and writes custom kinds,
// and the object that owns the field and is told of changes.
struct BoundCurve
{
    void* targetPtr = nullptr;
    int32_t targetType = 0;
    Object* targetObject = nullptr;
    uint32_t attribute = 0;
    const class IAnimationBinding* customBinding = nullptr;
};
enum BoundCurveKind : int32_t
{
    kBindUnbound = 0,
    kBindFloat = 5,
    kBindFloatToBool = 6,
    kBindGameObjectActive = 7,
    kBindScriptObjectReference = 9,
    kBindFirstCustom = 20,
    kBindLastCustom = 30,
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurve& bound) const = 0;
    // Accepts the attribute name of a curve (false when this binding does not animate it).
    virtual bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const = 0;
    // The bound attribute of a parsed binding on the target and the type record of the
    // animated value; null when the binding has no such property.
    virtual const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const = 0;
    virtual core::string SerializedPropertyPathToCurveAttribute(Object& /*target*/, const char* /*path*/) const { return core::string(); }
    virtual core::string CurveAttributeToSerializedPropertyPath(const BoundCurve& /*bound*/) const { return core::string(); }
};
