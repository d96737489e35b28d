// The procedural-texture kit: its formats are checked on every push and handle creation (one
// small malformed block per fault), the linker follows collisions, formats, constants and the
// selection, and the engine side computes outputs with their inputs, images, sizes, mips and
// budget; every result format decodes through the images library to what was generated.
#include "Platform/SubstanceKit/SubstanceKit.h"

#include "Platform/SubstanceKit/SubstanceEncoders.h"
#include "Platform/SubstanceKit/SubstanceKitFormat.h"
#include "Platform/SubstanceKit/Testing/SubstanceTestPackages.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace substancekit_tests
{
using namespace substancekit;
using namespace substancetest;

// ---- A linker and an engine context with recording callbacks

struct Recorder
{
    // Pairs of old and new identifier, in the order in which the linker reported them.
    std::vector<std::pair<uint32_t, uint32_t>> outputCollisions, inputCollisions;
    // Output indices, not uids, in the order of completion.
    std::vector<uint32_t> completed;
    int budgetCalls = 0;
    std::vector<SubstanceImageRecord> requests;
    // Optional hooks through which a test acts from inside a callback; left empty, the call is
    // only recorded.
    std::function<void(SubstanceHandle*, uint32_t, const SubstanceImageRecord*)> onRequest;
    std::function<void(SubstanceHandle*)> onBudget;
};
// The collision callback gets neither a handle nor user data, so it finds its recorder here. Only
// one Kit may be alive at a time: a second would redirect the pointer, and its destructor would
// clear it for both.
Recorder* s_Recorder = nullptr;

// Kind 0 is an output and the rest are inputs. It needs a live Kit, as s_Recorder is null
// otherwise.
void OnCollision(uint32_t kind, uint32_t oldUID, uint32_t newUID)
{
    (kind == 0 ? s_Recorder->outputCollisions : s_Recorder->inputCollisions).push_back({ oldUID, newUID });
}
void OnCompleted(SubstanceHandle* handle, uint32_t index)
{
    // The cast holds because Kit hands &recorder to substanceContextInit as the user data.
    static_cast<Recorder*>(substanceHandleGetUserData(handle))->completed.push_back(index);
}
void OnBudget(SubstanceHandle* handle)
{
    Recorder* r = static_cast<Recorder*>(substanceHandleGetUserData(handle));
    // Counted before the hook runs, so the count is already right if the hook looks at it.
    ++r->budgetCalls;
    if (r->onBudget)
        r->onBudget(handle);
}
void OnRequest(SubstanceHandle* handle, uint32_t index, const SubstanceImageRecord* request)
{
    Recorder* r = static_cast<Recorder*>(substanceHandleGetUserData(handle));
    // Stores a copy of the record, so tests can look at the request after the callback has
    // returned.
    r->requests.push_back(*request);
    if (r->onRequest)
        r->onRequest(handle, index, request);
}

// Owns a linker and an engine context for one test. The usual order is Push, optionally Format,
// then Link, which makes the handle, and finally Compute. Push and Link hand back their result
// codes so that tests can check refusals too, while the setup and Compute report failures
// themselves.
class Kit
{
public:
    Kit()
    {
        // Set before the collision callback is registered, so the callback never finds a null
        // recorder.
        s_Recorder = &recorder;
        // EXPECT is used here because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_EQ(kSubstanceOK, substanceLinkerContextInit(&linkerContext, kSubstanceLinkerVersion, 27));
        // The function goes in as void*, so the compiler cannot check its signature; OnCollision
        // must keep the parameters the linker calls it with.
        EXPECT_EQ(kSubstanceOK, substanceLinkerContextSetCallback(linkerContext, kSubstanceLinkerCallbackUIDCollision, reinterpret_cast<void*>(&OnCollision)));
        EXPECT_EQ(kSubstanceOK, substanceLinkerHandleInit(&linker, linkerContext));
        EXPECT_EQ(kSubstanceOK, substanceContextInit(&context, &recorder, kSubstanceEngineVersion, 0));
        substanceContextSetCallback(context, kSubstanceCallbackOutputCompleted, reinterpret_cast<void*>(&OnCompleted));
        substanceContextSetCallback(context, kSubstanceCallbackBudgetExceeded, reinterpret_cast<void*>(&OnBudget));
        substanceContextSetCallback(context, kSubstanceCallbackImageInputRequest, reinterpret_cast<void*>(&OnRequest));
    }
    ~Kit()
    {
        // Null when Link was never called or failed. The handle goes before its context, and the
        // linker handle before the linker context, since each was made from the one released after
        // it.
        if (handle != nullptr)
            substanceHandleRelease(handle);
        substanceContextRelease(context);
        substanceLinkerHandleRelease(linker);
        substanceLinkerContextRelease(linkerContext);
        s_Recorder = nullptr;
    }
    // Not copyable: the context and s_Recorder hold the address of this object's recorder, and a
    // copy would release the same handles again.
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;

    SubstanceResult Push(const std::vector<uint8_t>& package) { return substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()); }
    // A formatted output of the source (its channels in order, no levels).
    uint32_t Format(uint32_t source, uint32_t pixelFormat, uint32_t mips = 1)
    {
        // Channel k of the result takes channel k of the source over the full range 0 to 1, so the
        // result shows the source's colours unchanged.
        SubstanceLinkerChannel channels[4];
        for (uint32_t k = 0; k < 4; ++k)
            channels[k] = SubstanceLinkerChannel{ source, k, 0.0f, 1.0f };
        uint32_t uid = 0;
        EXPECT_EQ(kSubstanceOK, substanceLinkerHandleSetOutputFormat(linker, &uid, pixelFormat, mips, 2, channels, false));
        // The formatted output has a uid of its own. Link still takes the source's uid, while
        // Compute takes this one.
        return uid;
    }
    // Links with the sources selected and makes the handle.
    SubstanceResult Link(std::initializer_list<uint32_t> selected)
    {
        // Drops what was selected before, so exactly the listed outputs are linked; an empty list
        // selects nothing.
        substanceLinkerHandleSelectOutputs(linker, kSubstanceLinkerSelectClear, 0);
        for (uint32_t uid : selected)
            EXPECT_EQ(kSubstanceOK, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, uid));
        const void* bytes = nullptr;
        size_t size = 0;
        const SubstanceResult r = substanceLinkerHandleLink(linker, &bytes, &size);
        if (r != kSubstanceOK)
            return r;
        // Keeps a copy that lives as long as the Kit. The handle is made from this copy, and tests
        // also read it back with ReadLinked. Call Link successfully only once per Kit, as the
        // destructor releases just the latest handle.
        linked.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        return substanceHandleInit(&handle, context, linked.data(), linked.size());
    }
    // Computes one output and fetches its result (the caller frees the pixels).
    SubstanceTextureResult Compute(uint32_t uid)
    {
        // Zeroed so that a failed fetch leaves a null pixel pointer, which std::free accepts.
        SubstanceTextureResult result{};
        // Replaces any earlier selection, so the computation covers this output alone.
        EXPECT_EQ(kSubstanceOK, substanceHandleSelectOutputs(handle, kSubstanceFlagReplaceOutputs, &uid, 1));
        EXPECT_EQ(kSubstanceOK, substanceHandleStartComputation(handle, 0));
        // The fetch must come before the flush, which discards results nobody has fetched.
        EXPECT_EQ(kSubstanceOK, substanceHandleGetOutputTexture(handle, uid, 2, &result));
        substanceHandleFlush(handle);
        return result;
    }

    Recorder recorder;
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    SubstanceContext* context = nullptr;
    SubstanceHandle* handle = nullptr;
    std::vector<uint8_t> linked;
};

// Takes ownership of one Compute result and frees its pixels at the end of the scope. Wrap each
// result in exactly one Pixels, or the same memory is freed twice.
struct Pixels
{
    SubstanceTextureResult result;
    explicit Pixels(const SubstanceTextureResult& r) : result(r) {}
    ~Pixels() { std::free(result.pixels); }
    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(result.pixels); }
};

// ---- Formats

TEST(SubstanceKitFormat, PackagesAndLinkedBytesRoundTrip)
{
    // The sizes are log2 values, so this graph is 16 by 32; the unequal sides would show width and
    // height being swapped.
    GraphBuilder builder("Two", 4, 5);
    const uint16_t colour = builder.Input(7, kSubstanceInputFloat4, "colour", 0.5f, 0.25f, 1, 1);
    const uint16_t a = builder.AddNode(kNodeUniform, { FromInput(colour) });
    const uint16_t b = builder.AddNode(kNodeChecker, { Constant(0, 0, 0, 1), Constant(1, 1, 1, 1), Constant(4) });
    // The blend is node 2 and reads nodes 0 and 1, which come before it as NodesAreSound demands.
    builder.Output(3, builder.AddNode(kNodeBlend, { Constant(0.5f) }, a, b));
    const std::vector<uint8_t> bytes = PackageOf({ builder.graph, FlatGraph() });
    Package package;
    ASSERT_TRUE(ReadPackage(bytes.data(), bytes.size(), package));
    ASSERT_EQ(2u, package.graphs.size());
    EXPECT_EQ("Two", package.graphs[0].name);
    EXPECT_EQ(4, package.graphs[0].log2Width);
    EXPECT_EQ(5, package.graphs[0].log2Height);
    EXPECT_EQ(0.25f, package.graphs[0].inputs[0].value[1]);
    EXPECT_EQ(a, package.graphs[0].nodes[2].a);
    // Comparing whole blocks covers each stored field at once: one that the reader dropped or
    // misplaced would change the bytes.
    EXPECT_EQ(bytes, WritePackage(package));

    Kit kit;
    ASSERT_EQ(kSubstanceOK, kit.Push(bytes));
    // Selects one output from each graph, so the linked bytes hold two graphs whose nodes share
    // one table.
    ASSERT_EQ(kSubstanceOK, kit.Link({ 3, 10 }));
    Linked linked;
    ASSERT_TRUE(ReadLinked(kit.linked.data(), kit.linked.size(), linked));
    EXPECT_EQ(kit.linked, WriteLinked(linked));
    EXPECT_EQ(2u, linked.outputs.size());
}

// Every fault of a package is a kit error code on push; every fault of linked bytes one on
// handle creation.
TEST(SubstanceKitFormat, MalformedBlocksAreRefusedWithAnErrorCode)
{
    const Graph good = FlatGraph();
    // A case sets one of the two functions and leaves the other null; the loop runs whichever is
    // set.
    struct Case
    {
        const char* name;
        std::function<void(Package&)> spoilRecord;          // spoils the record before writing
        std::function<void(std::vector<uint8_t>&)> spoilBytes; // or the written bytes
    };
    // A block starts with 4 magic bytes, 2 of version and 2 of graph count, so b[4] is the low
    // byte of the version and 8 bytes are a header without its graph. A log2 width of 13 would be
    // 8192 pixels. The blend case has node 0 read itself, which fails because a source must come
    // before its reader. Flag 2 is a bit outside kOutputInternal, and kMaxGraphs + 1 makes 17
    // graphs.
    const Case cases[] = {
        { "bad magic", nullptr, [](std::vector<uint8_t>& b) { b[0] ^= 1; } },
        { "other version", nullptr, [](std::vector<uint8_t>& b) { b[4] = 2; } },
        { "no graph", [](Package& p) { p.graphs.clear(); }, nullptr },
        { "cut short", nullptr, [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); } },
        { "trailing byte", nullptr, [](std::vector<uint8_t>& b) { b.push_back(0); } },
        { "only the header", nullptr, [](std::vector<uint8_t>& b) { b.resize(8); } },
        { "empty name", [](Package& p) { p.graphs[0].name.clear(); }, nullptr },
        { "size beyond 4096", [](Package& p) { p.graphs[0].log2Width = 13; }, nullptr },
        { "unknown input type", [](Package& p) { p.graphs[0].inputs[0].type = 6; }, nullptr },
        { "repeated input identifier", [](Package& p) { p.graphs[0].inputs[1].identifier = p.graphs[0].inputs[0].identifier; }, nullptr },
        { "not a number", [](Package& p) { p.graphs[0].inputs[2].value[0] = std::nanf(""); }, nullptr },
        { "unknown node kind", [](Package& p) { p.graphs[0].nodes[0].kind = kNodeKindCount; }, nullptr },
        { "parameter past the inputs", [](Package& p) { p.graphs[0].nodes[0].params[0].input = 9; }, nullptr },
        { "blend reading ahead", [](Package& p) { p.graphs[0].nodes[0].kind = kNodeBlend, p.graphs[0].nodes[0].a = 0, p.graphs[0].nodes[0].b = 0; }, nullptr },
        { "image node without image input", [](Package& p) { p.graphs[0].nodes[0].kind = kNodeImage; }, nullptr },
        { "output past the nodes", [](Package& p) { p.graphs[0].outputs[0].node = 1; }, nullptr },
        { "unknown output flag", [](Package& p) { p.graphs[0].outputs[0].flags = 2; }, nullptr },
        { "repeated output", [](Package& p) { p.graphs[0].outputs.push_back(p.graphs[0].outputs[0]); }, nullptr },
        { "too many graphs", [](Package& p) { p.graphs.assign(kMaxGraphs + 1, p.graphs[0]); }, nullptr },
    };
    for (const Case& c : cases)
    {
        // The cases share the same check lines, so the name tells which one failed.
        SCOPED_TRACE(c.name);
        // Built afresh from the good graph each time, so a case carries its own fault and no
        // other.
        Package package;
        package.graphs.push_back(good);
        if (c.spoilRecord)
            c.spoilRecord(package);
        // The writer does not validate, which is what lets spoilt records, even a NaN, reach the
        // reader.
        std::vector<uint8_t> bytes = WritePackage(package);
        if (c.spoilBytes)
            c.spoilBytes(bytes);
        Kit kit;
        EXPECT_EQ(kSubstanceErrorMalformedPackage, kit.Push(bytes));
        // A refused push must leave nothing behind, so the linker has nothing to link afterwards.
        EXPECT_EQ(kSubstanceErrorNothingToLink, kit.Link({}));
    }

    // Linked bytes: made from a good package, then spoiled.
    Kit source;
    // Made only after the loop's Kits are gone, because two must not overlap. It supplies both the
    // good linked bytes and the context for the handles below.
    ASSERT_EQ(kSubstanceOK, source.Push(PackageOf({ good })));
    ASSERT_EQ(kSubstanceOK, source.Link({ 10 }));
    Linked record;
    ASSERT_TRUE(ReadLinked(source.linked.data(), source.linked.size(), record));
    struct LinkedCase
    {
        const char* name;
        std::function<void(Linked&)> spoilRecord;
        std::function<void(std::vector<uint8_t>&)> spoilBytes;
    };
    // The good record has one graph, one node and three inputs. A node count of 2 claims more than
    // the table holds, and input 2 is the colour, not a pair of integers. Channels go from 0 to 3,
    // so 4 lies past alpha, and 3 is no result pixel format. Cutting 3 bytes leaves the last
    // channel's high value incomplete. The repeated output stays within the output limit, so only
    // its uid gives it away.
    const LinkedCase linkedCases[] = {
        { "bad magic", nullptr, [](std::vector<uint8_t>& b) { b[1] ^= 1; } },
        { "cut short", nullptr, [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); } },
        { "node count off", [](Linked& l) { l.graphs[0].nodeCount = 2; }, nullptr },
        { "size input not an integer2", [](Linked& l) { l.graphs[0].sizeInput = 2; }, nullptr },
        { "channel past the nodes", [](Linked& l) { l.outputs[0].channels[2].node = 5; }, nullptr },
        { "channel beyond alpha", [](Linked& l) { l.outputs[0].channels[0].channel = 4; }, nullptr },
        { "unknown pixel format", [](Linked& l) { l.outputs[0].pixelFormat = 3; }, nullptr },
        { "output of no graph", [](Linked& l) { l.outputs[0].graph = 1; }, nullptr },
        { "constant image", [](Linked& l) { l.inputs[0].type = 5, l.inputs[0].constant = true; }, nullptr },
        { "repeated output", [](Linked& l) { l.outputs.push_back(l.outputs[0]); }, nullptr },
    };
    for (const LinkedCase& c : linkedCases)
    {
        SCOPED_TRACE(c.name);
        Linked spoilt = record;
        if (c.spoilRecord)
            c.spoilRecord(spoilt);
        std::vector<uint8_t> bytes = WriteLinked(spoilt);
        if (c.spoilBytes)
            c.spoilBytes(bytes);
        // Starts as a non-null dummy so that the null check below proves substanceHandleInit
        // cleared it on failure. The dummy is never dereferenced here.
        SubstanceHandle* handle = reinterpret_cast<SubstanceHandle*>(1);
        EXPECT_EQ(kSubstanceErrorMalformedLinkedData, substanceHandleInit(&handle, source.context, bytes.data(), bytes.size()));
        EXPECT_EQ(nullptr, handle);
    }
}

// ---- Linker

TEST(SubstanceKitLinker, APackagePushedTwiceRenamesTheSecondCopysOutputsAndInputs)
{
    Kit kit;
    const std::vector<uint8_t> package = PackageOf({ FlatGraph() });
    ASSERT_EQ(kSubstanceOK, kit.Push(package));
    EXPECT_TRUE(kit.recorder.outputCollisions.empty());
    ASSERT_EQ(kSubstanceOK, kit.Push(package));
    // ASSERT rather than EXPECT, because the lines below index the first entry.
    ASSERT_EQ(1u, kit.recorder.outputCollisions.size());
    EXPECT_EQ(10u, kit.recorder.outputCollisions[0].first);
    // The linker picks the new uid, and the test learns it only through the callback.
    const uint32_t renamed = kit.recorder.outputCollisions[0].second;
    EXPECT_NE(10u, renamed);
    ASSERT_EQ(3u, kit.recorder.inputCollisions.size()); // identifiers 1, 2 and 3 again
    EXPECT_EQ(1u, kit.recorder.inputCollisions[0].first);

    // Both copies link and answer under their own names.
    const uint32_t first = kit.Format(10, kSubstancePixelRGBA8), second = kit.Format(renamed, kSubstancePixelRGBA8);
    EXPECT_NE(first, second);
    EXPECT_NE(renamed, first);
    ASSERT_EQ(kSubstanceOK, kit.Link({ 10, renamed }));
    SubstanceInputDesc desc{};
    std::vector<uint32_t> identifiers;
    // Walks the indices until the first refusal, which comes just past the last input.
    for (uint32_t i = 0; substanceHandleGetInputDesc(kit.handle, i, &desc) == kSubstanceOK; ++i)
        identifiers.push_back(desc.identifier);
    // Three inputs from each copy. The first copy's come first, so index 3 is the second copy's
    // first input, under its new identifier.
    ASSERT_EQ(6u, identifiers.size());
    EXPECT_EQ(1u, identifiers[0]);
    EXPECT_EQ(kit.recorder.inputCollisions[0].second, identifiers[3]);
    SubstanceOutputDesc output{};
    // Outputs keep the push order too: index 1 is the second copy's formatted output, and index 2
    // no longer exists.
    ASSERT_EQ(kSubstanceOK, substanceHandleGetOutputDesc(kit.handle, 1, &output));
    EXPECT_EQ(second, output.uid);
    EXPECT_NE(kSubstanceOK, substanceHandleGetOutputDesc(kit.handle, 2, &output));
}

TEST(SubstanceKitLinker, SelectionFormatsAndConstantsDecideWhatIsLinked)
{
    Kit kit;
    GraphBuilder other("Other");
    other.Output(20, other.AddNode(kNodeUniform, { Constant(0, 0, 1, 1) }));
    // An internal output is known to the linker but cannot be selected, so it gives a different
    // error from uid 99, which does not exist at all.
    other.Output(21, other.AddNode(kNodeUniform, { Constant(1, 0, 1, 1) }), kOutputInternal);
    ASSERT_EQ(kSubstanceOK, kit.Push(PackageOf({ FlatGraph(), other.graph })));
    EXPECT_EQ(kSubstanceErrorUnknownUID, substanceLinkerHandleSelectOutputs(kit.linker, Substance_Linker_Select_Select, 99));
    EXPECT_EQ(kSubstanceErrorNotSelectable, substanceLinkerHandleSelectOutputs(kit.linker, Substance_Linker_Select_Select, 21));
    // Only the second channel names an unknown source, which shows that the linker checks more
    // than the first one.
    SubstanceLinkerChannel channels[4] = { { 10, 0, 0, 1 }, { 99, 1, 0, 1 }, { 10, 2, 0, 1 }, { 10, 3, 0, 1 } };
    uint32_t uid = 0;
    EXPECT_EQ(kSubstanceErrorUnknownUID, substanceLinkerHandleSetOutputFormat(kit.linker, &uid, 0, 1, 2, channels, false));
    // With the source mended, pixel format 3 is the only fault left, so the next error must come
    // from it.
    channels[1].sourceUID = 10;
    EXPECT_EQ(kSubstanceErrorInvalidArgument, substanceLinkerHandleSetOutputFormat(kit.linker, &uid, 3, 1, 2, channels, false));
    const int32_t seed[4] = { 5, 0, 0, 0 };
    EXPECT_EQ(kSubstanceErrorUnknownInput, substanceLinkerHandleSetConstantInput(kit.linker, 77, seed));
    // Input 2 becomes a constant and so disappears from the handle's inputs, which leaves 1 and 3
    // below.
    EXPECT_EQ(kSubstanceOK, substanceLinkerHandleSetConstantInput(kit.linker, 2, seed));
    const uint32_t formatted = kit.Format(10, kSubstancePixelDXT1, 0);

    // Only what is selected is linked: the formatted output in place of its source, the other
    // graph's output not at all; the constant is no input any more.
    ASSERT_EQ(kSubstanceOK, kit.Link({ 10 }));
    SubstanceOutputDesc desc{};
    ASSERT_EQ(kSubstanceOK, substanceHandleGetOutputDesc(kit.handle, 0, &desc));
    EXPECT_EQ(formatted, desc.uid);
    EXPECT_EQ(uint32_t(kSubstancePixelDXT1), desc.pixelFormat);
    EXPECT_NE(kSubstanceOK, substanceHandleGetOutputDesc(kit.handle, 1, &desc));
    SubstanceInputDesc input{};
    std::vector<uint32_t> identifiers;
    for (uint32_t i = 0; substanceHandleGetInputDesc(kit.handle, i, &input) == kSubstanceOK; ++i)
        identifiers.push_back(input.identifier);
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<uint32_t>{ 1, 3 }), identifiers);
    // The formatted output replaced its source, so the handle no longer knows uid 10.
    uint32_t missing = 10;
    EXPECT_EQ(kSubstanceErrorUnknownUID, substanceHandleSelectOutputs(kit.handle, kSubstanceFlagReplaceOutputs, &missing, 1));
}

// ---- Engine

TEST(SubstanceKitEngine, ComputesTheSelectedOutputAtItsSizeWithItsMips)
{
    Kit kit;
    // The last argument is the log2 size: 3 gives 8 by 8. The colour is opaque yellow, FF FF 00 FF
    // in bytes.
    ASSERT_EQ(kSubstanceOK, kit.Push(PackageOf({ FlatGraph("Flat", 1, 1, 0, 1, 3) })));
    // A mip count of 0 asks for the full chain: 8, 4, 2 and 1 make 4 levels.
    const uint32_t uid = kit.Format(10, kSubstancePixelRGBA8, 0);
    ASSERT_EQ(kSubstanceOK, kit.Link({ 10 }));
    {
        Pixels pixels(kit.Compute(uid));
        EXPECT_EQ(8, pixels.result.width);
        EXPECT_EQ(8, pixels.result.height);
        EXPECT_EQ(4, pixels.result.mipCount);
        EXPECT_EQ(uint32_t(kSubstancePixelRGBA8), pixels.result.pixelFormat);
        const uint64_t total = SubstanceResultSize(0, 8, 8, 4);
        // Four bytes a pixel for 64, 16, 4 and 1 pixels make 340 bytes.
        EXPECT_EQ(uint64_t(4 * (64 + 16 + 4 + 1)), total);
        // A flat colour stays the same in each mip, so one comparison serves all levels. memcmp is
        // needed because the expected bytes contain a zero.
        for (uint64_t i = 0; i < total; i += 4)
            ASSERT_EQ(0, std::memcmp(pixels.Bytes() + i, "\xFF\xFF\x00\xFF", 4)) << i;
    }
    // Holds the output's index, which is 0 here, and shows that it completed exactly once.
    EXPECT_EQ((std::vector<uint32_t>{ 0 }), kit.recorder.completed);

    // "$outputsize" (index 0) and the colour (index 2) are inputs like any other.
    const int32_t size[2] = { 4, 1 };
    // The values are log2 sizes: 4 and 1 ask for 16 by 2 pixels.
    ASSERT_EQ(kSubstanceOK, substanceHandleSetInput(kit.handle, 0, 0, kSubstanceInputInteger2, size));
    const float colour[4] = { 0, 0.5f, 1, 1 };
    // The input is a Float4, so a Float3 is refused even though the data behind the pointer would
    // suffice.
    EXPECT_EQ(kSubstanceErrorTypeMismatch, substanceHandleSetInput(kit.handle, 0, 2, kSubstanceInputFloat3, colour));
    // With the hint flag the call passes no type and no value and is still accepted; the real
    // value follows in the next call.
    EXPECT_EQ(kSubstanceOK, substanceHandleSetInput(kit.handle, kSubstanceFlagHint, 2, 0, nullptr));
    ASSERT_EQ(kSubstanceOK, substanceHandleSetInput(kit.handle, 0, 2, kSubstanceInputFloat4, colour));
    // The graph has three inputs, so index 3 is the first one out of range.
    EXPECT_EQ(kSubstanceErrorIndexOutOfRange, substanceHandleSetInput(kit.handle, 0, 3, kSubstanceInputFloat4, colour));
    Pixels pixels(kit.Compute(uid));
    EXPECT_EQ(16, pixels.result.width);
    EXPECT_EQ(2, pixels.result.height);
    // The longer side decides the chain: 16, 8, 4, 2 and 1 make 5 levels.
    EXPECT_EQ(5, pixels.result.mipCount);
    // 0.5 times 255 is 127.5, which rounds up to 128 or 0x80.
    EXPECT_EQ(0, std::memcmp(pixels.Bytes(), "\x00\x80\xFF\xFF", 4));

    // Nothing selected: a computation computes nothing; a result not fetched goes at the flush.
    kit.recorder.completed.clear();
    EXPECT_EQ(kSubstanceOK, substanceHandleStartComputation(kit.handle, 0));
    EXPECT_TRUE(kit.recorder.completed.empty());
    SubstanceTextureResult none{};
    EXPECT_NE(kSubstanceOK, substanceHandleGetOutputTexture(kit.handle, uid, 2, &none));
}

TEST(SubstanceKitEngine, ChannelsComeFromTheirSourcesThroughTheirLevels)
{
    Kit kit;
    GraphBuilder builder("Two outputs");
    builder.Output(1, builder.AddNode(kNodeUniform, { Constant(0.2f, 0.4f, 0.6f, 1.0f) }));
    builder.Output(2, builder.AddNode(kNodeUniform, { Constant(0.8f, 0.0f, 0.0f, 0.5f) }));
    ASSERT_EQ(kSubstanceOK, kit.Push(PackageOf({ builder.graph })));
    // Green inverted into red, green and blue; the other output's red as alpha.
    const SubstanceLinkerChannel channels[4] = { { 1, 1, 1, 0 }, { 1, 1, 1, 0 }, { 1, 1, 1, 0 }, { 2, 0, 0, 1 } };
    uint32_t uid = 0;
    // The last argument turns the levels on; Kit::Format passes false there, so this test calls
    // the linker directly.
    ASSERT_EQ(kSubstanceOK, substanceLinkerHandleSetOutputFormat(kit.linker, &uid, 0, 1, 2, channels, true));
    // Output 2 is not selected, yet its red must still arrive in the alpha channel.
    ASSERT_EQ(kSubstanceOK, kit.Link({ 1 }));
    Pixels pixels(kit.Compute(uid));
    // Low 1 and high 0 invert green: 0.4 becomes 0.6, which is 153 or 0x99. Alpha is the other
    // output's red of 0.8, which is 204 or 0xCC.
    EXPECT_EQ(0, std::memcmp(pixels.Bytes(), "\x99\x99\x99\xCC", 4));
}

TEST(SubstanceKitEngine, ImageInputsAreAskedForAndReadInEveryAcceptedFormat)
{
    GraphBuilder builder("Image", 2, 2);
    const uint16_t image = builder.Input(5, kSubstanceInputImage, "image");
    // The format comes from an input instead of a constant, so one package serves all the cases.
    const uint16_t format = builder.Input(6, kSubstanceInputFloat, "format");
    builder.Output(1, builder.AddNode(kNodeImage, { FromInput(image), Constant(0.0f, 1.0f), FromInput(format) }));
    const std::vector<uint8_t> package = PackageOf({ builder.graph });
    struct Case
    {
        uint32_t format;
        std::vector<uint8_t> pixel; // one pixel of the record
        const char* expected;       // the RGBA8 result
    };
    // Channels missing from a pixel are filled in: three bytes get an alpha of FF, and a single
    // value is spread over red, green and blue. Wider values are stored low byte first: 00 3C is
    // 0x3C00, or 15360 of 65535, which comes to 60 or 0x3C in eight bits.
    const Case cases[] = {
        { 0, { 10, 20, 30, 40 }, "\x0A\x14\x1E\x28" },
        { 8, { 10, 20, 30 }, "\x0A\x14\x1E\xFF" },
        { 12, { 60 }, "\x3C\x3C\x3C\xFF" },
        { 28, { 0x00, 0x3C }, "\x3C\x3C\x3C\xFF" },
        { 16, { 0, 0x0A, 0, 0x14, 0, 0x1E, 0xFF, 0xFF }, "\x0A\x14\x1E\xFF" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        Kit kit;
        ASSERT_EQ(kSubstanceOK, kit.Push(package));
        ASSERT_EQ(kSubstanceOK, kit.Link({ 1 }));
        // The engine's record: filled when the kit asks, at the size it asks for.
        std::vector<uint8_t> buffer;
        // Still empty when it is given to the handle; the callback fills it during the
        // computation. The record and its buffer must therefore stay alive and in place until
        // Compute has returned.
        SubstanceImageRecord record{};
        kit.recorder.onRequest = [&](SubstanceHandle*, uint32_t index, const SubstanceImageRecord* request) {
            EXPECT_EQ(0u, index);
            buffer.clear();
            // Repeats the pixel over the whole requested area, so the first pixel of the result is
            // enough to check.
            for (int i = 0; i < request->width * request->height; ++i)
                buffer.insert(buffer.end(), c.pixel.begin(), c.pixel.end());
            record = SubstanceImageRecord{ buffer.data(), request->width, request->height, request->pixelFormat, {} };
        };
        ASSERT_EQ(kSubstanceOK, substanceHandleSetInput(kit.handle, 0, 0, kSubstanceInputImage, &record));
        // The format number travels as a float, which holds these small integers exactly.
        const float f = float(c.format);
        ASSERT_EQ(kSubstanceOK, substanceHandleSetInput(kit.handle, 0, 1, kSubstanceInputFloat, &f));
        Pixels pixels(kit.Compute(1));
        // One computation asks once for the image. The requested width of 4 is the graph's own, 2
        // to the 2nd.
        ASSERT_EQ(1u, kit.recorder.requests.size());
        EXPECT_EQ(4, kit.recorder.requests[0].width);
        EXPECT_EQ(c.format, kit.recorder.requests[0].pixelFormat);
        EXPECT_EQ(0, std::memcmp(pixels.Bytes(), c.expected, 4));
    }

    // An image input the engine never filled reads as transparent black.
    Kit kit;
    // No record is set on the image input this time, so the node has nothing to read.
    ASSERT_EQ(kSubstanceOK, kit.Push(package));
    ASSERT_EQ(kSubstanceOK, kit.Link({ 1 }));
    Pixels pixels(kit.Compute(1));
    EXPECT_EQ(0, std::memcmp(pixels.Bytes(), "\x00\x00\x00\x00", 4));
}

TEST(SubstanceKitEngine, AJobOverTheBudgetReportsItAndGoesOn)
{
    Kit kit;
    ASSERT_EQ(kSubstanceOK, kit.Push(PackageOf({ FlatGraph("Flat", 1, 1, 0, 1, 4) })));
    ASSERT_EQ(kSubstanceOK, kit.Link({ 10 }));
    uint8_t record[kSubstanceHardwareRecordSize] = {};
    // 16 by 16 pixels at 4 bytes each are exactly 1024, so going over this budget relies on the
    // working image taking more than 4 bytes a pixel.
    const uint64_t small = 1024; // under the 16 x 16 working image
    // Copied with memcpy because the record is a plain byte array with no promise of alignment for
    // a 64-bit value.
    std::memcpy(record + kSubstanceHardwareBudgetOffset, &small, 8);
    ASSERT_EQ(kSubstanceOK, substanceHandleSetHardwareResources(kit.handle, record));
    // The engine raises the budget from inside the callback.
    kit.recorder.onBudget = [&](SubstanceHandle* handle) {
        // 64 shifted left by 20 is 64 MiB, ample for this image.
        const uint64_t larger = 64u << 20;
        std::memcpy(record + kSubstanceHardwareBudgetOffset, &larger, 8);
        substanceHandleSetHardwareResources(handle, record);
    };
    { Pixels pixels(kit.Compute(10)); }
    { Pixels pixels(kit.Compute(10)); }
    // The first computation reports the overrun once and still delivers its result. The second
    // runs under the raised budget, so the count stays at 1.
    EXPECT_EQ(1, kit.recorder.budgetCalls);
    // A budget of 0 is no limit.
    const uint64_t none = 0;
    std::memcpy(record + kSubstanceHardwareBudgetOffset, &none, 8);
    substanceHandleSetHardwareResources(kit.handle, record);
    { Pixels pixels(kit.Compute(10)); }
    // Still 1: had 0 been taken as a budget of no bytes, this computation would have added a call.
    EXPECT_EQ(1, kit.recorder.budgetCalls);
}

// A 16 x 16 image with colour and alpha detail, and a flat one.
std::vector<uint8_t> TestImage(bool flat)
{
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            uint8_t* p = &rgba[size_t(y * 16 + x) * 4];
            // The ramps are gentle: red climbs from 64 to 154 and green from 32 to 92, so a block
            // of 4 by 4 spans only a few steps. Alpha is 255 in both images.
            p[0] = flat ? 255 : uint8_t(64 + x * 6);
            p[1] = flat ? 255 : uint8_t(32 + y * 4);
            p[2] = flat ? 0 : uint8_t(128);
            p[3] = 255;
        }
    return rgba;
}

TEST(SubstanceKitEncoders, EveryResultFormatDecodesToWhatWasEncoded)
{
    // Pairs the kit's number for a format with the images library's own, as the two enumerations
    // are separate.
    struct Case
    {
        uint32_t kitFormat;
        TextureFormat textureFormat;
        int tolerance; // per channel, on the gradient image
    };
    const Case cases[] = {
        { kSubstancePixelDXT1, kTexFormatDXT1, 12 },
        { kSubstancePixelDXT5, kTexFormatDXT5, 12 },
        { kSubstancePixelETC1, kTexFormatETC_RGB4, 12 },
        // The format wraps: the edges of an image that does not tile meet its other side.
        { kSubstancePixelPVRTC4, kTexFormatPVRTC_RGBA4, 40 },
    };
    for (const Case& c : cases)
        for (bool flat : { true, false })
            for (uint32_t side : { 16u, 4u })
            {
                SCOPED_TRACE(testing::Message() << c.kitFormat << (flat ? " flat " : " gradient ") << side);
                std::vector<uint8_t> source = TestImage(flat);
                if (side == 4)
                {
                    // Crops the top left 4 by 4 pixels. A row to copy is 16 bytes, while rows in
                    // the 16 pixel wide source lie 64 bytes apart.
                    std::vector<uint8_t> small(4 * 4 * 4);
                    for (int y = 0; y < 4; ++y)
                        std::memcpy(&small[size_t(y) * 16], &source[size_t(y) * 64], 16);
                    source = small;
                }
                const uint64_t bytes = LevelSize(c.kitFormat, side, side);
                // Kit and library must agree on the byte count before anything is encoded, since
                // the buffer is sized by one and decoded by the other.
                ASSERT_EQ(CalculateImageSize(int32_t(side), int32_t(side), c.textureFormat), bytes);
                std::vector<uint8_t> encoded(bytes);
                // The flag given to EncodeDXT chooses DXT5 over DXT1. Whatever is not named goes
                // to PVRTC4, so a new format in the table needs a case of its own here.
                switch (c.kitFormat)
                {
                case kSubstancePixelDXT1: EncodeDXT(source.data(), side, side, false, encoded.data()); break;
                case kSubstancePixelDXT5: EncodeDXT(source.data(), side, side, true, encoded.data()); break;
                case kSubstancePixelETC1: EncodeETC1(source.data(), side, side, encoded.data()); break;
                default: EncodePVRTC4(source.data(), side, side, encoded.data()); break;
                }
                std::vector<uint8_t> decoded(size_t(side) * side * 4);
                // Decoding goes through the library and not through code of the encoders, so a
                // mistake in a block layout cannot cancel itself out.
                ASSERT_TRUE(DecompressTextureImage(c.textureFormat, kTexFormatRGBA32, int32_t(side), int32_t(side), encoded.data(), int32_t(side),
                                                   int32_t(side), decoded.data(), bytes));
                int worst = 0;
                // Takes the largest difference over all pixels and channels, alpha included, so
                // one bad texel is not averaged away.
                for (size_t i = 0; i < decoded.size(); ++i)
                    worst = std::max(worst, std::abs(int(decoded[i]) - int(source[i])));
                // A flat image has to come back almost exactly, within 2 steps of 255; only the
                // gradient gets the format's own tolerance.
                EXPECT_LE(worst, flat ? 2 : c.tolerance);
            }
}
} // namespace substancekit_tests
