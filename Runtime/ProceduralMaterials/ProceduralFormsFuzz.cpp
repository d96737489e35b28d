// Fuzz target for the stored forms of the procedural classes. Byte 0: bits 0-1 pick the class
// (0 ProceduralMaterial, 1 ProceduralTexture, 2 SubstanceArchive), bits 2-3 the reader (0
// streamed, 1 streamed byte-swapped, 2 name-checked against the class's tree, 3 that byte-swapped),
// bit 4 a material's older stored tree (version 2, m_MaximumSize) for a name-checked read. The
// object read is then used as loading uses it: a texture is awoken (its first upload, no device)
// and read back through GetPixels32, an archive's package is pushed to the kit's linker, a
// material's snapshot is taken and its inputs are set by name.
#include "Platform/SubstanceKit/SubstanceKit.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralFuzzSupport.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"

namespace proceduralformsfuzz
{

TypeTree* s_Trees[3] = {};
TypeTree* s_OldMaterialTree = nullptr;

void UseTexture(ProceduralTexture& texture)
{
    texture.AwakeOnLoadingThread();
    texture.AwakeAfterLoad(0);
    dynamic_array<uint8_t> pixels(kMemTempAlloc);
    texture.GetPixels32(pixels);
    texture.ReleaseGpuTexture();
}

void UseArchive(SubstanceArchive& archive)
{
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    substanceLinkerContextInit(&context, kSubstanceLinkerVersion, 27);
    substanceLinkerHandleInit(&linker, context);
    const dynamic_array<uint8_t>& bytes = archive.GetData()->packageBytes;
    substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size());
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);
}

void UseMaterial(ProceduralMaterial& material)
{
    ProceduralMaterialData* snapshot = material.TakeSnapshot();
    ORVEX_DELETE(snapshot, kMemSubstance);
    const float value[4] = { 2.6f, -1.0f, 1e30f, 0.5f };
    for (size_t i = 0; i < material.GetData().m_Inputs.size() && i < 8; ++i)
    {
        const core::string name = material.GetData().m_Inputs[i].name;
        material.SetInput(name.c_str(), value, 0);
    }
}
} // namespace proceduralformsfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace proceduralformsfuzz;
    static bool initialised = [] {
        proceduralfuzz::InitializeProceduralForFuzzing();
        s_Trees[0] = MakeDefaultsTypeTree(ProceduralMaterial::GetTypeStatic());
        s_Trees[1] = MakeDefaultsTypeTree(ProceduralTexture::GetTypeStatic());
        s_Trees[2] = MakeDefaultsTypeTree(SubstanceArchive::GetTypeStatic());
        proceduralfuzz::StoredMaterialVersion2 old;
        s_OldMaterialTree = new TypeTree();
        TypeTreeTransfer generator(*s_OldMaterialTree, 0, nullptr, 0);
        generator.BeginTransfer("Base", "ProceduralMaterial", nullptr, 0);
        old.Transfer(generator);
        generator.EndTransfer();
        return true;
    }();
    (void)initialised;
    if (size < 1 || size > (1u << 16))
        return 0;
    const int kind = (data[0] & 3) % 3;
    const int reader = (data[0] >> 2) & 3;
    const bool old = (data[0] & 16) != 0 && kind == 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const RuntimeTypeInfo* types[3] = { ProceduralMaterial::GetTypeStatic(), ProceduralTexture::GetTypeStatic(), SubstanceArchive::GetTypeStatic() };
    Object* object = Object::Produce(types[kind]);
    object->ResetToDefaults();
    ReadObjectWithFuzzedReaderOf4(*object, old ? *s_OldMaterialTree : *s_Trees[kind], bytes, reader);
    if (kind == 0)
        UseMaterial(*static_cast<ProceduralMaterial*>(object));
    else if (kind == 1)
        UseTexture(*static_cast<ProceduralTexture*>(object));
    else
        UseArchive(*static_cast<SubstanceArchive*>(object));
    Object::DestroyAndFree(object);
    return 0;
}
