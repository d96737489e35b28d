// The second room's arrange panel: the hand, the thirteen slots, taking back, sorting and the two
// requests.
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room2/RoomController2.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Shared/RoomSteps.h"

#include "ScriptApi/Input/RectTransform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

#include <charconv>
#include <utility>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

namespace cardarrangepanel
{
namespace C = roomcontroller1;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// An index outside the list raises an index error instead of reading past the vector; negatives
// are tested first, before the conversion to an unsigned size.
ui::Image* At(const std::vector<ScriptRef<ui::Image>>& list, int32_t index)
{
    if (index < 0 || size_t(index) >= list.size())
        RaiseIndexError();
    return C::Need(list[size_t(index)]);
}

void ShowSprite(ui::Image* target, const ScriptRef<ui::Image>& source) { target->set_sprite(C::Need(source)->get_sprite().Get()); }

// The cards in place ordered by the key (a stable pass of swaps: equal keys keep no order).
void OrderBy(int32_t (&cards)[13], int32_t (*key)(int32_t))
{
    // After pass k, position k holds the smallest remaining key. Only a strictly smaller key
    // causes a swap, and the fixed 13 entries keep the quadratic cost at 78 comparisons.
    for (int32_t k = 0; k < 12; ++k)
        for (int32_t l = k + 1; l < 13; ++l)
            if (key(cards[l]) < key(cards[k]))
                std::swap(cards[k], cards[l]);
}
// Cards run from 0 to 51 as suit times 13 plus rank, so card 40 has rank 1 and suit 3.
int32_t RankOf(int32_t card) { return card % 13; }
int32_t SuitOf(int32_t card) { return card / 13; }

// The local player's number counts from 0 while requests count seats from 1, so number 1 is sent
// as seat 2.
int32_t LocalSeatNumber() { return C::Local()->GetNumber() + 1; }
} // namespace cardarrangepanel

// Stores the hand in the forms the panel needs: values by hand position, images by card value, and
// two sorted orders. Call it before the panel is activated, because OnEnable draws the faces from
// handValues. The size is checked before anything is cleared, so a wrong count leaves the previous
// hand intact.
void CardArrangePanel::SetCards(const std::vector<int32_t>& cards)
{
    namespace P = cardarrangepanel;
    if (cards.size() != 13)
        RaiseIndexError();
    cardsByValue.clear();
    handValues.clear();
    for (int32_t j = 0; j < 13; ++j)
    {
        rankOrder[j] = -1;
        suitOrder[j] = -1;
    }
    for (int32_t j = 0; j < 13; ++j)
    {
        handValues.push_back(cards[size_t(j)]);
        // The card value is the key, so the thirteen values must differ: with a repeated one, only
        // the later image could be found when sorting.
        cardsByValue[cards[size_t(j)]] = ScriptRef<OrvexEngine::UI::Image>(P::At(handCards, j));
        rankOrder[j] = suitOrder[j] = cards[size_t(j)];
    }
    P::OrderBy(rankOrder, &P::RankOf);
    P::OrderBy(suitOrder, &P::SuitOf);
}

// Activating the panel starts a fresh arrangement: empty slots, the whole hand visible, slot 0
// selected. Entries of -1, -1 mean an empty slot; otherwise the pair is hand position and card
// value.
void CardArrangePanel::OnEnable()
{
    namespace C = roomcontroller1;
    namespace P = cardarrangepanel;
    slotEntries.clear();
    for (int32_t i = 0; i < 13; ++i)
    {
        P::ShowSprite(P::At(slots, i), slotImage);
        slotEntries.emplace_back(-1, -1);
        OrvexEngine::UI::Image* card = P::At(handCards, i);
        if (size_t(i) < handValues.size())
            SetCardSprite(card, handValues[size_t(i)]);
        card->get_gameObject()->SetActive(true);
        if (ScriptRef<OrvexEngine::RectTransform> rect = card->GetComponent<OrvexEngine::RectTransform>(); IsAlive(rect.Get()))
        {
            OrvexEngine::Vector2 at = rect->get_anchoredPosition();
            // Only x is set, from the hand position, so the card at position 3 sits three steps
            // right of the first; y stays as the scene has it.
            at.x = kHandFirstX + kHandStep * float(i);
            rect->set_anchoredPosition(at);
        }
    }
    // Has to follow the loop, which paints every slot, the first included, with the plain picture.
    P::ShowSprite(P::At(slots, 0), selectedSlotImage);
    C::Interactable(submitButton, false);
    selectedSlot = 0;
    sortByRank = sortBySuit = false;
}

void CardArrangePanel::SetTimerText(int32_t seconds) { roomcontroller1::SetText(roomcontroller1::Need(timerText), std::to_string(seconds)); }

void CardArrangePanel::SetCardSprite(OrvexEngine::UI::Image* target, int32_t card)
{
    namespace C = roomcontroller1;
    namespace R2 = Room2Literals;
    if (card < 0 || card > 51)
        return;
    // The face is found by child name, so the children of cardFaces must be named from these
    // tables. Card 40 takes rank name 1 and suit name 3. A card out of range or a missing face
    // leaves the target's picture as it was.
    const std::string face = std::string(R2::kRankNames[card % 13]) + R2::kFaceSeparator + R2::kSuitNames[card / 13];
    ScriptRef<OrvexEngine::Transform> found = C::Need(cardFaces)->get_transform()->Find(C::Text(face).Get());
    if (!IsAlive(found.Get()))
        return;
    ScriptRef<OrvexEngine::UI::Image> from = found->get_gameObject()->GetComponent<OrvexEngine::UI::Image>();
    if (IsAlive(from.Get()))
        C::Need(ScriptRef<OrvexEngine::UI::Image>(target))->set_sprite(from->get_sprite().Get());
}

// Replaces whatever the slot shows, a placed card's face included, so it is meant for slots that
// hold no card.
void CardArrangePanel::ShowSlot(int32_t slot, bool selected)
{
    namespace P = cardarrangepanel;
    P::ShowSprite(P::At(slots, slot), selected ? selectedSlotImage : slotImage);
}

// Puts a hand card into the selected slot and moves the selection to the next empty one. When none
// is left, the selection becomes -1, submitting is enabled and the arrangement is sent straight
// away, without waiting for Submit.
void CardArrangePanel::PlaceCard(int32_t handIndex)
{
    namespace C = roomcontroller1;
    namespace P = cardarrangepanel;
    const int32_t s = selectedSlot;
    if (s < 0 || size_t(s) >= slotEntries.size() || handIndex < 0 || size_t(handIndex) >= handValues.size())
        RaiseIndexError(); // every slot filled, or a hand card the deal did not give
    OrvexEngine::UI::Image* card = P::At(handCards, handIndex);
    P::At(slots, s)->set_sprite(card->get_sprite().Get());
    slotEntries[size_t(s)] = { handIndex, handValues[size_t(handIndex)] };
    card->get_gameObject()->SetActive(false);
    // Searches forward from the filled slot, then wraps round to the start. After filling slot 12
    // with slot 0 taken and slot 1 empty, the selection goes to 1.
    int32_t next = -1;
    for (int32_t i = s + 1; i < 13 && next < 0; ++i)
        if (slotEntries[size_t(i)].first < 0)
            next = i;
    for (int32_t i = 0; s > 0 && i < s && next < 0; ++i)
        if (slotEntries[size_t(i)].first < 0)
            next = i;
    if (next >= 0)
    {
        selectedSlot = next;
        ShowSlot(next, true);
        C::Interactable(submitButton, false);
        return;
    }
    selectedSlot = -1;
    C::Interactable(submitButton, true);
    SendArrangement();
}

// A filled slot gives its card back to the hand and becomes the selected one; an empty slot is
// merely selected. A stored card value outside 0 to 51 leaves everything unchanged.
void CardArrangePanel::SelectSlot(int32_t slotIndex)
{
    namespace C = roomcontroller1;
    namespace P = cardarrangepanel;
    if (slotIndex < 0 || size_t(slotIndex) >= slotEntries.size())
        RaiseIndexError();
    const auto [hand, card] = slotEntries[size_t(slotIndex)];
    if (hand >= 0)
    {
        if (card < 0 || card > 51)
            return;
        P::At(handCards, hand)->get_gameObject()->SetActive(true);
        slotEntries[size_t(slotIndex)] = { -1, -1 };
        ShowSlot(slotIndex, true);
        // The selection rests only on empty slots, so the one losing it can be repainted plain
        // without wiping a card's face.
        if (selectedSlot != -1)
            ShowSlot(selectedSlot, false);
        selectedSlot = slotIndex;
        // Needs the card active again first, since the sort passes over hidden hand cards.
        ReapplySort();
        C::Interactable(submitButton, false);
        return;
    }
    // The old mark is cleared before the new one is drawn, so choosing the slot already selected
    // leaves it highlighted.
    if (selectedSlot != -1)
        ShowSlot(selectedSlot, false);
    selectedSlot = slotIndex;
    ShowSlot(slotIndex, true);
}

// Goes through the public sort methods, so the click sound plays here too. With no sort chosen
// nothing moves.
void CardArrangePanel::ReapplySort()
{
    if (sortByRank)
        SortByRank();
    else if (sortBySuit)
        SortBySuit();
}

// Empties all slots like OnEnable, but keeps the chosen sort and applies it to the full hand once
// every card is visible again.
void CardArrangePanel::ResetSlots()
{
    namespace C = roomcontroller1;
    namespace P = cardarrangepanel;
    C::PlaySound(Room2Literals::kClickSound);
    slotEntries.clear();
    for (int32_t i = 0; i < 13; ++i)
    {
        ShowSlot(i, false);
        slotEntries.emplace_back(-1, -1);
        P::At(handCards, i)->get_gameObject()->SetActive(true);
    }
    ShowSlot(0, true);
    selectedSlot = 0;
    ReapplySort();
    C::Interactable(submitButton, false);
}

namespace cardarrangepanel
{
// The hand's shown cards in the order's sequence at the front of their parent.
void Arrange(CardArrangePanel& panel, const int32_t (&order)[13])
{
    int32_t position = 0;
    for (int32_t card : order)
    {
        const auto found = panel.cardsByValue.find(card);
        if (found == panel.cardsByValue.end() || !IsAlive(found->second.Get()) || !found->second->get_gameObject()->get_activeSelf())
            continue;
        // The position advances only for visible cards, leaving no gaps: for 26, 13, 40 with 13
        // already placed, 26 gets index 0 and 40 gets 1.
        found->second->get_transform()->SetSiblingIndex(position++);
    }
}
} // namespace cardarrangepanel

void CardArrangePanel::SortByRank()
{
    roomcontroller1::PlaySound(Room2Literals::kClickSound);
    cardarrangepanel::Arrange(*this, rankOrder);
    // At most one of the two flags may be set, because ReapplySort tests the rank flag first and
    // would ignore the other.
    sortByRank = true;
    sortBySuit = false;
}

void CardArrangePanel::SortBySuit()
{
    roomcontroller1::PlaySound(Room2Literals::kClickSound);
    cardarrangepanel::Arrange(*this, suitOrder);
    sortBySuit = true;
    sortByRank = false;
}

namespace cardarrangepanel
{
// The entire text must be a number: "12" gives 12, while null, an empty text or "4x" raises an
// index error. The range is left to PlaceCard and SelectSlot.
int32_t IndexOf(ScriptString* text)
{
    const std::string digits = text != nullptr ? ScriptStringToUtf8(text) : std::string();
    int32_t index = -1;
    const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error != std::errc() || at != digits.data() + digits.size())
        RaiseIndexError();
    return index;
}
} // namespace cardarrangepanel

void CardArrangePanel::PlaceCardText(ScriptString* index) { PlaceCard(cardarrangepanel::IndexOf(index)); }
void CardArrangePanel::SelectSlotText(ScriptString* index) { SelectSlot(cardarrangepanel::IndexOf(index)); }

// Sends the hand positions in slot order, counted from 1, not the card values: slots holding hand
// cards 3, 9 and 0 begin the list with 4, 10, 1. One empty slot stops the whole request, so
// callers need not check for completeness.
void CardArrangePanel::SendArrangement()
{
    namespace P = cardarrangepanel;
    namespace R2 = Room2Literals;
    if (slotEntries.size() != 13)
        return;
    auto cards = std::make_shared<LegacyList>();
    for (const auto& [hand, card] : slotEntries)
    {
        if (hand < 0)
            return; // an empty slot: nothing is sent
        cards->push_back(LegacyValue(int32_t(hand + 1)));
    }
    LegacyTable parameters;
    parameters.emplace_back(LegacyKey(std::string(R2::kKeySeat)), LegacyValue(int32_t(P::LocalSeatNumber())));
    parameters.emplace_back(LegacyKey(std::string(R2::kKeyCards)), LegacyValue(cards));
    roomsteps::SendExtension(R2::kArrangementSubmitted, parameters);
}

// Sends a complete arrangement once more and then the arranged status, which goes out even when
// slots are empty. Hiding the panel comes last; its next activation starts over through OnEnable.
void CardArrangePanel::Submit()
{
    namespace C = roomcontroller1;
    namespace P = cardarrangepanel;
    namespace R2 = Room2Literals;
    C::PlaySound(R2::kClickSound);
    SendArrangement();
    LegacyTable parameters;
    parameters.emplace_back(LegacyKey(std::string(R2::kKeySeat)), LegacyValue(int32_t(P::LocalSeatNumber())));
    parameters.emplace_back(LegacyKey(std::string(R2::kKeyName)), LegacyValue(C::Local()->GetName()));
    roomsteps::SendExtension(R2::kHandArranged, parameters);
    get_gameObject()->SetActive(false);
}
} // namespace Game
