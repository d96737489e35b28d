// A touch through the whole player reaching a canvas button: content with an overlay canvas and
// the game's button stage (the canvas's raycaster, an event system with its standalone input
// module, a default button whose pressed colour is red without a fade), run in-process on a
// 64 x 64 display, touched as the shell's view touches it.
#include "Content/Scripts/ContentScripts.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <string>

namespace contentbuttontouchtests
{
double s_Clock = 1.0;
double Clock() { return s_Clock; }

void Frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        headlessplayer::Frame();
        s_Clock += 1.0 / 60.0;
    }
}

std::string Colour(const float (&rgba)[4])
{
    return std::to_string(rgba[0]) + ", " + std::to_string(rgba[1]) + ", " + std::to_string(rgba[2]) + ", " + std::to_string(rgba[3]);
}

void ExpectColour(const float (&actual)[4], const float (&expected)[4], const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " is " << Colour(actual);
}

bool Near(const uint8_t* pixel, const float (&expected)[4])
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(pixel[i]) - int(expected[i] * 255.0f + 0.5f)) > 2)
            return false;
    return true;
}

// The last frame's pixel at a display point (rows counted from the bottom, as the frame is read).
const uint8_t* FramePixel(int x, int y) { return headlessplayer::GetDisplay().Pixel(x, y); }

std::string PixelText(const uint8_t* p) { return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]); }

// Whether some pixel of the button's rect (40 x 20 about the display's centre) shows the colour
// over the white image: a glyph's pixel is the colour blended over white by its coverage, and at
// least half of it is the colour (small glyphs are anti-aliased, few pixels are fully covered).
bool ButtonShows(const float (&colour)[4])
{
    for (int y = 22; y < 42; ++y)
        for (int x = 12; x < 52; ++x)
        {
            const uint8_t* pixel = FramePixel(x, y);
            float along = 0.0f, length = 0.0f;
            for (int i = 0; i < 3; ++i)
            {
                const float towards = colour[i] * 255.0f - 255.0f;
                along += (float(pixel[i]) - 255.0f) * towards;
                length += towards * towards;
            }
            const float t = length > 0.0f ? along / length : 0.0f;
            bool onTheBlend = t >= 0.5f;
            for (int i = 0; i < 3 && onTheBlend; ++i)
                onTheBlend = std::fabs(float(pixel[i]) - (255.0f + t * (colour[i] * 255.0f - 255.0f))) <= 3.0f;
            if (onTheBlend)
                return true;
        }
    return false;
}


// Press and release on the button click it once, in the release frame, tinting it the pressed red
// while held and the normal colour after (the tints its image's canvas renderer holds, and the
// frame shows at a point of the image clear of the label); the label's glyphs show the colour the
// click listener paints; a press moved off the button before its release clicks nothing.
TEST(HeadlessPlayerButton, ATouchPressedAndReleasedOnTheButtonClicksItOnceAndAMovedOffPressDoesNot)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(std::string("camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                             "canvas \"") + kContentButtonStageCanvasName + "\" mode=overlay\n"
                                             "script \"Stage\" class=" + kContentButtonStageClassName + "\n",
                                 &error))
            << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&Clock);
    headlessplayer::Launch(bundle.Path());
    // The stage starts, and the canvas draws the button once, so the raycaster sees its depth.
    Frames(3);
    const ContentButtonState start = GetContentButtonState();
    ASSERT_NE(start.buttonID, 0) << "the stage made no button";
    const float white[4] = { 1, 1, 1, 1 };
    ExpectColour(start.imageColour, white, "the normal tint");
    const float black[4] = { 0, 0, 0, 1 };
    // Two pixels in from the image's lower left corner, clear of the label.
    const int imageX = 14, imageY = 24;
    EXPECT_TRUE(Near(FramePixel(imageX, imageY), white)) << "the image shows " << PixelText(FramePixel(imageX, imageY));
    EXPECT_TRUE(Near(FramePixel(4, 4), black)) << "the clear colour outside the button is " << PixelText(FramePixel(4, 4));
    EXPECT_FALSE(ButtonShows(kContentButtonStageCaption)) << "no glyph has the caption's colour before the click";
    // The centre of the display is the button's centre.
    const float centre[2] = { 32, 32 };

    headlessplayer::Touch(centre[0], centre[1], kTouchBegan);
    Frames(1);
    ContentButtonState held = GetContentButtonState();
    EXPECT_EQ(held.clicks, 0);
    ExpectColour(held.imageColour, kContentButtonStagePressed, "the held tint");
    EXPECT_TRUE(Near(FramePixel(imageX, imageY), kContentButtonStagePressed)) << "the held image shows " << PixelText(FramePixel(imageX, imageY));

    headlessplayer::Touch(centre[0], centre[1], kTouchEnded);
    Frames(1);
    const ContentButtonState released = GetContentButtonState();
    EXPECT_EQ(released.clicks, 1) << "the click comes in the release frame";
    ExpectColour(released.captionColour, kContentButtonStageCaption, "the caption the listener painted");
    Frames(2);
    const ContentButtonState after = GetContentButtonState();
    EXPECT_EQ(after.clicks, 1);
    EXPECT_EQ(after.lastClickFrame, released.lastClickFrame);
    ExpectColour(after.imageColour, white, "the tint after the release");
    EXPECT_TRUE(Near(FramePixel(imageX, imageY), white)) << "the released image shows " << PixelText(FramePixel(imageX, imageY));
    EXPECT_TRUE(ButtonShows(kContentButtonStageCaption)) << "the label's glyphs show the caption's colour";

    // Pressed, then dragged 28 pixels up, off the button, and released there.
    headlessplayer::Touch(centre[0], centre[1], kTouchBegan);
    Frames(1);
    headlessplayer::Touch(centre[0], 60, kTouchMoved);
    Frames(1);
    headlessplayer::Touch(centre[0], 60, kTouchEnded);
    Frames(2);
    EXPECT_EQ(GetContentButtonState().clicks, 1) << "a press moved off before its release clicks nothing";
}

} // namespace contentbuttontouchtests
