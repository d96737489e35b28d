// Text: the layout of 10,000 characters of words and spaces (wrapped at 800 units) in a dynamic
// font of 16 pixels whose glyphs are already in its texture, through TextMeshGenerator (glyph
// look-up, quads, indices, cursors, lines), beside HarfBuzz shaping the same text in the same
// font at the same size (glyph indices and positions; target no slower).
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Textures.h"

#include <hb.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace textbench
{
// A single Scene holds the text, the engine's font and HarfBuzz's font, both made from the same
// file bytes, so the two benchmarks work on identical input. SetUp registers the engine's classes,
// builds the scene and only then registers the benchmarks, which reach it through s_Scene.
// PrintRatios divides the two times, and TearDown destroys the scene after the run.
constexpr int kCharacters = 10000;
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Scene
{
    gfxtest::NullGfxDeviceBase device;
    std::vector<char> fontData;
    std::u16string text;
    Texture2D* texture = nullptr;
    Font* font = nullptr;
    // Four vertices a character, with room for one quad more than the text has characters.
    std::vector<UIVertex> vertices = std::vector<UIVertex>(4 * (kCharacters + 1));
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* hbFont = nullptr;
    hb_buffer_t* buffer = nullptr;

    Scene()
    {
        std::ifstream file(kFontFile, std::ios::binary);
        fontData.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        static const char* const kWords[] = { "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs", "Poker", "table", "seat", "chips", "42" };
        // 7 and 13 share no factor, so the index visits all 13 words before repeating: 0, 7, 1, 8,
        // 2 gives "the dogs quick Poker brown".
        for (size_t w = 0; text.size() < size_t(kCharacters); ++w)
        {
            for (const char* c = kWords[(w * 7) % 13]; *c != '\0'; ++c)
                text += char16_t(*c);
            text += u' ';
        }
        // The loop stops after a whole word and its space, so the text may overshoot; cutting it
        // gives exactly 10,000 characters, possibly ending inside a word.
        text.resize(kCharacters);

        // The device is set before the texture and font are produced, and the destructor clears it
        // only after both are gone.
        SetMainGfxDevice(&device);
        GetGraphicsCapabilities().maxTextureSize = 4096;
        texture = Object::Produce<Texture2D>();
        font = Object::Produce<Font>();
        FontCore& core = font->GetCore();
        core.m_ConvertCase = TextRendering::kDynamicFont;
        core.m_FontData.assign(fontData.begin(), fontData.end());
        core.m_FontNames.push_back(core::string("DejaVu Sans"));
        font->SetFontSize(16);
        font->SetTexture(PPtr<Texture>(texture));
        font->AwakeAfterLoad(1);
        // Glyphs are prepared here so that rendering them stays out of the timed layout.
        font->PrepareGlyphs(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), 16, 0, nullptr, 1.0f);

        // HarfBuzz reads these bytes in place and gets no callback to free them, so fontData must
        // neither change nor go away while the blob lives. The destructor's body releases the blob
        // before the members are destroyed.
        blob = hb_blob_create(fontData.data(), unsigned(fontData.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face = hb_face_create(blob, 0);
        hbFont = hb_font_create(face);
        // Positions come out in 64ths of a pixel at 16 pixels: an advance of 10 pixels reads as
        // 640.
        hb_font_set_scale(hbFont, 16 * 64, 16 * 64);
        buffer = hb_buffer_create();
    }
    ~Scene()
    {
        hb_buffer_destroy(buffer);
        hb_font_destroy(hbFont);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        Object::DestroyAndFree(font);
        Object::DestroyAndFree(texture);
        SetMainGfxDevice(nullptr);
    }
};
// A pointer, because the scene can be built only once SetUp has initialized the object model, not
// during static initialization.
Scene* s_Scene = nullptr;

void LayoutEngine(benchmark::State& state)
{
    Scene& s = *s_Scene;
    TextMeshSettings settings;
    // Only the width constrains the layout; the height is too large to be reached.
    settings.extents = Vector2f(800.0f, 1e9f);
    for (auto _ : state)
    {
        // A new generator in each iteration puts construction and Prepare in the measured time as
        // well as Layout. Each one writes over the same vertices.
        TextMeshGenerator generator(reinterpret_cast<const uint16_t*>(s.text.data()), int32_t(s.text.size()), *s.font, settings, s.vertices.data(),
                                    s.vertices.size());
        generator.Prepare();
        benchmark::DoNotOptimize(generator.Layout());
        benchmark::DoNotOptimize(s.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void ShapeHarfBuzz(benchmark::State& state)
{
    Scene& s = *s_Scene;
    for (auto _ : state)
    {
        // Clearing keeps the buffer object but drops its text and segment properties. Without it
        // the next call would append another 10,000 characters, and because of it the properties
        // must be guessed again each time.
        hb_buffer_clear_contents(s.buffer);
        hb_buffer_add_utf16(s.buffer, reinterpret_cast<const uint16_t*>(s.text.data()), int(s.text.size()), 0, int(s.text.size()));
        hb_buffer_guess_segment_properties(s.buffer);
        hb_shape(s.hbFont, s.buffer, nullptr, 0);
        unsigned count = 0;
        benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(s.buffer, &count));
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nengine time / peer time (fastest repetition)\n");
    const double engine = reporter.Time("Text/LayoutTextMeshGenerator"), peer = reporter.Time("Text/ShapeHarfBuzz");
    if (engine > 0 && peer > 0)
        std::printf("%-44s %8.2f (target at most 1.0)\n", "10,000-character layout vs HarfBuzz shaping", engine / peer);
}

void SetUp()
{
    // Both registrations come before the object model is initialized, and that comes before Scene
    // produces its first object.
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterTextRenderingClasses);
    InitializeObjectModel();
    s_Scene = new Scene();
    benchmark::RegisterBenchmark("Text/LayoutTextMeshGenerator", LayoutEngine)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Text/ShapeHarfBuzz", ShapeHarfBuzz)->Unit(benchmark::kMicrosecond);
}

void TearDown()
{
    delete s_Scene;
    s_Scene = nullptr;
}
} // namespace textbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    options.beforeRun = &textbench::SetUp;
    options.afterRun = &textbench::TearDown;
    return RunBenchmarkProgram(argc, argv, &textbench::PrintRatios, options);
}
