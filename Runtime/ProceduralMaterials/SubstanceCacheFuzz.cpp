// Fuzz target for the generation cache's file reader: the input is a whole "%u.cache" file,
// decoded as the reader decodes one (header checks first, then one LZ4 block of exactly the size
// its description gives); what decodes is then uploaded into a procedural texture as a result
// would be (no device: the texture's own bookkeeping only).
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceCache.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralFuzzSupport.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialised = (proceduralfuzz::InitializeProceduralForFuzzing(), true);
    (void)initialised;
    if (size > (1u << 20))
        return 0;
    SubstanceTextureResult result{};
    if (!DecodeSubstanceCacheFile(data, size, result))
    {
        if (result.pixels != nullptr)
            abort(); // a refused file leaves nothing allocated
        return 0;
    }
    SubstanceCacheHeader header;
    std::memcpy(&header, data, sizeof(header));
    if (SubstanceCacheDescribedSize(header) != header.uncompressedSize)
        abort();
    ProceduralTexture* texture = Object::Produce<ProceduralTexture>();
    texture->ResetToDefaults();
    texture->UploadGenerated(result);
    SubstanceSystem::OnFree(result.pixels);
    Object::DestroyAndFree(texture);
    return 0;
}
