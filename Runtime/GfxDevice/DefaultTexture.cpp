#include "Runtime/GfxDevice/DefaultTexture.h"

#include <atomic>

namespace defaulttexture_detail
{
// Read by the render thread while the main thread may (re)create the built-in textures.
std::atomic<TextureID> g_DefaultTextureId{ 0 };
} // namespace defaulttexture_detail

TextureID GetDefaultTextureId()
{
    return defaulttexture_detail::g_DefaultTextureId.load(std::memory_order_acquire);
}

void SetDefaultTextureId(TextureID id)
{
    defaulttexture_detail::g_DefaultTextureId.store(id, std::memory_order_release);
}
