// GenericPropertyBinding: a table of up to 16 named float properties of one engine class,
// each known by the CRC-32 of its name and read and written through a getter and a setter,
// so that animation curves can drive them. Classes fill one at class initialisation and
// register it with the animation module. Main thread.
#pragma once

#include "Runtime/Objects/AnimationBinding.h"

typedef float (*GenericPropertyGetter)(Object& target, const BoundCurve& bound);
typedef void (*GenericPropertySetter)(Object& target, const BoundCurve& bound, float value);

class GenericPropertyBinding : public IAnimationBinding
{
public:
    static constexpr int kMaxProperties = 16;

    // False (and nothing stored) when the table is full.
    bool Register(const char* name, const RuntimeTypeInfo* valueType, GenericPropertyGetter getter, GenericPropertySetter setter);
    int GetPropertyCount() const { return m_Count; }

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    // The attribute is the CRC-32 of the name; object-reference curves are refused.
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    // The bound attribute is the index of the property whose CRC-32 is the binding's.
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;
    // The property of a parsed binding: its index, -1 when none (or a reference curve).
    const RuntimeTypeInfo* FindProperty(const GenericBinding& binding, int& index) const;

private:
    struct Property
    {
        uint32_t nameHash;
        GenericPropertyGetter getter;
        GenericPropertySetter setter;
        const RuntimeTypeInfo* valueType;
    };
    Property m_Properties[kMaxProperties] = {};
    int m_Count = 0;
};

// The CRC-32 (IEEE) a property name is known by.
uint32_t GenericPropertyNameHash(const char* name);

// A class's table of one float property, for a class whose clips animate a single value. Its
// animation binding registration calls the first: the table is made on first use and
// registered for `type` under `bindingType` with the published animation module (nothing when
// none is published). Its clean-up calls the second: unregistered, released, null again.
void RegisterSinglePropertyBinding(GenericPropertyBinding*& table, const RuntimeTypeInfo* type, int32_t bindingType, const char* name,
                                   GenericPropertyGetter getter, GenericPropertySetter setter);
void ReleaseSinglePropertyBinding(GenericPropertyBinding*& table, int32_t bindingType);
