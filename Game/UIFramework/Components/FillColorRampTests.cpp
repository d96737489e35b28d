#include "Game/UIFramework/Components/FillColorRamp.h"

#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"

#include <gtest/gtest.h>

namespace fillcolorramptests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

void ExpectColor(const api::Color& actual, const api::Color& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

struct RampFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Seat timer");
    ScriptRef<ui::Image> image = go->AddComponent<ui::Image>();
    ScriptRef<FillColorRamp> ramp = componenttest::ComponentScope::AddGameComponent<FillColorRamp>(go.Get(), "FillColorRamp");

    void SetColors(std::initializer_list<api::Color> colors)
    {
        ramp->colors = ScriptArrayNew(api::ScriptClassOf<api::Color>(), colors.size());
        size_t i = 0;
        for (const api::Color& c : colors)
            ramp->colors->At<api::Color>(i++) = c;
    }
};

TEST(FillColorRamp, ColoursTheImageByItsFillAndKeepsItsAlpha)
{
    RampFixture f;
    f.ramp->Start();
    EXPECT_EQ(f.image->get_type(), ui::Image::Type::Filled);
    f.SetColors({ api::Color(1, 0, 0, 1), api::Color(1, 1, 0, 1), api::Color(0, 1, 0, 1) });
    f.image->set_color(api::Color(0.2f, 0.2f, 0.2f, 0.4f));
    const struct
    {
        float fill;
        api::Color expected;
    } cases[] = {
        { 0.0f, api::Color(1, 0, 0, 0.4f) },   { 0.25f, api::Color(1, 0.5f, 0, 0.4f) }, { 0.5f, api::Color(1, 1, 0, 0.4f) },
        { 0.75f, api::Color(0.5f, 1, 0, 0.4f) }, { 1.0f, api::Color(0, 1, 0, 0.4f) },    { 1.5f, api::Color(0, 1, 0, 0.4f) }, // clamped by the image
        { -1.0f, api::Color(1, 0, 0, 0.4f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fill);
        f.ramp->SetFill(c.fill);
        f.ramp->Update();
        ExpectColor(f.image->get_color(), c.expected);
        EXPECT_FLOAT_EQ(f.ramp->GetFill(), std::clamp(c.fill, 0.0f, 1.0f));
    }
}

TEST(FillColorRamp, OneColourAlwaysAndNothingWithoutColoursOrImage)
{
    RampFixture f;
    f.ramp->Start();
    f.image->set_color(api::Color(0.1f, 0.2f, 0.3f, 1));
    f.ramp->Update(); // no colours: unchanged
    ExpectColor(f.image->get_color(), api::Color(0.1f, 0.2f, 0.3f, 1));
    f.SetColors({ api::Color(0, 0, 1, 0.5f) });
    for (float fill : { 0.0f, 0.6f, 1.0f })
    {
        f.ramp->SetFill(fill);
        f.ramp->Update();
        ExpectColor(f.image->get_color(), api::Color(0, 0, 1, 1));
    }

    // Without an image on its object the ramp reads 0 and writes nothing.
    ScriptRef<api::GameObject> bare = f.scope.MakeRectObject("No image");
    ScriptRef<FillColorRamp> lone = componenttest::ComponentScope::AddGameComponent<FillColorRamp>(bare.Get(), "FillColorRamp");
    lone->Start();
    lone->SetFill(0.5f);
    lone->Update();
    EXPECT_EQ(lone->GetFill(), 0.0f);
}
} // namespace fillcolorramptests
