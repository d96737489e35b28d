// PlayerSeatView: one seat of the first table screen: the player's name and chips, the seat's
// card slots and the turn timer ring with its warning sound. It decides nothing: the screen's
// controller and table view call it with the values the reply handlers read. While the fold
// owns the cards (cardsLocked, from FoldCards to ClearCards or HideResult) the card operations
// do nothing, so a late card cannot reappear on a folded seat. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Table/Cards.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <memory>
#include <vector>

namespace GameKits
{
class Tween;
}
namespace OrvexEngine::UI
{
struct Text;
}

namespace Game
{
struct FillBar;

struct PlayerSeatView : OrvexEngine::MonoBehaviour
{
    // ---- Fields (the scene sets the references; missing ones are tolerated) ----
    ScriptRef<MessageHub> context;
    ScriptRef<OrvexEngine::UI::Text> nameLabel;
    ScriptRef<OrvexEngine::UI::Text> chipsLabel;
    ScriptRef<FillBar> timerRing;
    ScriptRef<OrvexEngine::Component> timerRoot;
    std::vector<ScriptRef<CardView>> cardViews;
    int32_t nextCardIndex = 0;
    bool cardsLocked = false;
    std::shared_ptr<GameKits::Tween> timerTween;
    bool timerWarned = false; // the timer's warning sound has played
    ScriptRef<OrvexEngine::Transform> chipAnchor; // where chips and dealt cards fly; empty: the view's own

    // chipAnchor, or (a warning) the view's own transform.
    ScriptRef<OrvexEngine::Transform> GetChipAnchor();

    // ---- Texts ----
    std::string GetChipsText() const;
    void SetChipsText(const std::string& text);
    std::string GetNameText() const;
    void SetNameText(const std::string& text);
    // Name, then chips; a missing label warns and stops there.
    void SetTexts(const std::string& name, const std::string& chips);
    // The chips label with the table's amount text (the count-up is not built yet).
    void ShowChips(double amount);

    // ---- Cards ----
    // The first face-down slot from nextCardIndex on, face up with the card (face down
    // without one).
    void RevealNextCard(CardEntry* card);
    // Slot index; an index past the slots warns and changes nothing.
    void SetCardAt(int32_t index, CardEntry* card);
    // Slots filled with the cards (dimmed with highlight); slots past the cards hidden.
    void ShowCards(const std::vector<ScriptRef<CardView>>& views, const std::vector<ScriptRef<CardEntry>>& cards, bool highlight);
    void ClearCards();
    void HideCards(const std::vector<ScriptRef<CardView>>& views);
    // Locks the cards; the local player's stay in place, dimmed; an opponent's are turned down
    // and taken away.
    void FoldCards(bool isLocalPlayer);

    // ---- Turn timer ----
    // The ring from 0.75 down to 0 over the seconds; on the local player's turn the warning
    // sound plays once, in the first step whose fill is 0.32 or less.
    void StartTimer(float seconds);
    void StopTimer();
    // The timer tween's step.
    void SetTimerFill(float value);
};

ScriptClass* PlayerSeatViewClass();
} // namespace Game
