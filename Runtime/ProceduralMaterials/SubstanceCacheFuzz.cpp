// Fuzz target for the generation cache's file reader: the input is a whole "%u.cache" file,
// decoded as the reader decodes one (header checks first, then one LZ4 block of exactly the size
// its description gives); what decodes is then uploaded into a procedural texture as a result
// would be (no device: the texture's own bookkeeping only).
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterials.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceCache.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/Textures/Textures.h"

#include <cstdarg>
#include <cstdlib>

namespace substancecachefuzz
{
bool SilenceLog(const LogEntry&, void*) { return false; }
bool SwallowConsole(int32_t, const char*, va_list) { return false; }
} // namespace substancecachefuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace substancecachefuzz;
    static bool initialised = [] {
        AddLogListener(&SilenceLog, nullptr);
        SetConsoleHook(&SwallowConsole);
        AddClassRegistrationFunction(&RegisterTextureClasses);
        AddClassRegistrationFunction(&RegisterShadingClasses);
        AddClassRegistrationFunction(&RegisterProceduralMaterialClasses);
        InitializeObjectModel();
        return true;
    }();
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
