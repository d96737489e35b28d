// Round trips of one value type through the binary back ends, for the tests of classes whose
// serialized forms are value types: the streamed bytes, the type tree with its bytes, and the
// name-checked read of bytes stored under a tree, and the big-endian form of streamed bytes.
#pragma once

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace transfertest
{
// The value's streamed form (as a class root: its fields, no node of its own).
template<class T>
std::vector<uint8_t> WriteStreamed(T& value, uint32_t flags = 0)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data);
    StreamedWriteTransfer transfer(flags);
    transfer.GetStream().Init(writer);
    value.Transfer(transfer);
    transfer.GetStream().End();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Reads the value's fields from the bytes with the given streamed reader; answers where the
// reader ended.
template<class Reader, class T>
size_t ReadStreamed(const std::vector<uint8_t>& bytes, T& value, uint32_t flags = 0)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    Reader transfer(flags, kMemTempAlloc);
    transfer.GetStream().Init(reader, 0, data.size());
    value.Transfer(transfer);
    return transfer.GetStream().End();
}

// The value's layout as a tree rooted at "Base" of the value's type.
template<class T>
void GenerateTree(T& value, TypeTree& tree)
{
    TypeTreeTransfer generator(tree, 0, nullptr, 0);
    generator.BeginTransfer("Base", SerializeTraits<T>::GetTypeString(), nullptr, 0);
    value.Transfer(generator);
    generator.EndTransfer();
}

// Reads the value by name from bytes stored under the tree; answers where the reader ended.
template<class T>
size_t ReadSafe(const TypeTree& tree, const std::vector<uint8_t>& bytes, T& value, uint32_t flags = 0)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    SafeReadTransfer transfer;
    transfer.SetupRead(tree.Root(), 0, data.size(), flags, kMemTempAlloc).Init(reader, 0, data.size());
    if (transfer.BeginTransfer("Base", SerializeTraits<T>::GetTypeString(), nullptr, true) != 0)
    {
        value.Transfer(transfer);
        transfer.EndTransfer();
    }
    return transfer.GetStream().End();
}
// Reverses, in place, every 2-, 4- and 8-byte value of the streamed bytes the node describes
// from `at` on, giving what a big-endian writer would have made; false when the bytes end early.
inline bool SwapStreamedBytes(const TypeTreeIterator& node, std::vector<uint8_t>& bytes, size_t& at)
{
    const TypeTreeNode& n = node.GetNode();
    const TypeTreeIterator first = node.FirstChild();
    if (n.m_IsArray != 0)
    {
        int32_t count = 0;
        if (at + 4 > bytes.size())
            return false;
        std::memcpy(&count, bytes.data() + at, 4);
        std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        at += 4;
        const TypeTreeIterator element = first.NextSibling();
        for (int32_t i = 0; i < count; ++i)
            if (!SwapStreamedBytes(element, bytes, at))
                return false;
    }
    else if (first.IsNull())
    {
        const size_t size = static_cast<size_t>(n.m_ByteSize);
        if (at + size > bytes.size())
            return false;
        if (size == 2 || size == 4 || size == 8)
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    else
    {
        for (TypeTreeIterator child = first; !child.IsNull(); child = child.NextSibling())
            if (!SwapStreamedBytes(child, bytes, at))
                return false;
    }
    if (n.m_MetaFlag & kAlignAfter)
        at = (at + 3) & ~size_t(3);
    return at <= bytes.size();
}

// The big-endian streamed form of a value: its little-endian bytes swapped along its tree.
template<class T>
std::vector<uint8_t> WriteStreamedSwapped(T& value, uint32_t flags = 0)
{
    std::vector<uint8_t> bytes = WriteStreamed(value, flags);
    TypeTree tree;
    GenerateTree(value, tree);
    size_t at = 0;
    if (!SwapStreamedBytes(tree.Root(), bytes, at) || at != bytes.size())
        bytes.clear();
    return bytes;
}

// Old or odd stored data of a class: the stored value's fields (its Transfer, under its own
// SetVersion) become the stored tree and bytes of an object of the object's class, read by
// name into the object.
template<class Stored>
void ReadStoredInto(Object& object, Stored& stored)
{
    TypeTree tree;
    TypeTreeTransfer generator(tree, 0, nullptr, 0);
    generator.BeginTransfer("Base", object.GetRuntimeType()->GetName(), nullptr, 0);
    stored.Transfer(generator);
    generator.EndTransfer();
    const std::vector<uint8_t> bytes = WriteStreamed(stored);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    ReadObjectSafe(object, tree, reader, 0, data.size(), 0);
}

// The same into a new object of the named class. The caller frees it; null when the class is
// unknown.
template<class Stored>
Object* ReadStoredObject(const char* className, Stored& stored)
{
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(className);
    if (type == nullptr)
        return nullptr;
    Object* object = Object::Produce(type);
    if (object != nullptr)
        ReadStoredInto(*object, stored);
    return object;
}
} // namespace transfertest
