// Whole-object entry points over the binary back ends: generate an object's TypeTree,
// write it into a byte array, read it back. A class lists its fields once in a member
// template `Transfer` and says ORVEX_IMPLEMENT_TRANSFERS() to route all six virtual transfer
// operations of Object to it.
#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <type_traits>

#define ORVEX_IMPLEMENT_BINARY_TRANSFERS()                                                          \
    void TransferSafeRead(transfer::SafeRead& t) override { Transfer(t); }                          \
    void TransferRemapPPtr(transfer::RemapPPtr& t) override { Transfer(t); }                        \
    void TransferStreamedWrite(transfer::StreamedWrite& t) override { Transfer(t); }                \
    void TransferStreamedRead(transfer::StreamedRead& t) override { Transfer(t); }                  \
    void TransferTypeTree(transfer::TypeTree& t) override { Transfer(t); }                          \
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override { Transfer(t); }

// The same six operations defined outside the class, in its .cpp file, for a class that
// declares them and keeps its Transfer template out of its header.
#define ORVEX_DEFINE_BINARY_TRANSFERS(Class)                                                      \
    void Class::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }             \
    void Class::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }               \
    void Class::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }                     \
    void Class::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }                       \
    void Class::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); } \
    void Class::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }

// Whether a read converts data of the other byte order (the swapped streamed reader, or the
// name-checked reader over such data): raw byte arrays are then the reader's to swap.
template<class TF>
bool IsSwappedRead(TF& transfer)
{
    if constexpr (std::is_same_v<TF, transfer::SafeRead>)
        return transfer.ConvertEndianess();
    else
        return std::is_base_of_v<transfer::StreamedReadBase<true>, TF>;
}

// "m_Name" of a named object. A read sets the name without the object's own notifications:
// its AwakeAfterLoad tells its users once loading is done.
template<class TF>
void TransferNamedObjectName(TF& transfer, NamedObject& object)
{
    if constexpr (!std::is_same_v<TF, transfer::RemapPPtr>)
    {
        core::string name(object.GetName());
        transfer.Transfer(name, "m_Name");
        if constexpr (std::is_same_v<TF, transfer::SafeRead> || std::is_same_v<TF, transfer::StreamedRead> ||
                      std::is_same_v<TF, transfer::StreamedReadSwapped>)
            object.NamedObject::SetName(name.c_str());
    }
}

// Records the object's layout into a freshly made tree (root "Base" typed with the class).
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags);

// Writes the object's streamed form into the array; false after logging "Error while
// writing serialized data." when the written length differs.
bool WriteObjectToVector(Object& object, dynamic_array<uint8_t>& data, uint32_t flags);

// Reads the object's streamed form; false after logging "Error while reading serialized
// data." when the reader ends past the data or went out of bounds.
bool ReadObjectFromVector(Object& object, dynamic_array<uint8_t>& data, uint32_t flags, bool swapped = false);

// Reads the object by name through its stored tree from [position, position + size) of the
// cache; answers the reader's end position. The object is reset to its defaults first.
size_t ReadObjectSafe(Object& object, const TypeTree& storedTree, CacheReaderBase& cache, size_t position, size_t size,
                      uint32_t flags);
