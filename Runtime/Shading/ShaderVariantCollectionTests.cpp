/*
 * Checks the collection's editing rules, its stored form and its warm-up draws. The storing tests
 * write a collection to bytes, patch those bytes to get input AddVariant would not produce, and
 * read them back through three readers. The warm-up tests install a WarmupDevice through
 * WarmupScope and compare the frames, chunks and draws it counted. In those tests the scope is
 * declared before Objects, so the shaders are destroyed while their device is still installed.
 */
#include "Runtime/Shading/ShaderVariantCollection.h"

#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace shadervariantcollectiontests
{
using namespace shadertest;

// A program device whose dynamic vertex buffer records the chunks and draws it receives.
class WarmupDevice : public ProgramDevice
{
public:
    explicit WarmupDevice(RendererKind kind) : ProgramDevice(kind) {}
    // The recording buffer belongs to this class and is destroyed before the base destructor runs.
    // The base's pointer to it is cleared here so that it does not dangle there.
    ~WarmupDevice() override
    {
        if (m_DynamicVBO == m_Recording.get())
            m_DynamicVBO = nullptr;
    }
    DynamicVBO* CreateDynamicVBO() override
    {
        m_Recording = std::make_unique<gfxtest::RecordingDynamicVBO>();
        // Hands out a plain pointer while m_Recording keeps ownership; a second call would
        // replace, and so destroy, the first buffer.
        return m_Recording.get();
    }
    void BeginFrame() override
    {
        Count("BeginFrame");
        // Kept up to date because WarmUp asks the device whether a frame is running before it
        // begins one.
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        Count("EndFrame");
        m_InsideFrame = false;
    }
    // Zero when no buffer was ever created, as happens when the warm-up stops before asking for
    // one.
    size_t Draws() const { return m_Recording ? m_Recording->drawnIdentities.size() : 0; }
    size_t Chunks() const { return m_Recording ? m_Recording->reserved.size() : 0; }

private:
    std::unique_ptr<gfxtest::RecordingDynamicVBO> m_Recording;
};

// Makes its device the main one for the length of a test and then restores the global state a
// warm-up test may change: the main device, the capabilities and the LOD limit.
class WarmupScope
{
public:
    // The old values are saved in the initialiser list, before the body replaces the main device.
    explicit WarmupScope(RendererKind kind)
        : device(kind), m_Previous(GetMainGfxDevice()), m_Caps(GetGraphicsCapabilities()), m_LOD(ShaderLab::GetGlobalMaximumLOD())
    {
        SetMainGfxDevice(&device);
    }
    ~WarmupScope()
    {
        // Runs in the destructor body, while the device member is still alive; members are
        // destroyed only after it.
        gfxtest::GiveBackMainDevice(&device, m_Previous);
        GetGraphicsCapabilities() = m_Caps;
        ShaderLab::SetGlobalMaximumLOD(m_LOD);
    }
    WarmupDevice device;

private:
    GfxDevice* m_Previous;
    GraphicsCaps m_Caps;
    int32_t m_LOD;
};

// Subshader 0 (the active one) has only an "Always" pass; subshaders 1 (LOD 100) and 2 (LOD 300)
// each have a FORWARDBASE pass.
Shader* MakeLayeredShader(Objects& objects)
{
    // The tag text is looked up from the pass type, so the parsed passes get the very type the
    // tests ask for.
    const core::string light = GetShaderTagName(GetPassTypeTag(kPassForwardBase));
    SerializedShader parsed = ShaderWith("Tests/Warm", { { SimplePass("Plain") }, { SimplePass("Base", light.c_str()) }, { SimplePass("Base", light.c_str()) } });
    parsed.m_SubShaders[1].m_LOD = 100;
    parsed.m_SubShaders[2].m_LOD = 300;
    return objects.MakeShader(parsed);
}

dynamic_array<uint8_t> Stored(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(object, bytes, 0));
    return bytes;
}

// Reads the streamed bytes back through the named reader.
void ReadBack(const std::string& reader, ShaderVariantCollection& collection, const dynamic_array<uint8_t>& bytes)
{
    // The tree describes the fields of the present class. The "safe" reader matches the data
    // against it, and the swapping step walks it to learn which bytes form one value.
    TypeTree tree;
    GenerateTypeTree(collection, tree, 0);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    if (reader == "safe")
    {
        MemoryCacheReader cache(data);
        ReadObjectSafe(collection, tree, cache, 0, data.size(), 0);
        return;
    }
    if (reader == "swapped")
    {
        std::vector<uint8_t> swapped(bytes.begin(), bytes.end());
        size_t at = 0;
        // Turns the bytes into the opposite byte order; reading them with the swap flag below must
        // give the values back. A failed assertion leaves the function before anything is read.
        ASSERT_TRUE(transfertest::SwapStreamedBytes(tree.Root(), swapped, at));
        data.assign(swapped.begin(), swapped.end());
    }
    EXPECT_TRUE(ReadObjectFromVector(collection, data, 0, reader == "swapped"));
}

// Replaces the first occurrence of `from` in the bytes by `to` (same length).
void Patch(dynamic_array<uint8_t>& bytes, const std::vector<uint8_t>& from, const std::vector<uint8_t>& to)
{
    // Overwrites in place, so the length must not change: a stored text length or a following
    // field would no longer fit. If the pattern is missing, the assertion returns before the copy
    // could write at the end of the array.
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end());
    std::copy(to.begin(), to.end(), at);
}

// The terminating zero is left out, so the pattern matches the characters wherever they stand in
// the stream.
std::vector<uint8_t> Text(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// The instance ID as a stored reference: file ID, then a zero 64-bit path ID.
std::vector<uint8_t> Reference(int32_t instanceID)
{
    // Four bytes of ID and eight of zeroes, 12 in all. On a little-endian machine ID 5 becomes 05
    // 00 00 00 followed by the zeroes.
    std::vector<uint8_t> bytes(12, 0);
    std::memcpy(bytes.data(), &instanceID, 4);
    return bytes;
}
} // namespace shadervariantcollectiontests

using namespace shadervariantcollectiontests;

TEST(ShaderVariantCollection, VariantsAreListedOncePerShaderAndLeaveWithTheirLastVariant)
{
    Objects objects;
    Shader* a = objects.MakeShader(ShaderWith("Tests/A", { { SimplePass("P") } }));
    Shader* b = objects.MakeShader(ShaderWith("Tests/B", { { SimplePass("P") } }));
    ShaderVariantCollection* collection = objects.Keep(Object::Produce<ShaderVariantCollection>());
    const ShaderKeywordSet fog = Keywords("SVC_FOG");
    // Added before a, so that the ordering check further down does not depend on which shader came
    // first.
    EXPECT_TRUE(collection->AddVariant(b, kPassForwardBase, fog));
    EXPECT_TRUE(collection->AddVariant(a, kPassForwardBase, fog));
    EXPECT_FALSE(collection->AddVariant(a, kPassForwardBase, fog));
    EXPECT_TRUE(collection->AddVariant(a, kPassForwardAdd, fog));
    // An empty keyword set makes a variant of its own, distinct from the same pass type with a
    // keyword.
    EXPECT_TRUE(collection->AddVariant(a, kPassForwardBase, ShaderKeywordSet()));
    EXPECT_FALSE(collection->AddVariant(nullptr, kPassForwardBase, fog));
    EXPECT_EQ(2, collection->GetShaderCount());
    // Three variants of a and one of b; the repeated addition and the null shader count for
    // nothing.
    EXPECT_EQ(4, collection->GetVariantCount());
    // Ordered by instance ID whatever the order of addition.
    EXPECT_EQ(std::min(a->GetInstanceID(), b->GetInstanceID()), collection->GetEntries()[0].first.GetInstanceID());

    EXPECT_TRUE(collection->ContainsVariant(a, kPassForwardAdd, fog));
    EXPECT_FALSE(collection->ContainsVariant(b, kPassForwardAdd, fog));
    EXPECT_FALSE(collection->RemoveVariant(b, kPassForwardAdd, fog));
    // This was the only variant of b, so the shader's entry goes with it and one shader remains.
    EXPECT_TRUE(collection->RemoveVariant(b, kPassForwardBase, fog));
    EXPECT_EQ(1, collection->GetShaderCount());
    EXPECT_FALSE(collection->ContainsVariant(b, kPassForwardBase, fog));
    EXPECT_TRUE(collection->ContainsVariant(a, kPassForwardBase, fog));
}

TEST(ShaderVariantCollection, KeywordTextReadsBackSortedThroughEveryReader)
{
    Objects objects;
    Shader* shader = objects.MakeShader(ShaderWith("Tests/Keywords", { { SimplePass("P") } }));
    ShaderVariantCollection* source = objects.Keep(Object::Produce<ShaderVariantCollection>());
    source->SetName("Warm list");
    source->AddVariant(shader, kPassShadowCaster, Keywords("SVC_A SVC_B"));
    const dynamic_array<uint8_t> sorted = Stored(*source);
    dynamic_array<uint8_t> unsorted = sorted;
    // Both texts are 11 characters long, which leaves the stored length valid.
    Patch(unsorted, Text("SVC_A SVC_B"), Text("SVC_B SVC_A"));

    for (const char* reader : { "streamed", "swapped", "safe" })
    {
        SCOPED_TRACE(reader);
        ShaderVariantCollection* read = objects.Keep(Object::Produce<ShaderVariantCollection>());
        ReadBack(reader, *read, unsorted);
        EXPECT_STREQ("Warm list", read->GetName());
        EXPECT_TRUE(read->ContainsVariant(shader, kPassShadowCaster, Keywords("SVC_A SVC_B")));
        const dynamic_array<uint8_t> again = Stored(*read);
        // Storing the collection again gives the sorted bytes, so the order of names in the input
        // leaves no trace.
        EXPECT_TRUE(std::equal(again.begin(), again.end(), sorted.begin(), sorted.end()));
    }
}

TEST(ShaderVariantCollection, AShaderStoredTwiceKeepsItsFirstVariantList)
{
    Objects objects;
    Shader* first = objects.MakeShader(ShaderWith("Tests/First", { { SimplePass("P") } }));
    Shader* second = objects.MakeShader(ShaderWith("Tests/Second", { { SimplePass("P") } }));
    // Entries are stored by ascending instance ID, so the lower one has to be called first for the
    // names to fit the stream.
    if (second->GetInstanceID() < first->GetInstanceID())
        std::swap(first, second); // "first" is the one stored first
    ShaderVariantCollection* source = objects.Keep(Object::Produce<ShaderVariantCollection>());
    source->AddVariant(first, kPassForwardBase, ShaderKeywordSet());
    source->AddVariant(second, kPassShadowCaster, ShaderKeywordSet());
    dynamic_array<uint8_t> bytes = Stored(*source);
    // Gives the second entry the first one's reference: the stream now lists one shader twice,
    // with FORWARDBASE and then the shadow caster type.
    Patch(bytes, Reference(second->GetInstanceID()), Reference(first->GetInstanceID()));

    for (const char* reader : { "streamed", "swapped", "safe" })
    {
        SCOPED_TRACE(reader);
        ShaderVariantCollection* read = objects.Keep(Object::Produce<ShaderVariantCollection>());
        read->AddVariant(second, kPassMeta, ShaderKeywordSet()); // a read replaces what was there
        ReadBack(reader, *read, bytes);
        ASSERT_EQ(1, read->GetShaderCount());
        // One variant, not two: the list of the repeated entry is discarded instead of being
        // joined to the first.
        EXPECT_EQ(1, read->GetVariantCount());
        EXPECT_TRUE(read->ContainsVariant(first, kPassForwardBase, ShaderKeywordSet()));
    }
}

// Each row warms one variant of the layered shader: the FORWARDBASE passes of every subshader
// within the global LOD limit draw, the active subshader having none; other pass types draw
// their own passes, and types past the last are ignored.
TEST(ShaderVariantCollection, WarmUpDrawsTheMatchingPassesOfEverySubShaderWithinTheLODLimit)
{
    struct Case
    {
        int32_t passType;
        int32_t maximumLOD;
        size_t draws;
    };
    // Subshaders 1 and 2 have LOD 100 and 300. No limit admits both, 200 only the first and 50
    // neither, while the "Always" pass of subshader 0 still draws at 50. kPassTypeCount fails the
    // range check in WarmUp.
    const Case cases[] = {
        { kPassForwardBase, 2147483647, 2 },
        { kPassForwardBase, 200, 1 },
        { kPassForwardBase, 50, 0 },
        { kPassAlways, 50, 1 },
        { kPassTypeCount, 2147483647, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pass type " << c.passType << ", LOD " << c.maximumLOD);
        WarmupScope scope(kRendererOpenGLES3x);
        Objects objects;
        Shader* shader = MakeLayeredShader(objects);
        ASSERT_EQ(3, shader->GetRuntimeShader()->GetSubShaderCount());
        ShaderLab::SetGlobalMaximumLOD(c.maximumLOD);
        ShaderVariantCollection* collection = objects.Keep(Object::Produce<ShaderVariantCollection>());
        collection->AddVariant(shader, c.passType, ShaderKeywordSet());
        collection->WarmUp();
        EXPECT_EQ(c.draws, scope.device.Draws());
        // The chunk is reserved before the variants are looked at, so it is one even for the rows
        // that draw nothing.
        EXPECT_EQ(1u, scope.device.Chunks());
        EXPECT_EQ(1, scope.device.calls["BeginFrame"]);
        EXPECT_EQ(1, scope.device.calls["EndFrame"]);
        EXPECT_FALSE(scope.device.IsInsideFrame());
    }
}

TEST(ShaderVariantCollection, WarmUpRunsOnceAndAnEmptyOrNullDeviceWarmUpDrawsNothing)
{
    {
        WarmupScope scope(kRendererOpenGLES3x);
        Objects objects;
        Shader* shader = MakeLayeredShader(objects);
        ShaderVariantCollection* empty = objects.Keep(Object::Produce<ShaderVariantCollection>());
        empty->WarmUp();
        EXPECT_TRUE(empty->IsWarmedUp());
        // An empty list returns before the frame is begun, though the collection already counts as
        // warmed up.
        EXPECT_EQ(0, scope.device.calls["BeginFrame"]);

        ShaderVariantCollection* collection = objects.Keep(Object::Produce<ShaderVariantCollection>());
        collection->AddVariant(shader, kPassAlways, ShaderKeywordSet());
        scope.device.BeginFrame(); // inside a frame already: none is begun or ended
        Matrix4x4f projection;
        // Differs from the projection the warm-up sets, so a missing restore would show in the
        // comparison at the end of this block.
        projection.SetOrtho(0.0f, 2.0f, 0.0f, 2.0f, 1.0f, 5.0f);
        scope.device.SetProjectionMatrix(projection);
        const Matrix4x4f before = scope.device.GetProjectionMatrix();
        collection->WarmUp();
        EXPECT_EQ(1u, scope.device.Draws());
        // The single call is the test's own BeginFrame above.
        EXPECT_EQ(1, scope.device.calls["BeginFrame"]);
        EXPECT_EQ(0, scope.device.calls["EndFrame"]);
        collection->AddVariant(shader, kPassForwardBase, ShaderKeywordSet());
        // Returns at the warmed-up flag, so the FORWARDBASE variant just added is not drawn and
        // the count stays at 1.
        collection->WarmUp();
        EXPECT_EQ(1u, scope.device.Draws());
        // The device's matrices are put back.
        EXPECT_EQ(0, std::memcmp(&before, &scope.device.GetProjectionMatrix(), sizeof(before)));
    }
    {
        WarmupScope scope(kRendererNone);
        Objects objects;
        ShaderVariantCollection* collection = objects.Keep(Object::Produce<ShaderVariantCollection>());
        collection->AddVariant(MakeLayeredShader(objects), kPassAlways, ShaderKeywordSet());
        collection->WarmUp();
        EXPECT_EQ(0u, scope.device.Chunks());
        // The frame is begun and ended as usual; only the vertex buffer and the draws are left
        // out.
        EXPECT_EQ(1, scope.device.calls["EndFrame"]);
    }
}
