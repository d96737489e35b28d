/*
 * Resolves animation curve bindings to writable targets: a curve names its target by hashes and
 * class IDs, and binding turns that into a field address or a custom handler. The two public bind
 * calls send each binding to a custom slot, a script field, a component field or the active flag.
 * The field routes share per-class tables of hashed field paths, built from a type tree on first
 * use and searched by hash afterwards. A single static registry owns those tables; a callback
 * drops the script ones when the script classes go away, and they are rebuilt on demand.
 */
#include "Runtime/Animation/AnimationBindingRegistry.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/AnimationEvaluation/HumanoidCurveNames.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace animationbindingregistry_detail
{
AnimationBindingRegistry* s_Registry = nullptr;

constexpr uint32_t kMetaNotAnimatable = 0x800000u;
constexpr uint32_t kMetaUInt8IsBool = 0x100u;

// The callback carries no registry argument, so it finds the registry through the static pointer.
// The null test makes it harmless when no registry exists.
void PurgeScriptTablesHook()
{
    if (s_Registry != nullptr)
        s_Registry->PurgeScriptTables();
}

// Decides by the serialized type name, not the C++ type. Flag 0x800000 overrides everything else,
// and a UInt8 counts as a boolean only with flag 0x100; integers, strings and structs all come out
// unbound.
int32_t ClassifyField(const TypeTreeNode& node, const char* type)
{
    if ((node.m_MetaFlag & kMetaNotAnimatable) != 0)
        return kBindUnbound;
    if (std::strcmp(type, "float") == 0)
        return kBindFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBindFloatToBool;
    if (std::strcmp(type, "UInt8") == 0 && (node.m_MetaFlag & kMetaUInt8IsBool) != 0)
        return kBindFloatToBool;
    return kBindUnbound;
}

// Searches from the most derived class upwards, so a field that reuses a base field's name hides
// the base one. Static fields are skipped because they have no place inside an instance.
const ScriptField* FindScriptField(const ScriptClass* klass, const char* name)
{
    for (const ScriptClass* k = klass; k != nullptr; k = k->parent)
        for (const ScriptField* f : k->fields)
            if (f->name == name && (f->flags & kScriptFieldStatic) == 0)
                return f;
    return nullptr;
}

// Walks a type tree depth first and collects the bindable fields in tree order. It keeps
// references and raw pointers only, so the tree and the class must outlive it.
struct TableBuilder
{
    const TypeTree& tree;
    bool script;
    const ScriptClass* klass;
    std::vector<BindableField> entries;

    void Visit(const TypeTreeIterator& node, uint32_t parentState, bool topLevel)
    {
        uint32_t state = parentState;
        // A dot is added only below the top level, where the state has already moved on from its
        // initial value. A child "x" of "m_Offset" therefore hashes as "m_Offset.x", while
        // "m_Offset" itself gets no leading dot.
        if (state != vudarav::kCRC32InitialState)
            state = ContinueCRC(state, ".");
        state = ContinueCRC(state, node.Name());
        // The finished hash is kept apart from the running state, which the children need
        // unfinished to extend the path.
        const uint32_t hash = vudarav::FinishCRC32(state);
        const int32_t stored = node.GetByteOffset();
        // -1 marks a node without an address. It must be tested on its own, since its top bit is
        // set as well and it would otherwise pass for a script field.
        const bool addressable = stored != -1;
        // The top bit of the stored offset tells script instance fields from native ones:
        // 0x80000010 is a script field at offset 16, 0x00000010 a native field at offset 16. Only
        // the sort that matches the table is kept, because each is relative to a different base
        // address.
        const bool scriptField = (uint32_t(stored) & 0x80000000u) != 0;
        if (addressable && scriptField == script)
        {
            const int32_t offset = int32_t(uint32_t(stored) & 0x7FFFFFFFu);
            const int32_t kind = ClassifyField(node.GetNode(), node.Type());
            // Fields that are neither float nor boolean may still be object references. That is
            // tried only for top-level script fields, because AddReference looks the bare name up
            // in the class itself and a nested name could match an unrelated field.
            if (kind != kBindUnbound)
                entries.push_back(BindableField{ hash, offset, kind, nullptr });
            else if (script && topLevel && (node.GetNode().m_MetaFlag & kMetaNotAnimatable) == 0)
                AddReference(node.Name(), hash);
        }
        // Children are visited even when their parent was not addressable or not bindable, so
        // floats inside a struct are still found.
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
            Visit(child, state, false);
    }

    // Adds an entry only if the field's class maps to a specific engine type. The offset comes
    // from the script field, not from the type tree.
    void AddReference(const char* name, uint32_t hash)
    {
        const ScriptField* field = FindScriptField(klass, name);
        if (field == nullptr || field->type.code != kScriptTypeClass || field->type.klass == nullptr)
            return;
        const RuntimeTypeInfo* engineType = NativeTypeForScriptingClass(field->type.klass);
        // Fields declared as exactly the behaviour or object base type are left out; more specific
        // engine types pass.
        if (engineType == nullptr || engineType == MonoBehaviour::GetTypeStatic() || engineType == Object::GetTypeStatic())
            return;
        entries.push_back(BindableField{ hash, field->offset, kBindScriptObjectReference, engineType });
    }

    static uint32_t ContinueCRC(uint32_t state, const char* text) { return vudarav::AppendCRC32(state, text); }
};

// The first behaviour of the game object whose script class is klass or derives from it.
MonoBehaviour* FindMonoBehaviourByScript(GameObject& go, const ScriptClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(go.GetComponentPtrAtIndex(i)))
            if (behaviour->GetClass() != nullptr && ScriptingClassIsSubclassOf(behaviour->GetClass(), klass))
                return behaviour;
    return nullptr;
}

// Gives null when the ID does not lead to a script object, which FindMonoBehaviourByScript in turn
// answers with null.
const ScriptClass* ScriptClassOfBinding(const GenericBinding& binding)
{
    MonoScript* script = dynamic_pptr_cast<MonoScript>(PPtr<Object>::Dereference(binding.script));
    return script != nullptr ? script->GetScriptClass() : nullptr;
}

const RuntimeTypeInfo* TypeOfBinding(const GenericBinding& binding) { return GetTypeRegistry().FindTypeByClassID(binding.typeID); }
} // namespace animationbindingregistry_detail

using namespace animationbindingregistry_detail;

AnimationBindingRegistry* GetAnimationBindingRegistry() { return s_Registry; }

void CreateAnimationBindingRegistry()
{
    vudarav::ComputeCRC32("");
    // A repeated call keeps the existing registry along with its registrations and tables.
    if (s_Registry == nullptr)
        s_Registry = ORVEX_NEW(AnimationBindingRegistry, kMemAnimation)();
}

void DestroyAnimationBindingRegistry()
{
    ORVEX_DELETE(s_Registry, kMemAnimation);
    s_Registry = nullptr;
}

AnimationBindingRegistry::AnimationBindingRegistry()
    : m_CustomTypes(kMemAnimation), m_CustomBindings(kMemAnimation), m_TypeTables(kMemAnimation), m_ScriptTables(kMemAnimation),
      m_ActiveHash(vudarav::ComputeCRC32("m_IsActive"))
{
    // Each slot starts as null, which is how an empty slot is recognised later.
    m_CustomBindings.resize_initialized(kCustomBindingSlots, nullptr);
    m_TypeTables.resize_initialized(GetTypeRegistry().GetRuntimeTypeCount(), nullptr);
    // The script tables are keyed by script classes and must not outlive them: the purge runs
    // from the script host's list of the domain's tear-down (the class tables' clear list, raised
    // when the script manager and its domain go, before the script runtime stops). Its entry also
    // stands in the animation module's spare list 1, where the engine's list layout (GlobalCallbacks.h) puts it and
    // which nothing raises.
    GetGlobalCallbacks().spareModuleHook1.Register(&PurgeScriptTablesHook);
    GetScriptingClassCallbackLists().clear.Register(&PurgeScriptTablesHook);
}

// Both hooks are removed before the tables are freed. The custom bindings are not deleted: they
// belong to whoever registered them.
AnimationBindingRegistry::~AnimationBindingRegistry()
{
    GetScriptingClassCallbackLists().clear.Unregister(&PurgeScriptTablesHook);
    GetGlobalCallbacks().spareModuleHook1.Unregister(&PurgeScriptTablesHook);
    for (BindableFieldTable* table : m_TypeTables)
        FreeBindableFieldTable(table);
    PurgeScriptTables();
}

void AnimationBindingRegistry::RegisterCustomBinding(const RuntimeTypeInfo* type, int32_t index, IAnimationBinding* binding)
{
    if (index < 0 || index >= kCustomBindingSlots)
    {
        ErrorString(FormatString("The animation binding of '%s' was not registered: its binding type %d lies outside 0 to %d.",
                                 type != nullptr ? type->GetName() : "", index, kCustomBindingSlots - 1)
                        .c_str());
        return;
    }
    // The list keeps registration order, which decides which binding MakeGenericBinding asks
    // first.
    m_CustomTypes.push_back(CustomType{ type, index });
    m_CustomBindings[size_t(index)] = binding;
}

void AnimationBindingRegistry::UnregisterCustomBinding(int32_t index)
{
    if (index < 0 || index >= kCustomBindingSlots)
        return;
    m_CustomBindings[size_t(index)] = nullptr;
    // Runs backwards so that an erase moves only entries already checked. Every pair listed for
    // the slot goes, including those left by repeated registration.
    for (size_t i = m_CustomTypes.size(); i-- > 0;)
        if (m_CustomTypes[i].index == index)
            m_CustomTypes.erase(m_CustomTypes.begin() + i);
}

IAnimationBinding* AnimationBindingRegistry::GetCustomBinding(int32_t index) const
{
    return index >= 0 && index < kCustomBindingSlots ? m_CustomBindings[size_t(index)] : nullptr;
}

// Builds the hashed form of a curve's target. A null path or attribute is hashed as empty text,
// and a null type gives type ID -1 and no custom binding.
GenericBinding AnimationBindingRegistry::MakeGenericBinding(const char* path, const RuntimeTypeInfo* type, int32_t scriptInstanceID,
                                                            const char* attribute, bool isReference) const
{
    GenericBinding binding;
    binding.path = vudarav::ComputeCRC32(path != nullptr ? path : "");
    binding.attribute = vudarav::ComputeCRC32(attribute != nullptr ? attribute : "");
    binding.script = scriptInstanceID;
    binding.typeID = type != nullptr ? type->persistentTypeID : -1;
    binding.customType = 0;
    binding.isPPtrCurve = isReference ? 1 : 0;
    if (!isReference)
    {
        if (type == Animator::GetTypeStatic())
        {
            // A humanoid channel is recognised by its attribute hash, which is then replaced by
            // the channel index. From there on the attribute is no hash, and custom type 8 is what
            // tells readers so; IsHumanoidBinding tests for that pair.
            const int32_t channel = vudarav::FindHumanoidCurveIndex(binding.attribute);
            if (channel >= 0)
            {
                binding.attribute = uint32_t(channel);
                binding.customType = 8;
                return binding;
            }
        }
        if (type == nullptr)
            return binding;
    }
    if (type == nullptr)
        return binding;
    const core::string text(attribute != nullptr ? attribute : "");
    for (const CustomType& custom : m_CustomTypes)
    {
        // Derived types are accepted too, so a binding registered for a base class is offered its
        // subclasses. The first one that accepts ends the search.
        if (!type->IsDerivedFrom(custom.type))
            continue;
        IAnimationBinding* b = m_CustomBindings[size_t(custom.index)];
        if (b != nullptr && b->GenerateBinding(text, isReference, binding))
        {
            binding.customType = uint8_t(custom.index);
            break;
        }
    }
    return binding;
}

bool AnimationBindingRegistry::IsHumanoidBinding(const GenericBinding& binding)
{
    return binding.typeID == Animator::kClassID && binding.customType == 8;
}

// The custom type is checked first because it overrides the class: a custom binding may have given
// the attribute a meaning that a table lookup by hash would misread.
const RuntimeTypeInfo* AnimationBindingRegistry::BindFloatCurve(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, target, bound);
    if (binding.typeID == GameObject::GetTypeStatic()->persistentTypeID)
    {
        // On this class only the active flag can be bound, and path 0 is refused. The curve passed
        // in then stays as it was.
        if (binding.attribute != m_ActiveHash || binding.path == 0)
            return nullptr;
        // Resets the curve first, so no pointer from an earlier binding survives beside the new
        // target.
        bound = BoundCurve();
        bound.targetType = kBindGameObjectActive;
        bound.targetObject = target.GetGameObjectPtr();
        return &BuiltinTypes::Bool;
    }
    // Reports a value type but leaves the curve untouched, so a non-null result here does not mean
    // that there is a target to write to.
    if (binding.typeID == Animator::kClassID)
        return &BuiltinTypes::Float;
    if (binding.typeID == MonoBehaviour::GetTypeStatic()->persistentTypeID)
        return BindScriptField(binding, target, false, bound);
    return BindComponentField(binding, target, false, bound);
}

// Component fields are not tried, since reference entries are made only for script tables.
const RuntimeTypeInfo* AnimationBindingRegistry::BindPPtrCurve(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, target, bound);
    if (binding.typeID == MonoBehaviour::GetTypeStatic()->persistentTypeID)
        return BindScriptField(binding, target, true, bound);
    return nullptr;
}

const RuntimeTypeInfo* AnimationBindingRegistry::BindComponentField(const GenericBinding& binding, Transform& target, bool reference,
                                                                    BoundCurve& bound)
{
    const RuntimeTypeInfo* type = TypeOfBinding(binding);
    GameObject* go = target.GetGameObjectPtr();
    if (type == nullptr || go == nullptr || !type->HasValidRuntimeTypeIndex())
        return nullptr;
    Component* component = go->FindComponentOfType(type);
    if (component == nullptr)
        return nullptr;
    const size_t index = type->runtimeTypeIndex;
    // The type count was taken at construction, so a type with a higher index needs the array to
    // grow: with 200 slots, index 205 resizes it to 206 and fills the new ones with null.
    if (index >= m_TypeTables.size())
        m_TypeTables.resize_initialized(index + 1, nullptr);
    if (m_TypeTables[index] == nullptr)
        m_TypeTables[index] = BuildBindableFieldTable(*component, nullptr, nullptr);
    return LookUp(*m_TypeTables[index], binding, *component, component, reference, bound);
}

// Finds the behaviour by script class, then binds into its script instance. The behaviour is
// passed on as the owner, but addresses count from the instance.
const RuntimeTypeInfo* AnimationBindingRegistry::BindScriptField(const GenericBinding& binding, Transform& target, bool reference,
                                                                 BoundCurve& bound)
{
    GameObject* go = target.GetGameObjectPtr();
    const ScriptClass* klass = ScriptClassOfBinding(binding);
    MonoBehaviour* behaviour = go != nullptr ? FindMonoBehaviourByScript(*go, klass) : nullptr;
    if (behaviour == nullptr)
        return nullptr;
    ScriptObject* instance = behaviour->GetInstance();
    // Without an instance there is no memory to point into, so the curve is marked unbound and no
    // table is built.
    if (instance == nullptr)
    {
        bound.targetType = kBindUnbound;
        return nullptr;
    }
    // The key is the behaviour's own class, not the one the binding names. A behaviour of a
    // derived class thus gets its own table, with its added fields and its own offsets.
    const ScriptClass* key = behaviour->GetClass();
    BindableFieldTable* table = nullptr;
    for (BindableFieldTable* t : m_ScriptTables)
        if (t->key == key)
            table = t;
    if (table == nullptr)
    {
        table = BuildBindableFieldTable(*behaviour, instance, key);
        m_ScriptTables.push_back(table);
    }
    return LookUp(*table, binding, *behaviour, instance, reference, bound);
}

const RuntimeTypeInfo* AnimationBindingRegistry::BindCustom(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    GameObject* go = target.GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    Object* owner = nullptr;
    // All script behaviours share one type ID, so the script class has to pick the right
    // component.
    if (binding.typeID == MonoBehaviour::GetTypeStatic()->persistentTypeID)
        owner = FindMonoBehaviourByScript(*go, ScriptClassOfBinding(binding));
    else if (const RuntimeTypeInfo* type = TypeOfBinding(binding))
        owner = go->FindComponentOfType(type);
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (owner == nullptr || custom == nullptr)
        return nullptr;
    // The handler works on a local curve that is copied out only on success, so a refusal leaves
    // the caller's curve as it was. The slot number is preset as the target type, and the handler
    // receives the curve after that.
    BoundCurve prepared;
    prepared.targetType = binding.customType;
    prepared.customBinding = custom;
    prepared.targetObject = owner;
    const RuntimeTypeInfo* type = custom->BindValue(*owner, binding, prepared);
    if (type != nullptr)
        bound = prepared;
    return type;
}

// Binary search by attribute hash, which relies on the order set by BuildBindableFieldTable. With
// equal hashes the first field in tree order is found. The curve receives a computed address and
// no pointer into the table, so it does not depend on the table's memory.
const RuntimeTypeInfo* AnimationBindingRegistry::LookUp(const BindableFieldTable& table, const GenericBinding& binding, Object& owner, void* base,
                                                        bool reference, BoundCurve& bound)
{
    const BindableField* begin = table.Entries();
    const BindableField* end = begin + table.count;
    const BindableField* it =
        std::lower_bound(begin, end, binding.attribute, [](const BindableField& f, uint32_t hash) { return f.attributeHash < hash; });
    if (it == end || it->attributeHash != binding.attribute)
    {
        bound.targetType = kBindUnbound;
        return nullptr;
    }
    bound.targetObject = &owner;
    bound.targetPtr = static_cast<uint8_t*>(base) + it->offset;
    bound.targetType = it->kind;
    if (reference)
    {
        if (it->kind == kBindScriptObjectReference)
            return it->referenceType;
    }
    else
    {
        if (it->kind == kBindFloatToBool)
            return &BuiltinTypes::Bool;
        if (it->kind == kBindFloat)
            return &BuiltinTypes::Float;
    }
    // The field exists but its kind does not suit the curve, such as a float curve on an object
    // reference. The target set above is taken back so that nothing can write through it.
    bound.targetPtr = nullptr;
    bound.targetType = kBindUnbound;
    bound.targetObject = nullptr;
    return nullptr;
}

void AnimationBindingRegistry::PurgeScriptTables()
{
    for (BindableFieldTable* table : m_ScriptTables)
        FreeBindableFieldTable(table);
    // Leaves an empty list, so the next script binding builds its table afresh.
    m_ScriptTables.clear_dealloc();
}

// Only looks, never builds: the result is null until a curve has been bound on that type.
const BindableFieldTable* AnimationBindingRegistry::GetTypeTable(const RuntimeTypeInfo* type) const
{
    return type != nullptr && type->runtimeTypeIndex < m_TypeTables.size() ? m_TypeTables[type->runtimeTypeIndex] : nullptr;
}

// The script instance serves only as a switch here: non-null collects script fields, null collects
// native ones. The caller owns the result and releases it with FreeBindableFieldTable.
BindableFieldTable* BuildBindableFieldTable(Object& owner, void* scriptInstance, const ScriptClass* key)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(owner, tree, 0);
    TableBuilder builder{ tree, scriptInstance != nullptr, key, {} };
    // Starts at the root's children, so the root's name is not part of any hashed path.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        builder.Visit(child, vudarav::kCRC32InitialState, true);
    // A stable sort keeps fields with equal hashes in tree order, which makes the lookup's choice
    // between them predictable.
    std::stable_sort(builder.entries.begin(), builder.entries.end(),
                     [](const BindableField& a, const BindableField& b) { return a.attributeHash < b.attributeHash; });
    // Header and entries share one block. On a 64-bit target both structs take 24 bytes, so three
    // fields need 24 + 3 * 24 = 96.
    const size_t bytes = sizeof(BindableFieldTable) + builder.entries.size() * sizeof(BindableField);
    BindableFieldTable* table = static_cast<BindableFieldTable*>(AllocateMemory(bytes, alignof(BindableFieldTable), kMemAnimation, 0, __FILE__, __LINE__));
    table->key = key;
    table->type = owner.GetRuntimeType();
    table->count = uint32_t(builder.entries.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!builder.entries.empty())
        std::memcpy(table->Entries(), builder.entries.data(), builder.entries.size() * sizeof(BindableField));
    return table;
}

// Accepts null, which the type table array holds for each type not bound yet. One call frees the
// entries too, as they lie in the same block.
void FreeBindableFieldTable(BindableFieldTable* table)
{
    if (table != nullptr)
        FreeMemory(table, kMemAnimation);
}
