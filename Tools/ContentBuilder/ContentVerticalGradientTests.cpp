// The game's vertical gradient through the whole player on Mesa: an overlay canvas image whose
// object gets the gradient (top red, bottom blue) once the content has started, drawn on a 64 x 64
// display and read back: the image's top row is red, its bottom row blue and its middle row their
// mean, within a few levels of the interpolation between the row centres.
#include "Content/Scripts/ContentScripts.h"
#include "Game/UIFramework/Components/UtilityComponents.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/GameObject.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace contentverticalgradienttests
{
double s_GradientClock = 1.0;
double GradientClock() { return s_GradientClock; }

void GradientFrames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        headlessplayer::Frame();
        s_GradientClock += 1.0 / 60.0;
    }
}
} // namespace contentverticalgradienttests

namespace vgt = contentverticalgradienttests;

TEST(HeadlessPlayerGradient, AnImageWithTheVerticalGradientRunsFromRedAtTheTopToBlueAtTheBottom)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        // The image covers display pixels 12..51 on both axes (the canvas's centre is (32, 32)).
        ASSERT_TRUE(bundle.Build("camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                 "canvas UI mode=overlay\n"
                                 "image Bar parent=UI rect=-20,-20,40,40 colour=1,1,1,1\n",
                                 &error))
            << error;
    }
    SetElapsedSecondsFunction(&vgt::GradientClock);
    const int size = 64;
    headlessplayer::Launch(bundle.Path(), size, size);
    vgt::GradientFrames(2);

    namespace api = OrvexEngine;
    ScriptRef<api::GameObject> bar = api::GameObject::Find(ScriptStringNew("Bar").Get());
    ASSERT_TRUE(api::Object::op_Implicit(bar.Get()));
    ScriptClass* gradientClass = ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "VerticalGradient");
    ASSERT_NE(gradientClass, nullptr);
    ScriptRef<api::Component> added = bar->AddComponent(ScriptClassGetTypeObject(gradientClass));
    auto* gradient = static_cast<Game::VerticalGradient*>(added.Get());
    gradient->topColour = api::Color32(255, 0, 0, 255);
    gradient->bottomColour = api::Color32(0, 0, 255, 255);
    bar->GetComponent<api::UI::Image>()->SetVerticesDirty();
    vgt::GradientFrames(3);

    const struct Row
    {
        const char* name;
        int y;
        int red, blue; // expected levels
        int tolerance;
    } rows[] = {
        { "top row", 51, 255, 0, 8 },
        { "bottom row", 12, 0, 255, 8 },
        // The row centre at 32.5 sits just above the middle of 12..52: (255 + 0) / 2 give or take
        // the half-row step of 255 / 40 and the rasteriser's rounding.
        { "middle row", 32, 128, 128, 8 },
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        for (int x : { 13, 32, 50 })
        {
            const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(x, r.y);
            EXPECT_NEAR(pixel[0], r.red, r.tolerance) << "x " << x;
            EXPECT_NEAR(pixel[1], 0, 2) << "x " << x;
            EXPECT_NEAR(pixel[2], r.blue, r.tolerance) << "x " << x;
        }
    }
    // Outside the image the clear colour stays.
    const uint8_t* outside = headlessplayer::GetDisplay().Pixel(5, 58);
    EXPECT_NEAR(outside[0], 0, 2);
    EXPECT_NEAR(outside[2], 0, 2);
    SetElapsedSecondsFunction(nullptr);
}
