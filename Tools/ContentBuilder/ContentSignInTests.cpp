// The sign-in screen through the whole player: content with an overlay canvas and the game's
// sign-in stage (a scroll view holding a name and a password field, two toggles in a group and a
// button), run in-process on a 640 x 480 display, touched as the shell's view touches it and typed
// into through a scripted on-screen keyboard as the shell's keyboard would report it.
#include "Content/Scripts/ContentScripts.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace contentsignintests
{
constexpr int kWidth = 640, kHeight = 480;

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

// The shell's keyboard as the test scripts it: what the player has typed, whether it is shown,
// finished or cancelled. Opening it (the parameters) starts a new edit.
struct ScriptedKeyboard
{
    std::string text;
    bool active = false;
    bool done = false;
    bool cancelled = false;
    int opened = 0;
};
ScriptedKeyboard& Keyboard()
{
    static ScriptedKeyboard keyboard;
    return keyboard;
}
KeyboardShellServices ScriptedKeyboardServices()
{
    KeyboardShellServices s;
    s.setParams = [](unsigned, int, int, int, int, const char* text, const char*) {
        ScriptedKeyboard& k = Keyboard();
        k.text = text;
        k.done = k.cancelled = false;
        ++k.opened;
    };
    s.show = [] { Keyboard().active = true; };
    s.hide = [] { Keyboard().active = false; };
    s.setText = [](const char* text) { Keyboard().text = text; };
    s.getText = [] { return Keyboard().text; };
    s.isActive = [] { return Keyboard().active; };
    s.isDone = [] { return Keyboard().done; };
    s.wasCanceled = [] { return Keyboard().cancelled; };
    s.exists = [] { return false; };
    return s;
}

void Tap(float x, float y)
{
    headlessplayer::Touch(x, y, kTouchBegan);
    Frames(1);
    headlessplayer::Touch(x, y, kTouchEnded);
    Frames(1);
}
float CentreX(const ContentScreenRect& r) { return r.x + r.width * 0.5f; }
float CentreY(const ContentScreenRect& r) { return r.y + r.height * 0.5f; }

// The last frame's pixels in a rect (rows from the bottom), the rect widened to whole pixels and
// kept on the display.
struct Region
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<uint8_t> rgba;
};
Region Capture(const ContentScreenRect& r)
{
    Region region;
    region.x0 = std::max(0, int(std::floor(r.x)));
    region.y0 = std::max(0, int(std::floor(r.y)));
    region.x1 = std::min(kWidth, int(std::ceil(r.x + r.width)));
    region.y1 = std::min(kHeight, int(std::ceil(r.y + r.height)));
    for (int y = region.y0; y < region.y1; ++y)
        for (int x = region.x0; x < region.x1; ++x)
        {
            const uint8_t* p = headlessplayer::GetDisplay().Pixel(x, y);
            region.rgba.insert(region.rgba.end(), p, p + 4);
        }
    return region;
}
// The largest difference of a colour channel between two captures of the same rect.
int LargestDifference(const Region& a, const Region& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        if (i % 4 != 3)
            largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return a.rgba.size() == b.rgba.size() ? largest : 256;
}
// How many pixels are darker than the field's white background: the glyphs' coverage.
int InkedPixels(const Region& region)
{
    int inked = 0;
    for (size_t i = 0; i + 3 < region.rgba.size(); i += 4)
        inked += region.rgba[i] < 200 ? 1 : 0;
    return inked;
}

bool Near(const uint8_t* pixel, const float (&expected)[4])
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(pixel[i]) - int(expected[i] * 255.0f + 0.5f)) > 2)
            return false;
    return true;
}
std::string PixelText(const uint8_t* p) { return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]); }
const uint8_t* CentrePixel(const ContentScreenRect& r) { return headlessplayer::GetDisplay().Pixel(int(CentreX(r)), int(CentreY(r))); }

// Taps the field, types the text on the keyboard it opens, then finishes with the keyboard's
// done key.
void TypeInto(const ContentSignInState::Field& field, const char* text)
{
    const int opened = Keyboard().opened;
    Tap(CentreX(field.rect), CentreY(field.rect));
    Frames(2);
    ASSERT_EQ(Keyboard().opened, opened + 1) << "the tap opened no keyboard";
    ASSERT_TRUE(Keyboard().active) << "the keyboard did not show";
    Keyboard().text = text;
    Frames(1);
    Keyboard().done = true;
    Frames(2);
}
} // namespace contentsignintests

using namespace contentsignintests;

// The sign-in screen end to end: the keyboard types into both fields, whose end-of-edit events
// carry the typed strings; a toggle tapped on turns its group's other off; a drag on the scroll
// view moves its content with every control on it, and a tap on the moved button clicks it once.
// In the frame the name field's text and the password's asterisks are drawn exactly as plain
// texts of the same strings in the same rects and font, and the turned-off toggle's check mark
// is gone.
TEST(HeadlessPlayerSignIn, KeyboardTogglesDragAndTapDriveTheSignInScreenAndTheFieldsDrawAsPlainTexts)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(std::string("camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                             "canvas \"") + kContentSignInStageCanvasName + "\" mode=overlay\n"
                                             "script \"Stage\" class=" + kContentSignInStageClassName + "\n",
                                 &error))
            << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&Clock);
    headlessplayer::Launch(bundle.Path(), kWidth, kHeight, ScriptedKeyboardServices());
    Frames(3);
    const ContentSignInState start = GetContentSignInState();
    ASSERT_TRUE(start.started) << "the stage built no screen";
    // The view sits in the display's centre, all its controls inside it.
    EXPECT_NEAR(CentreY(start.viewport), kHeight / 2.0f, 1.0f);
    EXPECT_GE(start.button.y, start.viewport.y);

    TypeInto(start.name, "Ann");
    ContentSignInState typed = GetContentSignInState();
    EXPECT_EQ(typed.nameEndEdits, 1);
    EXPECT_EQ(typed.nameEnded, "Ann");
    EXPECT_EQ(typed.name.text, "Ann");
    EXPECT_FALSE(typed.name.focused);
    EXPECT_FALSE(Keyboard().active) << "the keyboard closes with the edit";

    TypeInto(start.password, "secret");
    typed = GetContentSignInState();
    EXPECT_EQ(typed.passwordEndEdits, 1);
    EXPECT_EQ(typed.passwordEnded, "secret");
    EXPECT_EQ(typed.password.label, "******") << "one asterisk a character";
    EXPECT_EQ(typed.nameEndEdits, 1) << "the name field's edit ended once";

    ASSERT_TRUE(typed.toggles[0].on);
    ASSERT_FALSE(typed.toggles[1].on);
    EXPECT_TRUE(Near(CentrePixel(typed.toggles[0].checkmark), kContentSignInCheckmark))
        << "the first toggle's check mark shows " << PixelText(CentrePixel(typed.toggles[0].checkmark));
    Tap(CentreX(typed.toggles[1].checkmark), CentreY(typed.toggles[1].checkmark));
    Frames(12); // the check marks fade over a tenth of a second
    const ContentSignInState toggled = GetContentSignInState();
    EXPECT_FALSE(toggled.toggles[0].on) << "turning one on turned the other off";
    EXPECT_TRUE(toggled.toggles[1].on);
    const float white[4] = { 1, 1, 1, 1 };
    EXPECT_TRUE(Near(CentrePixel(toggled.toggles[0].checkmark), white))
        << "the turned-off check mark still shows " << PixelText(CentrePixel(toggled.toggles[0].checkmark));
    EXPECT_TRUE(Near(CentrePixel(toggled.toggles[1].checkmark), kContentSignInCheckmark))
        << "the turned-on check mark shows " << PixelText(CentrePixel(toggled.toggles[1].checkmark));

    // A finger laid on the view's left margin, clear of the controls, moved 60 pixels up in
    // six steps, held and lifted.
    const float dragX = toggled.viewport.x + 15.0f, dragY = CentreY(toggled.viewport) - 40.0f;
    headlessplayer::Touch(dragX, dragY, kTouchBegan);
    Frames(1);
    for (int step = 1; step <= 6; ++step)
    {
        headlessplayer::Touch(dragX, dragY + 10.0f * step, kTouchMoved);
        Frames(1);
    }
    Frames(1);
    headlessplayer::Touch(dragX, dragY + 60.0f, kTouchEnded);
    Frames(3);
    const ContentSignInState dragged = GetContentSignInState();
    const float moved = dragged.content.y - toggled.content.y;
    EXPECT_GT(moved, 30.0f) << "the drag moved the content " << moved << " pixels";
    EXPECT_LE(moved, 60.0f);
    EXPECT_NEAR(dragged.button.y - toggled.button.y, moved, 0.01f) << "the button moves with the content";
    EXPECT_EQ(dragged.clicks, 0) << "the drag clicked nothing";
    EXPECT_EQ(dragged.nameEndEdits + dragged.passwordEndEdits, 2) << "the drag started no edit";
    Frames(3);
    EXPECT_FLOAT_EQ(GetContentSignInState().content.y, dragged.content.y) << "the content stays where the finger lifted";

    Tap(CentreX(dragged.button), CentreY(dragged.button));
    const int clickFrame = GetContentSignInState().lastClickFrame;
    Frames(3);
    const ContentSignInState clicked = GetContentSignInState();
    EXPECT_EQ(clicked.clicks, 1);
    EXPECT_EQ(clicked.lastClickFrame, clickFrame);

    // The fields as drawn, then plain texts in their place; both fields are still in the view.
    for (const ContentScreenRect* r : { &clicked.name.textRect, &clicked.password.textRect })
    {
        EXPECT_GE(r->y, clicked.viewport.y);
        EXPECT_LE(r->y + r->height, clicked.viewport.y + clicked.viewport.height);
    }
    const Region name = Capture(clicked.name.textRect), password = Capture(clicked.password.textRect);
    EXPECT_GT(InkedPixels(name), 20) << "the name's glyphs are drawn";
    EXPECT_GT(InkedPixels(password), 20) << "the asterisks are drawn";
    ASSERT_TRUE(ShowContentSignInReferenceTexts("Ann", "******"));
    Frames(2);
    EXPECT_LE(LargestDifference(name, Capture(clicked.name.textRect)), 2) << "the name field against a plain text \"Ann\"";
    EXPECT_LE(LargestDifference(password, Capture(clicked.password.textRect)), 2) << "the password field against a plain text \"******\"";
    EXPECT_GT(LargestDifference(name, Capture(clicked.password.textRect)), 2) << "the comparison tells texts apart";
}
