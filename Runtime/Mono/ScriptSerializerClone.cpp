// The state copy of cloning: streamed write of the original into block memory, streamed read
// of those blocks into the clone, then the clone's references remapped to the other clones of
// the same pass.
#include "Runtime/Mono/ScriptSerializer.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace scriptserializerclone_detail
{
// Marks the read of a clone's copied state (the flag the clone read carries with the other two).
constexpr uint32_t kCloneStateRead = 0x10000000;

class CloneRemapFunctor : public GenerateIDFunctor
{
public:
    explicit CloneRemapFunctor(const TempRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override { return RemapInstanceIDThroughTable(m_Table, instanceID); }

private:
    const TempRemapTable& m_Table;
};

// The original's streamed form, written into separately allocated 256-byte blocks; false after
// logging when the written length differs from the stream's.
bool WriteToBlocks(Object& object, BlockMemoryCacheWriter& blocks, size_t& length, uint32_t flags)
{
    StreamedWriteTransfer transfer(flags);
    transfer.GetStream().Init(blocks);
    object.TransferStreamedWrite(transfer);
    length = transfer.GetStream().GetPosition();
    if (!transfer.GetStream().End() || blocks.GetFileLength() != length)
    {
        ErrorString("Error while writing serialized data.");
        return false;
    }
    return true;
}

// Reads the streamed form back from the blocks; false after logging when the reader ends past
// the data or went out of bounds.
bool ReadFromBlocks(Object& object, BlockMemoryCacheWriter& blocks, size_t length, uint32_t flags)
{
    MemoryCacherReadBlocks reader(blocks.GetBlocks(), length, blocks.GetBlockSize());
    StreamedReadTransfer transfer(flags, object.GetMemoryLabel());
    transfer.GetStream().Init(reader, 0, length);
    object.TransferStreamedRead(transfer);
    const bool outOfBounds = transfer.GetStream().IsOutOfBounds();
    if (outOfBounds || transfer.GetStream().End() > length)
    {
        ErrorString("Error while reading serialized data.");
        return false;
    }
    return true;
}
} // namespace scriptserializerclone_detail

void CopyClonedObjectState(Object& original, Object& clone, const TempRemapTable& remap)
{
    using namespace scriptserializerclone_detail;
    // The clone already sits on its own game object: the owner reference is not copied, or
    // the clone would point at the original's game object until the remapping.
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    size_t length = 0;
    if (!WriteToBlocks(original, blocks, length, kSkipOwnerReference))
        return;
    // The clone's after-deserialize callbacks wait for the remapping below, which runs them
    // once its references point at the clones; reading the copy must not run them first.
    if (!ReadFromBlocks(clone, blocks, length, kSkipOwnerReference | kSkipSerializationCallbacks | kCloneStateRead))
        return;
    scriptserializerclone_detail::CloneRemapFunctor functor(remap);
    transfer::RemapPPtr remapper(kSkipOwnerReference, true);
    remapper.SetGenerateIDFunctor(&functor);
    clone.TransferRemapPPtr(remapper);
}
