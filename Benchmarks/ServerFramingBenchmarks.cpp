// Packet framing throughput of the game-server client: the packet reader cutting a received
// stream (fed in 4096-byte reads, as the socket delivers it) back into packets, decoding and
// routing each, and the writer framing bodies; against a plain memcpy of the same bytes in
// the same pieces. Prints MB/s of each and the ratio to memcpy.
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/PacketIoHandler.h"
#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/TransportClient.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace framingbench
{
constexpr size_t kReadSize = 4096;
constexpr size_t kStreamBytes = 1 << 20;

class CountingController : public ControllerBase
{
public:
    CountingController() : ControllerBase(nullptr) {}
    void HandleMessage(const std::shared_ptr<ServerMessage>&) override { ++routed; }
    size_t routed = 0;
};

std::vector<uint8_t> Body(size_t padding)
{
    auto content = TypedObject::NewInstance();
    content->PutInt("n", 1);
    content->PutLongText("pad", std::string(padding, 'p'));
    auto packet = TypedObject::NewInstance();
    packet->PutByte(BinaryProtocolCodec::ControllerIdKey, 0);
    packet->PutShort(BinaryProtocolCodec::ActionIdKey, 7);
    packet->PutObject(BinaryProtocolCodec::ParametersKey, content);
    return packet->ToBinary().Bytes();
}

// About a megabyte of whole packets with bodies of the given padding.
std::vector<uint8_t> Stream(size_t padding, size_t* packets)
{
    const std::vector<uint8_t> packet = PacketIoHandler::Frame(PacketFlags(), Body(padding));
    std::vector<uint8_t> stream;
    *packets = 0;
    while (stream.size() + packet.size() <= kStreamBytes)
    {
        stream.insert(stream.end(), packet.begin(), packet.end());
        ++*packets;
    }
    return stream;
}

void ReadFraming(benchmark::State& state)
{
    size_t packets = 0;
    const std::vector<uint8_t> stream = Stream(static_cast<size_t>(state.range(0)), &packets);
    TransportClient client(nullptr);
    auto controller = std::make_shared<CountingController>();
    client.AddController(0, controller);
    PacketIoHandler handler(client);
    for (auto _ : state)
    {
        for (size_t at = 0; at < stream.size(); at += kReadSize)
        {
            const size_t count = std::min(kReadSize, stream.size() - at);
            handler.OnDataRead(std::make_shared<WireBuffer>(std::vector<uint8_t>(stream.begin() + at, stream.begin() + at + count)));
        }
    }
    if (controller->routed != packets * state.iterations())
        state.SkipWithError("packets lost");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void WriteFraming(benchmark::State& state)
{
    const std::vector<uint8_t> body = Body(static_cast<size_t>(state.range(0)));
    const size_t count = kStreamBytes / (body.size() + 3);
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
        {
            std::vector<uint8_t> packet = PacketIoHandler::Frame(PacketFlags(), body);
            benchmark::DoNotOptimize(packet.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * (body.size() + 3)));
}

// The peer: the same bytes, in the same 4096-byte reads, copied into a fresh piece each.
void Memcpy(benchmark::State& state)
{
    size_t packets = 0;
    const std::vector<uint8_t> stream = Stream(static_cast<size_t>(state.range(0)), &packets);
    for (auto _ : state)
    {
        for (size_t at = 0; at < stream.size(); at += kReadSize)
        {
            const size_t count = std::min(kReadSize, stream.size() - at);
            std::vector<uint8_t> piece(count);
            std::memcpy(piece.data(), stream.data() + at, count);
            benchmark::DoNotOptimize(piece.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

// The writer's peer: each body copied once into a fresh buffer of the packet's size.
void MemcpyPerPacket(benchmark::State& state)
{
    const std::vector<uint8_t> body = Body(static_cast<size_t>(state.range(0)));
    const size_t count = kStreamBytes / (body.size() + 3);
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
        {
            std::vector<uint8_t> packet(body.size() + 3);
            std::memcpy(packet.data() + 3, body.data(), body.size());
            benchmark::DoNotOptimize(packet.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * (body.size() + 3)));
}

// Body paddings: small replies (tens of bytes), lobby-sized ones, and bodies larger than a read.
#define FRAMING_SIZES Arg(16)->Arg(1000)->Arg(20000)
BENCHMARK(ReadFraming)->FRAMING_SIZES;
BENCHMARK(WriteFraming)->FRAMING_SIZES;
BENCHMARK(Memcpy)->FRAMING_SIZES;
BENCHMARK(MemcpyPerPacket)->FRAMING_SIZES;

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nThroughput in MB/s (fastest repetition) and ratio to memcpy of the same bytes in the same pieces\n"
                "(reads: 4096-byte pieces; writes: one buffer per packet):\n");
    std::printf("%-8s %10s %10s %10s %10s %9s %9s\n", "padding", "read", "memcpy", "write", "memcpy", "read/mc", "write/mc");
    for (const char* size : {"16", "1000", "20000"})
    {
        auto get = [&](const char* name) { return reporter.Counter(std::string(name) + "/" + size, "bytes_per_second") / 1e6; };
        const double read = get("ReadFraming"), write = get("WriteFraming"), copy = get("Memcpy"),
                     copyPackets = get("MemcpyPerPacket");
        std::printf("%-8s %10.1f %10.1f %10.1f %10.1f %9.3f %9.3f\n", size, read, copy, write, copyPackets,
                    copy > 0 ? read / copy : 0.0, copyPackets > 0 ? write / copyPackets : 0.0);
    }
}
} // namespace framingbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    return RunBenchmarkProgram(argc, argv, framingbench::PrintRatios, options);
}
