/*
 * Keeps the table of engine types and gives each numbered type an index range that covers its
 * descendants. Registration functions are collected first, then run by RegisterAllClasses, and
 * AddType copies each description into the class's static record and enters it in the maps by
 * class ID and name. InitializeRuntimeTypes then links the records into trees and numbers them
 * depth first. Derivation tests and FindAllDerivedClasses give useful answers only after that
 * numbering, so all registration has to come before it.
 */
#include "Runtime/Objects/RuntimeTypeInfo.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StringUtilities.h"

#include <vector>

uint32_t HashTypeName(const char* name)
{
    uint32_t hash = 0x811C9DC5u;
    // Bytes are read as unsigned, so one above 127 is not sign-extended into the upper bits of the
    // hash.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
    {
        hash ^= *p;
        hash *= 16777619u;
    }
    return hash;
}

size_t TypeRegistry::NameHash::operator()(const char* name) const
{
    // Null is the name map's empty key, and HashTypeName would read through it, so it gets a fixed
    // hash here.
    return name == nullptr ? 0 : HashTypeName(name);
}

RuntimeTypeArray& GetRuntimeTypes()
{
    // Constructed on the first call, so static initialisers in other files can use it whatever
    // order they run in.
    static RuntimeTypeArray s_RuntimeTypes;
    return s_RuntimeTypes;
}

TypeRegistry::TypeRegistry(RuntimeTypeArray* runtimeTypes)
    : m_RuntimeTypes(runtimeTypes), m_NameMap(1024), m_ClassIDMap(1024), m_PlaceholderMap(32)
{
    if (m_RuntimeTypes == nullptr)
    {
        m_OwnedRuntimeTypes = ORVEX_NEW(RuntimeTypeArray, kMemBaseObject)();
        m_RuntimeTypes = m_OwnedRuntimeTypes;
    }
    // The empty key marks unused buckets and so can never be a real entry: no null name and no
    // class ID of -1. The find methods turn these values away before they reach the maps.
    m_NameMap.set_empty_key(nullptr);
    m_ClassIDMap.set_empty_key(-1);
    m_PlaceholderMap.set_empty_key(-1);
}

TypeRegistry::~TypeRegistry()
{
    // Placeholders are allocated by this registry and freed with it. Records that came through
    // AddType belong to their classes and are left alone.
    for (auto& entry : m_PlaceholderMap)
        ORVEX_DELETE(entry.second, kMemBaseObject);
    if (m_OwnedRuntimeTypes != nullptr)
        ORVEX_DELETE(m_OwnedRuntimeTypes, kMemBaseObject);
}

void TypeRegistry::AddType(const TypeRegistration& registration)
{
    const RuntimeTypeInfo& type = registration.type;
    // A class ID already taken is reported but does not stop the registration: the later record
    // replaces the earlier one in the class ID map.
    auto existing = m_ClassIDMap.find(type.persistentTypeID);
    if (existing != m_ClassIDMap.end())
    {
        core::string message = FormatString("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                                            type.persistentTypeID, type.className, existing->second->className);
        LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError | kLogModeFatal | kLogModeReportBug);
        m_ClassIDConflicts.push_back(message);
    }

    // The whole description is copied over the record, runtime index and flags included. Derived
    // classes may already point at this record as their base, which is why its address must stay
    // fixed.
    RuntimeTypeInfo* record = registration.destination;
    assert(record != nullptr && "a registration names the class's static record");
    *record = type;
    m_ClassIDMap[type.persistentTypeID] = record;
    // Compared as unsigned, so an ID with its top bit set ranks above every positive one.
    if (static_cast<uint32_t>(type.persistentTypeID) > static_cast<uint32_t>(m_HighestClassID))
        m_HighestClassID = type.persistentTypeID;
    if (registration.initializeClass != nullptr || registration.postInitializeClass != nullptr || registration.cleanupClass != nullptr)
        m_ClassCallbacks[type.persistentTypeID] = ClassCallbacks{ registration.initializeClass, registration.postInitializeClass, registration.cleanupClass };
    // An excluded type can still be found by class ID. The map keeps the name pointer and not the
    // characters, so the string must live as long as the registry.
    if (!type.isExcluded)
        m_NameMap[record->className] = record;
}

namespace typeregistry_detail
{
// A tree node in first-child, next-sibling form. Links are positions in the node vector, with -1
// for none, so they survive its growth.
struct Node
{
    RuntimeTypeInfo* type;
    int32_t firstChild;
    int32_t nextSibling;
};

// Adds the base chain before the type itself, so a base always precedes its derived classes in the
// list. Until Number runs, runtimeTypeIndex holds the node's position, which both marks the type
// as added and leads from a base to its node.
int32_t AddNode(std::vector<Node>& nodes, RuntimeTypeInfo* type)
{
    if (type->base != nullptr && !type->base->HasValidRuntimeTypeIndex())
        AddNode(nodes, const_cast<RuntimeTypeInfo*>(type->base));
    const int32_t number = static_cast<int32_t>(nodes.size());
    nodes.push_back(Node{ type, -1, -1 });
    type->runtimeTypeIndex = static_cast<uint32_t>(number);
    if (type->base != nullptr)
    {
        const uint32_t baseNode = type->base->runtimeTypeIndex;
        // An index alone does not prove that the base has a node in this list, so the node's type
        // is compared as well.
        if (baseNode < nodes.size() && nodes[baseNode].type == type->base)
        {
            // Walks the links themselves, so inserting at the head and in the middle is the same
            // step. Siblings stay sorted by strcmp, which makes their numbering independent of
            // registration order: Beta added before Alpha still comes second.
            int32_t* link = &nodes[baseNode].firstChild;
            while (*link != -1 && std::strcmp(nodes[*link].type->className, type->className) < 0)
                link = &nodes[*link].nextSibling;
            nodes[number].nextSibling = *link;
            *link = number;
        }
    }
    return number;
}

// Numbers a subtree depth first and returns its size, the node itself included. With Alpha and
// Beta under Root and one child each, Root gets 0, Alpha 1, its child 2, Beta 3 and its child 4;
// the counts are 5, 2, 1, 2, 1.
uint32_t Number(std::vector<Node>& nodes, int32_t node, uint32_t index)
{
    RuntimeTypeInfo* type = nodes[node].type;
    type->runtimeTypeIndex = index;
    uint32_t count = 1;
    for (int32_t child = nodes[node].firstChild; child != -1; child = nodes[child].nextSibling)
        count += Number(nodes, child, index + count);
    type->descendantCount = count;
    return count;
}
} // namespace typeregistry_detail

// Expects records whose index is still unassigned, as AddType normally leaves them; a record with
// an index gets no node and so no number.
void TypeRegistry::InitializeRuntimeTypes()
{
    using namespace typeregistry_detail;
    std::vector<Node> nodes;
    nodes.reserve(m_ClassIDMap.size() + 1);
    // Class 0 goes in first, so that when it has no base its tree starts at index 0.
    if (RuntimeTypeInfo* root = FindTypeByClassID(0); root != nullptr && !root->isExcluded && !root->HasValidRuntimeTypeIndex())
        AddNode(nodes, root);
    // Bucket order is arbitrary; class-ID order makes the node list (and so the numbering of
    // roots) the same from run to run.
    std::vector<RuntimeTypeInfo*> records;
    for (auto& entry : m_ClassIDMap)
        records.push_back(entry.second);
    std::sort(records.begin(), records.end(), [](const RuntimeTypeInfo* a, const RuntimeTypeInfo* b) {
        return a->persistentTypeID < b->persistentTypeID;
    });
    for (RuntimeTypeInfo* type : records)
        if (!type->isExcluded && !type->HasValidRuntimeTypeIndex())
            AddNode(nodes, type);

    // The node positions are wiped here, so from now on a valid index means that the type has its
    // final number.
    for (RuntimeTypeInfo* type : records)
        type->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    // The node list can also hold bases that were reached only through a derived class and are not
    // in the class ID map.
    for (Node& node : nodes)
        node.type->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;

    uint32_t next = 0;
    // Bases precede derived classes, so a derived class normally has its number by the time it is
    // reached and only a root starts a new range. After an object tree of 2 types, the next root
    // gets index 2.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!nodes[i].type->isExcluded && !nodes[i].type->HasValidRuntimeTypeIndex())
            next += Number(nodes, static_cast<int32_t>(i), next);

    assert(next <= static_cast<uint32_t>(kMaxRuntimeTypes) && "the runtime type array holds 1024 types");
    m_RuntimeTypes->count = next;
    for (Node& node : nodes)
        if (!node.type->isExcluded && node.type->runtimeTypeIndex < static_cast<uint32_t>(kMaxRuntimeTypes))
            m_RuntimeTypes->types[node.type->runtimeTypeIndex] = node.type;
}

RuntimeTypeInfo* TypeRegistry::FindTypeByClassID(int32_t classID) const
{
    if (classID == -1)
        return nullptr;
    auto it = m_ClassIDMap.find(classID);
    return it == m_ClassIDMap.end() ? nullptr : it->second;
}

RuntimeTypeInfo* TypeRegistry::FindTypeByName(const char* name, bool ignoreCase) const
{
    if (name == nullptr)
        return nullptr;
    if (!ignoreCase)
    {
        auto it = m_NameMap.find(name);
        return it == m_NameMap.end() ? nullptr : it->second;
    }
    // Scans every name, since the hash depends on case. If two names differ only in case, bucket
    // order decides which is found.
    for (auto& entry : m_NameMap)
    {
        const char* a = entry.first;
        const char* b = name;
        while (*a != 0 && ToLowerASCII(*a) == ToLowerASCII(*b))
            ++a, ++b;
        // Both strings must have ended: GameObjec leaves a character in a, and GameObjectX leaves
        // one in b.
        if (*a == 0 && *b == 0)
            return entry.second;
    }
    return nullptr;
}

const RuntimeTypeInfo* TypeRegistry::GetUnregisteredType(int32_t classID)
{
    {
        // Covers the common case of a known ID. The block releases the read lock before the write
        // lock is requested, as a thread waiting to write must not still be a reader.
        ReadWriteLock::AutoReadLock lock(m_PlaceholderLock);
        auto it = m_PlaceholderMap.find(classID);
        if (it != m_PlaceholderMap.end())
            return it->second;
    }
    ReadWriteLock::AutoWriteLock lock(m_PlaceholderLock);
    // Its index stays unassigned and its descendantCount 0, so IsDerivedFrom is false in both
    // directions.
    RuntimeTypeInfo* record = ORVEX_NEW(RuntimeTypeInfo, kMemBaseObject)();
    record->className = "[UNREGISTERED]";
    record->classNamespace = "";
    record->persistentTypeID = classID;
    record->size = -1;
    // Another thread may have added the same ID between the two locks. The insert then fails, this
    // record is freed and the one already in the map is returned.
    auto inserted = m_PlaceholderMap.insert(classID, record);
    if (!inserted.second)
        ORVEX_DELETE(record, kMemBaseObject);
    return inserted.first->second;
}

void TypeRegistry::FindAllDerivedClasses(const RuntimeTypeInfo* type, dynamic_array<const RuntimeTypeInfo*>& output, bool onlyConcrete) const
{
    if (type == nullptr || !type->HasValidRuntimeTypeIndex())
        return;
    // The descendants are exactly the indexes from the type's own up to its count, so no tree walk
    // is needed. An unnumbered type appends nothing.
    for (uint32_t i = type->runtimeTypeIndex; i < type->runtimeTypeIndex + type->descendantCount && i < m_RuntimeTypes->count; ++i)
    {
        const RuntimeTypeInfo* t = m_RuntimeTypes->types[i];
        if (t != nullptr && (!onlyConcrete || !t->isAbstract))
            output.push_back(t);
    }
}

void TypeRegistry::InitializeAllClasses() const
{
    // The map is ordered by class ID, so callbacks run in ascending ID order and not in
    // registration order.
    for (const auto& entry : m_ClassCallbacks)
        if (entry.second.initializeClass != nullptr)
            entry.second.initializeClass();
}

void TypeRegistry::PostInitializeAllClasses() const
{
    for (const auto& entry : m_ClassCallbacks)
        if (entry.second.postInitializeClass != nullptr)
            entry.second.postInitializeClass();
}

void TypeRegistry::CleanupAllClasses() const
{
    // Cleanup goes in the same ascending order as initialisation, not in reverse.
    for (const auto& entry : m_ClassCallbacks)
        if (entry.second.cleanupClass != nullptr)
            entry.second.cleanupClass();
}

void TypeRegistry::SetRuntimeClassFlag(int32_t classID)
{
    // An unknown ID is ignored. The class must be registered first, because AddType overwrites the
    // record and the flag with it.
    if (RuntimeTypeInfo* type = FindTypeByClassID(classID))
        type->isRuntimeFlagged = true;
}

namespace BuiltinTypes
{
RuntimeTypeInfo Int, Bool, Float, Void, Polygon2D, Vector3f, AudioMixerLiveUpdateBool, AudioMixerLiveUpdateFloat, Collision, Collision2D,
    MonoObject, RootMotionData;
}

void RegisterBuiltinTypes(TypeRegistry& registry)
{
    struct Builtin
    {
        int32_t classID;
        const char* name;
        RuntimeTypeInfo* record;
    };
    static const Builtin kBuiltins[] = {
        { 100000, "int", &BuiltinTypes::Int },
        { 100001, "bool", &BuiltinTypes::Bool },
        { 100002, "float", &BuiltinTypes::Float },
        { 100011, "void", &BuiltinTypes::Void },
        { 100010, "Polygon2D", &BuiltinTypes::Polygon2D },
        { 100005, "Vector3f", &BuiltinTypes::Vector3f },
        { 100009, "AudioMixerLiveUpdateBool", &BuiltinTypes::AudioMixerLiveUpdateBool },
        { 100008, "AudioMixerLiveUpdateFloat", &BuiltinTypes::AudioMixerLiveUpdateFloat },
        { 100004, "Collision", &BuiltinTypes::Collision },
        { 100007, "Collision2D", &BuiltinTypes::Collision2D },
        { 100003, "MonoObject", &BuiltinTypes::MonoObject },
        { 100006, "RootMotionData", &BuiltinTypes::RootMotionData },
    };
    for (const Builtin& b : kBuiltins)
    {
        // With no base set, each built-in becomes a root of its own with a descendantCount of 1.
        // Numbering follows class IDs, not the order of the table.
        TypeRegistration registration;
        registration.type.className = b.name;
        registration.type.persistentTypeID = b.classID;
        registration.type.size = 0;
        registration.destination = b.record;
        registry.AddType(registration);
    }
}

namespace typeregistry_detail
{
std::vector<ClassRegistrationFunction>& RegistrationFunctions()
{
    static std::vector<ClassRegistrationFunction> s_Functions;
    return s_Functions;
}
} // namespace typeregistry_detail

void AddClassRegistrationFunction(ClassRegistrationFunction function)
{
    auto& functions = typeregistry_detail::RegistrationFunctions();
    // Running a function twice would register its class IDs again, and AddType would report each
    // as a conflict.
    for (ClassRegistrationFunction f : functions)
        if (f == function)
            return;
    functions.push_back(function);
}

void RegisterObjectModelClasses(); // this library's classes, beside their definitions

// Fills the registry only; no indexes are assigned here.
void RegisterAllClasses()
{
    RegisterBuiltinTypes(GetTypeRegistry());
    RegisterObjectModelClasses();
    // By index: a registration function may hand in the ones its classes stand on, which
    // then run once, after the rest.
    const std::vector<ClassRegistrationFunction>& functions = typeregistry_detail::RegistrationFunctions();
    // The size is read again each round from the live vector, so functions added during the loop
    // are reached. A push_back may move the storage, which would invalidate iterators.
    for (size_t i = 0; i < functions.size(); ++i)
        functions[i]();
    // The engine modules' classes stand on the ones above.
    RegisterAllModuleClasses();
}
