// Writes the seed corpora of the fuzz targets from the content builder's own writers when
// ORVEX_GEOMETRY_CORPUS_DIR (meshes and textures) or ORVEX_SHADING_CORPUS_DIR (shaders, materials,
// program blobs) names the source root: each seed is the target's selector byte followed by a
// stored object (the built-in meshes, compressed or not, their vertex data, the content's texture,
// an array, a volume, a cube map and a cube-map array, a sprite and a sprite renderer, two
// custom render textures; the content's shaders, a material and a variant collection), or a
// program blob as its target reads it.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/CustomRenderTexture.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/ShaderProgramBlob.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderVariantCollection.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentMeshes.h"
#include "Tools/ContentBuilder/ContentShaders.h"
#include "Tools/ContentBuilder/ContentTextures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace contentseedstests
{
void Save(const std::string& path, uint8_t selector, const dynamic_array<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    std::fputc(selector, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void SaveRaw(const std::string& path, const dynamic_array<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

dynamic_array<uint8_t> Stored(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(object, bytes, 0));
    return bytes;
}
} // namespace contentseedstests

using namespace contentseedstests;

TEST(ContentSeeds, GeometryFuzzCorpora)
{
    const char* root = std::getenv("ORVEX_GEOMETRY_CORPUS_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "ORVEX_GEOMETRY_CORPUS_DIR not set";
    StartContentBuilderEngine();
    const std::string meshes = std::string(root) + "/Runtime/Meshes/Testing/MeshFuzzCorpus/";
    const std::string textures = std::string(root) + "/Runtime/Textures/Testing/TextureFuzzCorpus/";
    // MeshFuzz: 0 streamed, 1 swapped, 2 safe mesh; 3 streamed, 4 safe vertex data.
    for (const char* name : { "Cube.fbx", "icosphere.fbx" })
    {
        Mesh* mesh = MakeContentBuiltinMesh(name);
        const std::string stem = meshes + std::string(name, std::string(name).find('.'));
        const dynamic_array<uint8_t> plain = Stored(*mesh);
        Save(stem + "-streamed", 0, plain);
        Save(stem + "-safe", 2, plain);
        mesh->SetMeshCompression(2);
        Save(stem + "-level2-streamed", 0, Stored(*mesh));
        Object::DestroyAndFree(mesh);
    }
    {
        Mesh* mesh = MakeContentBuiltinMesh("Quad.fbx");
        dynamic_array<uint8_t> vertices(kMemTempAlloc);
        MemoryCacheWriter writer(vertices);
        StreamedWriteTransfer transfer(0);
        transfer.GetStream().Init(writer);
        const_cast<VertexData&>(mesh->GetMeshData().m_VertexData).Transfer(transfer);
        transfer.GetStream().End();
        Save(meshes + "quad-vertexdata-streamed", 3, vertices);
        Save(meshes + "quad-vertexdata-safe", 4, vertices);
        Object::DestroyAndFree(mesh);
    }
    // TextureFuzz: selector / 3 picks 2D, array, volume; selector % 3 streamed, swapped, safe.
    {
        Texture2D* checker = MakeContentTexture(GetContentTextureSources().at(0));
        const dynamic_array<uint8_t> bytes = Stored(*checker);
        Save(textures + "checker-streamed", 0, bytes);
        Save(textures + "checker-safe", 2, bytes);
        Object::DestroyAndFree(checker);
    }
    // The array's layers are checked against the capabilities, which without a device are the
    // defaults.
    struct CapsScope
    {
        GraphicsCaps saved = GetGraphicsCapabilities();
        ~CapsScope() { GetGraphicsCapabilities() = saved; }
    } caps;
    GetGraphicsCapabilities().maxTextureArrayLayers = 16;
    {
        Texture2DArray* array = Object::Produce<Texture2DArray>();
        ASSERT_TRUE(array->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
        for (size_t i = 0; i < array->GetDataSize(); ++i)
            array->GetWritablePixelData()[i] = uint8_t(i * 7);
        const dynamic_array<uint8_t> bytes = Stored(*array);
        Save(textures + "array-streamed", 3, bytes);
        Save(textures + "array-safe", 5, bytes);
        Object::DestroyAndFree(array);
    }
    {
        Texture3D* volume = Object::Produce<Texture3D>();
        ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
        for (size_t i = 0; i < volume->GetDataSize(); ++i)
            volume->GetWritablePixelData()[i] = uint8_t(i * 11);
        const dynamic_array<uint8_t> bytes = Stored(*volume);
        Save(textures + "volume-streamed", 6, bytes);
        Save(textures + "volume-safe", 8, bytes);
        Object::DestroyAndFree(volume);
    }
    // CubemapFuzz: bit 0 picks the cube map (0) or the cube-map array (1), the rest the reader
    // (0 streamed, 2 safe).
    {
        const std::string cubes = std::string(root) + "/Runtime/Textures/Testing/CubemapFuzzCorpus/";
        Cubemap* cube = Object::Produce<Cubemap>();
        ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kInitMipmaps));
        for (int face = 0; face < Cubemap::kFaceCount; ++face)
            for (size_t i = 0; i < cube->GetImageDataSize(); ++i)
                cube->GetRawImageData(face)[i] = uint8_t(i * 13 + size_t(face) * 41);
        const dynamic_array<uint8_t> cubeBytes = Stored(*cube);
        Save(cubes + "cube-streamed", 0, cubeBytes);
        Save(cubes + "cube-safe", 4, cubeBytes);
        Object::DestroyAndFree(cube);
        CubemapArray* array = Object::Produce<CubemapArray>();
        ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
        for (size_t i = 0; i < array->GetDataSize(); ++i)
            array->GetWritablePixelData()[i] = uint8_t(i * 5);
        const dynamic_array<uint8_t> arrayBytes = Stored(*array);
        Save(cubes + "cubes-streamed", 1, arrayBytes);
        Save(cubes + "cubes-safe", 5, arrayBytes);
        Object::DestroyAndFree(array);
    }
    // SpriteFuzz: bits 0-1 the reader (0 streamed, 2 safe), bit 2 a sprite (else a renderer).
    {
        const std::string sprites = std::string(root) + "/Runtime/Renderers/Sprites/Testing/SpriteFuzzCorpus/";
        Texture2D* texture = MakeContentTexture(GetContentTextureSources().at(0));
        Sprite* quad = Object::Produce<Sprite>();
        quad->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(8, 8, 8, 8), false, 32, -1.0f, nullptr);
        const dynamic_array<uint8_t> sprite = Stored(*quad);
        Save(sprites + "quad-sprite-streamed", 4, sprite);
        Save(sprites + "quad-sprite-safe", 6, sprite);
        SpriteRenderer* renderer = Object::Produce<SpriteRenderer>();
        renderer->ResetToDefaults();
        renderer->SetDrawMode(1);
        renderer->SetColor(ColorRGBA(1, 0, 0, 0.5f));
        const dynamic_array<uint8_t> sliced = Stored(*renderer);
        Save(sprites + "sliced-renderer-streamed", 0, sliced);
        Save(sprites + "sliced-renderer-safe", 2, sliced);
        Object::DestroyAndFree(renderer);
        Object::DestroyAndFree(quad);
        Object::DestroyAndFree(texture);
    }
    // CustomRenderTextureFuzz: the first byte the reader (0 streamed, 2 safe); a volume with two
    // zones in pixels, double buffered and wrapping, and a cube with a face mask.
    {
        const std::string crts = std::string(root) + "/Runtime/Renderers/Testing/CustomRenderTextureFuzzCorpus/";
        CustomRenderTexture* volume = Object::Produce<CustomRenderTexture>();
        volume->SetDimension(kTexDim3D);
        volume->SetWidth(16);
        volume->SetHeight(8);
        volume->SetVolumeDepth(4);
        volume->m_UpdateMode = CustomRenderTexture::kUpdateRealtime;
        volume->m_UpdateZoneSpace = volume->m_CurrentUpdateZoneSpace = CustomRenderTexture::kZoneSpacePixel;
        volume->m_UpdateZones.resize(2);
        volume->m_UpdateZones[1].updateZoneCenter = Vector3f(15, 7, 2);
        volume->m_UpdateZones[1].needSwap = true;
        volume->m_DoubleBuffered = volume->m_WrapUpdateZones = true;
        const dynamic_array<uint8_t> stored = Stored(*volume);
        Save(crts + "volume-streamed", 0, stored);
        Save(crts + "volume-safe", 2, stored);
        CustomRenderTexture* cube = Object::Produce<CustomRenderTexture>();
        cube->SetDimension(kTexDimCube);
        cube->m_CubemapFaceMask = 5;
        cube->m_InitializationMode = CustomRenderTexture::kUpdateOnLoad;
        Save(crts + "cube-streamed", 0, Stored(*cube));
        Object::DestroyAndFree(cube);
        Object::DestroyAndFree(volume);
    }
}

// The shading fuzz targets' seeds, from the content's own shaders, when ORVEX_SHADING_CORPUS_DIR
// names the source root. ShaderAssetFuzz: selector bit 0 the material, bits 1-2 the reader (0
// streamed, 1 swapped, 2 safe); the error shader, the unlit colour shader with its three platforms'
// blobs, a material of it with a colour and its emission keyword, and a variant collection of it
// (selector bit 3), and the content's test compute shader (bit 4) built on the device of its
// OpenGL ES variant (bits 5-6 at 1), of its Metal variant (2) and of neither (3).
// ShaderProgramBlobFuzz: the unlit shader's OpenGL ES 3 block as records (twelve zero bytes first)
// and compressed (its lengths and offset first).
TEST(ContentSeeds, ShadingFuzzCorpora)
{
    const char* root = std::getenv("ORVEX_SHADING_CORPUS_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "ORVEX_SHADING_CORPUS_DIR not set";
    StartContentBuilderEngine();
    const std::string assets = std::string(root) + "/Runtime/Shading/Testing/ShaderAssetCorpus/";
    const std::string programs = std::string(root) + "/Runtime/Shading/Passes/Testing/ProgramBlobCorpus/";
    auto saveEveryReader = [&](Object& object, const std::string& stem, uint8_t materialBit) {
        const dynamic_array<uint8_t> bytes = Stored(object);
        TypeTree tree;
        GenerateTypeTree(object, tree, 0);
        std::vector<uint8_t> swapped(bytes.begin(), bytes.end());
        size_t at = 0;
        ASSERT_TRUE(transfertest::SwapStreamedBytes(tree.Root(), swapped, at));
        dynamic_array<uint8_t> swappedBytes(kMemTempAlloc);
        swappedBytes.assign(swapped.begin(), swapped.end());
        Save(assets + stem + "-streamed.bin", materialBit, bytes);
        Save(assets + stem + "-swapped.bin", static_cast<uint8_t>(2 | materialBit), swappedBytes);
        Save(assets + stem + "-named.bin", static_cast<uint8_t>(4 | materialBit), bytes);
    };
    Shader* error = MakeContentShader(GetContentErrorShaderSource());
    saveEveryReader(*error, "error-shader", 0);
    Object::DestroyAndFree(error);

    const ContentShaderSource* unlitSource = nullptr;
    for (const ContentShaderSource& source : GetContentMappedShaderSources())
        if (source.name == "Orvex/Unlit Colour")
            unlitSource = &source;
    ASSERT_NE(unlitSource, nullptr);
    Shader* unlit = MakeContentShader(*unlitSource);
    saveEveryReader(*unlit, "unlit-shader", 0); // written before it is parsed, with its parsed form
    const ShaderLab::CompressedProgramBlobs* blobs = unlit->GetCompressedProgramBlobs();
    ASSERT_NE(blobs, nullptr);
    ASSERT_FALSE(blobs->platforms.empty());
    size_t gles3 = 0;
    while (gles3 + 1 < blobs->platforms.size() && blobs->platforms[gles3] != 9)
        ++gles3;
    dynamic_array<uint8_t> block(kMemTempAlloc);
    ShaderLab::DecompressBlobEntry(blobs->compressedBlob, block, blobs->decompressedLengths[gles3], blobs->compressedLengths[gles3], blobs->offsets[gles3]);
    dynamic_array<uint8_t> records(kMemTempAlloc), compressed(kMemTempAlloc);
    records.resize_initialized(12, 0);
    records.insert(records.end(), block.begin(), block.end());
    const uint32_t header[3] = { blobs->decompressedLengths[gles3], blobs->compressedLengths[gles3], blobs->offsets[gles3] };
    compressed.assign(reinterpret_cast<const uint8_t*>(header), reinterpret_cast<const uint8_t*>(header) + 12);
    compressed.insert(compressed.end(), blobs->compressedBlob.begin(), blobs->compressedBlob.end());
    EXPECT_GT(ShaderLab::GetProgramBlobRecordCount(block), 0u);
    SaveRaw(programs + "unlit-records.bin", records);
    SaveRaw(programs + "unlit-compressed.bin", compressed);

    unlit->ParseIfNeeded();
    Material* material = Material::CreateMaterial(unlit, 0);
    material->SetColor(FastPropertyName::IndexOf("_Color"), ColorRGBA(1, 0, 0, 1));
    material->EnableKeyword("_EMISSION");
    saveEveryReader(*material, "unlit-material", 1);
    ShaderVariantCollection* collection = Object::Produce<ShaderVariantCollection>();
    collection->SetName("Preloaded");
    ShaderKeywordSet emission;
    ParseKeywordText(core::string("_EMISSION FOG_LINEAR"), emission);
    collection->AddVariant(unlit, kPassForwardBase, emission);
    collection->AddVariant(unlit, kPassShadowCaster, ShaderKeywordSet());
    saveEveryReader(*collection, "variant-collection", 8);
    Object::DestroyAndFree(collection);
    ComputeShader* compute = MakeContentTestComputeShader();
    saveEveryReader(*compute, "compute-shader-metal", 0x10 | 0x40);
    Save(assets + "compute-shader-gles-streamed.bin", 0x10 | 0x20, Stored(*compute));
    Save(assets + "compute-shader-elsewhere-streamed.bin", 0x10 | 0x60, Stored(*compute));
    Object::DestroyAndFree(compute);
    Object::DestroyAndFree(material);
    Object::DestroyAndFree(unlit);
}
