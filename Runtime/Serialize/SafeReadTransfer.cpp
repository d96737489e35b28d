/*
 * Reads fields by name out of a stored layout that may differ from the wanted one. BeginTransfer
 * looks for the field under the entry on top of m_Stack, works out where its bytes are by walking
 * the stored nodes before it, and pushes an entry for it. The value is then read in place or by a
 * converter at that entry's position, and EndTransfer pops the entry. Elements of an array also
 * share the top of m_ArrayStack, which counts the elements begun so far. A begin that answers
 * kFieldAbsent pushes nothing and must not be ended.
 */
#include "Runtime/Serialize/SafeReadTransfer.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/Serialize/SerializedFile.h"

#include <cstring>
#include <map>
#include <utility>

namespace saferead_detail
{
typedef std::map<std::pair<std::string, std::string>, Converter> ConverterMap;

// A function-local static is built on first use, so converters can be registered from static
// initialisers in any order.
static ConverterMap& GetConverters()
{
    static ConverterMap converters;
    return converters;
}

// Swaps within the low bytes only, where ReadRaw puts the value: stored bytes 00 00 00 05 arrive
// as 0x05000000 and leave as 5. A width of 1 needs no swap and falls to the default.
static uint64_t SwapWidth(uint64_t value, size_t width)
{
    switch (width)
    {
        case 2: return __builtin_bswap16(static_cast<uint16_t>(value));
        case 4: return __builtin_bswap32(static_cast<uint32_t>(value));
        case 8: return __builtin_bswap64(value);
        default: return value;
    }
}

struct IntegerType
{
    const char* name;
    size_t width;
    bool isSigned;
};
static const IntegerType kStoredIntegers[] = {{"UInt64", 8, false}, {"int", 4, true},    {"unsigned int", 4, false},
                                              {"UInt16", 2, false}, {"SInt16", 2, true}, {"UInt8", 1, false},
                                              {"SInt8", 1, true},   {"bool", 1, false}};
static const IntegerType kWantedIntegers[] = {{"UInt64", 8, false}, {"SInt64", 8, true},      {"int", 4, true},
                                              {"unsigned int", 4, false}, {"UInt16", 2, false}, {"SInt16", 2, true},
                                              {"UInt8", 1, false}, {"SInt8", 1, true},   {"bool", 1, false}};

template<size_t StoredWidth, bool StoredSigned, size_t WantedWidth, bool WantedBool>
static bool ConvertInteger(void* destination, transfer::SafeRead& transfer)
{
    uint64_t value = transfer.ReadCurrentRaw(StoredWidth);
    if constexpr (StoredSigned && StoredWidth < 8)
    {
        // Sign extension by flipping and subtracting the top bit: for an SInt8 of 0xFF, 0xFF ^
        // 0x80 is 0x7F, and less 0x80 that is -1 in 64 bits. A positive value comes out unchanged.
        const uint64_t sign = uint64_t(1) << (StoredWidth * 8 - 1);
        value = (value ^ sign) - sign;
    }
    // The test uses the whole stored value, before it is narrowed: an int of 256 becomes true,
    // although its low byte is 0.
    if constexpr (WantedBool)
        value = value != 0 ? 1 : 0;
    // Copies the low bytes, which relies on a little-endian host. Narrowing wraps and does not
    // clamp: 300 read into a UInt8 gives 44.
    std::memcpy(destination, &value, WantedWidth);
    return true;
}

// Turns run-time widths into one of the compiled ConvertInteger variants. The bool case comes
// first because bool and UInt8 share the width 1 and could not be told apart by it.
template<size_t StoredWidth, bool StoredSigned>
static Converter PickWanted(size_t wantedWidth, bool wantedBool)
{
    if (wantedBool)
        return &ConvertInteger<StoredWidth, StoredSigned, 1, true>;
    switch (wantedWidth)
    {
        case 1: return &ConvertInteger<StoredWidth, StoredSigned, 1, false>;
        case 2: return &ConvertInteger<StoredWidth, StoredSigned, 2, false>;
        case 4: return &ConvertInteger<StoredWidth, StoredSigned, 4, false>;
        default: return &ConvertInteger<StoredWidth, StoredSigned, 8, false>;
    }
}

static Converter PickInteger(const IntegerType& stored, const IntegerType& wanted)
{
    const bool wantedBool = std::strcmp(wanted.name, "bool") == 0;
    switch (stored.width)
    {
        case 1: return stored.isSigned ? PickWanted<1, true>(wanted.width, wantedBool) : PickWanted<1, false>(wanted.width, wantedBool);
        case 2: return stored.isSigned ? PickWanted<2, true>(wanted.width, wantedBool) : PickWanted<2, false>(wanted.width, wantedBool);
        case 4: return stored.isSigned ? PickWanted<4, true>(wanted.width, wantedBool) : PickWanted<4, false>(wanted.width, wantedBool);
        // The only 8-byte entry in kStoredIntegers is unsigned, so this width has no signed
        // choice.
        default: return PickWanted<8, false>(wanted.width, wantedBool);
    }
}

static bool FloatToDouble(void* destination, transfer::SafeRead& transfer)
{
    // The bits travel as an integer so that any byte swap is done before they are taken as a
    // float.
    const uint32_t raw = static_cast<uint32_t>(transfer.ReadCurrentRaw(4));
    float value;
    std::memcpy(&value, &raw, 4);
    *static_cast<double*>(destination) = value;
    return true;
}
static bool DoubleToFloat(void* destination, transfer::SafeRead& transfer)
{
    const uint64_t raw = transfer.ReadCurrentRaw(8);
    double value;
    std::memcpy(&value, &raw, 8);
    *static_cast<float*>(destination) = static_cast<float>(value);
    return true;
}
// Reads the stored bits as signed. Integers beyond 2^24 in magnitude may be rounded, since a float
// cannot hold them all exactly.
static bool IntToFloat(void* destination, transfer::SafeRead& transfer)
{
    *static_cast<float*>(destination) = static_cast<float>(static_cast<int32_t>(transfer.ReadCurrentRaw(4)));
    return true;
}

// A stored class ID; the "no class" value is all ones of the stored width.
template<size_t StoredWidth, bool StoredSigned>
static bool ClassIDToTypePointer(void* destination, transfer::SafeRead& transfer)
{
    const uint64_t raw = transfer.ReadCurrentRaw(StoredWidth);
    const uint64_t none = StoredWidth == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    // The same bits give different IDs by signedness: 0x8000 is -32768 from an SInt16 but 32768
    // from a UInt16.
    int32_t classID;
    if constexpr (StoredSigned && StoredWidth == 2)
        classID = static_cast<int16_t>(raw);
    else
        classID = static_cast<int32_t>(static_cast<uint32_t>(raw));
    *static_cast<TypePointer*>(destination) = raw == none ? nullptr : FindTypeForClassID(classID);
    return true;
}

// Holds bare pointers but orders by content, first class and then new name, so a lookup may use
// any equal string. The strings of a stored key must stay alive as long as the map entry does.
struct RenameKey
{
    const char* className;
    const char* newName;
    bool operator<(const RenameKey& other) const
    {
        const int byClass = std::strcmp(className, other.className);
        return byClass != 0 ? byClass < 0 : std::strcmp(newName, other.newName) < 0;
    }
};

// The copy includes the terminating zero and belongs to the registry, which gives it back under
// the same memory label.
static char* CopyName(const char* name)
{
    const size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(AllocateMemory(length, 1, kMemSerialization, 0, __FILE__, __LINE__));
    std::memcpy(copy, name, length);
    return copy;
}
} // namespace saferead_detail

void RegisterConverter(const char* storedType, const char* wantedType, Converter converter)
{
    // Registering the same pair again replaces the earlier converter.
    saferead_detail::GetConverters()[{storedType, wantedType}] = converter;
}

// Matches the exact pair of type names. A null answer leaves the caller's field unread.
Converter FindConverter(const char* storedType, const char* wantedType)
{
    const auto& converters = saferead_detail::GetConverters();
    const auto found = converters.find({storedType, wantedType});
    return found == converters.end() ? nullptr : found->second;
}

void RegisterBuiltinConverters()
{
    using namespace saferead_detail;
    RegisterConverter("float", "double", &FloatToDouble);
    RegisterConverter("double", "float", &DoubleToFloat);
    RegisterConverter("int", "float", &IntToFloat);
    // Registers 8 x 9 = 72 pairs. Pairs of equal names are included, though BeginTransfer looks
    // for a converter only when the names differ.
    for (const IntegerType& stored : kStoredIntegers)
        for (const IntegerType& wanted : kWantedIntegers)
            RegisterConverter(stored.name, wanted.name, PickInteger(stored, wanted));
    RegisterConverter("SInt16", "Type*", &ClassIDToTypePointer<2, true>);
    RegisterConverter("UInt16", "Type*", &ClassIDToTypePointer<2, false>);
    RegisterConverter("int", "Type*", &ClassIDToTypePointer<4, true>);
    RegisterConverter("unsigned int", "Type*", &ClassIDToTypePointer<4, false>);
}

void ClearConverters()
{
    saferead_detail::GetConverters().clear();
}

// --- Field renames --------------------------------------------------------------------

struct FieldRenameRegistry::Impl
{
    // Map nodes do not move, so a set returned by Find stays valid while other renames are added,
    // until Clear.
    std::map<saferead_detail::RenameKey, FieldNameSet> renames;
};

void FieldRenameRegistry::Add(const char* className, const char* oldName, const char* newName)
{
    using saferead_detail::CopyName;
    if (m_Impl == nullptr)
        m_Impl = new Impl();
    // Looks up with the caller's pointers first, so the key is copied only when the pair is new.
    // Several old names for one new field end up in the same set.
    auto found = m_Impl->renames.find({className, newName});
    if (found == m_Impl->renames.end())
    {
        const saferead_detail::RenameKey key = m_CopyNames ? saferead_detail::RenameKey{CopyName(className), CopyName(newName)}
                                                           : saferead_detail::RenameKey{className, newName};
        found = m_Impl->renames.emplace(key, FieldNameSet()).first;
    }
    if (!m_CopyNames)
    {
        found->second.insert(oldName);
        return;
    }
    // Copy first; an old name already listed gives its copy back.
    char* copy = CopyName(oldName);
    if (!found->second.insert(copy).second)
        FreeMemory(copy, kMemSerialization);
}

const FieldNameSet* FieldRenameRegistry::Find(const char* className, const char* newName) const
{
    if (m_Impl == nullptr || className == nullptr || newName == nullptr)
        return nullptr;
    const auto found = m_Impl->renames.find({className, newName});
    return found == m_Impl->renames.end() ? nullptr : &found->second;
}

void FieldRenameRegistry::Clear()
{
    if (m_Impl != nullptr && m_CopyNames)
    {
        // The freed strings stay in the containers as dangling keys until the delete below. That
        // works because walking and destroying a map or set does not call its comparator.
        for (auto& entry : m_Impl->renames)
        {
            for (const char* name : entry.second)
                FreeMemory(const_cast<char*>(name), kMemSerialization);
            FreeMemory(const_cast<char*>(entry.first.className), kMemSerialization);
            FreeMemory(const_cast<char*>(entry.first.newName), kMemSerialization);
        }
    }
    delete m_Impl;
    // Null makes a second Clear do nothing, as when the destructor follows an explicit one, and
    // lets Add start again with a new map.
    m_Impl = nullptr;
}

FieldRenameRegistry& GetFieldRenameRegistry()
{
    static FieldRenameRegistry registry;
    return registry;
}

void RegisterFieldRename(const char* className, const char* oldName, const char* newName)
{
    GetFieldRenameRegistry().Add(className, oldName, newName);
}

void RegisterFieldRenameForDerived(const char* className, const char* oldName, const char* newName)
{
    // The class itself gets the rename even if the type registry does not know it. Derived classes
    // are looked up once, now, so a class registered later does not receive it.
    RegisterFieldRename(className, oldName, newName);
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(className);
    if (type == nullptr)
        return;
    dynamic_array<const RuntimeTypeInfo*> derived(kMemTempAlloc);
    GetTypeRegistry().FindAllDerivedClasses(type, derived, false);
    for (const RuntimeTypeInfo* each : derived)
        if (each != type)
            RegisterFieldRename(each->className, oldName, newName);
}

void CreateFieldRenameRegistry()
{
    GetFieldRenameRegistry();
}

void DestroyFieldRenameRegistry()
{
    GetFieldRenameRegistry().Clear();
}

const FieldNameSet* GetFieldRenames(const FieldRenameRegistry& registry, const char* className, const char* newName)
{
    return registry.Find(className, newName);
}

// --- SafeRead -------------------------------------------------------------------------

namespace transfer
{
SafeRead::SafeRead()
    : m_Flags(0), m_BasePosition(0), m_ByteSize(0), m_Label(kMemSerialization), m_Stack(kMemTempAlloc),
      m_ArrayStack(kMemTempAlloc), m_DidReadLastProperty(false), m_OwnRenames(nullptr)
{
    // Nesting up to 64 levels needs no further allocation.
    m_Stack.reserve(64);
    m_ArrayStack.reserve(64);
}

BlockStreamReader& SafeRead::SetupRead(const TypeTreeIterator& storedRoot, size_t basePosition, size_t byteSize,
                                       uint32_t flags, MemLabelIdentifier label)
{
    // Positions are absolute in the returned stream, so basePosition must count from the stream's
    // own origin. The stacks are not reset here, so any earlier read must have ended each entry it
    // began.
    m_OldBaseType = storedRoot;
    m_BasePosition = basePosition;
    m_ByteSize = byteSize;
    m_Flags = flags;
    m_Label = label;
    return m_Stream;
}

uint64_t SafeRead::ReadRaw(size_t position, size_t width)
{
    // Starting from zero leaves the bytes above a narrow read clear, so the result is
    // zero-extended. The width can be at most 8.
    uint64_t value = 0;
    m_Stream.ReadAt(&value, position, width);
    if (m_Flags & kByteSwapped)
        value = saferead_detail::SwapWidth(value, width);
    return value;
}

uint64_t SafeRead::ReadCurrentRaw(size_t width)
{
    return ReadRaw(CurrentPosition(), width);
}

// True when the byte size alone gives the distance between elements. Alignment rules that out,
// because the padding then depends on the position.
static bool IsFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize != -1 && (node.m_MetaFlag & (kAlignAfter | kChildAligns)) == 0;
}

// Past the range: where a skip lands when the stored data cannot be walked.
size_t SafeRead::SkipStoredField(const TypeTreeIterator& node, size_t position)
{
    // Returns the position just after the field: a plain size is added, an array is measured from
    // its stored count, and other nodes are the sum of their children. A result above rangeEnd
    // tells callers to stop walking.
    const size_t rangeEnd = m_BasePosition + m_ByteSize;
    const TypeTreeNode& stored = node.GetNode();
    if (stored.m_ByteSize == -1 || (stored.m_MetaFlag & kChildAligns))
    {
        if (stored.m_IsArray)
        {
            const uint32_t count = static_cast<uint32_t>(ReadRaw(position, 4));
            position += 4;
            // An array node has two children, the count and then one node that describes all the
            // elements.
            const TypeTreeIterator sizeNode = node.FirstChild();
            const TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.NextSibling();
            // No elements means only the 4 count bytes are passed. Fixed-size elements are passed
            // in one step: 3 elements of 12 bytes in an array at 100 end at 104 + 36 = 140. Only
            // the remaining case has to visit each element.
            if (element.IsNull() || count == 0)
                ;
            else if (IsFixedSize(element.GetNode()))
                position += static_cast<size_t>(count) * static_cast<size_t>(element.GetNode().m_ByteSize);
            else if (position > rangeEnd || count > rangeEnd - position)
                return rangeEnd + 1; // more elements than bytes: corrupt
            else
                for (uint32_t i = 0; i < count && position <= rangeEnd; ++i)
                    position = SkipStoredField(element, position);
        }
        else
        {
            for (TypeTreeIterator child = node.FirstChild(); !child.IsNull() && position <= rangeEnd; child = child.NextSibling())
                position = SkipStoredField(child, position);
        }
    }
    else
        position += static_cast<size_t>(stored.m_ByteSize);
    // Rounds up to a multiple of 4, so 13 becomes 16 and 16 stays. It is the absolute position
    // that is rounded, not the offset within the object.
    if (stored.m_MetaFlag & kAlignAfter)
        position = static_cast<size_t>((static_cast<uint64_t>(position) + 3) & ~uint64_t(3));
    return position;
}

bool SafeRead::FindChild(StackEntry& entry, const char* name, const FieldNameSet* own, const FieldNameSet* global,
                         bool fromStart, TypeTreeIterator& match, size_t& position)
{
    // The search starts either at the child matched last or at the first child. Node and position
    // must come from the same place, since both advance together.
    TypeTreeIterator child = fromStart ? entry.node.FirstChild() : entry.cachedChild;
    size_t at = fromStart ? entry.position : entry.cachedPosition;
    const size_t rangeEnd = m_BasePosition + m_ByteSize;
    for (; !child.IsNull(); child = child.NextSibling())
    {
        const char* childName = child.Name();
        bool matches = std::strcmp(childName, name) == 0;
        // Former names count only in the walk from the start, so an exact name at or after the
        // cached child wins over a renamed one. Within that walk, the first stored child that fits
        // either way is taken.
        if (!matches && fromStart)
            matches = (own != nullptr && own->count(childName) != 0) || (global != nullptr && global->count(childName) != 0);
        if (matches)
        {
            match = child;
            position = at;
            return true;
        }
        at = SkipStoredField(child, at);
        // Holds the position at one past the range, so further fixed-size fields cannot push it
        // on.
        if (at > rangeEnd)
            at = rangeEnd + 1;
    }
    return false;
}

int SafeRead::BeginTransfer(const char* name, const char* typeName, Converter* converter, bool acceptAnyType)
{
    // Cleared first, so the caller can tell a missing converter from a found one whatever the
    // result.
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastProperty = false;
    // The first begin opens the root. A different name is logged but the read goes on, and the
    // type names are not compared.
    if (m_Stack.empty())
    {
        if (m_OldBaseType.IsNull())
            return kFieldAbsent;
        if (std::strcmp(name, m_OldBaseType.Name()) != 0)
            ErrorString("name != m_OldBaseType.Name()");
        m_Stack.push_back(StackEntry{m_OldBaseType, typeName, m_BasePosition, 1, m_OldBaseType.FirstChild(), m_BasePosition});
        return kMatchesType;
    }

    // This reference points into m_Stack and may dangle once the new entry is pushed, so it must
    // not be used after that.
    StackEntry& entry = m_Stack.back();
    TypeTreeIterator match;
    size_t position = 0;
    // Fields asked for in stored order are found by this forward search without going over earlier
    // ones again. The second search covers fields stored before the cached child and renamed
    // fields.
    bool found = FindChild(entry, name, nullptr, nullptr, false, match, position);
    if (!found)
    {
        // Renames are looked up under the class name the caller asked for, not under the stored
        // type name.
        const FieldNameSet* global = GetFieldRenameRegistry().Find(entry.wantedType, name);
        const FieldNameSet* own = m_OwnRenames != nullptr ? m_OwnRenames->Find(entry.wantedType, name) : nullptr;
        found = FindChild(entry, name, own, global, true, match, position);
        if (!found)
            return kFieldAbsent;
    }
    // The cache stays on the match itself, not on the one after it, so the same name can be asked
    // for again. Array elements need this: each request for "data" finds the one element node,
    // with the position of the first element.
    entry.cachedChild = match;
    entry.cachedPosition = position;

    // Elements of an array: the element node follows the "size" node.
    if (entry.node.GetNode().m_IsArray && !(match == entry.node.FirstChild()) && !m_ArrayStack.empty())
    {
        // The count node is excluded above because this cache may still belong to an outer array:
        // opening an inner array must not advance the outer counter.
        ArrayPositionCache& cache = m_ArrayStack.back();
        const int32_t k = cache.elementCounter;
        const TypeTreeNode& element = match.GetNode();
        if (!IsFixedSize(element))
        {
            int32_t index = 0;
            size_t at = position;
            // Resumes from the element placed last, so each further element of varying size costs
            // one skip and not a walk from the first. A new cache fails this test, and the walk
            // starts at the first element.
            if (cache.cachedIndex <= k && cache.cachedPosition >= 0)
            {
                index = cache.cachedIndex;
                at = static_cast<size_t>(cache.cachedPosition);
            }
            const size_t rangeEnd = m_BasePosition + m_ByteSize;
            for (; index < k && at <= rangeEnd; ++index)
                at = SkipStoredField(match, at);
            cache.cachedIndex = k;
            cache.cachedPosition = static_cast<int64_t>(at);
            position = at;
        }
        else
            position += static_cast<size_t>(k) * static_cast<size_t>(element.m_ByteSize);
        ++cache.elementCounter;
    }

    m_Stack.push_back(StackEntry{match, typeName, position, 1, match.FirstChild(), position});
    const TypeTreeNode& stored = match.GetNode();
    // Structures and references pass acceptAnyType and count as matching under any stored type,
    // because their own fields are then found by name.
    if (acceptAnyType || std::strcmp(match.Type(), typeName) == 0)
        return IsFixedSize(stored) ? kFastPathMatchesType : kMatchesType;
    if (converter != nullptr)
        *converter = FindConverter(match.Type(), typeName);
    // The entry has been pushed here too, even if no converter was found, so the caller still has
    // to end it.
    return kNeedsConversion;
}

void SafeRead::PlaceOnArrayElement(size_t firstElementPosition, int32_t index)
{
    // Reuses the element entry already on the stack instead of beginning a new one. With the first
    // element at 200 and 16 bytes each, index 3 lands at 248. The child cache must go back to the
    // first child, or fields would be sought from where the previous element left off.
    StackEntry& entry = m_Stack.back();
    const size_t at = firstElementPosition + static_cast<size_t>(index) * static_cast<size_t>(entry.node.GetNode().m_ByteSize);
    entry.position = at;
    entry.cachedChild = entry.node.FirstChild();
    entry.cachedPosition = at;
    if (!m_ArrayStack.empty())
        m_ArrayStack.back().elementCounter = index + 1;
}

void SafeRead::EndTransfer()
{
    m_Stack.pop_back();
    // Set for a field that was present, even if its value could not be converted.
    m_DidReadLastProperty = true;
}

bool SafeRead::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    // Only an absent field stops here. A differing stored type name is accepted, as the result is
    // only compared with 0.
    if (BeginTransfer(name, typeName, nullptr, false) == 0)
        return false;
    // When the count is missing or has no converter, size keeps the value the caller gave it.
    Converter converter = nullptr;
    const int result = BeginTransfer("size", "int", &converter, false);
    if (result > 0)
        size = static_cast<int32_t>(ReadCurrentRaw(4));
    else if (result < 0 && converter != nullptr)
        converter(&size, *this);
    if (result != 0)
        EndTransfer();
    // Pushed after the count is read, so the counter starts at element 0. The -1 and the largest
    // int32_t mean that no element has been placed yet.
    m_ArrayStack.push_back(ArrayPositionCache{0, -1, 2147483647});
    return true;
}

void SafeRead::EndArrayTransfer()
{
    // Undoes both pushes of BeginArrayTransfer, so call it only after that answered true.
    m_ArrayStack.pop_back();
    EndTransfer();
}

// A stored count can claim more elements than the object's bytes could hold; every
// element takes at least one byte, so a count above the bytes left is corrupt. The array's
// position is that of its count, whose own 4 bytes hold no element.
int32_t SafeRead::BoundCount(int32_t size) const
{
    if (size <= 0)
        return 0;
    const size_t position = m_Stack.back().position;
    const size_t rangeEnd = m_BasePosition + m_ByteSize;
    // Testing first keeps the unsigned subtraction from wrapping. With the count at 100 and the
    // range ending at 150, 46 bytes are left: a count of 46 passes and 47 gives 0.
    const size_t left = position + 4 >= rangeEnd ? 0 : rangeEnd - position - 4;
    return static_cast<size_t>(size) > left ? 0 : size;
}

void SafeRead::SetVersion(int16_t version)
{
    // Applies to the current entry only. New entries expect version 1, so it has to be set before
    // StoredVersionIsCurrent is asked.
    m_Stack.back().expectedVersion = version;
}

bool SafeRead::StoredVersionIsCurrent() const
{
    return m_Stack.back().node.GetNode().m_Version == m_Stack.back().expectedVersion;
}

bool SafeRead::StoredVersionIs(int16_t version) const
{
    return m_Stack.back().node.GetNode().m_Version == version;
}

bool SafeRead::StoredVersionAtMost(int16_t version) const
{
    return m_Stack.back().node.GetNode().m_Version <= version;
}

void SafeRead::SetExpectedTypeName(const char* name)
{
    // Changes the class name under which renames are sought for this entry's fields. Only the
    // pointer is kept, so the string must outlive the entry.
    m_Stack.back().wantedType = name;
}

bool SafeRead::TransferString(core::string& data, const char* name)
{
    Converter converter = nullptr;
    const int result = BeginTransfer(name, "string", &converter, false);
    if (result == 0)
        return false;
    bool written = false;
    if (result > 0)
    {
        const size_t position = CurrentPosition();
        // A string is stored as a 4-byte count followed by its characters, which are read without
        // any byte swap.
        const uint32_t count = static_cast<uint32_t>(ReadRaw(position, 4));
        const size_t rangeEnd = m_BasePosition + m_ByteSize;
        // The first test keeps the subtraction in the second from wrapping. If the count does not
        // fit, the string keeps its old content and false is returned.
        if (position + 4 <= rangeEnd && count <= rangeEnd - position - 4)
        {
            data.resize(count);
            if (count > 0)
            {
                m_Stream.ReadAt(data.begin(), position + 4, count);
            }
            written = true;
        }
        else
            m_Stream.CheckBounds(position + 4, count);
    }
    else if (converter != nullptr)
        written = converter(&data, *this);
    EndTransfer();
    return written;
}

void SafeRead::TransferTypelessData(uint32_t* size, const char* name, uint32_t)
{
    // The array is opened only to find the count. The bytes themselves are left for a separate
    // call, which must come before anything else moves the stream.
    int32_t count = 0;
    if (BeginArrayTransfer(name, "TypelessData", count))
    {
        *size = static_cast<uint32_t>(BoundCount(count));
        // The bytes follow the count: leave the stream there for TransferTypelessDataBytes.
        m_Stream.SetPosition(CurrentPosition() + 4);
        EndArrayTransfer();
    }
    else
        *size = 0;
}

void SafeRead::TransferTypelessDataBytes(uint32_t size, void* destination)
{
    // Reads at the stream's own position, not at a field entry. Leaving the bytes unread does not
    // disturb later fields, whose positions come from the stored layout.
    if (size != 0 && destination != nullptr)
        m_Stream.Read(destination, size);
}

void SafeRead::TransferStreamingInfo(const char* name, StreamingInfo& info, uint32_t)
{
    Converter converter = nullptr;
    const int result = BeginTransfer(name, "StreamingInfo", &converter, true);
    if (result == 0)
        return;
    // Each part is found by name on its own, so one that is absent keeps its value in info.
    TransferBasic(info.offset, "offset");
    TransferBasic(info.size, "size");
    TransferString(info.path, "path");
    EndTransfer();
}
} // namespace transfer

namespace transfer
{
void SafeRead::TransferTypePointer(TypePointer& type, const char* name)
{
    Converter converter = nullptr;
    const int result = BeginTransfer(name, "Type*", &converter, false);
    if (result == 0)
        return;
    // The converter is null if none is registered and also if the stored type is itself "Type*";
    // in both cases type keeps its value. It has to run before EndTransfer because it reads at the
    // current entry.
    if (converter != nullptr)
        converter(&type, *this);
    EndTransfer();
}
} // namespace transfer
