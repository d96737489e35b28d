// The controls scene (Content/ControlsContent.txt) through the whole player run in-process at
// 640 x 480: the picker box's main button fills its rectangle in the content's button colour,
// closed nothing shows below it, and a tap on it opens the list, whose rows show below in the
// same colour; below, the line of text shows the kit's coin and star inside its words; against
// its reference image (Content/Reference/Controls.png) once open.
#include "Game/Helpers/ControlsScene.h"
#include "Game/Helpers/PickerBox.h"
#include "Game/Helpers/TextPic.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Graphics/Image.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Object.h"
#include "Tools/ContentBuilder/Testing/DisplayImage.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Tools/ContentBuilder/Testing/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace controlsscenechecktests
{
constexpr int kWidth = 640, kHeight = 480;

// The canvas point (from the centre, y up) as image pixel coordinates (from the top left).
const uint8_t* At(const imagecheck::Image& image, float x, float y)
{
    return image.Pixel(int(float(kWidth) / 2.0f + x), int(float(kHeight) / 2.0f - y));
}

bool Near(const uint8_t* pixel, const int expected[3], int tolerance = 10)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(pixel[c]) - expected[c]) > tolerance)
            return false;
    return true;
}

std::string Describe(const uint8_t* pixel)
{
    return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
}

// A picture's rectangle on the canvas (centre from the canvas's centre, y up): the line's node is
// 400 x 48 about (0, -190), its pictures placed from its centre.
struct CanvasRect
{
    float left, bottom, width, height;
};
CanvasRect PictureRect(OrvexEngine::UI::Image* image)
{
    ScriptRef<OrvexEngine::RectTransform> rect = image->get_rectTransform();
    const OrvexEngine::Vector2 at = rect->get_anchoredPosition(), size = rect->get_sizeDelta();
    return { at.x, -190.0f + at.y, size.x, size.y };
}

std::string ReadContent()
{
    std::ifstream in(imagecheck::ContentFolder() + "/ControlsContent.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace controlsscenechecktests

TEST(HeadlessPlayerControlsScene, ThePickerOpensItsRowsBelowAndTheLineShowsItsPicturesInsideItsWords)
{
    namespace api = OrvexEngine;
    namespace check = controlsscenechecktests;
    HEADLESS_PLAYER_REQUIRE_RUN();
    const std::string content = check::ReadContent();
    ASSERT_FALSE(content.empty()) << "no Content/ControlsContent.txt";
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(content, &error)) << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&headlessplayer::SteppedClock);
    headlessplayer::Launch(bundle.Path(), check::kWidth, check::kHeight);
    headlessplayer::Frames(3);
    ScriptRef<Game::ControlsScene> scene = api::Object::FindObjectOfType<Game::ControlsScene>();
    ASSERT_TRUE(scene);
    ASSERT_TRUE(scene->picker);
    // The content's button colour, as bytes.
    const int colour[3] = { int(scene->buttonRed * 255.0f + 0.5f), int(scene->buttonGreen * 255.0f + 0.5f), int(scene->buttonBlue * 255.0f + 0.5f) };
    const imagecheck::Image closed = headlessplayer::LastFrameImage();
    // The button: 180 x 40 about (0, 100); its left part (the arrow sits at its right end).
    for (const float x : { -80.0f, -40.0f, 0.0f, 40.0f })
        for (const float y : { 84.0f, 116.0f }) // above and below the caption
        {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const uint8_t* pixel = check::At(closed, x, y);
            EXPECT_TRUE(check::Near(pixel, colour)) << "the button shows " << check::Describe(pixel);
        }
    const uint8_t* belowClosed = check::At(closed, -60.0f, 40.0f);
    EXPECT_FALSE(check::Near(belowClosed, colour)) << "closed, nothing shows below the button";

    // The line: the coin, the words, the star, left to right, each picture 32 pixels tall.
    ASSERT_TRUE(scene->line);
    ASSERT_EQ(scene->line->SpriteImages().size(), 2u);
    const check::CanvasRect coin = check::PictureRect(scene->line->SpriteImages()[0].Get());
    const check::CanvasRect star = check::PictureRect(scene->line->SpriteImages()[1].Get());
    EXPECT_NEAR(coin.height, 32.0f, 1.0f);
    EXPECT_NEAR(coin.width, 32.0f, 1.0f) << "the coin is square";
    EXPECT_GT(star.left - (coin.left + coin.width), 60.0f) << "the words stand between the pictures";
    {
        // The coin's gold between its rim and the spade struck in its middle (a quarter across).
        const uint8_t* gold = check::At(closed, coin.left + coin.width * 0.25f, coin.bottom + coin.height * 0.5f);
        EXPECT_TRUE(gold[0] > 150 && gold[0] > gold[2] + 80 && gold[1] > gold[2] + 40) << "the coin shows " << check::Describe(gold);
        // The star's white middle.
        const uint8_t* white = check::At(closed, star.left + star.width * 0.5f, star.bottom + star.height * 0.45f);
        EXPECT_TRUE(white[0] > 200 && white[1] > 200 && white[2] > 200) << "the star shows " << check::Describe(white);
        // The words' light glyphs between them, none over the pictures' places but their own.
        int lit = 0;
        for (float x = coin.left + coin.width + 4.0f; x < star.left - 4.0f; x += 1.0f)
            for (float y = coin.bottom + 4.0f; y < coin.bottom + coin.height - 4.0f; y += 2.0f)
                lit += check::At(closed, x, y)[0] > 150 ? 1 : 0;
        EXPECT_GT(lit, 40) << "the words show between the pictures";
    }

    // A tap on the button's middle opens the list.
    const float tap[2] = { float(check::kWidth) / 2.0f - 40.0f, float(check::kHeight) / 2.0f + 100.0f };
    headlessplayer::Touch(tap[0], tap[1], kTouchBegan);
    headlessplayer::Frames(1);
    headlessplayer::Touch(tap[0], tap[1], kTouchEnded);
    headlessplayer::Frames(3);
    ASSERT_TRUE(scene->picker->Overlay);
    EXPECT_TRUE(scene->picker->Overlay->get_activeSelf()) << "the tap did not open the list";
    const imagecheck::Image open = headlessplayer::LastFrameImage();
    int rowsShowing = 0;
    for (int row = 0; row < 4; ++row)
    {
        // Row k's middle: 40 pixels a row below the button's lower edge at y 80.
        const uint8_t* pixel = check::At(open, -60.0f, 80.0f - 40.0f * float(row) - 20.0f);
        const uint8_t* edge = check::At(open, -85.0f, 80.0f - 40.0f * float(row) - 20.0f);
        rowsShowing += (check::Near(pixel, colour, 40) || check::Near(edge, colour, 40)) ? 1 : 0;
    }
    EXPECT_EQ(rowsShowing, 4) << "four rows under the button";
    EXPECT_FALSE(log.Contains("Exception")) << "the scene ran without a script error";

    const std::string folder = programrun::BuildFolder() + "/screen-checks";
    std::filesystem::create_directories(folder);
    const imagecheck::ReferenceCheck result = imagecheck::CheckAgainstReference(open, "Controls", folder, imagecheck::Tolerance());
    EXPECT_TRUE(result.passed) << result.message;

    // The line's pictures are the kit's own sprites, which the line held while it named them:
    // once it lets them go (its pictures cleared, a text naming none shown, its images emptied)
    // each is still the kit's loaded sprite, and the kit hands out that same one again.
    ScriptRef<ScriptArray> pictures = scene->line->sprites;
    ASSERT_TRUE(pictures);
    ASSERT_EQ(ScriptArrayLength(pictures.Get()), 2u);
    const char* const icons[2] = { Game::Kit::kIconCoin, Game::Kit::kIconStar };
    uint32_t weak[2] = {};
    for (size_t i = 0; i < 2; ++i)
        weak[i] = ScriptHandleNewWeak(pictures->At<ScriptObject*>(i));
    pictures.Reset();
    scene->line->sprites = nullptr;
    scene->line->SetText("no pictures");
    for (const ScriptRef<api::UI::Image>& image : scene->line->SpriteImages())
        image->set_sprite(nullptr);
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(icons[i]);
        ScriptRef<ScriptObject> kept = ScriptHandleGetTarget(weak[i]);
        ScriptHandleFree(weak[i]);
        ASSERT_TRUE(kept) << "the line's picture went with the line's array";
        ScriptRef<api::Sprite> again = Game::Kit::LoadSprite(icons[i]);
        EXPECT_EQ(static_cast<ScriptObject*>(again.Get()), kept.Get()) << "the kit hands out another sprite";
        EXPECT_TRUE(api::Object::op_Implicit(again.Get()));
    }
}
