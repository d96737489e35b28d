// Fuzz target: the first byte picks the reader (streamed, byte-swapped streamed, name-checked,
// byte-swapped name-checked), the rest is read as a stored CustomRenderTexture; then the texture
// is used as loading and the per-frame step would: consistency (zone conversion), after-load,
// zones rebuilt, the update range, a forced frame of the manager on the recording device.
#include "Runtime/Renderers/CustomRenderTexture.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/CustomRenderTextureManager.h"
#include "Runtime/Renderers/Testing/RendererFuzzSupport.h"
#include "Runtime/Textures/Textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* s_Tree = rendererfuzz::StartFuzzEngine<CustomRenderTexture>([] {
        RegisterTextureClasses();
        RegisterCameraClasses();
    });
    rendererfuzz::ForgetRecordings();
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    CustomRenderTexture* texture = Object::Produce<CustomRenderTexture>();
    ReadObjectWithFuzzedReaderOf4(*texture, *s_Tree, bytes, data[0] % 4);
    texture->CheckConsistency();
    texture->AwakeAfterLoad(0);
    // Surfaces of a stored size the recording device would hold in memory: keep them small. Each
    // side is bounded before the product, which three stored sizes could otherwise overflow into
    // a small number.
    constexpr int64_t kMost = int64_t(1) << 16;
    const int64_t width = texture->GetDataWidth(), height = texture->GetDataHeight(), elements = texture->GetElementCount();
    const auto within = [&](int64_t side) { return side >= 0 && side <= kMost; };
    if (within(width) && within(height) && within(elements) && width * height * elements <= kMost && texture->m_UpdateZones.size() <= 256)
    {
        CustomRenderTextureManager::RebuildZones(*texture);
        int32_t begin = 0, end = 0;
        CustomRenderTextureManager::GetUpdateIndexRange(*texture, begin, end);
        if (CustomRenderTextureManager* manager = GetCustomRenderTextureManagerPtr())
            manager->Update(true);
    }
    RenderTexture::SetActive(nullptr);
    DestroyObjectHighLevel(texture, true);
    return 0;
}
