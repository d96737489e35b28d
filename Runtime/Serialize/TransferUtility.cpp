#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    // The transfer appends below the root: a tree that held an earlier generation starts afresh.
    tree.CopyFrom(TypeTree(kMemTypeTree));
    const RuntimeTypeInfo* type = object.GetRuntimeType();
    TypeTreeTransfer transfer(tree, flags, &object, type != nullptr ? static_cast<size_t>(type->size) : 0);
    transfer.BeginTransfer("Base", object.GetTypeName(), &object, 0);
    object.TransferTypeTree(transfer);
    transfer.EndTransfer();
}

bool WriteObjectToVector(Object& object, dynamic_array<uint8_t>& data, uint32_t flags)
{
    data.clear();
    MemoryCacheWriter writer(data);
    StreamedWriteTransfer transfer(flags);
    transfer.GetStream().Init(writer);
    object.TransferStreamedWrite(transfer);
    const size_t position = transfer.GetStream().GetPosition();
    const bool finished = transfer.GetStream().End();
    if (!finished || position != data.size())
    {
        ErrorString("Error while writing serialized data.");
        return false;
    }
    return true;
}

bool ReadObjectFromVector(Object& object, dynamic_array<uint8_t>& data, uint32_t flags, bool swapped)
{
    MemoryCacheReader reader(data);
    size_t end;
    bool outOfBounds;
    if (swapped)
    {
        StreamedReadSwappedTransfer transfer(flags, object.GetMemoryLabel());
        transfer.GetStream().Init(reader, 0, data.size());
        object.TransferStreamedReadSwapped(transfer);
        outOfBounds = transfer.GetStream().IsOutOfBounds();
        end = transfer.GetStream().End();
    }
    else
    {
        StreamedReadTransfer transfer(flags, object.GetMemoryLabel());
        transfer.GetStream().Init(reader, 0, data.size());
        object.TransferStreamedRead(transfer);
        outOfBounds = transfer.GetStream().IsOutOfBounds();
        end = transfer.GetStream().End();
    }
    if (outOfBounds || end > data.size())
    {
        ErrorString("Error while reading serialized data.");
        return false;
    }
    return true;
}

size_t ReadObjectSafe(Object& object, const TypeTree& storedTree, CacheReaderBase& cache, size_t position, size_t size,
                      uint32_t flags)
{
    SafeReadTransfer transfer;
    BlockStreamReader& stream = transfer.SetupRead(storedTree.Root(), position, size, flags, object.GetMemoryLabel());
    stream.Init(cache, position, size);
    object.ResetToDefaults();
    if (!storedTree.Nodes().empty() && transfer.BeginTransfer("Base", object.GetTypeName(), nullptr, true) != 0)
    {
        object.TransferSafeRead(transfer);
        transfer.EndTransfer();
    }
    return stream.End();
}
