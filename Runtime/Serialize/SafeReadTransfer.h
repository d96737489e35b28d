// transfer::SafeRead (SafeReadTransfer): reads an object whose stored TypeTree differs from
// the class's current layout. Each field the class asks for is found by name (and former
// names) in the stored tree, its bytes located by walking the stored layout and read in
// place; a stored field of another type goes through the converter registry. Fields the
// data lacks keep their values; stored fields nobody asks for are skipped. Every position
// and count comes from the data and is bounded by the object's byte range.
// One reader per object read; the registries are filled at start-up and then only read.
#pragma once

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BlockStream.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>
#include <set>

namespace transfer
{
class SafeRead;
}

// Reads the current field's stored value, converts it and writes the destination.
typedef bool (*Converter)(void* destination, transfer::SafeRead& transfer);

void RegisterConverter(const char* storedType, const char* wantedType, Converter converter);
Converter FindConverter(const char* storedType, const char* wantedType);
void RegisterBuiltinConverters();
void ClearConverters();

// Class IDs stored as numbers read into a type pointer (wanted type name "Type*"): the
// registered class of that ID, null for -1 (65535 in a "UInt16") or an unknown ID.
typedef const RuntimeTypeInfo* TypePointer;

// Field renames: (class name, new field name) -> former names, compared by content. The
// global registry keeps the callers' pointers (register literals); a registry made with
// copyNames keeps its own copies under the Serialization label, for names that do not live
// as long as it does.
struct FieldNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::set<const char*, FieldNameLess> FieldNameSet;

class FieldRenameRegistry
{
public:
    explicit FieldRenameRegistry(bool copyNames = false) : m_CopyNames(copyNames) {}
    ~FieldRenameRegistry() { Clear(); }
    FieldRenameRegistry(const FieldRenameRegistry&) = delete;
    FieldRenameRegistry& operator=(const FieldRenameRegistry&) = delete;

    void Add(const char* className, const char* oldName, const char* newName);
    const FieldNameSet* Find(const char* className, const char* newName) const;
    void Clear();
    bool CopiesNames() const { return m_CopyNames; }

private:
    struct Impl;
    Impl* m_Impl = nullptr;
    bool m_CopyNames;
};
FieldRenameRegistry& GetFieldRenameRegistry();
// Start-up and shut-down of the global registry (the shut-down forgets every rename). The
// registry is made on first use and the Player keeps it for the process: the renames come
// from the classes' initialisation, which runs once per process, so forgetting them when the
// engine stops would leave an engine started again in the same process without them.
void CreateFieldRenameRegistry();
void DestroyFieldRenameRegistry();
void RegisterFieldRename(const char* className, const char* oldName, const char* newName);
// The same for the named class and every class derived from it.
void RegisterFieldRenameForDerived(const char* className, const char* oldName, const char* newName);
const FieldNameSet* GetFieldRenames(const FieldRenameRegistry& registry, const char* className, const char* newName);

namespace transfer
{
class SafeRead
{
public:
    enum { kFieldAbsent = 0, kMatchesType = 1, kFastPathMatchesType = 2, kNeedsConversion = -1 };

    SafeRead();
    BlockStreamReader& SetupRead(const TypeTreeIterator& storedRoot, size_t basePosition, size_t byteSize, uint32_t flags,
                                 MemLabelIdentifier label);

    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool ConvertEndianess() const { return (m_Flags & kByteSwapped) != 0; }
    BlockStreamReader& GetStream() { return m_Stream; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }
    void SetFieldRenames(const FieldRenameRegistry* renames) { m_OwnRenames = renames; }

    int BeginTransfer(const char* name, const char* typeName, Converter* converter, bool acceptAnyType);
    void EndTransfer();
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();
    void SetVersion(int16_t version);
    bool StoredVersionIsCurrent() const;
    bool StoredVersionIs(int16_t version) const;
    bool StoredVersionAtMost(int16_t version) const;
    void SetExpectedTypeName(const char* name);
    void Align() {}
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }
    // A stored element count bounded by the bytes left in the object's range after the count
    // itself (0 when it cannot fit); called on an array's own entry.
    int32_t BoundCount(int32_t size) const;

    // The current field: its stored node and the absolute position of its bytes.
    const TypeTreeIterator& CurrentNode() const { return m_Stack.back().node; }
    size_t CurrentPosition() const { return m_Stack.back().position; }
    // Reads an n-byte value at the current field's position, swapped under kByteSwapped.
    uint64_t ReadCurrentRaw(size_t width);

    void TransferTypelessData(uint32_t* size, const char* name, uint32_t meta = 0);
    void TransferTypelessDataBytes(uint32_t size, void* destination);
    void TransferStreamingInfo(const char* name, StreamingInfo& info, uint32_t meta = 0);

    // Answers whether the destination was written: read in place or converted. A field stored
    // under a type with no converter is ended (the last-property flag is set) but not read.
    template<class T>
    bool TransferBasic(T& data, const char* name)
    {
        Converter converter = nullptr;
        const int result = BeginTransfer(name, BasicTypeName<T>(), &converter, false);
        bool written = false;
        if (result > 0)
        {
            ReadValueAt(data, CurrentPosition());
            written = true;
        }
        else if (result < 0 && converter != nullptr)
            written = converter(&data, *this);
        if (result != 0)
            EndTransfer();
        return written;
    }

    template<class T>
    void ReadValueAt(T& data, size_t position)
    {
        const uint64_t raw = ReadRaw(position, sizeof(T));
        if constexpr (std::is_same_v<T, bool>)
            data = raw != 0;
        else
            std::memcpy(&data, &raw, sizeof(T)); // little-endian host: the low bytes
    }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t /*meta*/ = 0)
    {
        using namespace serialize_detail;
        if constexpr (kIsBasicValue<T>)
            TransferBasic(data, name);
        else if constexpr (std::is_same_v<T, core::string>)
            TransferString(data, name);
        else if constexpr (IsDynamicArray<T>::value)
            TransferSTLStyleArray(data, name, "vector");
        else if constexpr (IsPPtr<T>::value)
            TransferPPtr(data, name);
        else if constexpr (std::is_same_v<T, StreamingInfo>)
            TransferStreamingInfo(name, data);
        else
        {
            Converter converter = nullptr;
            const int result = BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &converter, true);
            if (result == 0)
                return;
            SetVersion(SerializeTraits<T>::GetVersion());
            TransferFields(data, *this);
            EndTransfer();
        }
    }

    template<class Array>
    void TransferSTLStyleArray(Array& data, const char* name, const char* typeName, uint32_t = 0)
    {
        typedef typename serialize_detail::IsDynamicArray<Array>::Element Element;
        if (BeginTransfer(name, typeName, nullptr, true) == 0)
            return;
        int32_t size = 0;
        if (BeginArrayTransfer("Array", "Array", size))
        {
            if (data.data() == nullptr && data.capacity() == 0)
                data.set_memory_label(m_Label);
            data.resize(static_cast<size_t>(BoundCount(size)));
            for (Element& element : data)
                Transfer(element, "data");
            EndArrayTransfer();
        }
        EndTransfer();
    }

    // Answers whether the string was written: read in place or converted from another stored
    // type. A field stored under a type with no converter is ended but not read.
    bool TransferString(core::string& data, const char* name);
    // A class stored by its ID (a "Type*" field).
    void TransferTypePointer(TypePointer& type, const char* name);

    // The wanted type name only names the reference's kind (any stored type is accepted); a
    // script reference asks for "PPtr<$>".
    template<class T>
    void TransferPPtr(PPtr<T>& data, const char* name, const char* typeName = "PPtr<>")
    {
        if (BeginTransfer(name, typeName, nullptr, true) == 0)
            return;
        ReadPPtrFields(data);
        EndTransfer();
    }

    // The two identifiers of the reference whose entry is current.
    template<class T>
    void ReadPPtrFields(PPtr<T>& data)
    {
        // Without remapping the stored file ID is the instance ID itself: an absent one leaves
        // the reference as it was. A remapped pair counts absent halves as zero.
        int32_t fileID = (m_Flags & kTransferFileReferences) ? 0 : data.GetInstanceID();
        int64_t pathID = 0;
        TransferBasic(fileID, "m_FileID");
        TransferBasic(pathID, "m_PathID");
        if (m_Flags & kTransferFileReferences)
            data.SetInstanceID(FileIdentifierToInstanceID(fileID, pathID));
        else
            data.SetInstanceID(fileID);
    }

    // With an array's element entry begun once on a fixed-size element (the begin answered
    // kFastPathMatchesType at firstElementPosition), places the entry on element index: the
    // first element's position plus index times the element's byte size, its first child
    // current, and the array's element count at index + 1.
    void PlaceOnArrayElement(size_t firstElementPosition, int32_t index);

private:
    struct StackEntry
    {
        TypeTreeIterator node;
        const char* wantedType;
        size_t position;
        int16_t expectedVersion;
        TypeTreeIterator cachedChild;
        size_t cachedPosition;
    };
    struct ArrayPositionCache
    {
        int32_t elementCounter;
        int64_t cachedPosition;
        int32_t cachedIndex;
    };

    uint64_t ReadRaw(size_t position, size_t width);
    size_t SkipStoredField(const TypeTreeIterator& node, size_t position);
    bool FindChild(StackEntry& entry, const char* name, const FieldNameSet* own, const FieldNameSet* global, bool fromStart,
                   TypeTreeIterator& match, size_t& position);

    uint32_t m_Flags;
    BlockStreamReader m_Stream;
    TypeTreeIterator m_OldBaseType;
    size_t m_BasePosition;
    size_t m_ByteSize;
    MemLabelIdentifier m_Label;
    dynamic_array<StackEntry> m_Stack;
    dynamic_array<ArrayPositionCache> m_ArrayStack;
    bool m_DidReadLastProperty;
    const FieldRenameRegistry* m_OwnRenames;
};
} // namespace transfer

typedef transfer::SafeRead SafeReadTransfer;
