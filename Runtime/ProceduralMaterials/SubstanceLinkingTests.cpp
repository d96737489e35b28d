// Packages and linking on the generation thread: materials packed together share one kit
// handle, a prototype pushed twice reaches its second material through the linker's renames, a
// single material keeps or uses its package's saved linked data, a material the linker refuses is
// dropped while the others link, inputs learn their identifiers, and outputs take the channel
// layout of their usage.
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include "Runtime/ProceduralMaterials/Testing/ProceduralTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace substancelinking_tests
{
using namespace proceduraltest;

// Members are destroyed in reverse order: the objects go before the system that works on them, and
// the device outlasts both.
class SubstanceLinkingFixture : public testing::Test
{
protected:
    std::vector<uint8_t> FirstPixel(const ProceduralTexture* texture) const { return FirstPixelOf(device.device, texture); }

    texturetest::TextureDeviceScope device;
    SystemScope scope;
    Objects objects;
};

TEST_F(SubstanceLinkingFixture, TwoMaterialsOfOnePrototypeShareAHandleAndTheSecondFollowsTheRenames)
{
    // Both materials use one archive and are created before the wait, so that they are linked in
    // the same pass and the package is pushed twice.
    SubstanceArchive* archive = objects.Archive(PackageOf({ FlatGraph() }));
    ProceduralTexture* red = objects.Texture(10);
    ProceduralTexture* blue = objects.Texture(10);
    ProceduralMaterial* first = objects.Material(archive, { red }, AtLoad, 0, ColouredInputs(1, 0, 0));
    ProceduralMaterial* second = objects.Material(archive, { blue }, AtLoad, 0, ColouredInputs(0, 0, 1));
    scope.system.WaitForAll();
    ASSERT_NE(nullptr, first->GetData().GetKitHandle());
    EXPECT_EQ(first->GetData().GetLinkedSubstance(), second->GetData().GetLinkedSubstance());
    // The first copy kept the package's names; the second was renamed.
    EXPECT_EQ(10u, first->GetData().outputs[0].preLinkUID);
    EXPECT_NE(10u, second->GetData().outputs[0].preLinkUID);
    // Input 2 is the colour, identifier 3 in the package. The first copy meets no collision and
    // keeps 3, while the second is renamed through the callback.
    EXPECT_EQ(3u, first->GetData().m_Inputs[2].linkedIdentifier);
    EXPECT_NE(3u, second->GetData().m_Inputs[2].linkedIdentifier);
    // Both copies of the colour input live in the one handle, at different positions.
    EXPECT_NE(first->GetData().m_Inputs[2].internalIndex, second->GetData().m_Inputs[2].internalIndex);
    // The pixels prove the renames are followed right through: if both materials drove the same
    // copy, the two textures could not come out red and blue.
    EXPECT_EQ((std::vector<uint8_t>{ 0xFF, 0x00, 0x00, 0xFF }), FirstPixel(red));
    EXPECT_EQ((std::vector<uint8_t>{ 0x00, 0x00, 0xFF, 0xFF }), FirstPixel(blue));
}

TEST_F(SubstanceLinkingFixture, ASingleMaterialSavesTheLinkedDataAndTheNextUsesIt)
{
    SubstanceArchive* archive = objects.Archive(PackageOf({ FlatGraph() }));
    // The share flag and being alone in the pass are both needed for the package to keep the
    // linked data.
    ProceduralMaterial* first = objects.Material(archive, { objects.Texture(10) }, AtLoad, FlagSharePackageLink, FlatInputs());
    scope.system.WaitForAll();
    SharedBinaryData* saved = archive->GetData()->FindLinkedData("Flat");
    ASSERT_NE(nullptr, saved);
    ASSERT_NE(nullptr, first->GetData().GetLinkedSubstance());
    // Pointer equality: the material uses the package's data itself, not a copy of it.
    EXPECT_EQ(saved, first->GetData().GetLinkedSubstance()->linkedData);

    // The next one alone (a renderer's clone) makes its kit handle from the saved bytes: no link.
    ProceduralMaterial* clone = ProceduralMaterial::Clone(*first);
    objects.Adopt(clone);
    clone->Regenerate();
    objects.Adopt(clone->GetTextures()[0]);
    scope.system.WaitForAll();
    ASSERT_NE(nullptr, clone->GetData().GetLinkedSubstance());
    // The clone has a LinkedSubstance, and so a kit handle, of its own, yet both rest on the same
    // saved bytes.
    EXPECT_NE(first->GetData().GetLinkedSubstance(), clone->GetData().GetLinkedSubstance());
    EXPECT_EQ(saved, clone->GetData().GetLinkedSubstance()->linkedData);
    // The package still holds the first data, so the clone's pass did not replace it.
    EXPECT_EQ(saved, archive->GetData()->FindLinkedData("Flat"));
    EXPECT_EQ(kUploadGenerated, clone->GetTextures()[0]->GetUploadState());
}

TEST_F(SubstanceLinkingFixture, AMaterialTheLinkerRefusesIsDroppedAndTheOthersLink)
{
    GraphBuilder builder("Flat");
    const uint16_t colour = builder.Input(3, kSubstanceInputFloat4, "colour", 0, 1, 0, 1);
    const uint16_t node = builder.AddNode(substancekit::kNodeUniform, { FromInput(colour) });
    builder.Output(10, node);
    // Output 11 exists in the graph but is internal, so it gets through ShuffleOutputs and is
    // refused only at selection. Output 99 does not exist and already fails in ShuffleOutputs, so
    // the two cases cover both places where a material is dropped.
    builder.Output(11, node, substancekit::kOutputInternal);
    SubstanceArchive* archive = objects.Archive(PackageOf({ builder.graph }));
    const std::vector<SubstanceInput> inputs = { Input("colour", kSubstanceInputFloat4, 0, 3, 0, 1, 0, 1) };
    struct Case
    {
        const char* name;
        uint32_t uid;
        const char* error;
    };
    // The number at the end of each message is the kit's result code, not an output identifier;
    // that the first equals uid 11 is a coincidence.
    const Case cases[] = {
        { "an output that cannot be selected", 11, "Failed to pack substance (Substance_Linker_Select_Select, 11)" },
        { "an output the package lacks", 99, "Failed to pack substance (ShuffleOutputs, 4)" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count of one covers that case alone.
        LogCapture log;
        ProceduralTexture* good = objects.Texture(10);
        // Flags are 0, so nothing is saved in the archive and the second case links afresh.
        ProceduralMaterial* linked = objects.Material(archive, { good }, AtLoad, 0, inputs);
        ProceduralMaterial* refused = objects.Material(archive, { objects.Texture(c.uid) }, AtLoad, 0, inputs, "Flat", "Refused");
        scope.system.WaitForAll();
        EXPECT_EQ(1u, log.Count(c.error));
        EXPECT_TRUE(refused->HasFlag(FlagBroken));
        EXPECT_EQ(nullptr, refused->GetData().GetLinkedSubstance());
        EXPECT_FALSE(linked->HasFlag(FlagBroken));
        EXPECT_NE(nullptr, linked->GetData().GetKitHandle());
        // The good material must still render after its neighbour was erased from the pass: the
        // green comes from its own colour input, 0, 1, 0, 1.
        EXPECT_EQ((std::vector<uint8_t>{ 0x00, 0xFF, 0x00, 0xFF }), FirstPixel(good));
    }
}

TEST_F(SubstanceLinkingFixture, InputsWithoutIdentifiersLearnThemFromThePackage)
{
    // A zero in the first input is what sends the pass to LearnInputIdentifiers. The indices from
    // FlatInputs are kept, as the identifiers are looked up by them.
    std::vector<SubstanceInput> inputs = FlatInputs();
    for (SubstanceInput& input : inputs)
        input.internalIdentifier = 0;
    ProceduralMaterial* material = objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { objects.Texture(10) }, AtLoad, 0, inputs);
    scope.system.WaitForAll();
    ASSERT_NE(nullptr, material->GetData().GetKitHandle());
    EXPECT_EQ(1u, material->GetData().m_Inputs[0].internalIdentifier);
    EXPECT_EQ(2u, material->GetData().m_Inputs[1].internalIdentifier);
    EXPECT_EQ(3u, material->GetData().m_Inputs[2].internalIdentifier);

    // An input the linked graph does not have breaks the material.
    LogCapture log;
    std::vector<SubstanceInput> stranger = FlatInputs();
    // Identifier 77 at index 3 is not in the graph. The first identifier is not zero here, so
    // nothing is learned and the search through the linked handle runs to its end without a match.
    stranger.push_back(Input("missing", kSubstanceInputFloat, 3, 77));
    ProceduralMaterial* broken = objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { objects.Texture(10) }, AtLoad, 0, stranger);
    scope.system.WaitForAll();
    EXPECT_TRUE(broken->HasFlag(FlagBroken));
    // One message, as only one of the inputs is missing.
    EXPECT_EQ(1u, log.Count("Failed to pack substances (SubstanceInputDesc)"));
}

// Renders two constant colours and reads back the bytes, which shows the channel entries of
// ShuffleOutputs at work without any inputs.
TEST_F(SubstanceLinkingFixture, OutputsTakeTheChannelLayoutOfTheirUsage)
{
    GraphBuilder builder("Flat");
    builder.Output(10, builder.AddNode(substancekit::kNodeUniform, { Constant(0.2f, 0.4f, 0.6f, 1.0f) }));
    // The alpha source has different values in its first and fourth channels, 0.8 and 0.5, so the
    // pixel tells which of them was taken.
    builder.Output(12, builder.AddNode(substancekit::kNodeUniform, { Constant(0.8f, 0.0f, 0.0f, 0.5f) }));
    SubstanceArchive* archive = objects.Archive(PackageOf({ builder.graph }));
    struct Case
    {
        const char* name;
        int32_t usage;
        int32_t alphaSource; // the usage type of the output whose channel becomes alpha
        bool grayscale, inverted;
        std::vector<uint8_t> pixel;
    };
    // Plain bytes are the value times 255: 0.2 gives 0x33, 0.4 gives 0x66, 0.6 gives 0x99. Usage 3
    // puts 1 - 0.4 = 0.6 in all colours and 0.2 in alpha; usage 4 inverts green alone. The
    // source's alpha 0.5 gives 0x80, and its first channel inverted, 1 - 0.8 = 0.2, gives 0x33.
    const Case cases[] = {
        { "plain", 0, 0, false, false, { 0x33, 0x66, 0x99, 0xFF } },
        { "normal map from X in alpha, Y in green", 3, 0, false, false, { 0x99, 0x99, 0x99, 0x33 } },
        { "normal map with Y inverted", 4, 0, false, false, { 0x33, 0x99, 0x99, 0xFF } },
        { "alpha from the other output's alpha", 0, 7, false, false, { 0x33, 0x66, 0x99, 0x80 } },
        { "alpha from the other output's first channel, inverted", 0, 7, true, true, { 0x33, 0x66, 0x99, 0x33 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProceduralTexture* texture = objects.Texture(10);
        texture->SetUsageMode(c.usage);
        // Type 1 differs from the 7 that alphaSource asks for, so the texture cannot be taken as
        // its own source.
        texture->GetDescriptor().type = 1;
        texture->GetDescriptor().alphaSource = c.alphaSource;
        texture->GetDescriptor().alphaSourceIsGrayscale = c.grayscale;
        texture->GetDescriptor().alphaSourceIsInverted = c.inverted;
        ProceduralTexture* source = objects.Texture(12);
        source->GetDescriptor().type = 7;
        // The source has to belong to the same material, since the alpha is taken from another
        // output of the same graph.
        objects.Material(archive, { texture, source }, AtLoad);
        scope.system.WaitForAll();
        EXPECT_EQ(c.pixel, FirstPixel(texture));
    }
}
} // namespace substancelinking_tests
