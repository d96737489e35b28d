// Helpers for the font tests: fonts made as engine code makes them and destroyed with their
// scope, the font files of the machine's DejaVu package (fonts-dejavu-core), a dynamic font over
// one of them with a glyph texture, and a scope that swaps the platform's font services and
// starts the system font index afresh.
#pragma once

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fonttest
{
inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The game's bold weight (fonts-liberation2), for measuring the game's own layouts.
inline const char* kLiberationSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

inline std::vector<char> ReadFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

template<class T>
class ObjectScope
{
public:
    ObjectScope()
    {
        EnsureObjectModel();
        object = Object::Produce<T>(0, kMemBaseObject);
        object->ResetToDefaults();
        m_ID = object->GetInstanceID();
    }
    ~ObjectScope()
    {
        if (Object* live = Object::IDToPointer(m_ID))
            DestroyObjectHighLevel(live, true);
    }
    ObjectScope(const ObjectScope&) = delete;
    ObjectScope& operator=(const ObjectScope&) = delete;
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    T* object;

private:
    int32_t m_ID = 0;
};
using FontScope = ObjectScope<Font>;

// Platform font services for one scope; the system font index starts and ends empty.
class PlatformFontsScope
{
public:
    explicit PlatformFontsScope(const PlatformFontServices& services = PlatformFontServices()) : m_Saved(GetPlatformFontServices())
    {
        SystemFontIndex::Destroy();
        SetPlatformFontServices(services);
    }
    ~PlatformFontsScope()
    {
        SystemFontIndex::Destroy();
        SetPlatformFontServices(m_Saved);
    }

private:
    PlatformFontServices m_Saved;
};

// A dynamic font over a font file with a glyph texture, loaded as a loaded font is (after-load
// mode 1: no notifications). A device that records uploads and a maximum texture size are set.
class DynamicFontFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCapabilities().maxTextureSize = 4096;
        GetGraphicsCapabilities().updateFontTexturesThroughImage = true;
        fontData = ReadFile(kDejaVuSans);
        ASSERT_FALSE(fontData.empty()) << "the tests need " << kDejaVuSans << " (fonts-dejavu-core)";
    }
    // Loads the font with the file's data at the font size.
    void Load(int32_t fontSize, const std::vector<char>& data)
    {
        FontCore& core = font->GetCore();
        core.m_ConvertCase = TextRendering::kDynamicFont;
        core.m_FontData.assign(data.begin(), data.end());
        core.m_FontNames.push_back(core::string("Font Used By The Tests Only"));
        font->SetFontSize(fontSize);
        font->SetTexture(PPtr<Texture>(texture.texture));
        font->AwakeAfterLoad(1);
    }
    void Load(int32_t fontSize) { Load(fontSize, fontData); }
    bool Prepare(const std::u16string& text, int32_t size = 0, uint32_t style = 0, float scale = 1.0f, const dynamic_array<TextFormatChange>* changes = nullptr)
    {
        return font->PrepareGlyphs(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), size, style, changes, scale);
    }
    const CharacterInfo* Glyph(char16_t code, int32_t size, uint32_t style = 0, float scale = 1.0f)
    {
        return font->GetCore().FindGlyph(font->GetCore().MakeKey(code, size, style, nullptr, scale));
    }

    PlatformFontsScope platform;
    texturetest::TextureDeviceScope device;
    texturetest::TextureScope texture;
    FontScope font;
    std::vector<char> fontData;
};
} // namespace fonttest
