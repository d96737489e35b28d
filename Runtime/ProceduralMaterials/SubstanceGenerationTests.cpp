// The generation pass: what a pass computes (nothing when nothing changed and every output has
// content; everything for a readable material), image inputs read from textures on the main
// thread at the kit's request and converted to the layout asked for (RGBA, RGB, luminance, 8
// and 16 bits), and an image input without a texture.
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include "Runtime/Images/Image.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace substancegeneration_tests
{
using namespace proceduraltest;

class SubstanceGenerationFixture : public testing::Test
{
protected:
    // Runs one pass of a snapshot of the material on this thread (the generation thread is
    // idle); answers whether it produced results and frees them.
    bool Pass(ProceduralMaterial& material, size_t* results = nullptr)
    {
        ProceduralMaterialData* job = material.TakeSnapshot();
        scope.system.SetCurrentJobForTesting(job);
        const bool produced = scope.system.GenerateJob(*job);
        if (results != nullptr)
            *results = scope.system.CurrentResults().size();
        for (auto& entry : scope.system.CurrentResults())
            SubstanceSystem::OnFree(entry.second.pixels);
        scope.system.CurrentResults().clear();
        scope.system.SetCurrentJobForTesting(nullptr);
        ORVEX_DELETE(job, kMemSubstance);
        return produced;
    }

    texturetest::TextureDeviceScope device;
    SystemScope scope;
    Objects objects;
};

TEST_F(SubstanceGenerationFixture, APassComputesOnlyWhatChangedUnlessTheMaterialIsReadable)
{
    SubstanceArchive* archive = objects.Archive(PackageOf({ FlatGraph() }));
    ProceduralMaterial* plain = objects.Material(archive, { objects.Texture(10) }, AtLoad, 0, FlatInputs());
    ProceduralMaterial* readable = objects.Material(archive, { objects.Texture(10) }, AtLoad, FlagReadable, FlatInputs());
    scope.system.WaitForAll();
    ASSERT_NE(nullptr, plain->GetData().GetKitHandle());
    ASSERT_NE(nullptr, readable->GetData().GetKitHandle()) << readable->GetFlags();
    size_t results = 0;
    EXPECT_FALSE(Pass(*plain, &results));
    EXPECT_EQ(0u, results);
    EXPECT_TRUE(Pass(*readable, &results));
    EXPECT_EQ(1u, results);
    // A changed input is computed again.
    const float colour[4] = { 0, 1, 1, 1 };
    plain->SetInput("colour", colour, 0);
    EXPECT_TRUE(Pass(*plain, &results));
    EXPECT_EQ(1u, results);
}

// A graph of one image input read in the kit format of its "format" input.
std::vector<uint8_t> ImagePackage(float low = 0.0f, float high = 1.0f)
{
    GraphBuilder builder("Image", 2, 2);
    const uint16_t image = builder.Input(5, kSubstanceInputImage, "image");
    const uint16_t format = builder.Input(6, kSubstanceInputFloat, "format");
    builder.Output(10, builder.AddNode(substancekit::kNodeImage, { FromInput(image), Constant(low, high), FromInput(format) }));
    return PackageOf({ builder.graph });
}

std::vector<SubstanceInput> ImageInputs(int32_t texture, float format)
{
    SubstanceInput image = Input("image", kSubstanceInputImage, 0, 5);
    image.value.texture = PPtr<Texture2D>(texture);
    return { image, Input("format", kSubstanceInputFloat, 1, 6, format) };
}

TEST_F(SubstanceGenerationFixture, AnImageInputWithoutTextureArrivesTransparentBlack)
{
    ProceduralTexture* texture = objects.Texture(10);
    ProceduralMaterial* material = objects.Material(objects.Archive(ImagePackage()), { texture }, AtLoad, 0, ImageInputs(0, 0), "Image");
    scope.system.WaitForAll();
    ASSERT_FALSE(material->HasFlag(FlagBroken));
    ASSERT_FALSE(device.device.uploads.empty());
    const auto& upload = device.device.uploads.back();
    EXPECT_EQ(texture->GetTextureID(), upload.id);
    EXPECT_EQ(std::vector<uint8_t>(4 * 4 * 4, 0), std::vector<uint8_t>(upload.bytes.begin(), upload.bytes.begin() + 64));
}

class SubstanceTextureInputFixture : public SubstanceGenerationFixture
{
protected:
    // A readable 4 x 4 texture of one colour.
    Texture2D* Source(uint8_t r, uint8_t g, uint8_t b, uint8_t a, int32_t usage = 0)
    {
        Texture2D* texture = objects.Make<Texture2D>();
        texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
        uint8_t* pixels = texture->GetRawImageData();
        for (int i = 0; i < 16; ++i)
            pixels[4 * i] = r, pixels[4 * i + 1] = g, pixels[4 * i + 2] = b, pixels[4 * i + 3] = a;
        texture->SetUsageMode(usage);
        return texture;
    }
    // The kit's request served the way the kit makes it during a computation: on another
    // thread, while this one (the main thread) runs the system's updates that read the texture.
    void Request(ProceduralMaterialData& job, uint8_t format, uint16_t side = 2)
    {
        std::atomic<bool> done{ false };
        std::thread kit([&] {
            scope.system.ApplyTextureInput(job, 0, SubstanceImageRecord{ nullptr, side, side, format, {} });
            done = true;
        });
        while (!done)
            scope.system.Update(true);
        kit.join();
    }
};

TEST_F(SubstanceTextureInputFixture, TexturesAreConvertedToTheLayoutTheKitAsksFor)
{
    Texture2D* source = Source(30, 60, 90, 200);
    ProceduralMaterial* material =
        objects.Material(objects.Archive(ImagePackage()), { objects.Texture(10) }, OnDemand, 0, ImageInputs(source->GetInstanceID(), 0), "Image");
    struct Case
    {
        uint8_t format;
        size_t bytes;              // of the record's pixels
        std::vector<uint8_t> first; // its first pixel, as bytes
    };
    const Case cases[] = {
        { 0, 16, { 30, 60, 90, 200 } },
        { 8, 12, { 30, 60, 90 } },
        { 12, 4, { 60 } },
        { 28, 8, { 0x00, 0x3C } }, // 15360, (30 + 60 + 90) x 256 / 3
        { 16, 32, { 0x1E, 0x1E, 0x3C, 0x3C, 0x5A, 0x5A, 0xC8, 0xC8 } },
        { 24, 24, { 0x1E, 0x1E, 0x3C, 0x3C, 0x5A, 0x5A } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.format));
        ProceduralMaterialData* job = material->TakeSnapshot();
        Request(*job, c.format);
        const SubstanceImageRecord& record = job->textureInputs[0].kitImage;
        ASSERT_NE(nullptr, record.pixels);
        EXPECT_EQ(2, record.width);
        EXPECT_EQ(c.format, record.pixelFormat);
        EXPECT_EQ(0, std::memcmp(record.pixels, c.first.data(), c.first.size()));
        // Every pixel alike: the whole record holds the source.
        const uint8_t* bytes = static_cast<const uint8_t*>(record.pixels);
        const size_t step = c.first.size();
        for (size_t at = 0; at + step <= c.bytes; at += step)
            ASSERT_EQ(0, std::memcmp(bytes + at, c.first.data(), step)) << at;
        ORVEX_DELETE(job, kMemSubstance);
    }
    // Each request registers the material as a user of the job's kit handle (none: never linked).
    scope.system.Update(true);
    EXPECT_EQ(1u, scope.system.GetHandleUsers(nullptr).count(material->GetInstanceID()));
}

TEST_F(SubstanceTextureInputFixture, ANormalMapIsRebuiltAndAnUnreadableTextureReadsRed)
{
    Texture2D* normal = Source(0, 128, 0, 255, 3); // X in alpha (255), Y in green (128)
    Texture2D* empty = objects.Make<Texture2D>();
    empty->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    struct Case
    {
        int32_t texture;
        std::vector<uint8_t> pixel;
        const char* error;
    };
    const Case cases[] = {
        { normal->GetInstanceID(), { 255, 128, 0, 255 }, nullptr },
        { empty->GetInstanceID(), { 255, 0, 0, 255 }, "ProceduralMaterial(Procedural): Unexpected error (Texture input is not in RAM), try a reimport" },
        { 999999, { 255, 0, 0, 255 }, nullptr },
    };
    for (const Case& c : cases)
    {
        ProceduralMaterial* material =
            objects.Material(objects.Archive(ImagePackage()), { objects.Texture(10) }, OnDemand, 0, ImageInputs(c.texture, 0), "Image");
        material->GetData().textureInputs[0].textureID = c.texture;
        ProceduralMaterialData* job = material->TakeSnapshot();
        LogCapture log;
        Request(*job, 0);
        EXPECT_EQ(0, std::memcmp(job->textureInputs[0].kitImage.pixels, c.pixel.data(), 4));
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.error));
        }
        ORVEX_DELETE(job, kMemSubstance);
    }
}

TEST_F(SubstanceTextureInputFixture, AGeneratedOutputReadsItsTextureInput)
{
    Texture2D* source = Source(30, 60, 90, 255);
    ProceduralTexture* texture = objects.Texture(10);
    objects.Material(objects.Archive(ImagePackage()), { texture }, AtLoad, 0, ImageInputs(source->GetInstanceID(), 12), "Image");
    scope.system.WaitForAll();
    ASSERT_FALSE(device.device.uploads.empty());
    const auto& upload = device.device.uploads.back();
    EXPECT_EQ(texture->GetTextureID(), upload.id);
    EXPECT_EQ((std::vector<uint8_t>{ 60, 60, 60, 255 }), std::vector<uint8_t>(upload.bytes.begin(), upload.bytes.begin() + 4));
}
} // namespace substancegeneration_tests
