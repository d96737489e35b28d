// The table's playing cards: CardEntry (a suit, a rank and a face picture; also the card the hand
// patterns work on), CardSet (the faces of a deck, looked up by suit and rank, with one default
// entry for the back) and CardView (on an image: shows the back or the face of its card from its
// set). A face change of a view that is already showing its face sets the picture at once; a
// change that needs the picture to turn (from the back to a face, or to another card) raises the
// view's cardChanged event (suit, rank, picture) instead, and its listener (the card flip, or a
// scene binding to SetSprite) shows it. CardFlip, next to a view, turns such a change into a flip:
// the card turns edge-on, takes the new picture and turns back. Suits count from 1 (Clubs) to 4 (Spades), ranks from 1
// (Two) to 13 (Ace); docs/game-ui-framework.md. Main thread.
#pragma once

#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"

#include <cstdint>
#include <string>

namespace OrvexEngine::UI
{
struct Image;
} // namespace OrvexEngine::UI

namespace Game
{
enum class CardSuit : int32_t
{
    None = 0,
    Clubs = 1,
    Diamonds = 2,
    Hearts = 3,
    Spades = 4,
};

enum class CardRank : int32_t
{
    None = 0,
    Two = 1,
    Three = 2,
    Four = 3,
    Five = 4,
    Six = 5,
    Seven = 6,
    Eight = 7,
    Nine = 8,
    Ten = 9,
    Jack = 10,
    Queen = 11,
    King = 12,
    Ace = 13,
};

// "Clubs" ... "Spades", "Two" ... "Ace"; the number itself for any other value.
std::string CardSuitName(int32_t suit);
std::string CardRankName(int32_t rank);

struct CardEntry : ScriptObject
{
    int32_t suit; // CardSuit
    int32_t rank; // CardRank
    ScriptRef<OrvexEngine::Sprite> sprite;

    static ScriptRef<CardEntry> New(int32_t suit, int32_t rank, OrvexEngine::Sprite* sprite = nullptr);
    // Equal rank and suit when other is a CardEntry (or derived); identity for anything else.
    bool Equals(const ScriptObject* other) const;
    // "<rank> of <suit>".
    ScriptRef<ScriptString> ToString();
};

struct CardSet : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptArray> entries; // CardEntry[]
    ScriptRef<CardEntry> defaultEntry;

    // defaultEntry = suit 3, rank 1, no picture.
    void Construct();
    // entries[suit x 13 + rank - 14]; defaultEntry for an index outside entries.
    CardEntry* Lookup(int32_t suit, int32_t rank);
};

using CardChangedEvent = OrvexEngine::OrvexEvent<int32_t, int32_t, OrvexEngine::Sprite*>;

struct CardView : OrvexEngine::MonoBehaviour
{
    ScriptRef<CardSet> cardSet;
    int32_t suit;   // default 1
    int32_t rank;   // default 1
    bool hidden;    // default true: the back is shown
    ScriptRef<OrvexEngine::UI::Image> image;
    ScriptRef<CardChangedEvent> cardChanged; // created

    void Construct();

    int32_t GetSuit() const { return suit; }
    void SetSuit(int32_t value) { suit = value; }
    int32_t GetRank() const { return rank; }
    void SetRank(int32_t value) { rank = value; }
    bool GetHidden() const { return hidden; }
    // ShowBack for true, ShowFace for false, when the value differs; then stores it.
    void SetHidden(bool value);
    // The table screens' names for the hidden flag: face down shows the back.
    void SetFaceDown(bool value) { SetHidden(value); }
    bool IsFaceDown() const { return hidden; }

    void ShowBack();
    void ShowFace();
    // Stores the looked-up entry's suit and rank (an unknown card becomes the default entry's);
    // the default entry or a hidden view shows the back; otherwise a change raises cardChanged.
    void SetCard(int32_t newSuit, int32_t newRank);
    void SetSprite(OrvexEngine::Sprite* picture);
    // Takes the image on the same object when image is missing (on wake-up).
    void ResolveImage();
};

// When the view is alive: it takes set when it has none alive and set is; then ShowBack
// (HideCard) or ShowFace (RevealCard). The view is returned either way.
CardView* HideCard(CardView* view, CardSet* set);
CardView* RevealCard(CardView* view, CardSet* set);

// While enabled, listens to the view on its object: a change turns the object's rotation to
// y = -90 over 0.2 s (the sequence kit's shortest-way rotation), then sets the new picture and
// turns to y = 0 over 0.2 s, keeping the x and z read at the change. A change during a flip starts
// another flip from the rotation of that moment.
// A flip's two halves, edge-on and back: a card shown face up has turned this long after.
inline constexpr float kCardFlipHalfSeconds = 0.2f;
struct CardFlip : OrvexEngine::MonoBehaviour
{
    ScriptRef<CardView> view; // the view on the same object, looked up when not alive

    CardView* GetView();
    CardView* GetCardView() { return GetView(); }
    // Engine enable and disable: subscribes to and unsubscribes from the view's cardChanged.
    void Attach();
    void Detach();
    void OnCardChanged(int32_t newSuit, int32_t newRank, OrvexEngine::Sprite* picture);
};

ScriptClass* CardEntryClass();
void RegisterCardClasses();
} // namespace Game
