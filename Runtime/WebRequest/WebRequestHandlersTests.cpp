// Download and upload handlers: progress against the announced length, the bounded reserve,
// reading a raw body in pieces, and shared ownership.
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/UploadHandler.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using webrequesttest::Released;

TEST(DownloadHandlerBuffer, ProgressFollowsTheAnnouncedLengthUntilComplete)
{
    Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
    EXPECT_FLOAT_EQ(0.0f, buffer->GetProgress());
    buffer->ReceiveContentLength(1000);
    const std::string half(500, 'x');
    EXPECT_EQ(500u, buffer->ReceiveData(half.data(), 500));
    EXPECT_FLOAT_EQ(0.5f, buffer->GetProgress());
    EXPECT_EQ(1000u, buffer->GetContentLength());
    buffer->CompleteContent(); // fewer bytes than announced: done all the same
    EXPECT_FLOAT_EQ(1.0f, buffer->GetProgress());
    EXPECT_TRUE(buffer->IsDone());
    EXPECT_EQ(500u, buffer->GetDataSize());
    EXPECT_EQ(500u, buffer->GetBytesReceived());

    // Without an announced length the buffer grows with the data: full at every step.
    Released<DownloadHandlerBuffer> unknown{ new DownloadHandlerBuffer() };
    unknown->ReceiveData("0123456789", 10);
    EXPECT_FLOAT_EQ(1.0f, unknown->GetProgress());
    EXPECT_EQ(0, std::string(reinterpret_cast<const char*>(unknown->GetData()), 10).compare("0123456789"));
}

TEST(DownloadHandlerBuffer, AHugeAnnouncedLengthReservesOnlyAheadOfTheData)
{
    const uint64_t savedAhead = GetDownloadBufferReserveAhead();
    SetDownloadBufferReserveAhead(4096);
    Released<DownloadHandlerBuffer> buffer{ new DownloadHandlerBuffer() };
    const uint64_t announced = uint64_t(1) << 40; // a terabyte: must not be reserved at once
    buffer->ReceiveContentLength(announced);
    EXPECT_EQ(announced, buffer->GetContentLength());
    EXPECT_LE(buffer->GetCapacity(), 4096u);
    const std::string chunk(3000, 'y');
    for (int i = 0; i < 4; ++i)
    {
        buffer->ReceiveContentLength(announced); // the transport repeats it before every chunk
        buffer->ReceiveData(chunk.data(), 3000);
    }
    EXPECT_EQ(12000u, buffer->GetDataSize());
    EXPECT_LE(buffer->GetCapacity(), 12000u + 4096u);
    EXPECT_GT(buffer->GetProgress(), 0.0f);
    EXPECT_LT(buffer->GetProgress(), 0.001f);

    // A length within reach is reserved exactly and the buffer ends there.
    Released<DownloadHandlerBuffer> exact{ new DownloadHandlerBuffer() };
    exact->ReceiveContentLength(2500);
    EXPECT_EQ(2500u, exact->GetCapacity());
    exact->ReceiveData(chunk.data(), 2500);
    EXPECT_EQ(2500u, exact->GetCapacity());
    SetDownloadBufferReserveAhead(savedAhead);
}

TEST(UploadHandlerRaw, ReadsInPiecesAndReportsTheEmptyBodyAsAnError)
{
    Released<UploadHandlerRaw> raw{ new UploadHandlerRaw("0123456789", 10) };
    struct Step
    {
        uint64_t read;
        float progress;
        const char* bytes;
    };
    const Step steps[] = { { 4, 0.4f, "0123" }, { 4, 0.8f, "4567" }, { 2, 1.0f, "89" }, { 0, 1.0f, "" } };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.bytes);
        char out[4] = {};
        EXPECT_EQ(step.read, raw->Read(out, 1, 4));
        EXPECT_EQ(std::string(step.bytes), std::string(out, static_cast<size_t>(step.read)));
        EXPECT_FLOAT_EQ(step.progress, raw->GetProgress());
    }
    EXPECT_EQ(0u, raw->GetRemaining());
    raw->Rewind();
    EXPECT_EQ(10u, raw->GetRemaining());
    EXPECT_EQ(0u, raw->GetPosition());

    Released<UploadHandlerRaw> empty{ new UploadHandlerRaw(nullptr, 0) };
    char out[4];
    EXPECT_EQ(0xFFFFFFFFu, empty->Read(out, 1, 4));
    EXPECT_EQ(0u, empty->GetRemaining());
    EXPECT_FLOAT_EQ(1.0f, empty->GetProgress());
    EXPECT_EQ(nullptr, empty->GetData());
}

namespace webrequesthandlerstest
{
int s_Destroyed = 0;
struct CountedBuffer : DownloadHandlerBuffer
{
    ~CountedBuffer() override { ++s_Destroyed; }
};
} // namespace webrequesthandlerstest

TEST(DownloadHandler, LivesUntilItsLastHolderReleasesIt)
{
    using namespace webrequesthandlerstest;
    s_Destroyed = 0;
    CountedBuffer* handler = new CountedBuffer();
    handler->Retain(); // a first request
    handler->Retain(); // a second one
    handler->Release(); // the creator (its script wrapper)
    handler->Release();
    EXPECT_EQ(0, s_Destroyed);
    EXPECT_EQ(1, handler->GetRefCount());
    handler->Release();
    EXPECT_EQ(1, s_Destroyed);
}
