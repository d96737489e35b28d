// HandStrengthMeter: the three-card table's hand strength: a hand of three cards valued by its
// points (a card's pips below ten, ten for the ten and the faces, the ace 1), shown as the hand's
// localised name (with its points for an ordinary hand) and a bar filled to the hand's rank out
// of 13. The rules are the class's own static operations, which the three-card table's other
// code reads through GetHandInfo. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"

#include <memory>
#include <optional>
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
struct HandInfo
{
    std::optional<std::string> nameKey;      // the hand name's localisation key; none when empty
    std::optional<std::string> nameKeyAgain; // the same key
    int32_t rank = 0;                        // 0 for an empty record
};

using ThreeCardHand = std::vector<ScriptRef<CardEntry>>;

struct HandStrengthMeter : MessagingBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<OrvexEngine::UI::Image> fillImage; // its fill amount shows the rank
    std::shared_ptr<GameKits::Tween> fillTween;   // the last fill tween started
    ScriptRef<OrvexEngine::UI::Text> nameLabel;

    // A card's pips (ace 1, two 2 ... king 13) from its record's rank (two 1 ... ace 13); 0 for
    // no card or a rank outside the records'.
    static int32_t Pips(const CardEntry* card);
    // Its points: the pips below ten, else ten.
    static int32_t PointsOf(const CardEntry* card);
    // The first rule that holds: the same face three times (13), three faces (12), three cards
    // under ten adding up to ten (11), points a multiple of ten (10, an empty hand too), else the
    // points (1..9).
    static HandInfo Evaluate(const ThreeCardHand& cards);
    // 0 for no or an empty hand, else the points mod 10.
    static int32_t GetPoints(const ThreeCardHand* cards);
    // Evaluate for a hand of a card or more; an empty record otherwise.
    static HandInfo GetHandInfo(const ThreeCardHand* cards);

    // No hand (null) empties the bar and the label; a hand shows its rank and its name.
    void ShowHand(const ThreeCardHand* cards);
    void ShowRank(const ThreeCardHand* cards);
    void ShowName(const ThreeCardHand* cards);
    // Two hands of a 7, a 3 and a jack of random suits: the rank of the first, the name of the
    // second.
    void ShowSampleHand();
};

ScriptClass* HandStrengthMeterClass();
} // namespace Game
