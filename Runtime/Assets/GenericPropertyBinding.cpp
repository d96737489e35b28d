/*
 * Maps animated property names to getter and setter functions through a small fixed table searched
 * by name hash. GenerateBinding turns a name into its hash, BindValue turns that hash into a table
 * index stored in the bound curve, and the float accessors then use the index directly. The two
 * free functions manage a table with a single float property and its registration with the
 * animation module.
 */
#include "Runtime/Assets/GenericPropertyBinding.h"

#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"

#include <cstring>

// Covers the characters without the terminating zero. Registration and lookup must use this same
// hash or no name would match.
uint32_t GenericPropertyNameHash(const char* name)
{
    return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
}

// Returns false once the table is full. Repeated names are not rejected, but lookups stop at the
// first match, so the earlier entry wins.
bool GenericPropertyBinding::Register(const char* name, const RuntimeTypeInfo* valueType, GenericPropertyGetter getter,
                                      GenericPropertySetter setter)
{
    if (m_Count == kMaxProperties)
        return false;
    m_Properties[m_Count++] = Property{ GenericPropertyNameHash(name), getter, setter, valueType };
    return true;
}

// On success only the attribute is written, and on failure the output stays as it was. Object
// reference curves never match.
bool GenericPropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const
{
    if (isPPtrCurve)
        return false;
    const uint32_t hash = GenericPropertyNameHash(attribute.c_str());
    for (int i = 0; i < m_Count; ++i)
        if (m_Properties[i].nameHash == hash)
        {
            out.attribute = hash;
            return true;
        }
    return false;
}

// The index tells whether a property was found, because a registered value type may itself be
// null.
const RuntimeTypeInfo* GenericPropertyBinding::FindProperty(const GenericBinding& binding, int& index) const
{
    index = -1;
    if (binding.isPPtrCurve)
        return nullptr;
    for (int i = 0; i < m_Count; ++i)
        if (m_Properties[i].nameHash == binding.attribute)
        {
            index = i;
            return m_Properties[i].valueType;
        }
    return nullptr;
}

const RuntimeTypeInfo* GenericPropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const
{
    int index = -1;
    const RuntimeTypeInfo* type = FindProperty(binding, index);
    if (index < 0)
        return nullptr;
    out.targetObject = &target;
    // The attribute changes meaning here: it is a name hash in the GenericBinding but a table
    // index in the BoundCurve.
    out.attribute = static_cast<uint32_t>(index);
    out.customBinding = this;
    return type;
}

float GenericPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    // A bound attribute from elsewhere must not index past the table.
    if (bound.attribute >= static_cast<uint32_t>(m_Count) || bound.targetObject == nullptr || m_Properties[bound.attribute].getter == nullptr)
        return 0.0f;
    return m_Properties[bound.attribute].getter(*bound.targetObject, bound);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    if (bound.attribute >= static_cast<uint32_t>(m_Count) || bound.targetObject == nullptr || m_Properties[bound.attribute].setter == nullptr)
        return;
    m_Properties[bound.attribute].setter(*bound.targetObject, bound, value);
}

void RegisterSinglePropertyBinding(GenericPropertyBinding*& table, const RuntimeTypeInfo* type, int32_t bindingType, const char* name,
                                   GenericPropertyGetter getter, GenericPropertySetter setter)
{
    VudaravAnimation* animation = GetVudaravAnimation();
    if (animation == nullptr)
        return;
    // The table is made and filled on the first call only. A later call with the same table
    // registers it for another type or binding and does not use the name, getter or setter.
    if (table == nullptr)
    {
        table = ORVEX_NEW(GenericPropertyBinding, kMemAnimation)();
        table->Register(name, &BuiltinTypes::Float, getter, setter);
    }
    animation->RegisterCustomBinding(type, bindingType, table);
}

void ReleaseSinglePropertyBinding(GenericPropertyBinding*& table, int32_t bindingType)
{
    if (table == nullptr)
        return;
    // The module was given this pointer, so the registration ends before the table is deleted.
    if (VudaravAnimation* animation = GetVudaravAnimation())
        animation->UnregisterCustomBinding(bindingType);
    ORVEX_DELETE(table, kMemAnimation);
    // A null table makes a second release do nothing and lets a later registration build a new
    // one.
    table = nullptr;
}
