// HandRankView: how strong a player's hand is at the table: the hand rank's localised caption
// and a bar that fills to a tenth of the rank in 1 s. Describe builds a hand's caption key and a
// detail text naming the deciding card ranks, for the table's other texts. Hand ranks run 0 to
// 10; -999 is no hand. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"

#include <memory>
#include <string>
#include <vector>

namespace GameKits
{
class Tween;
}
namespace OrvexEngine::UI
{
struct Image;
struct Text;
} // namespace OrvexEngine::UI

namespace Game
{
struct HandDescription
{
    std::string detailText;
    std::string nameKey;
    int32_t handRank = 0;
};

struct HandRankView : MessagingBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<OrvexEngine::UI::Image> bar; // filled; 0..1
    std::shared_ptr<GameKits::Tween> barTween;
    ScriptRef<OrvexEngine::UI::Text> captionLabel;

    // -999 empties bar and caption; any other rank tweens the bar and writes the caption.
    void Show(int32_t rank, const std::vector<ScriptRef<CardEntry>>& cards);
    static HandDescription Describe(int32_t rank, const std::vector<ScriptRef<CardEntry>>& cards);
    // Card ranks 1 (two) to 13 (ace), as the card records count (CardRank); the empty text otherwise.
    static std::string RankName(int32_t cardRank);
    // The hand rank's caption key; empty outside 0..10.
    static std::string NameKey(int32_t rank);

    void ShowBar(int32_t rank, const std::vector<ScriptRef<CardEntry>>& cards);
    void ShowLabel(int32_t rank, const std::vector<ScriptRef<CardEntry>>& cards);
    void TweenBar(float end, float duration);
};

ScriptClass* HandRankViewClass();

// A hand meter's bar shows only with a hand to measure: without one its track (the bar's parent,
// or the bar itself when it sits on the meter's own object) is hidden, an empty bar with no
// caption meaning nothing to a player.
void ShowMeterTrack(OrvexEngine::UI::Image* bar, OrvexEngine::Component* meter, bool shown);

// A view of the messaging framework that adds nothing to it: a scene object that only takes
// part in its hub's messages.
struct PlainView : MessagingBehaviour
{
};

ScriptClass* PlainViewClass();
} // namespace Game
