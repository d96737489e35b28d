// The asynchronous upload of streamed texture pixels: the request record a texture fills on the
// loading thread (what to read from which resource file, and how to convert and upload it) and
// the process-wide manager that reads the bytes into a ring with the asynchronous file reader,
// converts them on a job where needed and uploads them a time slice at a time. Threads: requests
// are queued from the loading thread (lock-free queue, atomic count); the file reader's thread
// only completes read slots; polling, issuing, ring changes and uploads run where the device
// executes (the render thread of a threaded device). A request belongs to its texture until the
// manager reports it done (its sequence moved on).
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/JobTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class AsyncReadManager;
class AtomicQueue;
class AtomicStack;
struct AtomicNode;
class GfxDevice;
class Object;
class Texture;

// The packed flag word: bits 0-7 mip count, 8-13 anisotropy, 14-17 dimension, 18-21 usage mode,
// 22-24 filter, 25-26 wrap, 27-28 colour space; bit 29 conversion needed, bit 30 an unscaled copy,
// bit 31 has a mip chain.
enum : uint32_t
{
    kAsyncUploadConvert = 1u << 29,
    kAsyncUploadUnscaledCopy = 1u << 30,
    kAsyncUploadHasMipMap = 1u << 31,
};

// One image laid in the ring after the file bytes of a converted request.
struct AsyncUploadImage
{
    uint8_t* data = nullptr;
    size_t size = 0;
    int32_t width = 0, height = 0, mipCount = 1, format = 0;
};

// Everything of a request but its sequence, so that a pooled record is cleared for its next
// use in one assignment while waiters of its last use may still read the sequence.
struct AsyncUploadRequestFields
{
    // The texture's part.
    TextureID textureID = 0;
    core::string name; // given to the device texture after the upload
    int32_t dataWidth = 0, dataHeight = 0;
    int32_t argumentA = 0, argumentB = 0;
    float mipBias = 0.0f;
    uint32_t flags = 0;
    uint32_t uploadFlags = 1; // passed to the device's upload calls
    Texture* owner = nullptr;
    // The class's part: where the pixels lie and what they are. The file read is dataSize x
    // imageCount bytes. sliceSize is one element's bytes: a face of a cube map (with imageCount
    // 1 and dataSize all six faces), a slice of a 2D array, a face of a cube-map array; depth is
    // the 3D depth, the 2D array's element count or the cube-map array's cube count.
    int32_t format = 0;
    core::string path;
    uint32_t offset = 0;
    int32_t width = 0, height = 0, depth = 1;
    int32_t masterTextureLimit = 0;
    uint64_t dataSize = 0;
    uint64_t sliceSize = 0;
    int32_t imageCount = 1;
    int32_t mipCount = 1;
    // The converted sources of a texture the device cannot take as stored.
    int32_t scaledWidth = 0, scaledHeight = 0, scaledFormat = 0;
    uint64_t scaledSize = 0;
    int32_t paddedWidth = 0, paddedHeight = 0;
    uint64_t paddedSize = 0;
    TextureID unscaledTextureID = 0;
    // An optional heap buffer (label texture) uploaded instead of the ring data, freed after it.
    uint8_t* separateBuffer = nullptr;
    size_t separateSize = 0;

    // The manager's part.
    uint8_t* data = nullptr; // the file bytes, inside the ring
    AsyncUploadImage convertedImage, paddedImage;
    uint64_t reservedSize = 0;
    JobFence conversionFence;
    bool jobStarted = false;
    bool failed = false; // its read failed: finished without an upload

    uint32_t GetDimension() const { return (flags >> 14) & 0xF; }
};

struct AsyncUploadRequest : AsyncUploadRequestFields
{
    // Starts at 1; moves on each time the request finishes, which is what waiters watch.
    std::atomic<uint32_t> sequence{ 0 };
};

// The ring the file bytes are read into: reservations never straddle the end, and are released
// in the order they were made. Positions change only on the device's thread; they are atomic so
// that diagnostics may read them anywhere.
class AsyncUploadRing
{
public:
    AsyncUploadRing() = default;
    ~AsyncUploadRing() { Free(); }
    AsyncUploadRing(const AsyncUploadRing&) = delete;
    AsyncUploadRing& operator=(const AsyncUploadRing&) = delete;

    // Capacity: the smallest power of two not below size; 16-byte aligned storage.
    void Allocate(size_t size);
    void Free();
    // Null when there is no room for n bytes now.
    uint8_t* Reserve(size_t n);
    void Release(size_t n);

    bool Exists() const { return m_Buffer != nullptr; }
    size_t GetCapacity() const { return m_Capacity; }
    size_t GetReadPosition() const { return m_Read.load(std::memory_order_relaxed); }
    size_t GetWritePosition() const { return m_Write.load(std::memory_order_relaxed); }
    uint8_t* GetBuffer() const { return m_Buffer; }

private:
    uint8_t* m_Buffer = nullptr;
    size_t m_Capacity = 0;
    std::atomic<size_t> m_Read{ 0 }, m_Write{ 0 }, m_EndMark{ 0 };
    std::atomic<int32_t> m_Wrapped{ 0 };
};

class AsyncUploadManager
{
public:
    static constexpr int kSlotCount = 32;

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Loading thread.
    AsyncUploadRequest* AllocateRequest(int32_t argumentA, int32_t argumentB);
    // Returns the sequence the texture keeps; the request is done once its sequence differs.
    uint32_t QueueRequest(AsyncUploadRequest* request);
    bool IsRequestDone(const AsyncUploadRequest* request, uint32_t sequence) const;
    // The pending (request, sequence) of a texture; false for other objects and for textures
    // with nothing pending.
    bool GetTextureRequest(const Object* object, AsyncUploadRequest*& request, uint32_t& sequence) const;

    // The device's thread. One time-sliced step: poll reads, upload ready requests until the
    // slice is spent (stopping after the awaited texture's), keep the ring, issue reads.
    void Process(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB, TextureID awaited);
    // Until the request is done: a 2 ms step with the texture as the awaited one, then, while
    // work is queued, a wait for the read that would be polled next.
    void WaitForRequest(GfxDevice& device, TextureID texture, const AsyncUploadRequest* request, uint32_t sequence, int32_t bufferSizeMB);
    void WaitForUploadInFlight();

    // The clock the slices are measured on (seconds; the launch clock unless set) and the file
    // reader (the process's unless set).
    void SetClock(double (*now)()) { m_Now = now; }
    void SetFileReader(AsyncReadManager* reader) { m_Reader = reader; }

    // Diagnostics.
    const AsyncUploadRing& GetRing() const { return m_Ring; }
    size_t GetRingSize() const { return m_RingSize; }
    size_t GetRequiredSize() const { return m_RequiredSize; }
    size_t GetHighWaterSize() const { return m_HighWaterSize; }
    uint32_t GetIssuedCount() const { return m_Issued.load(std::memory_order_relaxed); }
    uint32_t GetCompletedCount() const { return m_Completed.load(std::memory_order_relaxed); }
    uint32_t GetQueuedCount() const { return m_Queued.load(std::memory_order_relaxed); }
    int GetPollIndex() const { return m_PollIndex; }

private:
    struct Slot;

    void PollReads(GfxDevice& device);
    void IssueReads();
    void MaintainRing(int32_t bufferSizeMB);
    bool Upload(GfxDevice& device, AsyncUploadRequest& request);
    void Finish(AsyncUploadRequest& request);
    void StartConversion(AsyncUploadRequest& request);
    void FinishConversion(AsyncUploadRequest& request);
    AtomicNode* TakeNode();
    AsyncReadManager& Reader();

    AtomicQueue* m_ToRead = nullptr;
    AtomicQueue* m_Ready = nullptr;
    AtomicStack* m_FreeNodes = nullptr;
    AtomicStack* m_FreeRequests = nullptr; // nodes whose data[0] is a free request
    AtomicStack* m_FreeRequestNodes = nullptr;
    Slot* m_Slots = nullptr;
    AsyncUploadRequest* m_NotFitted = nullptr;
    AsyncUploadRing m_Ring;
    std::atomic<uint32_t> m_Issued{ 0 }, m_Completed{ 0 }, m_Queued{ 0 };
    size_t m_RingSize = 0, m_RequiredSize = 0, m_HighWaterSize = 0;
    int m_PollIndex = 0, m_IssueIndex = 0;
    double (*m_Now)() = nullptr;
    AsyncReadManager* m_Reader = nullptr;
};

// The process's manager (made on first use), or the one a test put in its place.
AsyncUploadManager* GetAsyncUploadManager();
// Returns the manager it replaces; null puts the process's back.
AsyncUploadManager* SetAsyncUploadManager(AsyncUploadManager* manager);
// Points the device base's RunAsyncUploads and FinishAsyncUploads at the manager.
void InstallAsyncUploadDeviceServices();

// The upload buffer size (MB) of the quality level in force, which a texture that must finish
// its upload at once hands to the device. The quality settings sit above this library: the
// Player installs the query. Without one the size is 4 MB, the default level's. Main thread.
typedef int32_t (*AsyncUploadBufferSizeQuery)();
// Answers the query it replaces.
AsyncUploadBufferSizeQuery SetAsyncUploadBufferSizeQuery(AsyncUploadBufferSizeQuery query);
int32_t GetCurrentAsyncUploadBufferSizeMB();
