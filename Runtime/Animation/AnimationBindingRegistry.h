// The animation binding registry: turns a curve's GenericBinding (hashes of its transform
// path and attribute, its component class, its script) and the transform the path resolves to
// into a BoundCurve that the writers can use (the field's address and kind, or a custom
// binding). It keeps per engine type and per script class the sorted table of animatable
// fields (built from the owner's type tree on first use), and the 31 slots of the custom
// bindings that other modules register through the animation module. One registry per
// process, from engine start to shutdown. Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/AnimationBinding.h"

#include <cstdint>

class Transform;
struct ScriptClass;

// One animatable field: its dotted path's CRC-32, its byte offset (into the component, or into
// the script instance for script tables), its kind (5 float, 6 boolean byte, 9 object
// reference) and for references the engine type they hold.
struct BindableField
{
    uint32_t attributeHash;
    int32_t offset;
    int32_t kind;
    const RuntimeTypeInfo* referenceType;
};

// One allocation: the header, then the entries sorted by attribute hash.
struct BindableFieldTable
{
    const ScriptClass* key; // null for engine types
    const RuntimeTypeInfo* type;
    uint32_t count;
    BindableField* Entries() { return reinterpret_cast<BindableField*>(this + 1); }
    const BindableField* Entries() const { return reinterpret_cast<const BindableField*>(this + 1); }
};

class AnimationBindingRegistry
{
public:
    static constexpr int32_t kCustomBindingSlots = 31;

    AnimationBindingRegistry();
    ~AnimationBindingRegistry();
    AnimationBindingRegistry(const AnimationBindingRegistry&) = delete;
    AnimationBindingRegistry& operator=(const AnimationBindingRegistry&) = delete;

    // A slot outside 0-30 is refused with an error naming the type; nothing is stored. A second
    // registration of a slot replaces its binding (both pairs stay listed).
    void RegisterCustomBinding(const RuntimeTypeInfo* type, int32_t index, IAnimationBinding* binding);
    void UnregisterCustomBinding(int32_t index);
    IAnimationBinding* GetCustomBinding(int32_t index) const;

    GenericBinding MakeGenericBinding(const char* path, const RuntimeTypeInfo* type, int32_t scriptInstanceID, const char* attribute,
                                      bool isReference) const;
    // The value type of the bound curve (float, bool, or the engine type of a reference), null
    // when it cannot be bound (the curve then stays unbound or untouched).
    const RuntimeTypeInfo* BindFloatCurve(const GenericBinding& binding, Transform& target, BoundCurve& bound);
    const RuntimeTypeInfo* BindPPtrCurve(const GenericBinding& binding, Transform& target, BoundCurve& bound);
    static bool IsHumanoidBinding(const GenericBinding& binding);

    void PurgeScriptTables();
    size_t GetScriptTableCount() const { return m_ScriptTables.size(); }
    const BindableFieldTable* GetTypeTable(const RuntimeTypeInfo* type) const;
    uint32_t GetActiveAttributeHash() const { return m_ActiveHash; }

private:
    struct CustomType
    {
        const RuntimeTypeInfo* type;
        int32_t index;
    };
    const RuntimeTypeInfo* BindComponentField(const GenericBinding& binding, Transform& target, bool reference, BoundCurve& bound);
    const RuntimeTypeInfo* BindScriptField(const GenericBinding& binding, Transform& target, bool reference, BoundCurve& bound);
    const RuntimeTypeInfo* BindCustom(const GenericBinding& binding, Transform& target, BoundCurve& bound);
    static const RuntimeTypeInfo* LookUp(const BindableFieldTable& table, const GenericBinding& binding, Object& owner, void* base,
                                         bool reference, BoundCurve& bound);

    dynamic_array<CustomType> m_CustomTypes;
    dynamic_array<IAnimationBinding*> m_CustomBindings;
    dynamic_array<BindableFieldTable*> m_TypeTables;
    dynamic_array<BindableFieldTable*> m_ScriptTables;
    uint32_t m_ActiveHash;
};

// The start-up and shutdown pair of the static initialisation table.
void CreateAnimationBindingRegistry();
void DestroyAnimationBindingRegistry();
// Null before creation and after destruction.
AnimationBindingRegistry* GetAnimationBindingRegistry();

// Builds the table of an owner's animatable fields (scriptInstance null for engine types).
BindableFieldTable* BuildBindableFieldTable(Object& owner, void* scriptInstance, const ScriptClass* key);
void FreeBindableFieldTable(BindableFieldTable* table);
