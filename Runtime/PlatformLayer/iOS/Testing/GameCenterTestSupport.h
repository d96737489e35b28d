// Helpers for the Game Center tests: a small photo in the encoding the platform hands over, and
// the texture behind an image the bridge gives the script side.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gamecentertest
{
inline const Color32 kPhotoPixels[4] = { Color32(255, 0, 0, 255), Color32(0, 255, 0, 255), Color32(0, 0, 255, 255), Color32(255, 255, 255, 255) };

// A 2 x 2 PNG of kPhotoPixels, made with the engine's own encoder.
inline std::vector<uint8_t> PhotoPNG()
{
    Texture2D* source = CreateTexture2DObject(0, kMemTexture);
    EXPECT_TRUE(source->InitTexture(2, 2, 4, 0));
    source->SetPixels32(0, kPhotoPixels, 4);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    EXPECT_TRUE(source->EncodeTo(png, Texture2D::kEncodePNG, 0));
    Object::DestroyAndFree(source);
    return std::vector<uint8_t>(png.begin(), png.end());
}

inline Texture2D* TextureOf(ScriptObject* image)
{
    return image ? dynamic_pptr_cast<Texture2D>(GetNativeObjectOfWrapper(image)) : nullptr;
}

// "WxH" of the image's texture, "null" without one.
inline std::string ImageSize(ScriptObject* image)
{
    Texture2D* texture = TextureOf(image);
    return texture ? std::to_string(texture->GetDataWidth()) + "x" + std::to_string(texture->GetDataHeight()) : std::string("null");
}
} // namespace gamecentertest
