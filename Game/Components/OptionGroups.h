// HighlightOption: the one operation behind every row of option buttons and tabs. A row is a
// container whose children are buttons named after their values, each with an Image and a Text
// below it; highlighting a value stores it as the row's current value, gives every button of
// the row its normal look and the button named by the value its selected look, then runs the
// row's after-selecting action. The rows differ only in their OptionGroupStyle. Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Geometry.h"

#include <functional>
#include <optional>
#include <string>

namespace OrvexEngine
{
struct Sprite;
}

namespace Game
{
// An opaque colour from components on the 0-255 scale.
constexpr OrvexEngine::Color OptionColor(int r, int g, int b) { return OrvexEngine::Color(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f); }

// The colours the game's rows use.
namespace OptionColors
{
inline constexpr OrvexEngine::Color kWhite = OptionColor(255, 255, 255);
inline constexpr OrvexEngine::Color kBlack = OptionColor(0, 0, 0);
inline constexpr OrvexEngine::Color kTabNormal = OptionColor(115, 101, 173);
inline constexpr OrvexEngine::Color kTabSelected = OptionColor(181, 231, 247);
inline constexpr OrvexEngine::Color kRoomOption4Normal = OptionColor(197, 126, 242);
} // namespace OptionColors

// The row's value: none is a value of its own (it equals only none and names no button).
using OptionValue = std::optional<std::string>;

struct OptionGroupStyle
{
    ScriptRef<OrvexEngine::GameObject> container;
    int32_t firstIndex = 0;
    // The last button's child index; below 0: the container's child count minus one.
    int32_t lastIndex = -1;
    ScriptRef<OrvexEngine::Sprite> normalSprite;
    ScriptRef<OrvexEngine::Sprite> selectedSprite;
    OrvexEngine::Color normalText = OptionColors::kWhite;
    OrvexEngine::Color selectedText = OptionColors::kBlack;
    // Empty: a button's text is on its first child. Otherwise the selected button's text is on
    // its child of this name (the normal look still colours the first child).
    std::string selectedTextChild;
    // Runs after a button was selected, with the stored value.
    std::function<void(const std::string& value)> afterSelecting;
    // A row whose every value must name a button: a value naming none raises the null-reference
    // error once it is stored and the buttons are normal again.
    bool unmatchedRaises = false;
};

// Equal values (ordinal; none equals none) change nothing. A value naming no child (after
// leading and trailing white space is removed) is stored and leaves every button normal, with
// no after-selecting action. A button without an Image or a text child without a Text is a
// set-up error of the scene: the null-reference error, where the pass has got to.
void HighlightOption(const OptionGroupStyle& style, OptionValue& current, const OptionValue& value);
} // namespace Game
