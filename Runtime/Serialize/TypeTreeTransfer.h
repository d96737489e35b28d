// transfer::TypeTree (TypeTreeTransfer): records a class's field list as a TypeTree, with
// each field's byte offset inside the object when the field lies in it. Runs on the
// calling thread; the tree belongs to the caller.
#pragma once

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

namespace transfer
{
// Looks at the types and addresses of fields, not at their values. IsReading and IsWriting are
// both false, so transfer code that branches on them takes neither path.
class TypeTree
{
public:
    // The tree is held by reference and must outlive this object. With a null object the layout is
    // recorded without byte offsets.
    TypeTree(::TypeTree& tree, uint32_t flags, const void* object, size_t objectSize);

    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    // Must be called before the script's fields are transferred, as offsets are fixed when a node
    // begins.
    void SetScriptInstance(const void* base, size_t size) { m_ScriptBase = static_cast<const uint8_t*>(base); m_ScriptSize = size; }

    void BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t meta);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, const void* size, uint32_t meta);
    void EndArrayTransfer();
    void SetVersion(int16_t version);
    void Align();
    void SetByteSize(int32_t size);
    void TransferTypelessData(uint32_t* size, const char* name, uint32_t meta = 0);
    void TransferTypelessDataBytes(uint32_t, void*) { m_TypelessPending = false; }
    void TransferStreamingInfo(const char* name, StreamingInfo& info, uint32_t meta = 0);

    template<class T>
    void TransferBasic(T& data, const char* name, uint32_t meta)
    {
        BeginTransfer(name, BasicTypeName<T>(), &data, meta);
        SetByteSize(static_cast<int32_t>(sizeof(T)));
        EndTransfer();
    }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t meta = 0)
    {
        using namespace serialize_detail;
        // The first matching branch decides. A type that matches none is treated as a struct,
        // whose fields come back into this class through TransferFields.
        if constexpr (kIsBasicValue<T>)
            TransferBasic(data, name, meta);
        else if constexpr (std::is_same_v<T, core::string>)
            TransferString(data, name, meta);
        else if constexpr (IsDynamicArray<T>::value)
            TransferSTLStyleArray(data, name, "vector", meta);
        else if constexpr (IsPPtr<T>::value)
            TransferPPtr(data, name, meta);
        else if constexpr (std::is_same_v<T, StreamingInfo>)
            TransferStreamingInfo(name, data, meta);
        else
        {
            BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &data, meta | SerializeTraits<T>::GetNodeMetaFlags());
            // Applies to the open node, so it has to come before the first field opens a child and
            // after the struct's own begin.
            SetVersion(SerializeTraits<T>::GetVersion());
            TransferFields(data, *this);
            EndTransfer();
        }
    }

    template<class Array>
    void TransferSTLStyleArray(Array& data, const char* name, const char* typeName, uint32_t meta = 0)
    {
        typedef typename serialize_detail::IsDynamicArray<Array>::Element Element;
        BeginTransfer(name, typeName, &data, meta);
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", &size, meta);
        // One default element describes the element type, so an empty array yields the same nodes
        // as a full one. For int elements "size" and "data" are 4 bytes each, and "Array" and its
        // container end up as -1.
        Element element{};
        const void* saved = m_Object;
        m_Object = nullptr; // elements have no place inside the object
        Transfer(element, "data", meta);
        // Restores the saved value, not the original object: in an array of arrays it is still
        // null here until the outermost one ends.
        m_Object = saved;
        EndArrayTransfer();
        EndTransfer();
    }

    void TransferString(core::string& data, const char* name, uint32_t meta)
    {
        BeginTransfer(name, "string", &data, meta);
        int32_t size = 0;
        // The mask hides the inner nodes, while the string node keeps the caller's flags.
        BeginArrayTransfer("Array", "Array", &size, kHideInEditorMask);
        char element = 0;
        const void* saved = m_Object;
        m_Object = nullptr;
        TransferBasic(element, "data", kHideInEditorMask);
        m_Object = saved;
        EndArrayTransfer();
        // Runs while the string node is still open, so "Array" gets the align flag and EndTransfer
        // passes the mark upwards.
        Align();
        EndTransfer();
    }

    template<class T>
    void TransferPPtr(PPtr<T>& data, const char* name, uint32_t meta)
    {
        const RuntimeTypeInfo* type = T::GetTypeStatic();
        core::string typeName("PPtr<");
        // A type without a usable class name is recorded as "PPtr<Object>".
        typeName += type != nullptr && type->className != nullptr && type->className[0] != 0 ? type->className : "Object";
        typeName += ">";
        BeginTransfer(name, typeName.c_str(), &data, meta);
        // Locals supply the stored field types, so the node is 4 + 8 = 12 bytes whatever the size
        // of PPtr in memory.
        int32_t fileID = 0;
        int64_t pathID = 0;
        const void* saved = m_Object;
        m_Object = nullptr;
        TransferBasic(fileID, "m_FileID", kHideInEditorMask);
        TransferBasic(pathID, "m_PathID", kHideInEditorMask);
        m_Object = saved;
        EndTransfer();
    }

    ::TypeTree& GetTree() { return m_Tree; }

private:
    ::TypeTree& m_Tree;
    uint32_t m_Flags;
    // Null while array elements or the parts of a string or PPtr are recorded, which turns offsets
    // off.
    const void* m_Object;
    size_t m_ObjectSize;
    const uint8_t* m_ScriptBase;
    size_t m_ScriptSize;
    int64_t m_Current; // node position, -1 when none
    // Next index to hand out; lower than the number of nodes when unindexed ones were omitted.
    int32_t m_NodeCounter;
    // Sum of the sizes given to SetByteSize, rounded up to 4 by Align; an array adds its element
    // once.
    size_t m_RunningOffset;
    bool m_TypelessPending;
};
} // namespace transfer

typedef transfer::TypeTree TypeTreeTransfer;
