/*
 * Checks that queued texture uploads reach the device with the right bytes and order, and that the
 * ring under them hands out and takes back room correctly. A request names a region of a temporary
 * file filled with a known pattern; the manager reads it through a real AsyncReadManager, and a
 * recording device copies what it is handed, so the two can be compared byte for byte. Slices are
 * measured on a test clock that stands still unless given a step. In the fixture tests the calling
 * thread plays the device's thread, so uploads happen only inside Process or a wait. The last test
 * queues on one thread and uploads on another.
 */
#include "Runtime/Textures/AsyncUploadManager.h"

#include "Runtime/Core/AsyncReadManager.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace asyncuploadtests_detail
{
constexpr size_t kMB = size_t(1) << 20;

// The texture tests' recording device with the cube kinds and the names given after uploads.
class AsyncUploadDevice : public texturetest::UploadRecordingDevice
{
public:
    std::vector<std::string> names;

    // The threaded test asks CreateGfxDevice for a threaded client around this device and casts
    // the result to GfxDeviceClient, so the device has to declare itself threadable.
    AsyncUploadDevice() { m_IsThreadable = true; }
    // Here size covers all six faces, so the whole cube is copied in one go. The copy is needed
    // because the ring bytes behind data are released for other reads after the upload.
    void UploadTextureCube(TextureID id, const uint8_t* data, size_t, size_t size, int width, TextureFormat format, int mipCount, uint32_t flags,
                           TextureColorSpace) override
    {
        Upload upload{ id, width, width, format, mipCount, std::vector<uint8_t>(data, data + size) };
        upload.kind = 'c';
        upload.flags = flags;
        uploads.push_back(std::move(upload));
    }
    // Takes one face's size, unlike the cube call, so the length is worked out: one cube of 8 x 8
    // RGBA32 faces gives 256 x 6 x 1 = 1536 bytes. A wrong cube count from the manager therefore
    // shows up as a wrong byte count too.
    void UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t faceSize, int width, int cubeCount, TextureFormat format, int mipCount,
                                uint32_t flags, TextureColorSpace) override
    {
        Upload upload{ id, width, width, format, mipCount, std::vector<uint8_t>(data, data + faceSize * 6 * size_t(cubeCount)) };
        upload.kind = 'C';
        upload.depth = cubeCount;
        upload.flags = flags;
        uploads.push_back(std::move(upload));
    }
    void SetTextureName(TextureID, const char* name) override { names.push_back(name); }
    // In upload order, so comparing the whole list also catches swapped, repeated or extra
    // uploads.
    std::vector<TextureID> UploadedTextures() const
    {
        std::vector<TextureID> ids;
        for (const Upload& u : uploads)
            ids.push_back(u.id);
        return ids;
    }
};

// Neighbouring bytes differ, the seed shifts the start, and the i >> 12 term makes each 4 KB block
// differ from the one before it, so data read from a wrong offset does not match. With seed 5,
// byte 0 is 85, byte 1 is 216 and byte 4096 is 86.
uint8_t PatternByte(size_t i, uint8_t seed)
{
    return static_cast<uint8_t>((i * 131u + seed * 17u + (i >> 12)) & 0xFF);
}

// A resource file of regions, each filled with its own pattern; removed with the fixture.
class ResourceFile
{
public:
    ResourceFile()
    {
        char name[] = "/tmp/orvex-asyncupload-XXXXXX";
        // mkstemp writes the final name into the array and creates the file; only the name is
        // kept, since Add opens the file again by path.
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        m_Path = name;
    }
    ~ResourceFile() { std::remove(m_Path.c_str()); }
    // The region's offset in the file.
    uint32_t Add(size_t size, uint8_t seed)
    {
        const uint32_t offset = static_cast<uint32_t>(m_Bytes.size());
        for (size_t i = 0; i < size; ++i)
            m_Bytes.push_back(PatternByte(i, seed));
        // The mode wb empties the file and all regions are written again, so add regions only
        // while no read of this file is in flight. Offsets handed out earlier stay valid because
        // m_Bytes only grows.
        FILE* f = std::fopen(m_Path.c_str(), "wb");
        std::fwrite(m_Bytes.data(), 1, m_Bytes.size(), f);
        std::fclose(f);
        return offset;
    }
    std::vector<uint8_t> Region(uint32_t offset, size_t size) const { return std::vector<uint8_t>(m_Bytes.begin() + offset, m_Bytes.begin() + offset + size); }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
    std::vector<uint8_t> m_Bytes;
};

// The slices are measured on this clock; tests move it by hand.
std::atomic<int64_t> s_NowMicroseconds{ 0 };
// Added to the clock at each look. Zero freezes time, so a slice above zero never runs out.
std::atomic<int64_t> s_StepPerReadMicroseconds{ 0 };
double TestClock()
{
    // fetch_add answers the time before the step: with a step of 1000 successive looks give 0,
    // 0.001 and 0.002 seconds.
    return double(s_NowMicroseconds.fetch_add(s_StepPerReadMicroseconds.load())) * 1e-6;
}

// The pointer alone cannot tell whether a request is done, because records are pooled and used
// again; the sequence kept from queuing marks this particular use.
struct Queued
{
    AsyncUploadRequest* request;
    uint32_t sequence;
};

class AsyncUploadManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is shared by the whole process and one test leaves a step behind, so each
        // fixture test starts it afresh.
        s_NowMicroseconds = 0;
        s_StepPerReadMicroseconds = 0;
        manager.SetClock(&TestClock);
        manager.SetFileReader(&reader);
    }
    // A 2D RGBA32 request of width x height whose bytes are a new region of the file.
    Queued Queue2D(TextureID texture, int width, int height, uint8_t seed, const char* path = nullptr)
    {
        const size_t size = size_t(width) * size_t(height) * 4;
        const uint32_t offset = path == nullptr ? file.Add(size, seed) : 0;
        AsyncUploadRequest* request = manager.AllocateRequest(0, 0);
        request->textureID = texture;
        request->name = ("texture" + std::to_string(texture)).c_str();
        request->format = kTexFormatRGBA32;
        request->path = path != nullptr ? path : file.Path().c_str();
        request->offset = offset;
        request->width = width;
        request->height = height;
        request->dataSize = size;
        // One mip, dimension 2D in bits 14-17 and no conversion bits, so the file bytes go to the
        // device as they are.
        request->flags = 1u | (uint32_t(kTexDim2D) << 14);
        // Pushed even when a path is given and nothing was added to the file, so that an index
        // into offsets stays the number of the Queue2D call.
        offsets.push_back(offset);
        // Once queued, the request belongs to the manager. Some tests still change its fields
        // afterwards, which works only because nothing is processed before their next call on this
        // same thread.
        return Queued{ request, manager.QueueRequest(request) };
    }
    // Polls until the first n reads issued have been taken off their slots.
    void PollReads(int n)
    {
        // A slice of 0 polls and issues but uploads nothing, so the requests end up read and
        // waiting. n must not exceed the reads that can be issued, or the loop does not end.
        while (manager.GetPollIndex() < n)
        {
            manager.WaitForUploadInFlight();
            manager.Process(device, 0, 4, 0);
        }
    }
    std::vector<uint8_t> Expected(size_t index, size_t size) const { return file.Region(offsets[index], size); }

    // Declared before the manager, which holds a pointer to it, so that it is destroyed after the
    // manager.
    AsyncReadManager reader;
    AsyncUploadManager manager;
    AsyncUploadDevice device;
    ResourceFile file;
    std::vector<uint32_t> offsets;
};

TEST(AsyncUploadRing, ReservationsNeverStraddleTheEndAndReleaseInOrder)
{
    struct Step
    {
        char op; // 'r' reserve, 'f' free (release)
        size_t size;
        long offset; // expected offset of a reservation, -1: refused
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // In the third case the write position is 56 and the read position 40 when 10 bytes are asked
    // for. The tail has only 8, so they go to 0. Another 30 would end at 40, on the read position,
    // and are refused; 29 end at 39 and fit.
    const std::vector<Case> cases = {
        { "fills exactly to the end", { { 'r', 48, 0 }, { 'r', 16, 48 }, { 'r', 1, -1 } } },
        { "too long for the tail moves to 0 once the head is free",
          { { 'r', 40, 0 }, { 'r', 16, 40 }, { 'f', 40, 0 }, { 'r', 24, 0 }, { 'r', 16, -1 }, { 'r', 15, 24 } } },
        { "wrapped: the room ends one byte before the read position",
          { { 'r', 40, 0 }, { 'r', 16, 40 }, { 'f', 40, 0 }, { 'r', 10, 0 }, { 'r', 30, -1 }, { 'r', 29, 10 }, { 'r', 1, -1 } } },
        { "released past the end mark reads from 0 again",
          { { 'r', 40, 0 }, { 'r', 16, 40 }, { 'f', 40, 0 }, { 'r', 24, 0 }, { 'f', 16, 0 }, { 'f', 24, 0 }, { 'r', 64, 0 }, { 'r', 1, -1 }, { 'f', 64, 0 }, { 'r', 40, 0 } } },
        { "larger than the capacity is refused", { { 'r', 65, -1 }, { 'r', 64, 0 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AsyncUploadRing ring;
        ring.Allocate(64);
        ASSERT_EQ(ring.GetCapacity(), 64u);
        for (const Step& s : c.steps)
        {
            if (s.op == 'f')
            {
                // A release carries only a size, so it has to match the oldest reservation. In the
                // fourth case releasing 16 moves the read position from 40 to 56, where the tail
                // was given up, and so back to 0. Releasing 24 then empties the ring, and all 64
                // bytes can be reserved at 0.
                ring.Release(s.size);
                continue;
            }
            uint8_t* p = ring.Reserve(s.size);
            EXPECT_EQ(p == nullptr ? -1L : long(p - ring.GetBuffer()), s.offset) << "reserving " << s.size;
        }
    }
    AsyncUploadRing ring;
    // 5 MB is not a power of two, so the capacity goes up to 8 MB.
    ring.Allocate(5 * kMB);
    EXPECT_EQ(ring.GetCapacity(), 8 * kMB);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ring.GetBuffer()) % 16, 0u);
}

TEST_F(AsyncUploadManagerTest, ASliceOfZeroUploadsNothingButStillPollsAndIssues)
{
    const Queued a = Queue2D(11, 16, 16, 1);
    const Queued b = Queue2D(12, 16, 16, 2);
    manager.Process(device, 0, 4, 0);
    EXPECT_EQ(manager.GetIssuedCount(), 2u);
    EXPECT_EQ(manager.GetRing().GetCapacity(), 4 * kMB);
    PollReads(2);
    EXPECT_TRUE(device.uploads.empty());
    // Both reads are off their slots by now, yet the count is 0: it follows finished requests, not
    // finished reads.
    EXPECT_EQ(manager.GetCompletedCount(), 0u);
    EXPECT_FALSE(manager.IsRequestDone(a.request, a.sequence));

    // The clock stands still, so 2 ms is enough for any number of uploads.
    manager.Process(device, 2, 4, 0);
    EXPECT_TRUE(manager.IsRequestDone(a.request, a.sequence));
    EXPECT_TRUE(manager.IsRequestDone(b.request, b.sequence));
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[0].bytes, Expected(0, 16 * 16 * 4));
    EXPECT_EQ(device.uploads[1].bytes, Expected(1, 16 * 16 * 4));
    EXPECT_EQ(device.names, (std::vector<std::string>{ "texture11", "texture12" }));
    EXPECT_EQ(device.deleted, (std::vector<TextureID>{ 11, 12 })); // the old texture goes first

    // Everything done and nothing queued: the ring is given back.
    manager.Process(device, 2, 4, 0);
    EXPECT_FALSE(manager.GetRing().Exists());
    EXPECT_EQ(manager.GetQueuedCount(), 0u);
    // The issued count starts again from 0 along with the ring, so it is not a running total.
    EXPECT_EQ(manager.GetIssuedCount(), 0u);
}

TEST_F(AsyncUploadManagerTest, TheSliceIsCheckedBeforeEachUpload)
{
    for (TextureID id = 11; id < 15; ++id)
        Queue2D(id, 8, 8, uint8_t(id));
    manager.Process(device, 0, 4, 0);
    PollReads(4);
    s_StepPerReadMicroseconds = 1000; // every look at the clock costs a millisecond
    // The looks give 0 at the start, 1 ms before texture 11 and 2 ms before texture 12, where the
    // slice is spent. The next call, with 3 ms, has room for two uploads by the same count.
    manager.Process(device, 2, 4, 0);
    EXPECT_EQ(device.UploadedTextures(), (std::vector<TextureID>{ 11 }));
    manager.Process(device, 3, 4, 0);
    EXPECT_EQ(device.UploadedTextures(), (std::vector<TextureID>{ 11, 12, 13 }));
}

TEST_F(AsyncUploadManagerTest, ARequestLargerThanTheBudgetRemakesTheRingOnceReadsHaveFinished)
{
    const Queued small = Queue2D(21, 512, 1024, 1); // 2 MB
    const Queued large = Queue2D(22, 1024, 1536, 2); // 6 MB
    manager.Process(device, 2, 4, 0);
    // The small read is in flight: the ring keeps its 4 MB and the large request waits.
    EXPECT_EQ(manager.GetRing().GetCapacity(), 4 * kMB);
    EXPECT_EQ(manager.GetIssuedCount(), 1u);
    EXPECT_GE(manager.GetRequiredSize(), 6 * kMB);

    // Reads are issued after the uploads and the ring's upkeep in a step. Finishing the small
    // request leaves no read in flight, so the ring can be remade at 8 MB, the smallest power of
    // two that holds 6 MB, and the large read goes out before the wait returns.
    manager.WaitForRequest(device, 21, small.request, small.sequence, 4);
    EXPECT_EQ(manager.GetRing().GetCapacity(), 8 * kMB);
    EXPECT_EQ(manager.GetHighWaterSize(), manager.GetRingSize());
    EXPECT_EQ(manager.GetIssuedCount(), 2u);

    manager.WaitForRequest(device, 22, large.request, large.sequence, 4);
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[1].bytes, Expected(1, 6 * kMB));
    manager.Process(device, 2, 4, 0);
    EXPECT_FALSE(manager.GetRing().Exists());
}

TEST_F(AsyncUploadManagerTest, WaitingForTheThirdUploadsTheFirstTwoThenItAndReturns)
{
    std::vector<Queued> queued;
    for (TextureID id = 31; id < 35; ++id)
        queued.push_back(Queue2D(id, 32, 32, uint8_t(id)));
    manager.Process(device, 0, 4, 0);
    PollReads(4);
    // With the clock standing still the slice cannot run out, so it is the awaited texture that
    // stops the step before 34, although that one is read and ready.
    manager.WaitForRequest(device, 33, queued[2].request, queued[2].sequence, 4);
    EXPECT_EQ(device.UploadedTextures(), (std::vector<TextureID>{ 31, 32, 33 }));
    EXPECT_FALSE(manager.IsRequestDone(queued[3].request, queued[3].sequence));
}

TEST_F(AsyncUploadManagerTest, AFailedReadFinishesWithoutUploadAndKeepsEarlierBytesReserved)
{
    ConsoleCapture console;
    const Queued a = Queue2D(41, 768, 512, 1); // 1.5 MB
    const Queued missing = Queue2D(42, 768, 512, 2, "/tmp/orvex-asyncupload-no-such-file");
    const Queued c = Queue2D(43, 512, 512, 3); // 1 MB: no room behind the other two
    manager.Process(device, 0, 4, 0);
    EXPECT_EQ(manager.GetIssuedCount(), 2u);
    PollReads(2);
    EXPECT_NE(console.Text().find("async texture load: failed to load texture42 from /tmp/orvex-asyncupload-no-such-file\n"), std::string::npos);
    // The failed request's bytes lie after a's, which still waits for its upload: releasing them
    // now would let c be read over a's bytes.
    EXPECT_EQ(manager.GetIssuedCount(), 2u);

    // Requests finish in the order they were queued, so waiting for the failed one first uploads
    // 41. Both reservations are then released in ring order, which makes the room that 43 needs.
    manager.WaitForRequest(device, 42, missing.request, missing.sequence, 4);
    EXPECT_TRUE(manager.IsRequestDone(missing.request, missing.sequence));
    manager.WaitForRequest(device, 43, c.request, c.sequence, 4);
    EXPECT_TRUE(manager.IsRequestDone(a.request, a.sequence));
    ASSERT_EQ(device.UploadedTextures(), (std::vector<TextureID>{ 41, 43 }));
    EXPECT_EQ(device.uploads[0].bytes, Expected(0, 768 * 512 * 4));
    EXPECT_EQ(device.uploads[1].bytes, Expected(2, 512 * 512 * 4));
}

// A streamed array of two cubes: the device is told two cubes and gets the twelve faces read.
TEST_F(AsyncUploadManagerTest, AStreamedCubeArrayUploadsItsCubeCountAndEveryFace)
{
    GraphicsCaps& caps = GetGraphicsCapabilities();
    // The capabilities are process-wide; the copy is put back at the end so that later tests do
    // not see these values.
    const GraphicsCaps saved = caps;
    caps.gl.hasCubeArrayTextures = true;
    // Two cubes of six faces take exactly these twelve layers.
    caps.maxTextureArrayLayers = 12;
    caps.maxTextureSize = 16384;
    {
        texturetest::TextureScopeOf<CubemapArray> cubes;
        ASSERT_TRUE(cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
        const size_t faces = size_t(cubes->GetFaceSize()) * 12;
        const uint32_t offset = file.Add(faces, 7);
        cubes->GetStreamData().path = file.Path().c_str();
        cubes->GetStreamData().offset = offset;
        cubes->GetStreamData().size = uint32_t(faces);
        AsyncUploadRequest* request = manager.AllocateRequest(0, 0);
        request->textureID = 61;
        request->flags = uint32_t(kTexDimCubeArray) << 14;
        // The class fills in where the pixels lie, their sizes and the cube count. Texture ID and
        // dimension are the texture's part, so the test sets them itself.
        cubes->FillAsyncUploadInstruction(*request);
        const uint32_t sequence = manager.QueueRequest(request);
        manager.WaitForRequest(device, 61, request, sequence, 4);
        ASSERT_EQ(device.uploads.size(), 1u);
        EXPECT_EQ(device.uploads[0].kind, 'C');
        EXPECT_EQ(device.uploads[0].depth, 2); // the cube count
        EXPECT_EQ(device.uploads[0].bytes, file.Region(offset, faces));
    }
    caps = saved;
}

TEST_F(AsyncUploadManagerTest, EachDimensionUploadsThroughItsOwnCallOrIsSkippedWithoutSupport)
{
    struct Case
    {
        uint32_t dimension;
        bool supported;
        char kind; // 0: nothing uploaded
        bool error;
    };
    // An unsupported dimension is skipped without a message, while the unknown dimension 9 logs an
    // error. In both cases the request must still finish, or whoever waits for it would never
    // return.
    const Case cases[] = {
        { kTexDim2D, true, '2', false },      { kTexDimCube, true, 'c', false },      { kTexDim3D, true, '3', false },
        { kTexDim3D, false, 0, false },       { kTexDim2DArray, true, 'a', false },   { kTexDim2DArray, false, 0, false },
        { kTexDimCubeArray, true, 'C', false }, { kTexDimCubeArray, false, 0, false }, { 9, true, 0, true },
    };
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const GraphicsCaps saved = caps;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dimension " << c.dimension << (c.supported ? "" : " unsupported"));
        caps.gl.has3DTextures = caps.gl.has2DArrayTextures = caps.gl.hasCubeArrayTextures = c.supported;
        device.uploads.clear();
        LogCapture log;
        // Six elements of 8 x 8: faces, slices or layers; one cube of a cube-map array.
        const Queued q = Queue2D(51, 8, 48, 5);
        // Replaces only the four dimension bits and keeps the mip count that Queue2D stored.
        q.request->flags = (q.request->flags & ~(0xFu << 14)) | (c.dimension << 14);
        q.request->sliceSize = 8 * 8 * 4;
        // For a cube-map array depth counts cubes, not faces: 1 cube x 6 faces x 256 bytes is the
        // same 1536 bytes as 6 slices x 256.
        q.request->depth = c.dimension == kTexDimCubeArray ? 1 : 6;
        manager.WaitForRequest(device, 51, q.request, q.sequence, 4);
        EXPECT_TRUE(manager.IsRequestDone(q.request, q.sequence));
        EXPECT_EQ(device.uploads.size(), c.kind != 0 ? 1u : 0u);
        if (c.kind != 0 && !device.uploads.empty())
        {
            EXPECT_EQ(device.uploads[0].kind, c.kind);
            // offsets grows with each case, so the last entry is the region of the request just
            // queued.
            EXPECT_EQ(device.uploads[0].bytes, Expected(offsets.size() - 1, 8 * 48 * 4));
        }
        EXPECT_EQ(log.Contains("AsyncResourceUpload failed."), c.error);
    }
    caps = saved;
}

TEST_F(AsyncUploadManagerTest, AConvertedRequestUploadsTheScaledImageAndThePaddedCopy)
{
    // 3 x 3 stored, 4 x 4 on the device: the scaled image into the texture, the padded one
    // (border repeated) into the unscaled copy.
    const Queued q = Queue2D(61, 3, 3, 6);
    AsyncUploadRequest& r = *q.request;
    // Added to the flags, so the mip count and the 2D dimension stay. The two bits ask for the
    // conversion and for a second upload into the unscaled copy.
    r.flags |= kAsyncUploadConvert | kAsyncUploadUnscaledCopy;
    r.scaledWidth = r.scaledHeight = r.paddedWidth = r.paddedHeight = 4;
    r.scaledFormat = kTexFormatRGBA32;
    r.scaledSize = r.paddedSize = 4 * 4 * 4;
    r.unscaledTextureID = 62;
    manager.WaitForRequest(device, 61, q.request, q.sequence, 4);
    ASSERT_EQ(device.UploadedTextures(), (std::vector<TextureID>{ 61, 62 }));
    for (const AsyncUploadDevice::Upload& u : device.uploads)
    {
        EXPECT_EQ(u.width, 4);
        EXPECT_EQ(u.bytes.size(), 64u);
    }
    const std::vector<uint8_t> source = Expected(0, 3 * 3 * 4);
    const std::vector<uint8_t>& padded = device.uploads[1].bytes;
    const auto pixel = [](const std::vector<uint8_t>& bytes, int width, int x, int y) {
        return std::vector<uint8_t>(bytes.begin() + (y * width + x) * 4, bytes.begin() + (y * width + x) * 4 + 4);
    };
    EXPECT_EQ(pixel(padded, 4, 1, 1), pixel(source, 3, 1, 1));
    // The source ends at column and row 2, so pixel (3, 3) of the padded image repeats source
    // pixel (2, 2). Pixel (1, 1), checked above, lies inside the source and is copied unchanged.
    EXPECT_EQ(pixel(padded, 4, 3, 3), pixel(source, 3, 2, 2));
    EXPECT_EQ(pixel(padded, 4, 3, 0), pixel(source, 3, 2, 0));
    EXPECT_EQ(pixel(device.uploads[0].bytes, 4, 0, 0), pixel(source, 3, 0, 0));
}

int32_t s_LevelBufferSizeMB = 0;
// The query is a plain function pointer and cannot carry state, so the answer comes from a static
// that each case sets.
int32_t LevelBufferSize() { return s_LevelBufferSizeMB; }

// A texture that waits for its upload has its pixels on the device, uploaded through a ring of
// the buffer size of the quality level in force (the default level's 4 MB when nobody answers).
TEST_F(AsyncUploadManagerTest, AStreamedTextureThatWaitsForItsUploadHasItsPixelsOnTheDevice)
{
    struct Case
    {
        bool levelAnswers;
        int32_t levelBufferSizeMB;
        size_t expectedRing;
    };
    // The expected size is the one asked for, not the ring's capacity: a level of 6 MB counts as 6
    // MB, although the storage is rounded up to 8 MB.
    const Case cases[] = { { false, 0, 4 * kMB }, { true, 6, 6 * kMB }, { true, 1, 1 * kMB } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.levelBufferSizeMB);
        s_LevelBufferSizeMB = c.levelBufferSizeMB;
        const AsyncUploadBufferSizeQuery savedQuery = SetAsyncUploadBufferSizeQuery(c.levelAnswers ? &LevelBufferSize : nullptr);
        // A new manager for each case, since the high-water size checked below would otherwise
        // keep the largest ring of the cases before.
        AsyncUploadManager waiting;
        waiting.SetClock(&TestClock);
        waiting.SetFileReader(&reader);
        texturetest::TextureDeviceScope scope;
        SetAsyncUploadManager(&waiting);
        const GfxDeviceServices savedServices = GetGfxDeviceServices();
        InstallAsyncUploadDeviceServices();
        {
            // The inner block destroys the texture while the manager and the device services it
            // used are still in place.
            texturetest::TextureScopeOf<Texture2D> texture;
            ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 0));
            StreamingInfo& stream = texture->GetStreamData();
            stream.offset = file.Add(16 * 16 * 4, 9);
            stream.size = 16 * 16 * 4;
            stream.path = file.Path().c_str();
            offsets.push_back(stream.offset);
            texture->AwakeOnLoadingThread();
            // No step is run by hand here: the wait itself has to reach the manager through the
            // installed services and drive the read and the upload.
            texture->AwaitAsyncUpload();
            ASSERT_EQ(scope.device.uploads.size(), 1u);
            EXPECT_EQ(scope.device.uploads[0].id, texture->GetTextureID());
            EXPECT_EQ(scope.device.uploads[0].bytes, Expected(offsets.size() - 1, 16 * 16 * 4));
            EXPECT_EQ(waiting.GetHighWaterSize(), c.expectedRing);
        }
        GetGfxDeviceServices() = savedServices;
        // The manager is local to the loop, so the process's own is put back before this one goes
        // out of scope.
        SetAsyncUploadManager(nullptr);
        SetAsyncUploadBufferSizeQuery(savedQuery);
    }
}

// Requests queued from a loading thread while the device's thread of a threaded client runs the
// uploads and the file reader's thread completes the reads, through a 1 MB ring that wraps.
TEST(AsyncUploadManagerThreads, QueuedFromTheLoadingThreadUploadedOnTheDeviceThread)
{
    AsyncReadManager reader;
    AsyncUploadManager manager;
    manager.SetClock(&TestClock);
    manager.SetFileReader(&reader);
    SetAsyncUploadManager(&manager);
    const GfxDeviceServices savedServices = GetGfxDeviceServices();
    InstallAsyncUploadDeviceServices();

    ResourceFile file;
    constexpr int kRequests = 48;
    // 36864 bytes each. At most 28 fit into the 1 MB ring at once, so 48 requests must reuse
    // released room, and the 32 read slots as well.
    constexpr size_t kSize = 96 * 96 * 4;
    std::vector<uint32_t> offsets;
    for (int i = 0; i < kRequests; ++i)
        offsets.push_back(file.Add(kSize, uint8_t(i)));

    // Static because a lambda without captures cannot refer to an ordinary local variable. It
    // keeps hold of the device that CreateGfxDevice makes, so its uploads can be checked.
    static AsyncUploadDevice* s_Device = nullptr;
    GetGfxDeviceSetupServices().createMetalDevice = [] () -> GfxDevice* { return s_Device = new AsyncUploadDevice(); };
    GfxDeviceClient* client = nullptr;
    {
        ConsoleCapture console;
        client = static_cast<GfxDeviceClient*>(CreateGfxDevice(kRendererMetal, kGfxCreateThreaded));
    }
    GetGfxDeviceSetupServices().createMetalDevice = nullptr;
    ASSERT_NE(client, nullptr);

    // Sized before the thread starts, so the loading thread writes to existing elements and the
    // vector never moves under it.
    std::vector<Queued> queued(kRequests);
    std::atomic<int> published{ 0 };
    std::thread loading([&] {
        for (int i = 0; i < kRequests; ++i)
        {
            AsyncUploadRequest* r = manager.AllocateRequest(0, 0);
            r->textureID = TextureID(100 + i);
            r->format = kTexFormatRGBA32;
            r->path = file.Path().c_str();
            r->offset = offsets[i];
            r->width = r->height = 96;
            r->dataSize = kSize;
            r->flags = 1u | (uint32_t(kTexDim2D) << 14);
            queued[i] = Queued{ r, manager.QueueRequest(r) };
            // The release store pairs with the acquire load in the frame loop, so seeing the count
            // also means seeing the requests queued before it.
            published.store(i + 1, std::memory_order_release);
        }
    });
    // Frames while the loading thread queues: each records one step for the device's thread.
    while (published.load(std::memory_order_acquire) < kRequests)
        client->RunAsyncUploads(2, 1, 0);
    loading.join();
    for (const Queued& q : queued)
        client->FinishAsyncUploads(q.request->textureID, q.request, static_cast<int>(q.sequence), 1);
    // The client only records commands for the device's thread. Without this fence the checks
    // below could read the uploads while that thread is still adding to them.
    client->WaitForCpuFence(client->AddCpuFence());

    for (const Queued& q : queued)
        EXPECT_TRUE(manager.IsRequestDone(q.request, q.sequence));
    ASSERT_EQ(s_Device->uploads.size(), size_t(kRequests));
    for (int i = 0; i < kRequests; ++i)
    {
        SCOPED_TRACE(i);
        // A single thread queued the requests, so the upload order must be the queuing order even
        // though the reads complete on another thread.
        EXPECT_EQ(s_Device->uploads[i].id, TextureID(100 + i));
        EXPECT_TRUE(s_Device->uploads[i].bytes == file.Region(offsets[i], kSize));
    }
    delete client;
    SetGfxThreadingMode(0);
    GetGfxDeviceServices() = savedServices;
    // Comes after the client is deleted, so no recorded step can still look for the local manager.
    SetAsyncUploadManager(nullptr);
}

} // namespace asyncuploadtests_detail
