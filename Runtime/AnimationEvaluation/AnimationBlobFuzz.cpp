// Fuzz target: animation blobs read from outside data, and baked clips sampled after
// validation. Byte 0 picks the record (0 Skeleton, 1 Human, 2 AvatarConstant, 3 AvatarMemory,
// 4 ControllerMemory, 5 a clip); byte 1 the reader (bit 0 the safe read against the record's
// own type tree, else the streamed read; bit 1 byte-swapped; bits 2-3 the stored version the
// safe read sees). The rest is the record's stored bytes, or for a clip: streamed, dense and
// constant curve counts, frame count, sample rate, begin time (32-bit words each), then the key
// stream. Whatever is read is then used the way the evaluation uses it.
#include "Runtime/AnimationEvaluation/AnimationEvaluation.h"
#include "Runtime/AnimationEvaluation/BlobTransfer.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Serialize/CacheReader.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace vudarav::blobfuzz
{
bool Silence(const LogEntry&, void*)
{
    return true;
}
// Corrupt data is expected here: its messages stay off standard output.
bool SwallowConsole(int32_t, const char*, va_list)
{
    return false;
}

template<class T>
void ReadRecord(T& record, const uint8_t* data, size_t size, uint8_t flags, memory::Allocator& allocator)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    MemoryCacheReader reader(bytes);
    if (flags & 1)
    {
        TypeTree tree;
        TypeTreeTransfer generator(tree, 0, nullptr, 0);
        T shape;
        TransferBlob(generator, shape, "Base", allocator);
        tree.NodeAt(0).m_Version = static_cast<int16_t>(1 + ((flags >> 2) & 3));
        SafeReadTransfer transfer;
        transfer.SetupRead(tree.Root(), 0, bytes.size(), (flags & 2) ? kByteSwapped : 0, kMemTempAlloc).Init(reader, 0, bytes.size());
        TransferBlob(transfer, record, "Base", allocator);
        transfer.GetStream().End();
    }
    else if (flags & 2)
    {
        StreamedReadSwappedTransfer transfer(0);
        transfer.GetStream().Init(reader, 0, bytes.size());
        TransferBlob(transfer, record, "Base", allocator);
        transfer.GetStream().End();
    }
    else
    {
        StreamedReadTransfer transfer(0);
        transfer.GetStream().Init(reader, 0, bytes.size());
        TransferBlob(transfer, record, "Base", allocator);
        transfer.GetStream().End();
    }
}

void UseSkeleton(const Skeleton& skeleton, memory::Allocator& allocator)
{
    if (!IsValidSkeleton(skeleton) || skeleton.m_Count == 0)
        return;
    SkeletonPose* local = CreateSkeletonPose(skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(skeleton, allocator);
    SkeletonPoseComputeGlobal(skeleton, *local, *global);
    const int32_t last = static_cast<int32_t>(skeleton.m_Count - 1);
    SkeletonPoseComputeLocal(skeleton, *global, *local, last, 0);
    for (int32_t node = 0; node <= last; ++node)
        SetMuscleValues(skeleton, *local, GetMuscleValues(skeleton, *local, node), node);
}

uint32_t Word(const uint8_t*& cursor, const uint8_t* end)
{
    uint32_t word = 0;
    if (end - cursor >= 4)
    {
        std::memcpy(&word, cursor, 4);
        cursor += 4;
    }
    return word;
}

void SampleClip(const uint8_t* data, size_t size, memory::Allocator& allocator)
{
    const uint8_t* cursor = data;
    const uint8_t* end = data + size;
    Clip clip;
    clip.m_StreamedClip.curveCount = Word(cursor, end) % 64;
    clip.m_DenseClip.m_CurveCount = Word(cursor, end) % 16;
    clip.m_DenseClip.m_FrameCount = static_cast<int32_t>(Word(cursor, end)) % 64;
    const uint32_t rate = Word(cursor, end);
    const uint32_t begin = Word(cursor, end);
    std::memcpy(&clip.m_DenseClip.m_SampleRate, &rate, 4);
    std::memcpy(&clip.m_DenseClip.m_BeginTime, &begin, 4);
    const uint32_t constants = Word(cursor, end) % 16;

    // Dense samples and constants are plain numbers; the frame count and curve counts decide
    // how many the clip claims, the words left decide how many it holds.
    std::vector<float> samples(static_cast<size_t>(Word(cursor, end) % 1024), 0.5f);
    std::vector<float> constantValues(constants, 2.0f);
    std::vector<uint32_t> stream;
    while (end - cursor >= 4)
        stream.push_back(Word(cursor, end));
    clip.m_StreamedClip.m_DataCount = static_cast<uint32_t>(stream.size());
    clip.m_StreamedClip.data.Set(stream.empty() ? nullptr : stream.data());
    clip.m_DenseClip.m_SampleArrayCount = static_cast<uint32_t>(samples.size());
    clip.m_DenseClip.m_SampleArray.Set(samples.empty() ? nullptr : samples.data());
    clip.m_ConstantClip.m_DataCount = constants;
    clip.m_ConstantClip.data.Set(constantValues.empty() ? nullptr : constantValues.data());

    if (!ValidateClip(clip))
        return;
    ClipMemory* memory = CreateClipMemory(clip, GetClipCurveCount(clip), allocator);
    ClipOutput* output = CreateClipOutput(clip, allocator);
    const float times[] = {0.0f, 1.0f, 0.5f, 0.5f, -1.0f, 1e30f, stream.empty() ? 0.0f : static_cast<float>(stream.back() & 0xFF) * 0.01f};
    for (float time : times)
        EvaluateClip(clip, time, *memory, *output);
}
} // namespace vudarav::blobfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vudarav;
    using namespace vudarav::blobfuzz;
    static const bool once = (AddLogListener(&Silence, nullptr), SetConsoleHook(&SwallowConsole), RegisterAvatarConstantRenames(), true);
    (void)once;
    if (size < 2)
        return 0;
    const uint8_t flags = data[1];
    const uint8_t* payload = data + 2;
    const size_t length = size - 2;
    if (length == 0)
        return 0;
    memory::ChainedAllocator allocator(4096);
    switch (data[0] % 6)
    {
        case 0:
        {
            Skeleton skeleton;
            ReadRecord(skeleton, payload, length, flags, allocator);
            UseSkeleton(skeleton, allocator);
            break;
        }
        case 1:
        {
            Human human;
            ReadRecord(human, payload, length, flags, allocator);
            if (!human.m_Skeleton.IsNull())
                UseSkeleton(*human.m_Skeleton, allocator);
            break;
        }
        case 2:
        {
            AvatarConstant avatar;
            ReadRecord(avatar, payload, length, flags, allocator);
            if (!avatar.m_AvatarSkeleton.IsNull())
                UseSkeleton(*avatar.m_AvatarSkeleton, allocator);
            break;
        }
        case 3:
        {
            AvatarMemory memory;
            ReadRecord(memory, payload, length, flags, allocator);
            size_t cloned = 0;
            CloneAvatarMemory(memory, allocator, cloned);
            break;
        }
        case 4:
        {
            ControllerMemory memory;
            ReadRecord(memory, payload, length, flags, allocator);
            size_t cloned = 0;
            CloneControllerMemory(memory, allocator, cloned);
            break;
        }
        default: SampleClip(payload, length, allocator); break;
    }
    return 0;
}
