// The transfer back ends at scale: 100,000 small objects (an ID, a position, a scale, a flag
// and a short name) written and read through the streamed binary back end and through the
// JSON back end, in MB/s of the data each produces. Peer of the JSON back end: RapidJSON on
// its own with the same text: its writer fed straight from the objects, and its parser
// building its document from the text (both with the same allocator as the back end).
// Prints the back end's time over RapidJSON's and the binary throughput.
// The JSON reads take the objects as texts of 20,000 each: a JSON reader refuses a text of more
// than 262,144 elements and members, and 100,000 objects hold about a million.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <benchmark/benchmark.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace serializebench
{
// MakeSource cuts this count into texts of kObjectsPerText: 100000 / 20000 gives five.
constexpr int kObjects = 100000;
// About ten elements and members an object: a text of this many stays within a reader's bound.
constexpr int kObjectsPerText = 20000;

// Transfer names the fields once for both directions: the transfer type passed in decides whether
// a field is written or read. The order of the calls is the order of the data in the binary
// stream, so moving a line changes the layout for writer and reader together. RapidJsonWrite
// spells out the same fields by hand and must be kept in step.
struct SmallObject
{
    int32_t m_ID = 0;
    Vector3f m_Position = Vector3f(0, 0, 0);
    float m_Scale = 1;
    bool m_Active = false;
    core::string m_Name;

    static const char* GetTypeString() { return "SmallObject"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Active, "m_Active");
        // Runs after the bool when writing and when reading, so both directions reach the name at
        // the same offset.
        transfer.Align();
        transfer.Transfer(m_Name, "m_Name");
    }
};

// The root object: its single member gives the JSON text the outer "m_Items" array that
// RapidJsonWrite imitates.
struct Scene
{
    dynamic_array<SmallObject> m_Items = dynamic_array<SmallObject>(kMemTempAlloc);
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Items, "m_Items");
    }
};

// These pointers are null until MakeSource fills them, so no benchmark may run before SetUp. The
// benchmarks only read them, and they stay allocated until the process ends.
Scene* g_Source;
dynamic_array<uint8_t>* g_Binary;
// The whole scene as one text. Only its size is used: as the byte count of both JSON write
// benchmarks and in the printed summary.
std::string* g_Text;
// Each entry is a complete JSON document with its own "m_Items" root, so it can be parsed alone.
std::vector<std::string>* g_ReadTexts;
// Sum of the sizes in g_ReadTexts. It is a little above g_Text's size, because the outer object is
// repeated in each text.
size_t g_ReadBytes = 0;

// The transfer first collects the scene in the writer, and Print then turns that into text. The
// scene is taken by non-const reference because Transfer is shared with reading and is not const.
std::string PrintJson(Scene& scene)
{
    JsonWriteTransfer writer(0);
    scene.Transfer(writer);
    core::string text;
    writer.Print(text, false);
    return std::string(text.c_str(), text.size());
}

// Builds the scene first, since the binary data and the JSON texts are all derived from it. Call
// it once: g_ReadBytes is added to, not set.
void MakeSource()
{
    g_Source = new Scene();
    g_Source->m_Items.resize(kObjects);
    for (int i = 0; i < kObjects; ++i)
    {
        SmallObject& o = g_Source->m_Items[i];
        // Gives negative and positive IDs: i = 0 gives -1000, i = 142 gives -6 and i = 143 gives
        // 1.
        o.m_ID = i * 7 - 1000;
        // Multiples of a quarter and a half are exact in a float at this range, so the JSON
        // numbers stay short: i = 99999 gives 24999.75 and -49999.5.
        o.m_Position = Vector3f(i * 0.25f, -i * 0.5f, 3.0f);
        o.m_Scale = 1.0f + (i % 10) * 0.125f;
        o.m_Active = (i & 1) != 0;
        // The longest name, "item99999", takes 10 bytes with its terminator; even a ten-digit
        // index would fit.
        char name[16];
        std::snprintf(name, sizeof(name), "item%d", i);
        o.m_Name = name;
    }
    g_Binary = new dynamic_array<uint8_t>(kMemTempAlloc);
    {
        MemoryCacheWriter writer(*g_Binary);
        StreamedWriteTransfer transfer(0);
        transfer.GetStream().Init(writer);
        g_Source->Transfer(transfer);
        // Finishes the stream before g_Binary is used: its size is the reserve in BinaryWrite and
        // the end of the input in BinaryRead.
        transfer.GetStream().End();
    }
    g_Text = new std::string(PrintJson(*g_Source));
    g_ReadTexts = new std::vector<std::string>();
    for (int first = 0; first < kObjects; first += kObjectsPerText)
    {
        Scene part;
        // Shortens the last slice when the counts do not divide evenly: 90000 objects would end
        // with a text of 10000.
        const int count = std::min(kObjectsPerText, kObjects - first);
        part.m_Items.assign(g_Source->m_Items.begin() + first, g_Source->m_Items.begin() + first + count);
        g_ReadTexts->push_back(PrintJson(part));
        g_ReadBytes += g_ReadTexts->back().size();
    }
}

void BinaryWrite(benchmark::State& state)
{
    for (auto _ : state)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        // The final size is known, so growing the array is kept out of the measurement; the one
        // allocation is still timed.
        data.reserve(g_Binary->size());
        MemoryCacheWriter writer(data);
        StreamedWriteTransfer transfer(0);
        transfer.GetStream().Init(writer);
        g_Source->Transfer(transfer);
        transfer.GetStream().End();
        benchmark::DoNotOptimize(data.data());
    }
    // The library divides this total by the elapsed time to give the bytes_per_second counter that
    // PrintRatios reads by name.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_Binary->size()));
}

void BinaryRead(benchmark::State& state)
{
    // Lives outside the loop, so only the first pass starts from an empty array; later passes read
    // into one already filled.
    Scene scene;
    for (auto _ : state)
    {
        MemoryCacheReader reader(*g_Binary);
        StreamedReadTransfer transfer(0, kMemTempAlloc);
        transfer.GetStream().Init(reader, 0, g_Binary->size());
        scene.Transfer(transfer);
        benchmark::DoNotOptimize(scene.m_Items.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_Binary->size()));
}

void JsonWrite(benchmark::State& state)
{
    for (auto _ : state)
    {
        JsonWriteTransfer writer(0);
        g_Source->Transfer(writer);
        core::string text;
        writer.Print(text, false);
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_Text->size()));
}

// Keys, nesting and order repeat Scene::Transfer and SmallObject::Transfer. A field added there
// must be added here too, or the ratio compares different texts.
void RapidJsonWrite(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Declared before the buffer and the writer, which hold its address, so that it is
        // destroyed after them.
        JsonTempAllocator allocator;
        JsonTextBuffer buffer(&allocator);
        rapidjson::Writer<JsonTextBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonTempAllocator> writer(buffer, &allocator);
        writer.StartObject();
        writer.Key("m_Items");
        writer.StartArray();
        for (const SmallObject& o : g_Source->m_Items)
        {
            writer.StartObject();
            writer.Key("m_ID");
            writer.Int(o.m_ID);
            writer.Key("m_Position");
            writer.StartObject();
            writer.Key("x");
            writer.Double(o.m_Position.x);
            writer.Key("y");
            writer.Double(o.m_Position.y);
            writer.Key("z");
            writer.Double(o.m_Position.z);
            writer.EndObject();
            writer.Key("m_Scale");
            writer.Double(o.m_Scale);
            writer.Key("m_Active");
            writer.Bool(o.m_Active);
            writer.Key("m_Name");
            writer.String(o.m_Name.c_str(), static_cast<rapidjson::SizeType>(o.m_Name.size()));
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
        core::string text;
        // Copies the result into a string of the engine's type, to match the string that JsonWrite
        // gets from Print.
        text.assign(buffer.GetString(), buffer.GetSize());
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_Text->size()));
}

void JsonRead(benchmark::State& state)
{
    Scene scene;
    std::string text;
    for (auto _ : state)
    {
        for (const std::string& source : *g_ReadTexts)
        {
            // The copy is made inside the timed loop here and in RapidJsonParse, so both sides pay
            // for it. Keeping text outside the loop lets its storage be reused.
            text = source;
            core::string error;
            JsonReadTransfer* reader = JsonReadTransfer::Create(text, error, 0);
            // A null reader means the text was refused. The message in error is reported and the
            // benchmark ends without a throughput figure.
            if (reader == nullptr)
            {
                state.SkipWithError(error.c_str());
                return;
            }
            scene.Transfer(*reader);
            // Pairs with Create, and runs before the next source overwrites the text this reader
            // was made from.
            JsonReadTransfer::Destroy(reader);
            benchmark::DoNotOptimize(scene.m_Items.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_ReadBytes));
}

// Stops at the parsed document and fills no objects, while JsonRead also transfers the values into
// a Scene. The read ratio therefore includes that extra work.
void RapidJsonParse(benchmark::State& state)
{
    std::string text;
    for (auto _ : state)
    {
        for (const std::string& source : *g_ReadTexts)
        {
            // In-situ parsing decodes strings inside its own buffer, so each parse needs a fresh
            // copy and the source stays intact.
            text = source;
            // The order matters: the pool takes its chunks from base and the document uses both,
            // so they must be destroyed in reverse.
            JsonTempAllocator base;
            JsonPoolAllocator pool(kJsonPoolChunkSize, &base);
            JsonDocument document(&pool, kJsonStackCapacity, &base);
            document.ParseInsitu<rapidjson::kParseNanAndInfFlag>(text.data());
            benchmark::DoNotOptimize(document.IsObject());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_ReadBytes));
}

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nJSON text %zu bytes, binary %zu bytes for %d objects (read as %zu texts, %zu bytes)\n", g_Text->size(),
                g_Binary->size(), kObjects, g_ReadTexts->size(), g_ReadBytes);
    // The library appends "/repeats:3" to a name because SetUp asks for three repetitions.
    // Changing that number means changing these strings as well.
    std::printf("binary write %8.1f MB/s\n", reporter.Counter("Binary/Write/repeats:3", "bytes_per_second") / 1e6);
    std::printf("binary read  %8.1f MB/s\n", reporter.Counter("Binary/Read/repeats:3", "bytes_per_second") / 1e6);
    std::printf("JSON back end time / RapidJSON time (fastest repetition)\n");
    const double write = reporter.Time("Json/Write/Engine/repeats:3"), writePeer = reporter.Time("Json/Write/RapidJson/repeats:3");
    const double read = reporter.Time("Json/Read/Engine/repeats:3"), readPeer = reporter.Time("Json/Parse/RapidJson/repeats:3");
    // Skips the line when the peer has no positive time, which also avoids dividing by zero. A
    // ratio of 2.00 means the back end took twice as long.
    if (writePeer > 0)
        std::printf("write %8.2f  (%.1f MB/s)\n", write / writePeer, reporter.Counter("Json/Write/Engine/repeats:3", "bytes_per_second") / 1e6);
    if (readPeer > 0)
        std::printf("read  %8.2f  (%.1f MB/s)\n", read / readPeer, reporter.Counter("Json/Read/Engine/repeats:3", "bytes_per_second") / 1e6);
}

void SetUp()
{
    // Comes first because the registered functions dereference the globals it fills.
    MakeSource();
    const auto each = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Repetitions(3); };
    each(benchmark::RegisterBenchmark("Binary/Write", BinaryWrite));
    each(benchmark::RegisterBenchmark("Binary/Read", BinaryRead));
    each(benchmark::RegisterBenchmark("Json/Write/Engine", JsonWrite));
    each(benchmark::RegisterBenchmark("Json/Write/RapidJson", RapidJsonWrite));
    each(benchmark::RegisterBenchmark("Json/Read/Engine", JsonRead));
    each(benchmark::RegisterBenchmark("Json/Parse/RapidJson", RapidJsonParse));
}
} // namespace serializebench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    // Without this hook nothing is registered and the source data is never built.
    options.beforeRun = &serializebench::SetUp;
    return RunBenchmarkProgram(argc, argv, &serializebench::PrintRatios, options);
}
