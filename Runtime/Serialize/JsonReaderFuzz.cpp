// Fuzz target: the input is taken as JSON text, parsed in place and read into a value with
// fields of every kind the JSON form has (numbers of each width, strings, sequences, nested
// and versioned value types, references); what was read is written and printed again.
#include "Runtime/Serialize/JsonReadTransfer.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"
#include "Runtime/Serialize/SerializedValueTypes.h"

#include <cstring>
#include <vector>

namespace jsonreaderfuzz_detail
{
// Swallows each entry without looking at it.
static bool Silence(const LogEntry&, void*) { return true; }

struct Nested
{
    int32_t id = 0;
    core::string name;
    dynamic_array<float> values = dynamic_array<float>(kMemTempAlloc);
    static const char* GetTypeString() { return "FuzzNested"; }
    // One field list serves both directions: the entry point passes first a reader and then a
    // writer as T.
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(name, "name");
        transfer.Transfer(values, "values");
    }
};

// Every member starts from a fixed value or its type's own default, so what is written out depends
// on the input alone and not on leftover memory.
struct Probe
{
    bool flag = false;
    uint8_t byteBool = 0;
    int8_t small = 0;
    uint16_t character = 0;
    int16_t shortValue = 0;
    int32_t number = 0;
    uint32_t unsignedNumber = 0;
    int64_t big = 0;
    uint64_t hex = 0;
    float single = 0;
    double precise = 0;
    core::string text;
    Vector3f position = Vector3f(0, 0, 0);
    Rectf rect;
    BitField mask;
    Matrix4x4f matrix = Matrix4x4f::identity;
    PPtr<Object> reference;
    AnimationCurve curve;
    Nested nested;
    dynamic_array<Nested> list = dynamic_array<Nested>(kMemTempAlloc);
    dynamic_array<core::string> names = dynamic_array<core::string>(kMemTempAlloc);
    dynamic_array<uint8_t> booleans = dynamic_array<uint8_t>(kMemTempAlloc);
    dynamic_array<BitField> masks = dynamic_array<BitField>(kMemTempAlloc);

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(flag, "flag");
        // A uint8_t with this flag is how the script handler table describes boolean fields, so
        // this takes that path, while flag above goes through a real bool.
        transfer.Transfer(byteBool, "byteBool", kIntegerAsBool);
        transfer.Transfer(small, "small");
        // The script table pairs uint16_t with this flag for its character class.
        transfer.Transfer(character, "character", kScriptChar);
        transfer.Transfer(shortValue, "shortValue");
        transfer.Transfer(number, "number");
        transfer.Transfer(unsignedNumber, "unsignedNumber");
        transfer.Transfer(big, "big");
        transfer.Transfer(hex, "hex", kTransferHex64);
        transfer.Transfer(single, "single");
        transfer.Transfer(precise, "precise");
        transfer.Transfer(text, "text");
        transfer.Transfer(position, "position");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(reference, "reference");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(nested, "nested");
        transfer.Transfer(list, "list");
        transfer.Transfer(names, "names");
        transfer.Transfer(booleans, "booleans", kIntegerAsBool);
        transfer.Transfer(masks, "masks");
    }
};
} // namespace jsonreaderfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace jsonreaderfuzz_detail;
    // A function-local static is initialised on the first call only, so the listener is added once
    // however many inputs are run.
    static const bool once = (AddLogListener(&Silence, nullptr), true);
    (void)once;
    core::string error;
    // The view carries its length, because the input has no terminating zero to stop at.
    JsonReadTransfer* reader = JsonReadTransfer::Create(std::string_view(reinterpret_cast<const char*>(data), size), error, 0);
    // No reader means no document to go through, and the run ends normally rather than as a
    // failure.
    if (reader == nullptr)
        return 0;
    // Built anew for each input, so values from one run can't leak into the next.
    Probe probe;
    probe.Transfer(*reader);
    // Looks up a member with a null name at the node that is current once the probe has been read;
    // only the lookup itself matters, the result is dropped.
    const JsonValue* unnamed = reader->FindMember(reader->GetCurrentNode(), nullptr);
    (void)unnamed;
    // The reader goes before writing starts, so the output below can come only from what the probe
    // itself holds.
    JsonReadTransfer::Destroy(reader);

    JsonWriteTransfer writer(0);
    probe.Transfer(writer);
    core::string compact, pretty;
    // Both layouts are printed from the same writer, one after the other, without transferring the
    // probe again.
    writer.Print(compact, false);
    writer.Print(pretty, true);
    return 0;
}
