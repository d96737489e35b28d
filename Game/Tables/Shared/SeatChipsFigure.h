// A seat plate's chip figure with its caption: the number under a player's name is the chips he
// has at this table, and the word after it says so ("4,100 chips"), apart from the header's
// balance (the account) and the buy-in panel's range. The table screens and the tables and rooms
// built from the art kit lay their seats' figures out through it. Main thread.
#pragma once

#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game::tableparts
{
// The gap between the figure and its caption, and how much smaller the caption's type is.
inline constexpr float kSeatChipsCaptionGap = 2.0f;
inline constexpr int32_t kSeatChipsCaptionShrink = 2;

// The figure's text node of that name at the place under the parent, as wide as its text (so a
// left-aligned figure keeps its start and a centred one its middle), and its caption on the child
// "Caption" just after the figure's last digit: the text table's seat-chips word, muted. Returns
// the figure's text, empty.
// When the figure and its caption grow wider than the place the figure was given (a house's
// "10,002,000 chips"), the pair is drawn smaller, just enough to end inside it, as the figure
// changes.
ScriptRef<OrvexEngine::UI::Text> AddSeatChipsFigure(OrvexEngine::GameObject* parent, const char* name, const Kit::Place& place,
                                                    const Kit::TextStyle& figure);

// The same caption for a figure already laid out: the word of that key (muted, a little smaller)
// on the figure's child "Caption" just after its last digit, shown and hidden with the figure;
// the figure's node becomes as wide as its text about its pivot, and the pair is drawn smaller to
// stay within width.
void CaptionFigure(OrvexEngine::UI::Text* figure, const char* captionKey, float width);

// The behaviour on the figure's node that keeps the pair inside its place: late in each frame
// (after the frame's writes and counts), when the figure's or the caption's text changed, the
// node's scale becomes the largest, up to 1, at which both ends stay within the place's width
// about the node's pivot.
struct SeatChipsFigureFit : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> figure, caption;
    float width;
    // Set, the caption shows only while the figure is written: a plate that stands before its
    // figure is known (a card room's house before the table's first balances) showed the word
    // alone, which said nothing. Clear (as built), the caption shows and hides with the figure.
    bool captionOnlyWithFigure;
    ScriptRef<ScriptString> fittedFigure, fittedCaption;
    void LateUpdate();
};
void RegisterSeatChipsFigureClasses();
} // namespace Game::tableparts
