// What the procedural-material tests share: a generation system of the test's own in place of
// the process's, objects made for one test and destroyed with it, and packages, textures and
// materials made the way loading makes them (fields set, then awoken). Header only.
#pragma once

#include "Platform/SubstanceKit/Testing/SubstanceTestPackages.h"
#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterials.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/Textures/Textures.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace proceduraltest
{
using namespace substancetest;

// The generation system of one test; the process's comes back after it.
class SystemScope
{
public:
    SystemScope() { m_Previous = SetSubstanceSystem(&system); }
    ~SystemScope()
    {
        system.WaitForAll();
        SetSubstanceSystem(m_Previous);
    }
    SystemScope(const SystemScope&) = delete;
    SystemScope& operator=(const SystemScope&) = delete;
    SubstanceSystem system;

private:
    SubstanceSystem* m_Previous = nullptr;
};

// The asset cache in a folder of the test's own; the caching manager is made afresh over it.
class CacheRootScope
{
public:
    CacheRootScope()
    {
        char name[] = "/tmp/orvex-substance-cache-XXXXXX";
        EXPECT_NE(nullptr, mkdtemp(name));
        m_Library = name;
        CleanupCachingManager();
        SetCachingLibraryFolder(m_Library);
        GetCachingManager().GetCurrentCache()->WaitForIndex();
    }
    ~CacheRootScope()
    {
        CleanupCachingManager();
        SetCachingLibraryFolder(core::string());
        DeletePathRecursive(m_Library);
    }
    CacheRootScope(const CacheRootScope&) = delete;
    CacheRootScope& operator=(const CacheRootScope&) = delete;

private:
    core::string m_Library;
};

// Objects made for one test, destroyed in reverse order with it.
class Objects
{
public:
    Objects() { EnsureObjectModel(); }
    ~Objects()
    {
        for (auto it = m_IDs.rbegin(); it != m_IDs.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }
    Objects(const Objects&) = delete;
    Objects& operator=(const Objects&) = delete;

    template<class T>
    T* Make()
    {
        T* object = Object::Produce<T>(0, kMemBaseObject);
        object->ResetToDefaults();
        m_IDs.push_back(object->GetInstanceID());
        return object;
    }
    // An object made elsewhere (a clone) that the test's end destroys too.
    void Adopt(const Object* object)
    {
        if (object != nullptr)
            m_IDs.push_back(object->GetInstanceID());
    }

    SubstanceArchive* Archive(const std::vector<uint8_t>& package)
    {
        SubstanceArchive* archive = Make<SubstanceArchive>();
        archive->SetName("Package");
        archive->GetData()->packageBytes.assign(package.begin(), package.end());
        archive->AwakeAfterLoad(0);
        return archive;
    }

    // A texture of one graph output; "Format" 1 (RAW) unless given.
    ProceduralTexture* Texture(uint32_t graphUID, int32_t format = 1, int32_t mipmaps = 1, const char* name = "Output")
    {
        ProceduralTexture* texture = Make<ProceduralTexture>();
        texture->SetName(name);
        SubstanceTextureOutput& descriptor = texture->GetDescriptor();
        descriptor.substanceTextureUID = uint64_t(graphUID) << 32;
        descriptor.format = format;
        descriptor.mipmaps = mipmaps;
        texture->AwakeOnLoadingThread();
        texture->AwakeAfterLoad(0);
        return texture;
    }

    // A material over the package's prototype with the textures and inputs, awoken as loaded.
    ProceduralMaterial* Material(SubstanceArchive* archive, std::initializer_list<ProceduralTexture*> textures, int32_t behavior = AtLoad,
                                 uint32_t flags = 0, const std::vector<SubstanceInput>& inputs = {}, const char* prototype = "Flat",
                                 const char* name = "Procedural")
    {
        ProceduralMaterial* material = Make<ProceduralMaterial>();
        material->SetName(name);
        material->SetSubstancePackage(PPtr<SubstanceArchive>(archive));
        for (ProceduralTexture* texture : textures)
        {
            material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
            texture->SetSubstanceMaterial(PPtr<ProceduralMaterial>(material));
        }
        ProceduralMaterialData& data = material->GetData();
        data.m_PrototypeName = prototype;
        data.m_LoadingBehavior = behavior;
        data.m_Flags = flags;
        for (const SubstanceInput& input : inputs)
            data.m_Inputs.push_back(input);
        material->AwakeAfterLoad(0);
        return material;
    }

private:
    std::vector<int32_t> m_IDs;
};

// An input as stored data gives it: the kit's index and identifier, the value, the flags.
inline SubstanceInput Input(const char* name, int32_t internalType, uint32_t index, uint32_t identifier, float v0 = 0, float v1 = 0, float v2 = 0,
                            float v3 = 0, uint32_t flags = InputDirty)
{
    SubstanceInput input;
    input.name = name;
    input.internalType = internalType;
    input.type = internalType == kSubstanceInputImage ? kSubstanceInputTextureKind : 1;
    input.internalIndex = index;
    input.internalIdentifier = identifier;
    input.value.scalar[0] = v0, input.value.scalar[1] = v1, input.value.scalar[2] = v2, input.value.scalar[3] = v3;
    input.flags = flags;
    return input;
}

// The three inputs of FlatGraph ("$outputsize", "$randomseed", "colour"), each altering its
// output 10.
inline std::vector<SubstanceInput> FlatInputs()
{
    std::vector<SubstanceInput> inputs = { Input("$outputsize", kSubstanceInputInteger2, 0, 1, 3, 3), Input("$randomseed", kSubstanceInputInteger, 1, 2),
                                           Input("colour", kSubstanceInputFloat4, 2, 3, 1, 1, 0, 1) };
    for (SubstanceInput& input : inputs)
        input.AddAlteredTexture(10);
    return inputs;
}

// FlatInputs with the colour input set.
inline std::vector<SubstanceInput> ColouredInputs(float r, float g, float b)
{
    std::vector<SubstanceInput> inputs = FlatInputs();
    inputs[2].value.scalar[0] = r, inputs[2].value.scalar[1] = g, inputs[2].value.scalar[2] = b;
    return inputs;
}

// The first four bytes of the texture's last upload to the recording device (empty: none).
inline std::vector<uint8_t> FirstPixelOf(const texturetest::UploadRecordingDevice& device, const ProceduralTexture* texture)
{
    for (auto it = device.uploads.rbegin(); it != device.uploads.rend(); ++it)
        if (it->id == texture->GetTextureID() && it->bytes.size() >= 4)
            return std::vector<uint8_t>(it->bytes.begin(), it->bytes.begin() + 4);
    return {};
}
} // namespace proceduraltest
