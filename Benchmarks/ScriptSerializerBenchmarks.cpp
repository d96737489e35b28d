// The script-object serializer's streamed transfer beside a hand-written peer: 10,000 script
// objects with 20 serialized fields each (16 numbers, 2 floats, 2 strings) written through the
// streamed writer and read back through the streamed reader with their cached command lists,
// against 10,000 C++ structs of the same fields whose Transfer lists the fields by hand, through
// the same writer and reader. Reported as objects per second (one write and one read each).
#include "Runtime/Mono/ScriptSerializer.h"

#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Mono/Testing/ScriptHostPlaceholders.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace scriptserializerbenchmarks_detail
{
// Builds the same records twice, as script objects and as plain structs, and times a full write
// and read of each set through one shared byte buffer. SetUp registers a script class whose field
// offsets mirror a C++ struct, so objects can be filled directly through a cast, then acquires the
// command cache that the transfers use. Each timed loop empties the buffer, writes all records,
// and reads them back into the same records. TearDown releases the global state, and PrintRatios
// turns the millisecond times into a ratio and rates.
const int kObjectCount = 10000;
const int kIntFields = 16;

// The managed layout: the object header, 16 ints, 2 floats, 2 string references.
struct Record : ScriptObject
{
    // SetUp registers these members by hand-computed offsets, so their order, types and sizes must
    // change together with the loops there. Counted from the end of the object header, the ints
    // lie at 0 to 63, the floats at 64 and 68, and the string references at 72 and 80.
    int32_t ints[kIntFields];
    float floats[2];
    ScriptRef<ScriptString> texts[2];
};

// The peer: the same fields in a C++ struct with a hand-written field list.
struct PlainRecord
{
    int32_t ints[kIntFields] = {};
    float floats[2] = {};
    core::string texts[2];
    // One template serves both directions: the fields are passed by reference, so a writer can
    // take them and a reader can overwrite them. The order of the loops is the order in the
    // stream.
    template<class T>
    void Transfer(T& transfer)
    {
        for (int32_t& value : ints)
            transfer.Transfer(value);
        for (float& value : floats)
            transfer.Transfer(value);
        for (core::string& text : texts)
            transfer.Transfer(text);
    }
};

struct State
{
    ScriptClass* klass = nullptr;
    MonoScriptCache* cache = nullptr;
    // Holds a reference to each script object for the whole run; the timed loops only borrow raw
    // pointers from it.
    std::vector<ScriptRef<ScriptObject>> objects;
    std::vector<PlainRecord> plain;
    // Used by both benchmarks in turn; each iteration clears it first, so nothing carries over
    // from one row to the other.
    dynamic_array<uint8_t> data = dynamic_array<uint8_t>(kMemSerialization);
};
State s_State;

void SetUp()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterMonoTypes);
    InitializeObjectModel();
    RegisterScriptHostTestPlaceholders();
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
    // The instance size is that of Record, which is what makes the later cast of a new object to
    // Record fit its memory.
    s_State.klass = ScriptRegisterClass(image, "", "BenchRecord", monoBehaviour, int32_t(sizeof(Record)));
    // Runs on through all three loops, starting just past the header and moving by each field's
    // size: 4 for an int or float, 8 for a string reference.
    int32_t offset = int32_t(sizeof(ScriptObject));
    for (int i = 0; i < kIntFields; ++i, offset += 4)
        ScriptAddField(s_State.klass, ("i" + std::to_string(i)).c_str(), ScriptTypeOf(c.int32), kScriptFieldPublic, offset);
    for (int i = 0; i < 2; ++i, offset += 4)
        ScriptAddField(s_State.klass, ("f" + std::to_string(i)).c_str(), ScriptTypeOf(c.single), kScriptFieldPublic, offset);
    for (int i = 0; i < 2; ++i, offset += 8)
        ScriptAddField(s_State.klass, ("s" + std::to_string(i)).c_str(), ScriptTypeOf(c.string), kScriptFieldPublic, offset);
    StartScriptRuntime("Managed", "Managed", 0, nullptr);
    MonoManager* manager = Object::Produce<MonoManager>();
    manager->GetAssemblyNames().push_back(core::string("OrvexEngine.dll"));
    manager->GetAssemblyNames().push_back(core::string("Assembly-CSharp.dll"));
    manager->AwakeAfterLoad(0);
    // Acquired once, outside the timing, so the measured transfers do not include building the
    // cache.
    s_State.cache = AcquireMonoScriptCache(s_State.klass, nullptr, 0);
    s_State.plain.resize(kObjectCount);
    for (int n = 0; n < kObjectCount; ++n)
    {
        ScriptRef<ScriptObject> object = ScriptObjectNew(s_State.klass);
        Record* record = static_cast<Record*>(object.Get());
        PlainRecord& plain = s_State.plain[size_t(n)];
        // Both sides get equal values, so both transfers carry the same numbers. For n = 2 and i =
        // 3 the value is 2 * 31 + 3 = 65; the largest is 309,984, well inside an int.
        for (int i = 0; i < kIntFields; ++i)
            record->ints[i] = plain.ints[i] = n * 31 + i;
        record->floats[0] = plain.floats[0] = float(n) * 0.5f;
        record->texts[0] = ScriptStringNew("player");
        record->texts[1] = ScriptStringNew("seat-7");
        plain.texts[0] = "player";
        plain.texts[1] = "seat-7";
        s_State.objects.push_back(object);
    }
}

// Everything goes before the engine shuts down (the objects and buffers are its memory).
void TearDown()
{
    s_State.objects.clear();
    s_State.plain.clear();
    // Unlike the clear() in the timed loops, this gives the memory back as well; s_State is a
    // global, and its own destructor would run only after main returns.
    s_State.data.clear_dealloc();
}

void BM_StreamedTransfer_ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        s_State.data.clear();
        {
            // The inner scope ends the writer's life before a reader opens the same buffer, and
            // End() closes the stream before that.
            MemoryCacheWriter writer(s_State.data);
            StreamedWriteTransfer write(0);
            write.GetStream().Init(writer);
            for (const ScriptRef<ScriptObject>& object : s_State.objects)
                TransferScriptingObject(write, object.Get(), s_State.klass, s_State.cache);
            write.GetStream().End();
        }
        MemoryCacheReader reader(s_State.data);
        StreamedReadTransfer read(0);
        read.GetStream().Init(reader, 0, s_State.data.size());
        // Reading goes into the same objects in the order they were written. The stream carries no
        // lookup by object here, so a different order would put one record's values into another.
        for (const ScriptRef<ScriptObject>& object : s_State.objects)
            TransferScriptingObject(read, object.Get(), s_State.klass, s_State.cache);
        benchmark::DoNotOptimize(read.GetStream().GetPosition());
    }
    // One item stands for one object written and read, not for one transfer.
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_StreamedTransfer_ours)->Unit(benchmark::kMillisecond);

void BM_StreamedTransfer_peer(benchmark::State& state)
{
    for (auto _ : state)
    {
        s_State.data.clear();
        {
            MemoryCacheWriter writer(s_State.data);
            StreamedWriteTransfer write(0);
            write.GetStream().Init(writer);
            // The loop variable is not const because Transfer takes its fields by modifiable
            // reference, even when writing.
            for (PlainRecord& record : s_State.plain)
                record.Transfer(write);
            write.GetStream().End();
        }
        MemoryCacheReader reader(s_State.data);
        StreamedReadTransfer read(0);
        read.GetStream().Init(reader, 0, s_State.data.size());
        for (PlainRecord& record : s_State.plain)
            record.Transfer(read);
        benchmark::DoNotOptimize(read.GetStream().GetPosition());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_StreamedTransfer_peer)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("BM_StreamedTransfer_ours");
    const double peer = reporter.Time("BM_StreamedTransfer_peer");
    // A row that was not measured would make the divisions below meaningless, so nothing is
    // printed unless both times are positive.
    if (ours <= 0 || peer <= 0)
        return;
    std::printf("\nour time / peer time (below 1 is faster):\n");
    // The factor 1e-3 relies on both rows being registered in milliseconds: at 5 ms, 10,000 /
    // 0.005 gives 2,000,000 objects a second. Changing the unit of a row means changing this too.
    std::printf("%-26s %8.2f  (%.0f objects/s written and read; peer %.0f; target within 4x)\n", "StreamedTransfer", ours / peer,
                kObjectCount / (ours * 1e-3), kObjectCount / (peer * 1e-3));
}
} // namespace scriptserializerbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &scriptserializerbenchmarks_detail::SetUp;
    options.afterRun = &scriptserializerbenchmarks_detail::TearDown;
    return RunBenchmarkProgram(argc, argv, scriptserializerbenchmarks_detail::PrintRatios, options);
}
