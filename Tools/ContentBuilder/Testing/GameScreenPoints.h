// The pixels the window check reads on the game's screens of a content (its panel and sign-in
// stages, placed and timed by their script lines' fields), for the Player tests that read the
// same points from their frames: each point's place (rows from the top) and colour at a scene
// time, and the rects the screens cover (the scene's points there are not read: the stages'
// canvases come after the scene's overlay canvas and draw over it).
#pragma once

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Core/FileUtilities.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gamescreenpoints
{
struct Point
{
    std::string where;
    int x = 0, y = 0; // window pixels, rows from the top
    uint8_t rgb[3] = { 0, 0, 0 };
};
struct Rect
{
    float left = 0, top = 0, right = 0, bottom = 0;
};
struct Screens
{
    std::vector<Rect> rects; // where a screen shows
    std::vector<Point> points;
};

// The default controls' scroll view: its vertical bar, 20 pixels wide on the right, whose spacing
// (-3) the viewport gives up; a toggle's box is 20 pixels square, 10 in from its upper left corner.
constexpr float kScrollbarWidth = 20.0f, kScrollbarSpacing = -3.0f, kToggleBox = 20.0f;

inline float Field(const SceneObjectDescription& object, const char* name)
{
    for (const auto& [key, value] : object.scriptFields)
        if (key == name)
            return value;
    return 0.0f;
}

inline void Add(Screens& screens, const std::string& where, float x, float y, const float (&rgba)[4])
{
    Point p;
    p.where = where;
    p.x = int(x);
    p.y = int(y);
    for (int c = 0; c < 3; ++c)
        p.rgb[c] = uint8_t(std::lround(rgba[c] * 255.0f));
    screens.points.push_back(p);
}

inline Screens Of(const ContentDescription& description, int width, int height, float seconds, const float (&clear)[4])
{
    const float white[4] = { 1, 1, 1, 1 };
    Screens screens;
    const float cx = width / 2.0f, cy = height / 2.0f;
    for (const SceneObjectDescription& object : description.objects)
    {
        if (object.kind != SceneObjectDescription::kScript)
            continue;
        if (object.scriptClass == kContentPanelStageClassName)
        {
            const float x = cx + Field(object, kContentPanelStageCentreXField), y = cy - Field(object, kContentPanelStageCentreYField);
            auto box = [&](const float (&offset)[2], const float (&size)[2]) {
                const float mx = x + offset[0], my = y - offset[1];
                return Rect{ mx - size[0] / 2, my - size[1] / 2, mx + size[0] / 2, my + size[1] / 2 };
            };
            const Rect button = box(kContentPanelStageButtonOffset, kContentPanelStageButtonSize);
            const Rect view = box(kContentPanelStageViewOffset, kContentPanelStageViewSize);
            screens.rects.push_back(button);
            screens.rects.push_back(view);
            Add(screens, "panel stage's button's upper right", button.right - 3, button.top + 2, white);
            const float press = Field(object, kContentPanelStagePressAfterField);
            const bool opened = press > 0 && seconds >= press + kContentPanelStagePresetSeconds + 0.1f;
            const std::string state = opened ? "open" : "closed";
            const float(&colour)[4] = opened ? kContentPanelStageViewColour : clear;
            Add(screens, state + " panel's view's middle", (view.left + view.right) / 2, (view.top + view.bottom) / 2, colour);
            Add(screens, state + " panel's view's upper left", view.left + 1, view.top + 1, colour);
            Add(screens, state + " panel's view's upper right", view.right - 2, view.top + 1, colour);
            Add(screens, state + " panel's view's lower left", view.left + 1, view.bottom - 2, colour);
            Add(screens, state + " panel's view's lower right", view.right - 2, view.bottom - 2, colour);
            Add(screens, "beside the " + state + " panel's view, left", view.left - 2, (view.top + view.bottom) / 2, clear);
            Add(screens, "beside the " + state + " panel's view, right", view.right + 1, (view.top + view.bottom) / 2, clear);
        }
        else if (object.scriptClass == kContentSignInStageClassName && seconds >= Field(object, kContentStageShowAfterField) + 0.1f)
        {
            const float x = cx + Field(object, kContentPanelStageCentreXField), y = cy - Field(object, kContentPanelStageCentreYField);
            const Rect view{ x - kContentSignInViewSize[0] / 2, y - kContentSignInViewSize[1] / 2, x + kContentSignInViewSize[0] / 2,
                             y + kContentSignInViewSize[1] / 2 };
            screens.rects.push_back(view);
            // The content is as wide as the viewport, its top the view's (scrolled to the top).
            const float middle = view.left + (kContentSignInViewSize[0] - kScrollbarWidth - kScrollbarSpacing) / 2;
            auto control = [&](float down, const float (&size)[2]) {
                const float y = view.top + down;
                return Rect{ middle - size[0] / 2, y - size[1] / 2, middle + size[0] / 2, y + size[1] / 2 };
            };
            for (const auto& [name, down] : { std::pair<std::string, float>{ "name", kContentSignInNameDown }, { "password", kContentSignInPasswordDown } })
            {
                // The placeholder stands at the field's left: its right part shows the background.
                const Rect r = control(down, kContentSignInFieldSize);
                Add(screens, "sign-in " + name + " field's right part", r.right - 20, (r.top + r.bottom) / 2, white);
                Add(screens, "sign-in " + name + " field's upper right", r.right - 3, r.top + 2, white);
                Add(screens, "sign-in " + name + " field's lower right", r.right - 3, r.bottom - 3, white);
            }
            for (int i = 0; i < 2; ++i)
            {
                const Rect r = control(kContentSignInToggleDown[i], kContentSignInToggleSize);
                Add(screens, i == 0 ? "sign-in toggle 1's box (on)" : "sign-in toggle 2's box (off)", r.left + kToggleBox / 2, r.top + kToggleBox / 2,
                    i == 0 ? kContentSignInCheckmark : white);
            }
            // The caption stands in the middle: the left part shows the button's white.
            const Rect b = control(kContentSignInButtonDown, kContentSignInButtonSize);
            Add(screens, "sign-in button's left part", b.left + 15, (b.top + b.bottom) / 2, white);
            Add(screens, "sign-in button's upper left", b.left + 2, b.top + 2, white);
            Add(screens, "sign-in button's upper right", b.right - 3, b.top + 2, white);
            Add(screens, "sign-in button's lower left", b.left + 2, b.bottom - 3, white);
        }
    }
    return screens;
}

// The same for the project's own content description.
inline Screens OfPlayerContent(int width, int height, float seconds, const float (&clear)[4], std::string* error)
{
    core::string text;
    ContentDescription description;
    if (!ReadStringFromFile(&text, core::string(ORVEX_CONTENT_DESCRIPTION)))
    {
        *error = "cannot read the content description";
        return Screens{};
    }
    if (!ParseContentDescription(std::string(text.c_str(), text.size()), description, error))
        return Screens{};
    return Of(description, width, height, seconds, clear);
}
} // namespace gamescreenpoints
