/*
 * Streams texture data from files through one ring buffer to the graphics device. A queued request
 * waits until IssueReads finds it a slot and ring space; PollReads passes finished reads on, and
 * Process uploads them within a time slice. Finish then gives back the ring bytes, bumps the
 * request's sequence, which is how waiters learn it is done, and pools the record. Slots are
 * filled, polled and finished in one order, because the ring can only release bytes in the order
 * it reserved them. Requests that need conversion carry room for the results behind their file
 * bytes.
 */
#include "Runtime/Textures/AsyncUploadManager.h"

#include "Runtime/Core/AsyncReadManager.h"
#include "Runtime/Core/LaunchClock.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <new>

namespace asyncupload_detail
{
constexpr int kNodesUpFront = 32;
constexpr size_t kMegabyte = size_t(1) << 20;

// The node is built in raw memory from AllocateMemory, so it must be given back with FreeMemory
// under the same label, not with delete.
AtomicNode* NewNode()
{
    void* memory = AllocateMemory(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__);
    return new (memory) AtomicNode{ nullptr, { nullptr, nullptr, nullptr } };
}

// Frees the nodes but not what their data points at. The next pointer is read before the node that
// holds it is freed.
void FreeNodes(AtomicStack* stack)
{
    for (AtomicNode* node = stack->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        FreeMemory(node, kMemThread);
        node = next;
    }
}

// Gives the smallest power of two not below n: 5 becomes 8, 8 stays 8, and 0 gives 1.
size_t RoundUpToPowerOfTwo(size_t n)
{
    size_t capacity = 1;
    while (capacity < n)
        capacity <<= 1;
    return capacity;
}

// Metal makes every kind; an OpenGL device only what its extensions report.
bool DeviceMakes(const GfxDevice& device, bool glSupport)
{
    return device.GetRenderer() == kRendererMetal || glSupport;
}

// Made on first use rather than by a static constructor (its queues allocate), destroyed at
// static clean-up.
AsyncUploadManager& ProcessManager()
{
    static AsyncUploadManager manager;
    return manager;
}
// Null means that the process-wide manager is in use.
AsyncUploadManager* s_Manager = nullptr;
AsyncUploadBufferSizeQuery s_BufferSizeQuery = nullptr;
constexpr int32_t kDefaultLevelBufferSizeMB = 4;

void RunOnDevice(GfxDevice& device, int timeSliceMs, int bufferSizeMB, uint32_t awaited)
{
    GetAsyncUploadManager()->Process(device, timeSliceMs, bufferSizeMB, static_cast<TextureID>(awaited));
}

// The sequence travels through the device service as an int and is cast back, which restores the
// same 32-bit value for the comparison with the request's own.
void FinishOnDevice(GfxDevice& device, uint32_t texture, const AsyncUploadRequest* request, int sequence, int bufferSizeMB)
{
    GetAsyncUploadManager()->WaitForRequest(device, static_cast<TextureID>(texture), request, static_cast<uint32_t>(sequence), bufferSizeMB);
}

// Fills the scaled and padded images of a request from its file bytes. It runs on a worker or
// inline from StartConversion, after the read is done and before Upload reads the results.
void ConvertJob(void* data)
{
    AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(data);
    if (request.width == 0 || request.height == 0)
        return;
    const MemLabelIdentifier label = kMemTexture;
    const TextureFormat format = static_cast<TextureFormat>(request.format);
    const int32_t images = std::max(request.imageCount, 1);
    // Wraps a stretch of the ring as texture data that allocates no pixels of its own. The total
    // includes the format's padding, so the end pointer lies past the last image's bytes.
    const auto view = [&](uint8_t* bytes, int32_t w, int32_t h, TextureFormat f, size_t imageSize, int32_t mips, size_t total) {
        SharedTextureData* d = ORVEX_NEW(SharedTextureData, label)(label, w, h, f, imageSize, images, mips, SharedTextureData::kNoMemory);
        d->AdoptExternalData(bytes, bytes + total);
        return d;
    };
    const uint64_t fileBytes = request.dataSize * uint64_t(images);
    SharedTextureData* source = view(request.data, request.width, request.height, format, size_t(request.dataSize), request.mipCount,
                                     size_t(fileBytes + GetTexturePaddingBytes(format)));
    const AsyncUploadImage& c = request.convertedImage;
    const AsyncUploadImage& p = request.paddedImage;
    // With this usage there is no scaled image and the builder gets null; Upload then takes the
    // padded image for the main texture.
    const bool alwaysPadded = ((request.flags >> 18) & 0xF) == Texture::kUsageAlwaysPadded;
    SharedTextureData* scaled = alwaysPadded ? nullptr
                                             : view(c.data, c.width, c.height, static_cast<TextureFormat>(c.format), size_t(request.scaledSize),
                                                    c.mipCount, c.size + GetTexturePaddingBytes(static_cast<TextureFormat>(c.format)));
    SharedTextureData* padded = view(p.data, p.width, p.height, format, size_t(request.paddedSize), p.mipCount, p.size + GetTexturePaddingBytes(format));
    BuildConvertedUploadImages(*source, scaled, *padded);
    // Lets go of the wrappers only; the converted pixels stay in the ring for Upload.
    source->Release();
    if (scaled != nullptr)
        scaled->Release();
    padded->Release();
}
} // namespace asyncupload_detail

using namespace asyncupload_detail;

AsyncUploadManager* GetAsyncUploadManager()
{
    return s_Manager != nullptr ? s_Manager : &ProcessManager();
}

// Returns the manager in use until now, which is the process-wide one if none was set, so a caller
// can hand the result back later to restore it.
AsyncUploadManager* SetAsyncUploadManager(AsyncUploadManager* manager)
{
    AsyncUploadManager* previous = GetAsyncUploadManager();
    s_Manager = manager;
    return previous;
}

AsyncUploadBufferSizeQuery SetAsyncUploadBufferSizeQuery(AsyncUploadBufferSizeQuery query)
{
    const AsyncUploadBufferSizeQuery previous = s_BufferSizeQuery;
    s_BufferSizeQuery = query;
    return previous;
}

int32_t GetCurrentAsyncUploadBufferSizeMB() { return s_BufferSizeQuery != nullptr ? s_BufferSizeQuery() : kDefaultLevelBufferSizeMB; }

void InstallAsyncUploadDeviceServices()
{
    GetGfxDeviceServices().runAsyncUploads = &RunOnDevice;
    GetGfxDeviceServices().finishAsyncUploads = &FinishOnDevice;
}

// ---- Ring ------------------------------------------------------------------------------------

void AsyncUploadRing::Allocate(size_t size)
{
    // Drops the old buffer and resets every position, so no request may still hold ring bytes.
    // MaintainRing calls this only when all issued requests are completed.
    Free();
    // The capacity is at least 16 bytes and a power of two: a request for 5 MB allocates 8 MB.
    m_Capacity = RoundUpToPowerOfTwo(std::max<size_t>(size, 16));
    m_Buffer = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemGfxDevice, m_Capacity, 16));
}

void AsyncUploadRing::Free()
{
    if (m_Buffer != nullptr)
        ORVEX_FREE(kMemGfxDevice, m_Buffer);
    m_Buffer = nullptr;
    m_Capacity = 0;
    m_Read = 0;
    m_Write = 0;
    m_EndMark = 0;
    m_Wrapped = 0;
}

// Hands out n contiguous bytes, or null if they don't fit now. With capacity 1024, read at 600 and
// write at 900, asking for 200 finds 124 at the tail and 600 at the head: the end mark becomes
// 900, write becomes 200 and the result is the start of the buffer.
uint8_t* AsyncUploadRing::Reserve(size_t n)
{
    if (m_Buffer == nullptr)
        return nullptr;
    const size_t read = m_Read.load(), write = m_Write.load();
    size_t room = 0, position = write;
    bool wrap = false;
    // Once wrapped, the free bytes lie between write and read. One is held back so that write
    // stays behind read: read 100 and write 40 leave 59.
    if (m_Wrapped.load() == 1)
        room = read > write ? read - write - 1 : 0;
    else if (read <= write)
    {
        // Equal positions mean an empty ring, so its whole capacity counts as room at the head.
        const size_t head = read < write ? read : m_Capacity;
        const size_t tail = m_Capacity - write;
        // The tail is preferred. If the head is too short as well, the tail's room is kept and the
        // check below turns the request down.
        if (tail >= n || head < n)
            room = tail;
        else
        {
            // The tail is too short but the head has room: the reservation starts over at 0.
            room = head;
            position = 0;
            wrap = true;
        }
    }
    if (room < n)
        return nullptr;
    if (wrap && write != 0)
    {
        // The end mark tells Release where the live bytes of the tail stop; the bytes from there
        // to the capacity are skipped.
        m_EndMark.store(write);
        m_Write.store(0);
        m_Wrapped.fetch_add(1);
    }
    m_Write.store(position + n);
    return m_Buffer + position;
}

// Takes a byte count and no pointer, so it frees the oldest reservation: callers must release in
// the order they reserved, with the same sizes.
void AsyncUploadRing::Release(size_t n)
{
    const size_t write = m_Write.load();
    // Everything up to the end mark is released, so the oldest live bytes now start at 0. With
    // read and end mark at 900, releasing 200 first moves read to 0 and then to 200.
    if (m_Wrapped.load() == 1 && m_Read.load() >= m_EndMark.load() && write != 0)
    {
        m_Read.store(0);
        m_Wrapped.fetch_sub(1);
    }
    const size_t limit = m_Wrapped.load() == 1 ? m_EndMark.load() : write;
    // The limit keeps read from passing the end of the live bytes.
    m_Read.store(std::min(m_Read.load() + n, limit));
}

// ---- Manager ---------------------------------------------------------------------------------

struct AsyncUploadManager::Slot
{
    // The reader is given this command by reference and its status is polled here, so a slot must
    // stay in place while its read is running.
    AsyncReadCommand command;
    AsyncUploadRequest* request = nullptr;
    bool free = true;
};

AsyncUploadManager::AsyncUploadManager()
{
    m_ToRead = CreateAtomicQueue();
    m_Ready = CreateAtomicQueue();
    m_FreeNodes = CreateAtomicStack();
    m_FreeRequests = CreateAtomicStack();
    m_FreeRequestNodes = CreateAtomicStack();
    for (int i = 0; i < 2 * kNodesUpFront; ++i)
        m_FreeNodes->Push(NewNode());
    for (int i = 0; i < kNodesUpFront; ++i)
    {
        // A pooled request sits in a node of its own. AllocateRequest parks the emptied node in
        // m_FreeRequestNodes and Finish takes one from there to pool the record again.
        AtomicNode* node = NewNode();
        node->SetData(0, ORVEX_NEW(AsyncUploadRequest, kMemGfxDevice)());
        m_FreeRequests->Push(node);
    }
    m_Slots = new Slot[kSlotCount];
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads still running use the commands in the slots, so they are waited for before the slots
    // are deleted.
    for (int i = 0; i < kSlotCount; ++i)
        if (!m_Slots[i].free)
            Reader().WaitForCompletion(m_Slots[i].command);
    delete[] m_Slots;
    for (AtomicNode* node = m_FreeRequests->PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        ORVEX_DELETE(static_cast<AsyncUploadRequest*>(node->GetData(0)), kMemGfxDevice);
        FreeMemory(node, kMemThread);
        node = next;
    }
    // Requests still queued belong to their textures' loads, which outlive no manager here.
    while (AtomicNode* node = m_ToRead->Dequeue())
        FreeMemory(node, kMemThread);
    while (AtomicNode* node = m_Ready->Dequeue())
        FreeMemory(node, kMemThread);
    DestroyAtomicQueue(m_ToRead);
    DestroyAtomicQueue(m_Ready);
    FreeNodes(m_FreeNodes);
    FreeNodes(m_FreeRequestNodes);
    DestroyAtomicStack(m_FreeNodes);
    DestroyAtomicStack(m_FreeRequests);
    DestroyAtomicStack(m_FreeRequestNodes);
}

AsyncReadManager& AsyncUploadManager::Reader()
{
    return m_Reader != nullptr ? *m_Reader : GetAsyncReadManager();
}

// Falls back to a new node when the pool is empty, so running out of pooled nodes does not hold up
// a request.
AtomicNode* AsyncUploadManager::TakeNode()
{
    AtomicNode* node = m_FreeNodes->Pop();
    return node != nullptr ? node : NewNode();
}

AsyncUploadRequest* AsyncUploadManager::AllocateRequest(int32_t argumentA, int32_t argumentB)
{
    AsyncUploadRequest* request = nullptr;
    if (AtomicNode* node = m_FreeRequests->Pop())
    {
        request = static_cast<AsyncUploadRequest*>(node->GetData(0));
        m_FreeRequestNodes->Push(node);
    }
    else
    {
        request = ORVEX_NEW(AsyncUploadRequest, kMemGfxDevice)();
        m_FreeRequestNodes->Push(NewNode()); // the node it goes back to the pool with
    }
    // A recycled record keeps only its sequence, which waiters of its last use compare with.
    static_cast<AsyncUploadRequestFields&>(*request) = AsyncUploadRequestFields();
    // A fresh record starts at 1, and one whose count has wrapped round to 0 is moved on to 1, so
    // 0 is not handed out as a sequence.
    if (request->sequence.load() == 0)
        request->sequence.store(1);
    request->argumentA = argumentA;
    request->argumentB = argumentB;
    return request;
}

uint32_t AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    // Read before the request is enqueued: after that it may be processed and its sequence bumped,
    // and the caller would wait for the wrong use of the record.
    const uint32_t sequence = request->sequence.load();
    AtomicNode* node = TakeNode();
    node->SetData(0, request);
    m_ToRead->Enqueue(node);
    m_Queued.fetch_add(1);
    return sequence;
}

// Any difference counts as done, so the answer stays right after the record is reused. If the
// caller holds 7 and the record says 8 or 9, its upload is over. A null request counts as done
// too.
bool AsyncUploadManager::IsRequestDone(const AsyncUploadRequest* request, uint32_t sequence) const
{
    return request == nullptr || request->sequence.load() != sequence;
}

bool AsyncUploadManager::GetTextureRequest(const Object* object, AsyncUploadRequest*& request, uint32_t& sequence) const
{
    const Texture* texture = dynamic_cast<const Texture*>(object);
    if (texture == nullptr || !texture->GetPendingAsyncUpload(request, sequence))
        return false;
    return true;
}

// Ends a request, uploaded or failed. The sequence is bumped before the record is pooled, so its
// next user reads a new value and waiters of this use see it as done. The request must not be
// touched after this call.
void AsyncUploadManager::Finish(AsyncUploadRequest& request)
{
    m_Ring.Release(size_t(request.reservedSize));
    request.reservedSize = 0;
    m_Completed.fetch_add(1);
    request.sequence.fetch_add(1);
    AtomicNode* node = m_FreeRequestNodes->Pop();
    if (node == nullptr)
        node = NewNode();
    node->SetData(0, &request);
    m_FreeRequests->Push(node);
}

// Without workers the conversion runs here and the fence stays unset, which PollReads takes as
// finished.
void AsyncUploadManager::StartConversion(AsyncUploadRequest& request)
{
    request.jobStarted = true;
    if (!HasJobQueue() || GetJobWorkerCount() == 0)
        ConvertJob(&request);
    else
        ScheduleJob(request.conversionFence, &ConvertJob, &request);
}

// Waits for the job if one was scheduled. Requests without a conversion have no fence and pass
// straight through.
void AsyncUploadManager::FinishConversion(AsyncUploadRequest& request)
{
    if (request.conversionFence.HasFence())
        SyncFence(request.conversionFence);
    request.conversionFence.Clear();
}

// Moves finished reads to the ready queue in the order they were issued. It stops at the first
// slot that is free, still reading or still converting, so a later read that finishes early waits
// for those before it.
void AsyncUploadManager::PollReads(GfxDevice& /*device*/)
{
    for (int polled = 0; polled < kSlotCount; ++polled)
    {
        Slot& slot = m_Slots[m_PollIndex];
        // Slots are filled in the same circular order, so a free one here means that no read is
        // outstanding.
        if (slot.free)
            return;
        const int32_t status = slot.command.status.load();
        if (status == kAsyncReadInProgress)
            return;
        AsyncUploadRequest& request = *slot.request;
        if (status == kAsyncReadDone)
        {
            if (request.flags & kAsyncUploadConvert)
            {
                // The slot is visited again on later polls while its job runs; the flag keeps the
                // job from being started twice.
                if (!request.jobStarted)
                    StartConversion(request);
                if (request.conversionFence.HasFence() && !IsFenceDone(request.conversionFence))
                    return;
            }
            AtomicNode* node = TakeNode();
            node->SetData(0, &request);
            m_Ready->Enqueue(node);
        }
        else
        {
            PrintToConsole("async texture load: failed to load %s from %s\n", request.name.c_str(), request.path.c_str());
            // Finished behind the requests read before it: its ring bytes are released in
            // reservation order, so an earlier request's bytes cannot be handed out again while
            // they still wait for their upload.
            request.failed = true;
            AtomicNode* node = TakeNode();
            node->SetData(0, &request);
            m_Ready->Enqueue(node);
        }
        // Only the slot is free for another read now; the request keeps its ring bytes until
        // Finish.
        slot.free = true;
        slot.request = nullptr;
        m_PollIndex = (m_PollIndex + 1) % kSlotCount;
    }
}

// Starts reads for queued requests until the queue is empty, the next slot is busy or the ring has
// no room. The request that could not be placed is kept in m_NotFitted.
void AsyncUploadManager::IssueReads()
{
    if (!m_Ring.Exists())
        return;
    // The request left over from the last call goes first, so it keeps its place ahead of the
    // queue.
    AsyncUploadRequest* request = m_NotFitted;
    m_NotFitted = nullptr;
    const auto next = [this]() -> AsyncUploadRequest* {
        AtomicNode* node = m_ToRead->Dequeue();
        if (node == nullptr)
            return nullptr;
        AsyncUploadRequest* r = static_cast<AsyncUploadRequest*>(node->GetData(0));
        m_FreeNodes->Push(node);
        return r;
    };
    if (request == nullptr)
        request = next();
    while (request != nullptr)
    {
        Slot& slot = m_Slots[m_IssueIndex];
        if (!slot.free)
        {
            m_NotFitted = request;
            return;
        }
        const TextureFormat format = static_cast<TextureFormat>(request->format);
        const uint64_t fileBytes = request->dataSize * uint64_t(std::max(request->imageCount, 1));
        uint64_t size = fileBytes + GetTexturePaddingBytes(format);
        const bool converted = (request->flags & kAsyncUploadConvert) != 0;
        const int32_t images = std::max(request->imageCount, 1);
        const uint64_t convertedBytes = converted ? request->scaledSize * images + GetTexturePaddingBytes(static_cast<TextureFormat>(request->scaledFormat)) : 0;
        const uint64_t paddedBytes = converted ? request->paddedSize * images + GetTexturePaddingBytes(format) : 0;
        // The sum covers file bytes, scaled images and padded images, each with its padding,
        // rounded up to a multiple of 4 so that the next reservation stays aligned: 1001 becomes
        // 1004.
        size = (size + convertedBytes + paddedBytes + 3) & ~uint64_t(3);
        // Notes the size for MaintainRing, which makes a larger ring once the issued requests are
        // done. Until then the request waits in m_NotFitted.
        if (size >= m_RingSize)
            m_RequiredSize = std::max<size_t>(m_RequiredSize, size_t(size));
        uint8_t* data = m_Ring.Reserve(size_t(size));
        if (data == nullptr)
        {
            m_NotFitted = request;
            return;
        }
        // Finish releases exactly this rounded size, which keeps the ring's positions in step with
        // what was reserved.
        request->reservedSize = size;
        request->data = data;
        if (converted)
        {
            const bool mips = (request->flags & kAsyncUploadHasMipMap) != 0;
            // The scaled images start behind the file bytes and their padding, and the padded
            // images behind the scaled ones. The offsets must add up in the same way as the size
            // above.
            uint8_t* after = data + fileBytes + GetTexturePaddingBytes(format);
            request->convertedImage = { after, size_t(request->scaledSize * images), request->scaledWidth, request->scaledHeight,
                                        mips ? CalculateMipMapCount3D(request->scaledWidth, request->scaledHeight, 1) : 1, request->scaledFormat };
            request->paddedImage = { after + convertedBytes, size_t(request->paddedSize * images), request->paddedWidth, request->paddedHeight,
                                     mips ? CalculateMipMapCount3D(request->paddedWidth, request->paddedHeight, 1) : 1, request->format };
        }
        slot.free = false;
        slot.request = request;
        slot.command.path = request->path;
        slot.command.offset = request->offset;
        // Only the file's own bytes are read; the padding and the converted images are not part of
        // the file.
        slot.command.size = fileBytes;
        slot.command.buffer = data;
        Reader().Request(slot.command);
        m_Issued.fetch_add(1);
        m_IssueIndex = (m_IssueIndex + 1) % kSlotCount;
        request = next();
    }
}

// Frees or enlarges the ring, and only when no issued request is unfinished, since both replace
// memory that reads, jobs and uploads point into.
void AsyncUploadManager::MaintainRing(int32_t bufferSizeMB)
{
    if (m_Issued.load() != m_Completed.load())
        return;
    // The exchange succeeds only if as many requests were queued as issued, and it resets the
    // count in the same step. With 5 queued and 3 issued and completed it fails, and the ring is
    // kept for the other 2.
    uint32_t expected = m_Issued.load();
    if (m_Queued.compare_exchange_strong(expected, 0))
    {
        // Everything queued is done: an idle manager holds no memory.
        m_Ring.Free();
        m_RingSize = m_RequiredSize = 0;
        m_Issued = 0;
        m_Completed = 0;
        return;
    }
    // The ring must hold the configured size and the largest single request seen: with 4 MB
    // configured and a 10 MB request waiting, it grows to 10 MB. A negative setting counts as 0.
    m_RequiredSize = std::max(size_t(std::max(bufferSizeMB, 0)) * kMegabyte, m_RequiredSize);
    if (m_RingSize < m_RequiredSize)
    {
        m_RingSize = m_RequiredSize;
        m_Ring.Allocate(m_RingSize);
        m_HighWaterSize = std::max(m_HighWaterSize, m_RingSize);
    }
}

// Polls, uploads, maintains the ring and then issues reads. The ring is looked after before the
// reads because IssueReads does nothing without one, so a newly queued request has its read
// started here and is uploaded in a later call.
void AsyncUploadManager::Process(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB, TextureID awaited)
{
    double (*now)() = m_Now != nullptr ? m_Now : &GetElapsedSecondsSinceLaunch;
    const double start = now();
    const double slice = double(timeSliceMs) / 1000.0;
    PollReads(device);
    // The time is checked between requests, so a single large upload can run past the slice. A
    // slice of 0 uploads nothing but still polls and issues reads.
    while (now() - start < slice)
    {
        AtomicNode* node = m_Ready->Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(node->GetData(0));
        m_FreeNodes->Push(node);
        FinishConversion(request);
        // A failed read skips the upload but still goes through Finish, so its ring bytes are
        // released and its waiters wake.
        const bool uploaded = request.failed || Upload(device, request);
        if (request.separateBuffer != nullptr)
            ORVEX_FREE(kMemTexture, request.separateBuffer);
        request.separateBuffer = nullptr;
        if (!uploaded)
            ErrorString("AsyncResourceUpload failed.");
        if (!request.failed && !request.name.empty())
            device.SetTextureName(request.textureID, request.name.c_str());
        // Copied first, because Finish pools the record and it may then be given to another
        // request.
        const TextureID finished = request.textureID;
        Finish(request);
        if (awaited != 0 && finished == awaited)
            break;
    }
    MaintainRing(bufferSizeMB);
    IssueReads();
}

// Waits for the oldest read only, as PollReads cannot get past that slot before it is done.
void AsyncUploadManager::WaitForUploadInFlight()
{
    Slot& slot = m_Slots[m_PollIndex];
    if (!slot.free)
        Reader().WaitForCompletion(slot.command);
}

// Alternates 2 ms of processing with a wait for the oldest read until the request's sequence
// changes. It gives up when nothing is queued, since no further processing could then finish the
// request.
void AsyncUploadManager::WaitForRequest(GfxDevice& device, TextureID texture, const AsyncUploadRequest* request, uint32_t sequence,
                                        int32_t bufferSizeMB)
{
    while (!IsRequestDone(request, sequence))
    {
        Process(device, 2, bufferSizeMB, texture);
        if (IsRequestDone(request, sequence) || m_Queued.load() == 0)
            return;
        WaitForUploadInFlight();
    }
}

// Unpacks the request's flags and sends its pixels to the device. Mip count is in bits 0 to 7,
// anisotropy in 8 to 13, usage in 18 to 21, filter in 22 to 24, wrap mode in 25 and 26, and colour
// space in 27 and 28.
bool AsyncUploadManager::Upload(GfxDevice& device, AsyncUploadRequest& request)
{
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    const uint32_t flags = request.flags;
    const int32_t mips = int32_t(flags & 0xFF);
    const int32_t usage = int32_t((flags >> 18) & 0xF);
    const TextureColorSpace colorSpace = static_cast<TextureColorSpace>((flags >> 27) & 0x3);
    const bool hasMipMap = (flags & kAsyncUploadHasMipMap) != 0;
    const TextureFormat format = static_cast<TextureFormat>(request.format);
    // A separate buffer, if there is one, takes the place of the ring bytes and brings its own
    // size.
    const uint8_t* data = request.separateBuffer != nullptr ? request.separateBuffer : request.data;
    const size_t fileBytes = request.separateBuffer != nullptr ? request.separateSize : size_t(request.dataSize * uint64_t(std::max(request.imageCount, 1)));
    GLTextureSettings settings;
    settings.m_FilterMode = int32_t((flags >> 22) & 0x7);
    settings.m_Aniso = int32_t((flags >> 8) & 0x3F);
    settings.m_MipBias = request.mipBias;
    settings.m_WrapMode = int32_t((flags >> 25) & 0x3);
    const auto apply = [&](TextureID id, TextureDimension dimension, bool npot) {
        settings.Apply(id, device, dimension, hasMipMap, int32_t(colorSpace), 0, npot);
    };
    switch (request.GetDimension())
    {
        case kTexDim2D:
        {
            const auto upload = [&](TextureID id, const AsyncUploadImage& image) {
                device.DeleteTexture(id);
                device.UploadTexture2D(id, kTexDim2D, image.data, image.size, image.width, image.height, static_cast<TextureFormat>(image.format),
                                       image.mipCount, request.uploadFlags, usage, colorSpace);
                apply(id, kTexDim2D, !IsPowerOfTwoOrZero(image.width) || !IsPowerOfTwoOrZero(image.height));
            };
            if (flags & kAsyncUploadConvert)
            {
                // The main texture gets the scaled image, or the padded one if the usage demands
                // it; the unscaled copy gets the padded image in both cases.
                upload(request.textureID, usage == Texture::kUsageAlwaysPadded ? request.paddedImage : request.convertedImage);
                if (flags & kAsyncUploadUnscaledCopy)
                    upload(request.unscaledTextureID, request.paddedImage);
                return true;
            }
            const AsyncUploadImage image{ const_cast<uint8_t*>(data), fileBytes, request.width, request.height, mips, request.format };
            upload(request.textureID, image);
            if (flags & kAsyncUploadUnscaledCopy)
                upload(request.unscaledTextureID, image);
            return true;
        }
        case kTexDimCube:
        {
            // Without a slice size the data is split evenly over the six faces: 6144 bytes give
            // 1024 each.
            const size_t face = request.sliceSize != 0 ? size_t(request.sliceSize) : fileBytes / 6;
            device.DeleteTexture(request.textureID);
            device.UploadTextureCube(request.textureID, data, face, fileBytes, request.width, format, mips, request.uploadFlags, colorSpace);
            apply(request.textureID, kTexDimCube, false);
            return true;
        }
        case kTexDim3D:
            // A device that cannot make this kind is sent nothing, yet the result is true, so the
            // request finishes without an error. The two array kinds below do the same.
            if (DeviceMakes(device, caps.gl.has3DTextures))
            {
                device.UploadTexture3D(request.textureID, data, fileBytes, request.width, request.height, request.depth, format, mips, request.uploadFlags);
                apply(request.textureID, kTexDim3D, false);
            }
            return true;
        case kTexDim2DArray:
            if (DeviceMakes(device, caps.gl.has2DArrayTextures))
            {
                device.UploadTexture2DArray(request.textureID, data, size_t(request.sliceSize), request.width, request.height, request.depth, format,
                                            mips, request.uploadFlags, colorSpace);
                apply(request.textureID, kTexDim2DArray, false);
            }
            return true;
        case kTexDimCubeArray:
            if (DeviceMakes(device, caps.gl.hasCubeArrayTextures))
            {
                device.UploadTextureCubeArray(request.textureID, data, size_t(request.sliceSize), request.width, request.depth, format, mips,
                                              request.uploadFlags, colorSpace);
                apply(request.textureID, kTexDimCubeArray, false);
            }
            return true;
        // An unknown dimension uploads nothing; Process logs the error and still finishes the
        // request.
        default:
            return false;
    }
}
