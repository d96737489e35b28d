// A seat plate's chip figure with its caption: the number under a player's name is the chips he
// has at this table, and the word after it says so ("4,100 chips"), apart from the header's
// balance (the account) and the buy-in panel's range. The table screens and the tables and rooms
// built from the art kit lay their seats' figures out through it. Main thread.
#pragma once

#include "Game/UIFramework/Kit/ArtKit.h"

namespace Game::tableparts
{
// The gap between the figure and its caption, and how much smaller the caption's type is.
inline constexpr float kSeatChipsCaptionGap = 2.0f;
inline constexpr int32_t kSeatChipsCaptionShrink = 2;

// The figure's text node of that name at the place under the parent, as wide as its text (so a
// left-aligned figure keeps its start and a centred one its middle), and its caption on the child
// "Caption" just after the figure's last digit: the text table's seat-chips word, muted. Returns
// the figure's text, empty.
ScriptRef<OrvexEngine::UI::Text> AddSeatChipsFigure(OrvexEngine::GameObject* parent, const char* name, const Kit::Place& place,
                                                    const Kit::TextStyle& figure);
} // namespace Game::tableparts
