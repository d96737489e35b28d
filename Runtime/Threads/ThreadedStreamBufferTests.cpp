/*
 * Exercises the three modes of the stream buffer: the blocking ring between two threads, the
 * growable single-thread buffer and the reader over a fixed block. The ring tests that need a side
 * to block or run alongside the other start a second thread for one side and drive the other from
 * the test thread; where nothing has to wait, one thread plays both sides. Sleeps are observed
 * through the blocking notices, which signal a semaphore, so the tests wait for a known state
 * instead of guessing at timing. Notices, callbacks and thresholds are set before the second
 * thread starts, and results kept in plain fields are read only after it has been joined.
 */
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace
{
// Three 32-bit fields without padding. Twelve does not divide the 64 bytes of the small rings
// (five values leave 4 bytes over), so a run of these cannot end exactly at the end of the ring.
struct Twelve
{
    uint32_t a, b, c;
    bool operator==(const Twelve& o) const { return a == o.a && b == o.b && c == o.c; }
};

// Signals `asleep` each time the side announces that it goes to sleep.
struct SleepWatch
{
    Semaphore asleep;
    // Runs on the thread that is about to sleep, before it really does. A test released by this
    // signal may therefore act while the other side is still on its way to sleep, and the
    // expectations have to hold in that case too.
    static void Notice(void* data, int blocking)
    {
        // The notice also comes with 0 after waking; ignoring that keeps it at one signal per
        // sleep, which tests waiting several times rely on.
        if (blocking == 1)
            static_cast<SleepWatch*>(data)->asleep.Signal();
    }
};

struct RingWriter
{
    ThreadedStreamBuffer* buffer;
    int values;
    // Atomic because the test reads it while the writer is still in the middle of its loop.
    std::atomic<int> written{ 0 };
};

void* WriteCountedValues(void* data)
{
    RingWriter* w = static_cast<RingWriter*>(data);
    for (int i = 0; i < w->values; ++i)
    {
        w->buffer->WriteValueType<uint32_t>(static_cast<uint32_t>(i));
        w->buffer->WriteSubmitData();
        // Counted only after the write has returned, so a writer asleep inside WriteValueType has
        // not yet counted the value it is waiting to store.
        w->written.fetch_add(1);
    }
    return nullptr;
}
}

TEST(ThreadedStreamBufferTest, FullRingBlocksTheWriterUntilTheReaderReleases)
{
    ThreadedStreamBuffer buffer;
    buffer.Create(ThreadedStreamBuffer::kModeThreaded, 64, kMemUtility);
    SleepWatch writerWatch;
    buffer.SetWriterBlockingNotice(&SleepWatch::Notice, &writerWatch);

    // One value more than the ring holds: 64 / 4 = 16.
    RingWriter writer{ &buffer, 17 };
    Thread thread;
    thread.Run(&WriteCountedValues, &writer);
    writerWatch.asleep.WaitForSignal();
    EXPECT_EQ(16, writer.written.load()); // sixteen fit, the seventeenth waits

    EXPECT_EQ(0u, buffer.ReadValueType<uint32_t>());
    // Releasing these 4 bytes is what frees room for the waiting value; the read alone does not
    // publish the reader's position. Without it the join below would never return.
    buffer.ReadReleaseData();
    thread.WaitForExit();
    EXPECT_EQ(17, writer.written.load());
    EXPECT_EQ(4u, buffer.GetWriteOffset()); // the seventeenth went to the start of the ring

    // Values 1 to 15 lie at offsets 4 to 60, and 16 lies at offset 0, so the last read follows the
    // writer round the end.
    for (uint32_t i = 1; i < 17; ++i)
        EXPECT_EQ(i, buffer.ReadValueType<uint32_t>());
    buffer.ReadReleaseData();
    buffer.Destroy();
}

TEST(ThreadedStreamBufferTest, ValuesThatDoNotFitBeforeTheEndGoToTheStart)
{
    struct Case
    {
        uint32_t fillBytes;   // written and consumed first
        uint32_t valueSize;   // then one value of this size
        uint32_t storedAt;
    };
    const Case cases[] = {
        { 56, 12, 0 },  // 56 + 12 > 64: both sides skip to the start
        { 52, 12, 52 }, // ends exactly at the end of the ring
        { 60, 4, 60 },
        { 60, 8, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "value of " << c.valueSize << " at " << c.fillBytes);
        ThreadedStreamBuffer buffer;
        buffer.Create(ThreadedStreamBuffer::kModeThreaded, 64, kMemUtility);
        // The fill is written as 4-byte values, so fillBytes has to be a multiple of 4.
        for (uint32_t i = 0; i < c.fillBytes / 4; ++i)
            buffer.WriteValueType<uint32_t>(i);
        buffer.WriteSubmitData();
        for (uint32_t i = 0; i < c.fillBytes / 4; ++i)
            ASSERT_EQ(i, buffer.ReadValueType<uint32_t>());
        // The ring must be empty and released here: one thread plays both sides, so a write that
        // had to wait for room would never wake.
        buffer.ReadReleaseData();

        unsigned char value[12];
        // The same bytes as the integer constants below on a little-endian machine: 0xA3A2A1A0 is
        // stored as A0 A1 A2 A3.
        for (uint32_t i = 0; i < sizeof(value); ++i)
            value[i] = static_cast<unsigned char>(0xA0 + i);
        if (c.valueSize == 12)
            buffer.WriteValueType(Twelve{ 0xA3A2A1A0u, 0xA7A6A5A4u, 0xABAAA9A8u });
        else if (c.valueSize == 8)
            buffer.WriteValueType<uint64_t>(0xA7A6A5A4A3A2A1A0ull);
        else
            buffer.WriteValueType<uint32_t>(0xA3A2A1A0u);
        buffer.WriteSubmitData();
        // For 52 + 12 this is 64, not 0: a value ending at the end of the ring leaves the offset
        // there, and the wrap happens with the next value.
        EXPECT_EQ(c.storedAt + c.valueSize, buffer.GetWriteOffset());
        EXPECT_EQ(0, std::memcmp(static_cast<const char*>(buffer.GetBuffer()) + c.storedAt, value, c.valueSize));

        if (c.valueSize == 12)
            EXPECT_EQ((Twelve{ 0xA3A2A1A0u, 0xA7A6A5A4u, 0xABAAA9A8u }), buffer.ReadValueType<Twelve>());
        else if (c.valueSize == 8)
            EXPECT_EQ(0xA7A6A5A4A3A2A1A0ull, buffer.ReadValueType<uint64_t>());
        else
            EXPECT_EQ(0xA3A2A1A0u, buffer.ReadValueType<uint32_t>());
        // The reader works out the skip from the value's size alone, so its offset must match the
        // writer's.
        EXPECT_EQ(c.storedAt + c.valueSize, buffer.GetReadOffset());
        buffer.ReadReleaseData();
    }
}

namespace
{
// A consumer loop like the render thread's: values until the quit command.
struct CommandReader
{
    ThreadedStreamBuffer* buffer;
    std::vector<uint32_t> received;
};

// Reserved: a payload with this value would end the loop early.
const uint32_t kQuitCommand = 0xFFFFFFFFu;

void* ReadUntilQuit(void* data)
{
    CommandReader* r = static_cast<CommandReader*>(data);
    for (;;)
    {
        const uint32_t command = r->buffer->ReadValueType<uint32_t>();
        // The command has been copied out, so its bytes can be given back before it is acted on.
        // Done in this order, the quit command is released as well.
        r->buffer->ReadReleaseData();
        if (command == kQuitCommand)
            return nullptr;
        r->received.push_back(command);
    }
}
}

TEST(ThreadedStreamBufferTest, SleepingReaderWakesOnSubmitAndExitsWhileWaiting)
{
    ThreadedStreamBuffer buffer;
    buffer.Create(ThreadedStreamBuffer::kModeThreaded, 256, kMemUtility);
    SleepWatch readerWatch;
    buffer.SetReaderBlockingNotice(&SleepWatch::Notice, &readerWatch);

    CommandReader reader{ &buffer, {} };
    Thread thread;
    thread.Run(&ReadUntilQuit, &reader);
    readerWatch.asleep.WaitForSignal(); // the reader sleeps on the empty ring
    buffer.WriteValueType<uint32_t>(42);
    buffer.WriteSubmitData();

    // Having consumed it the reader sleeps again; the quit command reaches it there.
    readerWatch.asleep.WaitForSignal();
    // The second sleep shows that 42 was taken, since the reader only runs out of data again after
    // consuming it.
    buffer.WriteValueType<uint32_t>(kQuitCommand);
    buffer.WriteSubmitData();
    thread.WaitForExit();
    EXPECT_EQ((std::vector<uint32_t>{ 42 }), reader.received);
}

namespace
{
// Forces the interleaving where data is submitted after the reader last looked but before
// it announced that it sleeps: without the re-check the reader would sleep forever.
struct LateSubmit
{
    ThreadedStreamBuffer* buffer;
    Semaphore pleaseWrite;
    Semaphore written;
    // Touched by the reader thread only. It limits the handshake to the first call; a second one
    // would wait for a signal that the test does not send again.
    bool done = false;
    static bool Spin(void* data)
    {
        LateSubmit* s = static_cast<LateSubmit*>(data);
        if (!s->done)
        {
            s->done = true;
            s->pleaseWrite.Signal();
            // Holds the reader inside its spin until the value has been submitted, which pins the
            // order that would otherwise depend on luck.
            s->written.WaitForSignal();
        }
        // False lets the spin run out, so the reader goes on towards sleeping; true would restart
        // the count.
        return false;
    }
};

void* ReadOne(void* data)
{
    LateSubmit* s = static_cast<LateSubmit*>(data);
    const uint32_t value = s->buffer->ReadValueType<uint32_t>();
    s->buffer->ReadReleaseData();
    // The value travels through the thread's exit value, so no shared field is needed.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}
}

TEST(ThreadedStreamBufferTest, SubmitJustBeforeTheReaderSleepsIsNotMissed)
{
    ThreadedStreamBuffer buffer;
    buffer.Create(ThreadedStreamBuffer::kModeThreaded, 64, kMemUtility);
    // The spin count and the callback are plain fields, so both are set before the reader thread
    // exists.
    buffer.SetSpinCount(0);
    LateSubmit state{ &buffer, {}, {} };
    buffer.SetReaderSpinCallback(&LateSubmit::Spin, &state);

    Thread thread;
    thread.Run(&ReadOne, &state);
    state.pleaseWrite.WaitForSignal();
    buffer.WriteValueType<uint32_t>(7); // the reader is not waiting yet: no signal is sent
    buffer.WriteSubmitData();
    state.written.Signal();
    thread.WaitForExit();
    EXPECT_EQ(7u, reinterpret_cast<uintptr_t>(thread.GetExitValue()));
}

namespace
{
// Counts the reader's wake-ups as well as its sleeps.
struct WakeWatch
{
    Semaphore asleep;
    std::atomic<int> woken{ 0 };
    static void Notice(void* data, int blocking)
    {
        // On the reader's thread the wake-up is counted before the next sleep is signalled. Once a
        // test has waited for that signal, the count includes each earlier wake-up.
        WakeWatch* w = static_cast<WakeWatch*>(data);
        if (blocking == 1)
            w->asleep.Signal();
        else
            w->woken.fetch_add(1);
    }
};
}

TEST(ThreadedStreamBufferTest, WithAWakeThresholdASleepingReaderGetsDataBySpanOrFlush)
{
    ThreadedStreamBuffer buffer;
    buffer.Create(ThreadedStreamBuffer::kModeThreaded, 4096, kMemUtility);
    // Below the cap of a quarter of the ring (1024), so 256 is used as given.
    buffer.SetWakeThreshold(256);
    WakeWatch watch;
    buffer.SetReaderBlockingNotice(&WakeWatch::Notice, &watch);
    CommandReader reader{ &buffer, {} };
    Thread thread;
    thread.Run(&ReadUntilQuit, &reader);
    watch.asleep.WaitForSignal();

    // Below the threshold a submit neither publishes nor wakes.
    for (uint32_t i = 1; i <= 10; ++i)
    {
        // Ten values make 40 bytes, well short of 256.
        buffer.WriteValueType<uint32_t>(i);
        buffer.WriteSubmitData();
    }
    // Gives a wrong wake-up time to show itself. A slow machine can hide such a wake-up but cannot
    // make the check fail without one.
    SleepSeconds(0.02);
    EXPECT_EQ(0, watch.woken.load());
    // A flush does both; the reader takes the ten values and sleeps again.
    buffer.WriteFlushData();
    watch.asleep.WaitForSignal();
    EXPECT_EQ(1, watch.woken.load());
    // A span past the threshold wakes it by itself.
    for (uint32_t i = 11; i <= 80; ++i)
    {
        // The 64th value after the flush (number 74) brings the span to 256 bytes and is published
        // with those before it. Values 75 to 80, 24 bytes, stay with the writer.
        buffer.WriteValueType<uint32_t>(i);
        buffer.WriteSubmitData();
    }
    watch.asleep.WaitForSignal();
    EXPECT_EQ(2, watch.woken.load());
    buffer.WriteValueType<uint32_t>(kQuitCommand);
    // A plain submit would leave the quit command unpublished, as only 28 bytes are pending; the
    // flush hands over 75 to 80 together with it.
    buffer.WriteFlushData();
    thread.WaitForExit();
    ASSERT_EQ(80u, reader.received.size());
    for (uint32_t i = 0; i < 80; ++i)
        EXPECT_EQ(i + 1, reader.received[i]);
}

namespace
{
struct MixedWriter
{
    ThreadedStreamBuffer* buffer;
    uint32_t count;
};

// Sizes 4, 8 and 12 in turn, so values land at every offset and wrap often.
void* WriteMixed(void* data)
{
    MixedWriter* w = static_cast<MixedWriter*>(data);
    for (uint32_t i = 0; i < w->count; ++i)
    {
        switch (i % 3)
        {
            case 0: w->buffer->WriteValueType<uint32_t>(i); break;
            case 1: w->buffer->WriteValueType<uint64_t>(static_cast<uint64_t>(i) << 20); break;
            default: w->buffer->WriteValueType(Twelve{ i, ~i, i * 3 }); break;
        }
        // The writer submits every five values and the reader releases every seven, so the two
        // never settle into step. The writer may hold back 44 bytes of values and the reader 60 in
        // a ring of 64; this does not stall because a side about to sleep publishes its position
        // first.
        if (i % 5 == 4)
            w->buffer->WriteSubmitData();
    }
    w->buffer->WriteFlushData(); // a producer that stops hands over what it still holds
    return nullptr;
}
}

TEST(ThreadedStreamBufferTest, MixedValueSizesThroughASmallRingArriveIntact)
{
    // Publishing every unit, and in spans (the ring's quarter) on both sides; a ring smaller
    // than the windows the two sides take at a time, and one of many windows, over many laps,
    // so that values end at every offset of a window as well as of the ring.
    struct MixedCase
    {
        uint32_t ring;
        uint32_t threshold;
        uint32_t count;
    };
    // Values average 8 bytes, so 20000 of them go round the 64-byte ring about 2500 times and
    // 200000 go round the 64 KiB ring about 24 times. The threshold of 64 is cut to 16, a quarter
    // of its ring; 16 KiB is exactly a quarter already.
    for (const MixedCase& c : { MixedCase{ 64, 0, 20000 }, MixedCase{ 64, 64, 20000 }, MixedCase{ 64 << 10, 0, 200000 },
                                MixedCase{ 64 << 10, 16 << 10, 200000 } })
    {
        SCOPED_TRACE(testing::Message() << "ring " << c.ring << ", threshold " << c.threshold);
        ThreadedStreamBuffer buffer;
        buffer.Create(ThreadedStreamBuffer::kModeThreaded, c.ring, kMemUtility);
        buffer.SetSpinCount(50); // reach the sleeping paths often
        buffer.SetWakeThreshold(c.threshold);
        MixedWriter writer{ &buffer, c.count };
        Thread thread;
        thread.Run(&WriteMixed, &writer);
        // Mismatches are summed and checked once, so a reader that falls out of step gives one
        // failure per case instead of thousands.
        int errors = 0;
        for (uint32_t i = 0; i < writer.count; ++i)
        {
            // Must follow the same order of sizes as WriteMixed, since the stream carries no sizes
            // or types of its own for these values.
            switch (i % 3)
            {
                case 0: errors += buffer.ReadValueType<uint32_t>() != i; break;
                case 1: errors += buffer.ReadValueType<uint64_t>() != (static_cast<uint64_t>(i) << 20); break;
                default: errors += !(buffer.ReadValueType<Twelve>() == Twelve{ i, ~i, i * 3 }); break;
            }
            if (i % 7 == 6)
                buffer.ReadReleaseData();
        }
        buffer.ReadReleaseData();
        thread.WaitForExit();
        EXPECT_EQ(0, errors);
    }
}

namespace
{
struct StreamCase
{
    uint32_t ring;
    uint32_t size;
    uint32_t alignment;
    uint32_t chunk;
    uint32_t wakeThreshold;
};

struct StreamWriter
{
    ThreadedStreamBuffer* buffer;
    const std::vector<unsigned char>* data;
    StreamCase c;
};

void* WriteStream(void* data)
{
    StreamWriter* w = static_cast<StreamWriter*>(data);
    // The marker values frame the block. The first makes it start off offset 0, so the alignment
    // of 16 has something to round up; the second is read correctly only if both sides agree on
    // where the block ended.
    w->buffer->WriteValueType<uint32_t>(0xBEEF);
    w->buffer->WriteStreamingData(w->data->data(), w->c.size, w->c.alignment, w->c.chunk);
    w->buffer->WriteValueType<uint32_t>(0xCAFE);
    w->buffer->WriteFlushData();
    return nullptr;
}
}

TEST(ThreadedStreamBufferTest, StreamingBlocksLargerThanTheRingPassThrough)
{
    const StreamCase cases[] = {
        { 4096, 10000, 4, 4096, 0 }, // chunks as large as the ring
        { 4096, 10000, 16, 1000, 0 },
        { 256, 3001, 4, 100, 0 },
        { 256, 0, 4, 100, 0 },
        { 4096, 100000, 4, 4096, 1024 }, // publishing in spans on both sides
        { 256, 3001, 4, 100, 64 },
    };
    for (const StreamCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ring " << c.ring << " size " << c.size << " align " << c.alignment << " chunk " << c.chunk << " threshold "
                                        << c.wakeThreshold);
        std::vector<unsigned char> data(c.size);
        for (uint32_t i = 0; i < c.size; ++i)
            data[i] = static_cast<unsigned char>(i * 7 + 3);
        ThreadedStreamBuffer buffer;
        buffer.Create(ThreadedStreamBuffer::kModeThreaded, c.ring, kMemUtility);
        buffer.SetWakeThreshold(c.wakeThreshold);
        StreamWriter writer{ &buffer, &data, c };
        Thread thread;
        // The writer needs its own thread: a block larger than the ring can only be finished while
        // somebody reads.
        thread.Run(&WriteStream, &writer);

        EXPECT_EQ(0xBEEFu, buffer.ReadValueType<uint32_t>());
        // The extra byte keeps the pointer non-null for the empty block, since a null destination
        // means skipping. It is cut off again before the comparison.
        std::vector<unsigned char> out(c.size + 1, 0);
        buffer.ReadStreamingData(out.data(), c.size, c.alignment, c.chunk);
        EXPECT_EQ(0xCAFEu, buffer.ReadValueType<uint32_t>());
        buffer.ReadReleaseData();
        thread.WaitForExit();
        out.resize(c.size);
        EXPECT_EQ(data, out);
    }
}

TEST(ThreadedStreamBufferTest, StreamingIntoANullDestinationSkipsTheBlock)
{
    std::vector<unsigned char> data(300, 9);
    ThreadedStreamBuffer buffer;
    buffer.Create(ThreadedStreamBuffer::kModeThreaded, 1024, kMemUtility);
    // The block goes in as 128, 128 and 44 bytes and fits the ring of 1024 with room to spare, so
    // one thread can write it all before reading.
    buffer.WriteStreamingData(data.data(), 300, 4, 128);
    buffer.WriteValueType<uint32_t>(5);
    buffer.WriteSubmitData();
    buffer.ReadStreamingData(nullptr, 300, 4, 128);
    // Reading 5 here shows that skipping moves the reader exactly as far as copying would.
    EXPECT_EQ(5u, buffer.ReadValueType<uint32_t>());
}

TEST(ThreadedStreamBufferTest, GrowableBufferGrowsByTheStepOrTheNeed)
{
    ThreadedStreamBuffer buffer;
    buffer.Create(ThreadedStreamBuffer::kModeGrowable, 0, kMemUtility);
    EXPECT_EQ(0u, buffer.GetBufferSize());
    buffer.WriteValueType<uint32_t>(1);
    EXPECT_EQ(8192u, buffer.GetBufferSize());
    // With the first value this makes 2048 values of 4 bytes, 8192 in all.
    for (uint32_t i = 1; i < 2048; ++i)
        buffer.WriteValueType<uint32_t>(i + 1);
    EXPECT_EQ(8192u, buffer.GetBufferSize()); // exactly full
    buffer.WriteValueType<uint32_t>(2049);
    EXPECT_EQ(16384u, buffer.GetBufferSize());

    std::vector<unsigned char> big(20000, 0x5A);
    buffer.WriteStreamingData(big.data(), 20000, 4, 20000); // needs more than one step
    // The block needs 28204 bytes in total, including 8 besides its data. One step of 8192 would
    // give only 24576, so the buffer grows by the block's own 20000 instead.
    EXPECT_EQ(16384u + 20000u, buffer.GetBufferSize());
    EXPECT_EQ(4u * 2049u + 4u + 20000u + 4u, buffer.GetCurrentSize());

    // Everything written survived the moves.
    for (uint32_t i = 0; i < 2049; ++i)
        ASSERT_EQ(i + 1, buffer.ReadValueType<uint32_t>());
    std::vector<unsigned char> out(20000);
    buffer.ReadStreamingData(out.data(), 20000, 4, 20000);
    EXPECT_EQ(big, out);

    buffer.ResetGrowable();
    EXPECT_EQ(0u, buffer.GetCurrentSize());
    EXPECT_EQ(16384u + 20000u, buffer.GetBufferSize()); // memory kept
}

TEST(ThreadedStreamBufferTest, FailedGrowthStopsTheWriterWithAnError)
{
    ThreadedStreamBuffer buffer;
    buffer.Create(ThreadedStreamBuffer::kModeGrowable, 20, kMemUtility);
    for (uint32_t i = 0; i < 4; ++i)
        buffer.WriteValueType<uint32_t>(i + 10);
    // 20 bytes plus a step of 2^30 exceeds kMaxBufferSize.
    buffer.SetGrowStep(ThreadedStreamBuffer::kMaxBufferSize); // the next growth is refused

    LogCapture log;
    buffer.WriteValueType<uint64_t>(99); // 4 bytes left: needs growth
    EXPECT_TRUE(buffer.HasWriteFailed());
    EXPECT_EQ(1u, log.Count("could not grow"));
    // The failed value is dropped whole: the 4 free bytes do not receive half of it.
    EXPECT_EQ(16u, buffer.GetCurrentSize());
    EXPECT_EQ(20u, buffer.GetBufferSize());

    // With the normal step back, growth is possible again, so only the earlier failure can be what
    // stops the next write.
    buffer.SetGrowStep(ThreadedStreamBuffer::kDefaultGrowStep);
    buffer.WriteValueType<uint32_t>(100); // would fit, but the stream stays stopped
    EXPECT_EQ(16u, buffer.GetCurrentSize());
    EXPECT_EQ(1u, log.Count("could not grow")); // reported once

    const uint32_t* words = static_cast<const uint32_t*>(buffer.GetBuffer());
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(i + 10, words[i]);

    buffer.ResetGrowable(); // a new recording may write again
    EXPECT_FALSE(buffer.HasWriteFailed());
    buffer.WriteValueType<uint32_t>(5);
    EXPECT_EQ(4u, buffer.GetCurrentSize());
}

TEST(ThreadedStreamBufferTest, ReadOnlyBlockReadsBackAndRefusesReadingPastItsEnd)
{
    const uint32_t words[3] = { 1, 2, 3 };
    ThreadedStreamBuffer buffer;
    buffer.CreateReadOnly(words, sizeof(words));
    EXPECT_EQ(1u, buffer.ReadValueType<uint32_t>());
    // Reads words 2 and 3 as one value from offset 4; on a little-endian machine the first word is
    // the low half.
    EXPECT_EQ((static_cast<uint64_t>(3) << 32) | 2u, buffer.ReadValueType<uint64_t>());
    LogCapture log;
    // The offset is 12, the size of the block, so even 4 bytes reach past the end.
    EXPECT_EQ(0u, buffer.ReadValueType<uint32_t>());
    EXPECT_TRUE(buffer.HasReadFailed());
    EXPECT_EQ(1u, log.Count("read past the end"));
    buffer.Destroy(); // the caller's memory is not freed
    EXPECT_EQ(ThreadedStreamBuffer::kModeReadOnly, buffer.GetMode());
    EXPECT_EQ(nullptr, buffer.GetBuffer());
}

TEST(ThreadedStreamBufferTest, ValueLargerThanTheRingStopsBothSidesInsteadOfHanging)
{
    struct Big
    {
        unsigned char bytes[128];
    };
    ThreadedStreamBuffer buffer;
    buffer.Create(ThreadedStreamBuffer::kModeThreaded, 64, kMemUtility);
    LogCapture log;
    // 128 bytes can never fit into 64, however much is released, so waiting for room would never
    // end.
    buffer.WriteValueType(Big{});
    EXPECT_TRUE(buffer.HasWriteFailed());
    EXPECT_EQ(0u, buffer.GetWriteOffset());
    // It would fit, but letting it through after a dropped value would put the consumer out of
    // step with the stream.
    buffer.WriteValueType<uint32_t>(1); // stopped
    EXPECT_EQ(0u, buffer.GetWriteOffset());
    buffer.ReadValueType<Big>();
    EXPECT_TRUE(buffer.HasReadFailed());
    // One message from each side; the small write after the failure adds none.
    EXPECT_EQ(2u, log.Count("value larger than the ring"));
}
