// Text generation from the script side: the generator lays a text out again only when the text
// or the settings the layout depends on change, fetches its result lists once per layout, and a
// font that is not dynamic gets its size, style and best-fit overrides dropped with a warning.
// The layout native is a stand-in that records what it was asked.
#include "ScriptApi/Rendering/TextGenerator.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace textgeneratortests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

struct LayoutRequest
{
    int32_t fontSize;
    int32_t fontStyle;
    int32_t bestFit;
};
std::vector<LayoutRequest>& Layouts()
{
    static std::vector<LayoutRequest> layouts;
    return layouts;
}
int& VertexFetches()
{
    static int fetches = 0;
    return fetches;
}
bool& FontIsDynamic()
{
    static bool dynamic = true;
    return dynamic;
}

int32_t Populate(ScriptObject*, ScriptString*, ScriptObject*, const api::Color*, int32_t fontSize, float, float, int32_t fontStyle, int32_t,
                 int32_t bestFit, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, float, float, float, float, int32_t, int32_t,
                 uint32_t* errors)
{
    Layouts().push_back({ fontSize, fontStyle, bestFit });
    *errors = 0;
    return 1;
}
void GetVertices(ScriptObject*, ScriptObject*) { ++VertexFetches(); }
int32_t GetDynamic(ScriptObject*) { return FontIsDynamic() ? 1 : 0; }

class GeneratorScope : public ApiScope
{
public:
    GeneratorScope()
    {
        Layouts().clear();
        VertexFetches() = 0;
        FontIsDynamic() = true;
        FakeNative("OrvexEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &Populate);
        FakeNative("OrvexEngine.TextGenerator::GetVerticesInternal", &GetVertices);
        FakeNative("OrvexEngine.Font::get_dynamic", &GetDynamic);
        font->SetName("Table");
        managedFont = ScriptRef<api::Font>(static_cast<api::Font*>(GetOrCreateScriptingWrapper(font.object)));
        settings.font = managedFont;
        settings.color = api::Color(1.0f, 1.0f, 1.0f, 1.0f);
        settings.fontSize = 14;
        settings.scaleFactor = 1.0f;
        settings.lineSpacing = 1.0f;
        settings.extents = api::Vector2(200.0f, 50.0f);
    }

    fonttest::FontScope font;
    ScriptRef<api::Font> managedFont;
    api::TextGenerationSettings settings;
};
} // namespace textgeneratortests

using namespace textgeneratortests;

TEST(ScriptApiTextGenerator, OnlyAChangedTextOrLayoutSettingLaysTheTextOutAgain)
{
    struct Case
    {
        const char* name;
        const char* secondText;
        std::function<void(api::TextGenerationSettings&, api::TextGenerator&)> change;
        size_t layouts;
    };
    const Case cases[] = {
        { "the same call twice", "Pot 40", [](auto&, auto&) {}, 1 },
        { "an equal text in another string", "Pot 40", [](auto& s, auto&) { s.pivot = api::Vector2(0.0f, 0.0f); }, 1 },
        { "a colour within the tolerance", "Pot 40", [](auto& s, auto&) { s.color.r -= 1e-9f; }, 1 },
        { "out-of-bounds glyphs are not a layout input", "Pot 40", [](auto& s, auto&) { s.includeOutOfBounds = true; }, 1 },
        { "another text", "Pot 80", [](auto&, auto&) {}, 2 },
        { "another size", "Pot 40", [](auto& s, auto&) { s.fontSize = 15; }, 2 },
        { "another colour", "Pot 40", [](auto& s, auto&) { s.color.g = 0.5f; }, 2 },
        { "another anchor", "Pot 40", [](auto& s, auto&) { s.textAnchor = api::TextAnchor::MiddleCenter; }, 2 },
        { "wider extents", "Pot 40", [](auto& s, auto&) { s.extents.x += 1.0f; }, 2 },
        { "an invalidated generator", "Pot 40", [](auto&, auto& g) { g.Invalidate(); }, 2 },
    };
    GeneratorScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Layouts().clear();
        ScriptRef<api::TextGenerator> generator = api::TextGenerator::New();
        EXPECT_TRUE(generator->Populate(Text("Pot 40").Get(), scope.settings));
        api::TextGenerationSettings second = scope.settings;
        c.change(second, *generator);
        EXPECT_TRUE(generator->Populate(Text(c.secondText).Get(), second));
        EXPECT_EQ(c.layouts, Layouts().size());
    }
}

TEST(ScriptApiTextGenerator, TheResultListsAreFetchedOncePerLayout)
{
    GeneratorScope scope;
    ScriptRef<api::TextGenerator> generator = api::TextGenerator::New();
    generator->Populate(Text("Fold").Get(), scope.settings);
    generator->get_vertices();
    generator->get_vertices();
    EXPECT_EQ(1, VertexFetches());
    generator->Populate(Text("Fold").Get(), scope.settings); // cached: the lists still hold it
    generator->get_vertices();
    EXPECT_EQ(1, VertexFetches());
    generator->Populate(Text("Call").Get(), scope.settings);
    generator->get_vertices();
    EXPECT_EQ(2, VertexFetches());
}

TEST(ScriptApiTextGenerator, AFontThatIsNotDynamicLaysOutAtItsOwnSizeAndStyleWithAWarning)
{
    struct Case
    {
        const char* name;
        int32_t fontSize;
        api::FontStyle style;
        bool bestFit;
        size_t warnings;
    };
    const Case cases[] = {
        { "no overrides", 0, api::FontStyle::Normal, false, 0 },
        { "a size", 18, api::FontStyle::Normal, false, 1 },
        { "a style", 0, api::FontStyle::Bold, false, 1 },
        { "best fit", 0, api::FontStyle::Normal, true, 1 },
        { "all three", 18, api::FontStyle::Italic, true, 2 },
    };
    GeneratorScope scope;
    FontIsDynamic() = false;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Layouts().clear();
        api::TextGenerationSettings settings = scope.settings;
        settings.fontSize = c.fontSize;
        settings.fontStyle = c.style;
        settings.bestFit = c.bestFit;
        LogCapture log;
        ScriptRef<api::TextGenerator> generator = api::TextGenerator::New();
        generator->Populate(Text("Raise").Get(), settings);
        ASSERT_EQ(1u, Layouts().size());
        EXPECT_EQ(0, Layouts()[0].fontSize);
        EXPECT_EQ(0, Layouts()[0].fontStyle);
        EXPECT_EQ(0, Layouts()[0].bestFit);
        EXPECT_EQ(c.warnings, log.Count("Font 'Table' is not dynamic"));
        // The cache compares the caller's settings, not the adjusted ones.
        generator->Populate(Text("Raise").Get(), settings);
        EXPECT_EQ(1u, Layouts().size());
    }
}
