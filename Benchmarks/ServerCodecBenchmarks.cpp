// The server body codec against msgpack-c on a typical table-state message (50 fields, nine
// seat objects with nested arrays): encode and decode in objects per second. msgpack packs
// the same typed tree and unpacks into its zone-allocated object tree. Prints our time over
// msgpack's time per object.
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedBinaryCodec.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <cstdio>
#include <map>
#include <string>

namespace codecbench
{
// Returns equal content on each call, so the encode and decode benchmarks of both codecs work on
// the same message.
TypedObjectRef TableState()
{
    auto state = TypedObject::NewInstance();
    state->PutByte("c", 1);
    state->PutShort("a", 13);
    state->PutInt("r", 4021);
    state->PutText("cmd", "table.state");
    state->PutText("name", "Amsterdam 25/50 No Limit");
    state->PutText("phase", "flop");
    state->PutInt("dealer", 3);
    state->PutInt("smallBlind", 25);
    state->PutInt("bigBlind", 50);
    state->PutInt("ante", 0);
    state->PutIntArray("pots", std::vector<int32_t>{ 1250, 300 });
    state->PutIntArray("board", std::vector<int32_t>{ 12, 38, 7 });
    state->PutLong("handId", 88112233445566LL);
    state->PutDouble("rake", 0.05);
    state->PutBool("running", true);
    auto seats = TypedArray::NewInstance();
    // Seats 0, 3 and 6 are inactive and seat 5 sits out, so the flags vary. The cards i and 51 - i
    // never coincide for i up to 8.
    for (int i = 0; i < 9; ++i)
    {
        auto seat = TypedObject::NewInstance();
        seat->PutInt("id", 1000 + i);
        seat->PutText("player", "player_" + std::to_string(i));
        seat->PutDouble("stack", 2500.5 + i);
        seat->PutInt("bet", i * 50);
        seat->PutIntArray("cards", std::vector<int32_t>{ i, 51 - i });
        seat->PutBool("active", i % 3 != 0);
        seat->PutBool("sittingOut", i == 5);
        seat->PutShort("timeBank", 30);
        seats->AddObject(seat);
    }
    state->PutArray("seats", seats);
    state->PutTextArray("actions", std::vector<std::string>{ "fold", "check", "call", "bet", "raise" });
    int field = 0;
    // The named fields above make 17, so this adds 33 more, f0 to f32. Another named field means
    // one filler fewer. The loop ends only because each key is new and raises Size.
    while (state->Size() < 50)
    {
        std::string key = std::to_string(field);
        key.insert(key.begin(), 'f'); // "f" + text: GCC 12 at -O3 warns falsely on that form
        // The key was made from the old number, while the values below use the raised one: f0
        // holds 1 * 37 = 37, f1 "value 2", f2 false and f3 4 * 1.25 = 5.0.
        switch (field++ % 4)
        {
        case 0: state->PutInt(key, field * 37); break;
        case 1: state->PutText(key, "value " + std::to_string(field)); break;
        case 2: state->PutBool(key, field % 2 == 0); break;
        default: state->PutDouble(key, field * 1.25); break;
        }
    }
    return state;
}

// Declared ahead because objects and arrays pack their members through PackValue, which calls back
// into PackObject and PackArray for nested ones.
void PackValue(msgpack_packer& pk, const TypedValue& value);

// A msgpack map is a header with the pair count followed by bare keys and values. Exactly that
// many pairs must follow, or a reader takes later bytes for the missing ones.
void PackObject(msgpack_packer& pk, const TypedObject& object)
{
    msgpack_pack_map(&pk, object.Entries().size());
    for (const auto& [key, value] : object.Entries())
    {
        msgpack_pack_str_with_body(&pk, key.data(), key.size());
        PackValue(pk, value);
    }
}

void PackArray(msgpack_packer& pk, const TypedArray& array)
{
    msgpack_pack_array(&pk, array.Elements().size());
    for (const TypedValue& value : array.Elements())
        PackValue(pk, value);
}

// Msgpack has no typed arrays, so each element is written as a full value with its own type. The
// callback must write exactly one value per element to match the header. T must be the element
// type held in v, otherwise std::get throws.
template<class T, class F>
void PackPlain(msgpack_packer& pk, const AnyValue& v, F each)
{
    const auto& array = *std::get<ArrayRef<T>>(v);
    msgpack_pack_array(&pk, array.size());
    for (const auto& element : array)
        each(element);
}

// Chooses by the position of the held type in the AnyValue variant. The case numbers must follow
// the order of its alternatives: after a reorder, std::get would throw on a mismatched type.
void PackValue(msgpack_packer& pk, const TypedValue& value)
{
    const AnyValue& v = value.Value();
    switch (v.index())
    {
    case 0: msgpack_pack_nil(&pk); break;
    case 1: std::get<bool>(v) ? msgpack_pack_true(&pk) : msgpack_pack_false(&pk); break;
    case 2: msgpack_pack_uint8(&pk, std::get<uint8_t>(v)); break;
    case 3: msgpack_pack_int16(&pk, std::get<int16_t>(v)); break;
    // The library picks the shortest form that holds the number, whatever the width in the call:
    // 25 takes one byte and 1000 takes three.
    case 4: msgpack_pack_int32(&pk, std::get<int32_t>(v)); break;
    case 5: msgpack_pack_int64(&pk, std::get<int64_t>(v)); break;
    case 6: msgpack_pack_float(&pk, std::get<float>(v)); break;
    case 7: msgpack_pack_double(&pk, std::get<double>(v)); break;
    case 8: {
        const std::string& s = std::get<std::string>(v);
        msgpack_pack_str_with_body(&pk, s.data(), s.size());
        break;
    }
    case 12: PackPlain<int32_t>(pk, v, [&](int32_t x) { msgpack_pack_int32(&pk, x); }); break;
    case 16:
        PackPlain<std::string>(pk, v, [&](const std::string& s) { msgpack_pack_str_with_body(&pk, s.data(), s.size()); });
        break;
    case 17: PackArray(pk, *std::get<TypedArrayRef>(v)); break;
    case 18: PackObject(pk, *std::get<TypedObjectRef>(v)); break;
    // Kinds without a case still write one value, which keeps the count in the enclosing header
    // right. A kind newly used in TableState needs its own case for its content to be measured.
    default: msgpack_pack_nil(&pk); break;
    }
}

void Encode_Orvex(benchmark::State& state)
{
    TypedObjectRef object = TableState();
    for (auto _ : state)
    {
        // The buffer is created and released within the pass, so its allocation is part of the
        // time, as with the sbuffer in Encode_msgpack.
        WireBuffer body = TypedBinaryCodec::Instance().EncodeObject(*object);
        benchmark::DoNotOptimize(body.Bytes().data());
    }
    state.SetItemsProcessed(state.iterations());
    // Encodes once more after the loop, outside the timing, just to report the message size.
    state.counters["bytes"] = static_cast<double>(object->ToBinary().Length());
}

void Encode_msgpack(benchmark::State& state)
{
    TypedObjectRef object = TableState();
    size_t size = 0;
    for (auto _ : state)
    {
        msgpack_sbuffer buffer;
        msgpack_sbuffer_init(&buffer);
        msgpack_packer pk;
        // The packer keeps the buffer's address and appends to it through the write callback, so
        // the buffer must be initialised first and outlive the packing.
        msgpack_packer_init(&pk, &buffer, msgpack_sbuffer_write);
        PackObject(pk, *object);
        benchmark::DoNotOptimize(buffer.data);
        // Taken before the destroy call releases the buffer; the last pass supplies the reported
        // size.
        size = buffer.size;
        msgpack_sbuffer_destroy(&buffer);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(size);
}

void Decode_Orvex(benchmark::State& state)
{
    WireBuffer body = TableState()->ToBinary();
    for (auto _ : state)
    {
        TypedObjectRef object = TypedBinaryCodec::Instance().DecodeObject(body);
        benchmark::DoNotOptimize(object.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void Decode_msgpack(benchmark::State& state)
{
    msgpack_sbuffer buffer;
    msgpack_sbuffer_init(&buffer);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &buffer, msgpack_sbuffer_write);
    // The temporary message lives until the end of this statement, long enough to be packed; the
    // loop needs only the bytes.
    PackObject(pk, *TableState());
    for (auto _ : state)
    {
        msgpack_unpacked result;
        msgpack_unpacked_init(&result);
        // Unpacking moves the offset past the object it read. Starting from 0 in each pass makes
        // it read the same message again instead of finding the end of the buffer.
        size_t offset = 0;
        msgpack_unpack_return ret = msgpack_unpack_next(&result, buffer.data, buffer.size, &offset);
        benchmark::DoNotOptimize(ret);
        // Reading the map member is valid because PackObject writes a map as the root.
        benchmark::DoNotOptimize(result.data.via.map.size);
        // Frees the zone that holds the unpacked tree, so releasing the result is timed here as it
        // is in Decode_Orvex.
        msgpack_unpacked_destroy(&result);
    }
    msgpack_sbuffer_destroy(&buffer);
    state.SetItemsProcessed(state.iterations());
}

// PrintRatios builds these names from the operation and the codec, so the parts before and after
// the slash must match there.
BENCHMARK(Encode_Orvex)->Name("Encode/Orvex");
BENCHMARK(Encode_msgpack)->Name("Encode/msgpack");
BENCHMARK(Decode_Orvex)->Name("Decode/Orvex");
BENCHMARK(Decode_msgpack)->Name("Decode/msgpack");

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nOrvex codec time / msgpack-c time per object (below 1 is faster):\n");
    for (const char* op : { "Encode", "Decode" })
    {
        const double ours = reporter.Time(std::string(op) + "/Orvex");
        const double peer = reporter.Time(std::string(op) + "/msgpack");
        // Prints a ratio only when both sides have a time, for instance not when a filter left one
        // out.
        if (ours > 0 && peer > 0)
            std::printf("%-8s %8.2f\n", op, ours / peer);
    }
}
} // namespace codecbench

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, codecbench::PrintRatios);
}
