/*
 * Builds checkerboard textures from plain descriptions: the list is made once, on the first call,
 * and each description becomes a new texture object that the caller receives, or null when its
 * storage cannot be set up.
 */
#include "Tools/ContentBuilder/ContentTextures.h"

#include "Runtime/Textures/Texture2D.h"

const std::vector<ContentTextureSource>& GetContentTextureSources()
{
    static const std::vector<ContentTextureSource> sources = [] {
        ContentTextureSource checker;
        checker.name = "Checker";
        checker.first = Color32(255, 200, 40, 255);
        checker.second = Color32(30, 60, 160, 255);
        return std::vector<ContentTextureSource>{ checker };
    }();
    return sources;
}

Texture2D* MakeContentTexture(const ContentTextureSource& source)
{
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->ResetToDefaults();
    texture->SetName(source.name.c_str());
    if (!texture->InitTexture(source.width, source.height, kTexFormatRGBA32, source.mips ? Texture2D::kInitMipmaps : 0u))
    {
        Object::DestroyAndFree(texture);
        return nullptr;
    }
    std::vector<Color32> pixels(size_t(source.width) * size_t(source.height));
    // A side below 1 counts as 1, so the divisions below never divide by zero. With side 2, pixel
    // (2, 0) gives 1 + 0, odd, hence the second colour.
    const int square = source.square > 0 ? source.square : 1;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            pixels[size_t(y * source.width + x)] = ((x / square + y / square) % 2 == 0) ? source.first : source.second;
    texture->SetPixels32(0, pixels.data(), pixels.size());
    // The smaller levels derive from level 0, so its pixels must be in place first.
    texture->RebuildMipMap();
    texture->GetSettingsForWrite().m_FilterMode = source.filter;
    return texture;
}
