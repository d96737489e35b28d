// Table A's shared seat procedures and table reset, players taking and leaving seats, the course
// of a hand (countdowns, deal, cards), and money and results.
#include "Game/Tables/OlderClient/TableControllerA.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/ChipOffset.h"
#include "Game/Tables/OlderClient/TableControllerAParts.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/Effects/PooledDealEffects.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Controls/Selectable.h"


namespace Game
{
namespace tablecontrolleraplay
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace AL = GameLiterals::TableA;
using tableaparts::At;
using tableaparts::ChildText;
using tablebsteps::Need;
using tablebsteps::SetText;
using tablebsteps::Show;
using tablebsteps::TextOf;

void Log(const std::string& line) { api::Debug::Log(ScriptStringNew(line.c_str()).Get()); }
void Warn(const std::string& line) { api::Debug::LogWarning(ScriptStringNew(line.c_str()).Get()); }

LocalPlayerInfo* Local() { return PlayerRegistry::GetInstance()->GetLocalPlayer(); }

// The position is relative to the seat's parent, which is the space the chip moves between seats,
// banker and pot are given in.
api::Vector3 LocalPositionOf(SeatView* seat) { return seat->get_transform()->get_localPosition(); }

// Lays the chips for an amount at the spot beside the seat that ChipOffset gives for this index.
// The index must be the seat's own, as the spot differs from seat to seat.
void MoveChips(SeatView* seat, int32_t seatIndex, double amount)
{
    const api::Vector3 at = ChipOffset(seatIndex);
    seat->MoveChipsTo(0, at.x, at.y, at.z, amount);
}

// The betting panel closes, open or not: the close also takes the UI manager's backdrop down.
void CloseBettingPanel() { UIManager::GetInstance()->ClosePanel(AL::kBettingPanel, nullptr); }
} // namespace tablecontrolleraplay

// ---- Shared procedures ----
SeatView* TableControllerA::SeatOf(int32_t seatIndex) const
{
    // A seat from the server or the registry outside the table would write past the seat list:
    // it is the runtime's index failure, which ends the reply before anything changes at it.
    if (seatIndex < 0 || size_t(seatIndex) >= seatViews.size())
        RaiseIndexError();
    return tablebsteps::Need(seatViews[size_t(seatIndex)].Get());
}

// Gives the chips under the container back to the table's pool instead of destroying them, so
// later bets can use them again.
void TableControllerA::ClearChips(OrvexEngine::GameObject* container)
{
    ScriptRef<OrvexEngine::Transform> parent = tablebsteps::Need(container)->get_transform();
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(GameLiterals::TableA::LitTablePool);
    for (int32_t j = 0; j < parent->get_childCount(); ++j)
    {
        ScriptRef<OrvexEngine::Transform> chip = parent->GetChild(j);
        // A chip already given back can still hang under the container; it is passed over so that
        // it is not despawned twice.
        if (pool->IsDespawned(chip.Get()))
            continue;
        pool->Despawn(chip.Get());
    }
}

namespace
{
// Whether a script string holds the given ASCII text (a card face's name), read in place.
bool HoldsAsciiText(const ScriptString* text, const std::string& ascii)
{
    // The length is compared first, so the loop below never reads past either text. A missing
    // string matches nothing, not even an empty name.
    if (text == nullptr || size_t(text->m_Length) != ascii.size())
        return false;
    const char16_t* chars = text->Chars();
    // The cast to unsigned char comes before the widening, so a byte above 127 is not turned into
    // a different character by its sign.
    for (size_t i = 0; i < ascii.size(); ++i)
        if (chars[i] != char16_t(static_cast<unsigned char>(ascii[i])))
            return false;
    return true;
}
} // namespace

// Gives the sprite of a card by finding the child of the card library that bears the card's face
// name, and keeps transform, child and image for the next call. Returns null when the library has
// no such child; the callers then leave the old picture. The card number indexes m_CardFaces
// directly, so it must lie between 0 and kNoCard.
OrvexEngine::Sprite* TableControllerA::CardPicture(int32_t card)
{
    const std::string name = CardFaceName(card);
    // The library's transform is its object's while it is alive.
    OrvexEngine::GameObject* libraryObject = tablebsteps::Need(cardSprites.Get());
    // The kept transform belongs to one library object. When cardSprites names another object, or
    // the transform is gone, both are taken anew; the parent check below then refuses faces found
    // under the old library.
    if (m_CardLibrary.owner.Get() != libraryObject || !IsAlive(m_CardLibrary.transform.Get()))
    {
        m_CardLibrary.owner = ScriptRef<OrvexEngine::GameObject>(libraryObject);
        m_CardLibrary.transform = libraryObject->get_transform();
    }
    OrvexEngine::Transform* library = m_CardLibrary.transform.Get();
    // The child found last time answers while it is still there, under the library, by that
    // name; else the library is searched by name again.
    if (m_CardFaces.size() <= size_t(GameLiterals::TableA::kNoCard))
        m_CardFaces.resize(size_t(GameLiterals::TableA::kNoCard) + 1);
    // One slot for each card number, with kNoCard as the last, hence the size of kNoCard + 1.
    KeptFace& kept = m_CardFaces[size_t(card)];
    const bool found = IsAlive(kept.face.Get()) && OrvexEngine::Object::CompareObjects(kept.face->get_parent().Get(), library) &&
                       HoldsAsciiText(kept.object->get_name().Get(), name);
    if (!found)
    {
        kept.face = library->Find(ScriptStringNew(name.c_str()).Get());
        kept.object = kept.face ? kept.face->get_gameObject() : ScriptRef<OrvexEngine::GameObject>();
        // The kept image belonged to the face just replaced. Emptying it makes the lookup below
        // fetch the new face's own image.
        kept.image = ScriptRef<OrvexEngine::UI::Image>();
    }
    // A face that was not found stays empty in its slot, so the next call for this card searches
    // the library again.
    if (!kept.face)
        return nullptr;
    // The face's image stays its own while it is alive.
    if (!IsAlive(kept.image.Get()))
        kept.image = kept.object->GetComponent<OrvexEngine::UI::Image>();
    return tablebsteps::Need(kept.image.Get())->get_sprite().Get();
}

namespace
{
// Past this many objects the kept components start again (a table has a few dozen).
constexpr size_t kKeptComponentLimit = 64;

// Finds the entry kept for an object, or makes an empty one and sets fresh, which tells the caller
// to fill it in. The reference holds only until the next call on the same list, because a new
// entry may move or clear the others.
template<class Kept>
Kept& KeptFor(std::vector<Kept>& kept, OrvexEngine::GameObject* owner, bool& fresh)
{
    for (Kept& entry : kept)
        if (entry.owner.Get() == owner)
        {
            fresh = false;
            return entry;
        }
    // At the limit the whole list is dropped, not just its oldest entry. Nothing is lost but time:
    // each object is looked up again when it is next asked for.
    if (kept.size() >= kKeptComponentLimit)
        kept.clear();
    kept.emplace_back();
    kept.back().owner = ScriptRef<OrvexEngine::GameObject>(owner);
    fresh = true;
    return kept.back();
}
} // namespace

// Saves a component lookup for every card picture that is set. The result can be null for an
// object without an image, so PutPicture checks it before use.
OrvexEngine::UI::Image* TableControllerA::CardImage(OrvexEngine::GameObject* card)
{
    tablebsteps::Need(card);
    bool fresh = false;
    KeptImage& kept = KeptFor(m_CardImages, card, fresh);
    // The owner is held, so an entry of the same object is that object; an image that went is
    // looked up again (as is a card that had none).
    if (fresh || !IsAlive(kept.image.Get()))
        kept.image = card->GetComponent<OrvexEngine::UI::Image>();
    return kept.image.Get();
}

OrvexEngine::UI::Text* TableControllerA::FirstChildTextOf(OrvexEngine::GameObject* node)
{
    ScriptRef<OrvexEngine::Transform> transform = tablebsteps::Need(node)->get_transform();
    // A node without children is raised as a null reference before the list is touched, so no
    // empty entry is kept for it.
    if (transform->get_childCount() == 0)
        RaiseNullReferenceError();
    ScriptRef<OrvexEngine::Transform> child = transform->GetChild(0);
    bool fresh = false;
    // The node is the key, but the first child is compared as well: if another child has moved to
    // the front, the kept text would be the wrong one.
    KeptChildText& kept = KeptFor(m_ChildTexts, node, fresh);
    // The text is the one found on the same first child while both are there.
    if (fresh || !IsAlive(kept.text.Get()) || kept.child.Get() != child.Get())
    {
        kept.child = child;
        kept.text = child->get_gameObject()->GetComponent<OrvexEngine::UI::Text>();
    }
    return tablebsteps::Need(kept.text.Get());
}

void TableControllerA::PutPicture(OrvexEngine::GameObject* card, OrvexEngine::Sprite* picture)
{
    tablebsteps::Need(CardImage(card))->set_sprite(picture);
}

// Writes the figure of a hand into the seat's first marker and shows or hides the marker. Hidden,
// the figure stands ready, which is how OnDealCards uses it before the cards are turned.
void TableControllerA::ShowHandValue(SeatView* seat, int32_t value, bool visible)
{
    OrvexEngine::GameObject* node = tablebsteps::Need(seat->labelledMarkers[0].Get());
    // Makes sure the marker has a text on its first child before anything is written or shown.
    tablebsteps::Need(FirstChildTextOf(node));
    // Only the last digit of the value counts: 17 shows as 7 and 20 as 0.
    tablescenekit::ShowValueFigure(node, value % 10);
    node->SetActive(visible);
}

// Brings the table back to its state between hands: bets, cards, markers, badges, chips and pots
// are cleared, while seated players keep their seats, names and amounts. OnCountdownStart runs it
// before it sets up the new countdown.
void TableControllerA::ResetTable()
{
    namespace tp = tablecontrolleraplay;
    SetStandingBet(0.0);
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (size_t i = 0; i < seatViews.size(); ++i)
    {
        SeatView* s = SeatOf(int32_t(i));
        // The label may have been showing something else during the hand; the stored name is the
        // source it is restored from.
        tp::SetText(s->nameLabel.Get(), GameUtility::TruncateText(s->storedName, tp::AL::kNameLength));
        const char* cardNames[2] = { tp::AL::LitCard1ObjectName, tp::AL::LitCard2ObjectName };
        for (int c = 0; c < 2; ++c)
        {
            OrvexEngine::GameObject* card = tp::Need(s->cards[c].Get());
            // Name, scale and visibility are all put back, so the next deal finds the card objects
            // as it expects them, whatever the last hand did to them.
            card->set_name(ScriptStringNew(cardNames[c]).Get());
            card->get_transform()->set_localScale(OrvexEngine::Vector3(1.0f, 1.0f, 1.0f));
            card->SetActive(false);
        }
        tp::SetText(tp::ChildText(s->labelledMarkers[0].Get()), std::string());
        tp::Show(s->labelledMarkers[0].Get(), false);
        tp::Show(s->winnerNode.Get(), false);
        tp::Show(s->winnerBadge.Get(), false);
        tp::Show(s->cardBacks.Get(), false);
        tp::SetText(tp::ChildText(s->betLabel.Get()), std::string());
        tp::Show(s->betLabel.Get(), false);
        s->allInMark = false;
        s->joinedMidRound = false;
        s->hasFolded = false;
        // The holder of the pile goes back to its own origin, so that the next bet's offset is not
        // added to a place left over from the last hand.
        tp::Need(s->chipStack.Get())->get_transform()->set_localPosition(OrvexEngine::Vector3(0.0f, 0.0f, 0.0f));
        ClearChips(s->chipStack.Get());
        // A seat with nobody in the registry is emptied altogether. This also clears a seat whose
        // player stood up while a bet was still showing, which StandUp leaves as it was.
        if (registry->FindPlayerByNumber(int32_t(i)) == nullptr)
        {
            s->ResetSeat();
            // Comes after ResetSeat so that it has the last word: a player who already sits is not
            // offered another seat.
            if (tp::Local()->seated)
                tp::Show(s->sitButton.Get(), false);
        }
    }
    // RefreshSeatNames passes over players with this option set, so clearing it lets their names
    // be refreshed again in the next hand.
    for (auto& entry : registry->GetPlayers())
        entry.second->SetOption1(false);
    for (const ScriptRef<PotView>& pot : potViews)
        tp::Need(pot.Get())->Clear(tp::AL::LitEmptyAmount);
    tableaparts::ShowComponentObject(resultText.Get(), false);
    tableaparts::ShowComponentObject(dealEffect.Get(), false);
    tp::Log(tp::AL::LitResetLog);
}

// ---- Seats ----
void TableControllerA::SitDown(int32_t seatNumber, const std::string& name, double amount, const std::string& avatar)
{
    namespace tp = tablecontrolleraplay;
    // Seat numbers in messages count from 1, the seat list from 0: seat 3 is index 2. A number of
    // 0 gives -1 and is refused by SeatOf before anything changes.
    const int32_t i = seatNumber - 1;
    SeatView* s = SeatOf(i);
    tp::SetText(s->nameLabel.Get(), GameUtility::TruncateText(name, tp::AL::kNameLength));
    tp::SetText(s->amountLabel.Get(), GameUtility::FormatNumber(amount));
    tp::Show(s->occupiedMarker.Get(), true);
    tp::Show(s->sitButton.Get(), false);
    // The full name is stored while the label shows a shortened one. ResetTable, the winner banner
    // and the search for a player's old seat at the end of this method work from the stored name.
    s->storedName = name;
    tp::Show(s->cards[0].Get(), false);
    tp::Show(s->cards[1].Get(), false);
    tp::Show(s->cardBacks.Get(), false);
    tp::Show(s->betLabel.Get(), false);
    // Marks the seat as taken during a hand, until the next ResetTable clears the mark.
    s->joinedMidRound = true;
    s->allInMark = false;
    ClearChips(s->chipStack.Get());
    tp::Log(name + tp::AL::LitSitLogSuffix);

    LocalPlayerInfo* local = tp::Local();
    // The local player is recognised by name alone. This branch sets up the player's own state and
    // controls, the other one keeps a registry record and fetches the avatar.
    if (name == local->GetName())
    {
        UIManager* manager = UIManager::GetInstance();
        tp::CloseBettingPanel();
        // Once seated, the player is offered no other seat, so the sit buttons go at all seats,
        // not just at this one.
        for (const ScriptRef<SeatView>& view : seatViews)
            if (IsAlive(view.Get()))
                tp::Show(view->sitButton.Get(), false);
        local->seated = true;
        local->SetOption2(true);
        local->SetNumber(i);
        local->SetAmount2(amount);
        // The amount brought to the table leaves the player's own balance: 1000 with 200 brought
        // along becomes 800. StandUp adds what is left at the seat back on.
        local->SetAmount(local->GetAmount() - amount);
        // Other methods compare this index with a seat's to know their own seat, so it has to
        // change together with seated and the player's number.
        localSeatIndex = i;
        showingFirstCard = true;
        manager->ShowHeaderAvatarOn(s->avatar.Get());
        tp::Show(seatedPanel.Get(), true);
        manager->HideLoading(true);
    }
    else
    {
        DownloadAvatarFor(i, avatar);
        if (PlayerInfo* known = PlayerRegistry::GetInstance()->FindPlayerByName(name))
        {
            // The registry keeps one record a name: a player who sits again moves with it.
            known->SetText1(avatar);
            known->SetNumber(i);
            known->SetAmount2(amount);
        }
        else
        {
            // A name not yet known gets a new record. Its number must be the seat index, since
            // FindPlayerByNumber is how the other methods get from a seat to its player.
            auto player = std::make_shared<PlayerInfo>(name);
            player->SetText1(avatar);
            player->SetNumber(i);
            player->SetAmount2(amount);
            PlayerRegistry::GetInstance()->AddPlayer(player);
        }
    }
    // A player sits in one seat at a time, so any other seat still holding this name is emptied.
    // The new seat already carries the name and must be skipped, or it would be cleared too. The
    // stored names are compared, as the labels may be cut short.
    for (size_t k = 0; k < seatViews.size(); ++k)
    {
        if (int32_t(k) == i)
            continue;
        SeatView* other = SeatOf(int32_t(k));
        if (other->storedName != name)
            continue;
        other->ResetSeat();
        tp::Show(other->sitButton.Get(), false);
    }
}

// Frees a seat. For another player that means clearing the view and dropping the record; for the
// local player it also undoes what SitDown set and returns the chips. A seat without a registered
// player is ignored.
void TableControllerA::StandUp(int32_t seatNumber)
{
    namespace tp = tablecontrolleraplay;
    const int32_t i = seatNumber - 1;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    PlayerInfo* p = registry->FindPlayerByNumber(i);
    if (p == nullptr)
        return;
    tp::Log(p->GetName() + tp::AL::LitStandLogSuffix);
    LocalPlayerInfo* local = tp::Local();
    // Seat number 0 becomes index -1, which is also the number of a local player without a seat.
    // Ending here keeps SeatOf from being asked for seat -1.
    if (p->GetNumber() == -1 && p->GetName() == local->GetName())
        return;
    SeatView* s = SeatOf(p->GetNumber());
    // The chips exist here as the figure on the label, so they are read before ResetSeat gets to
    // work on the seat.
    const double chips = tableaparts::ShownAmount(s->amountLabel.Get());
    // While a bet is still showing, the seat is left as it is, so the chips stay on the table for
    // the rest of the hand. A later ResetTable empties it, as the player is no longer registered
    // there.
    if (!tp::Need(s->betLabel.Get())->get_activeSelf())
        s->ResetSeat();
    // GetFlag marks the local player's record. For anyone else the work ends with the record's
    // removal, and the local player's state below is not touched.
    if (!p->GetFlag())
    {
        if (local->seated)
            tp::Show(s->sitButton.Get(), false);
        registry->RemovePlayer(p->GetName());
        return;
    }
    UIManager* manager = UIManager::GetInstance();
    manager->HideLoading(true);
    tp::CloseBettingPanel();
    // Takes back what SitDown set. The number and the index both go to -1, the value other methods
    // test to find that there is no seat.
    local->seated = false;
    local->SetOption2(false);
    local->SetNumber(-1);
    localSeatIndex = -1;
    // The remaining chips return to the balance: 800 with 150 left at the seat becomes 950.
    if (chips > 0.0)
        local->SetAmount(local->GetAmount() + chips);
    tp::Show(seatedPanel.Get(), false);
    tableaparts::ShowComponentObject(resultText.Get(), false);
    // Goes over all seats once more now that the local player's number is -1. The seat just left
    // counts as free here and is reset even if its bet was still showing; seats held by other
    // players are kept.
    for (size_t j = 0; j < seatViews.size(); ++j)
    {
        PlayerInfo* holder = registry->FindPlayerByNumber(int32_t(j));
        if (holder == nullptr || holder->GetFlag())
            SeatOf(int32_t(j))->ResetSeat();
    }
    if (GlobalSettings::inputFlag && IsAlive(tableDialog.Get()))
        if (ScriptRef<OrvexEngine::Transform> button = tableDialog->get_transform()->Find(ScriptStringNew(tp::AL::ObjDialogButton).Get()))
            if (ScriptRef<OrvexEngine::UI::Selectable> control = button->get_gameObject()->GetComponent<OrvexEngine::UI::Selectable>())
                control->Select();
}

// The answer to a seat request that failed: the index is cleared if the player has no seat, and
// the loading display that OnSeatClicked put up is taken down before the message appears.
void TableControllerA::OnSeatRefused()
{
    namespace tp = tablecontrolleraplay;
    if (!tp::Local()->seated)
        localSeatIndex = -1;
    UIManager* manager = UIManager::GetInstance();
    manager->HideLoading(true);
    // Made once and used for each refusal; it captures nothing, so it does not depend on this
    // table still being there.
    static const std::function<bool()> s_Keep = [] { return true; };
    manager->ShowMessageWithCallback(Localization::Get(tp::AL::TextSeatRefused), s_Keep);
}

// ---- A hand ----
void TableControllerA::OnCountdownStart(int32_t seconds)
{
    namespace tp = tablecontrolleraplay;
    // Must come first: the reset clears the figures and the standing bet of the last hand, and the
    // new countdown is then set up on a clean table.
    ResetTable();
    showingFirstCard = true;
    bankerTake = 0.0;
    if (tp::Local()->seated)
    {
        // Lets OnBetCountdown open the betting panel for this player again; OnBetPlaced turned it
        // off with the last bet.
        tp::Local()->SetOption2(true);
        UIManager::GetInstance()->HideLoading(true);
    }
    tp::SetText(countdownText.Get(), std::to_string(seconds));
    tableaparts::ShowComponentObject(countdownText.Get(), true);
    countdownSeconds = seconds;
    // The first tick comes after 5 seconds and then one each second. A countdown of 10 therefore
    // keeps reading 10 until the first tick makes it 9, unless OnBetCountdown writes another
    // figure in between.
    InvokeRepeating(ScriptStringNew(tp::AL::LitCountdownTickMethod).Get(), 5.0f, 1.0f);
}

void TableControllerA::OnCountdownEnd()
{
    namespace tp = tablecontrolleraplay;
    // The repeating call is stopped first, as a further tick would write a number into the emptied
    // label and open the betting panel again.
    CancelInvoke(ScriptStringNew(tp::AL::LitCountdownTickMethod).Get());
    tp::SetText(countdownText.Get(), std::string());
    tp::CloseBettingPanel();
}

// Shows the seconds it is given and hides the label at 0. It does not change countdownSeconds, so
// the ticking countdown keeps a count of its own.
void TableControllerA::OnBetCountdown(int32_t seconds, bool mayOpenPanel)
{
    namespace tp = tablecontrolleraplay;
    tp::SetText(countdownText.Get(), std::to_string(seconds));
    tableaparts::ShowComponentObject(countdownText.Get(), seconds != 0);
    if (!mayOpenPanel)
        return;
    LocalPlayerInfo* local = tp::Local();
    UIManager* manager = UIManager::GetInstance();
    // The panel opens for a seated player who may still bet: GetOption2 is switched off by the
    // player's own bet. The banker does not bet, so the banker's seat is left out.
    if (local->seated && local->GetOption2() && localSeatIndex != bankerSeatIndex && !manager->IsPanelOpen(tp::AL::kBettingPanel))
        manager->OpenPanel(tp::AL::kBettingPanel, nullptr);
}

// Clears the last round's bets, cards, badges and figures at the seats the list covers, which are
// given by index. Unlike ResetTable it keeps names, pots and seat occupancy.
void TableControllerA::OnNewRound(const std::vector<std::string>& names)
{
    namespace tp = tablecontrolleraplay;
    bankerTake = 0.0;
    showingFirstCard = true;
    SetStandingBet(0.0);
    for (size_t j = 0; j < names.size(); ++j)
    {
        // Names beyond the seat list, or seats without a live view, are passed over here, where
        // SeatOf would raise an error and end the round's setup halfway.
        if (j >= seatViews.size() || !IsAlive(seatViews[j].Get()))
            continue;
        SeatView* s = seatViews[j].Get();
        tp::Show(s->betLabel.Get(), false);
        tp::Show(s->winnerBadge.Get(), false);
        tp::Show(s->cardBacks.Get(), false);
        tp::SetText(tp::ChildText(s->betLabel.Get()), std::string());
        tp::SetText(tp::ChildText(s->labelledMarkers[0].Get()), std::string());
        tp::Show(s->labelledMarkers[0].Get(), false);
        tp::Show(s->cards[0].Get(), false);
        tp::Show(s->cards[1].Get(), false);
        ClearChips(s->chipStack.Get());
        // The deal serves the seats that bet this round (and the banker's).
        s->hasBet = false;
        // A named seat is marked as in the hand. The mark is only set here; an empty name leaves
        // it as it was.
        if (!names[j].empty() && j < inHand.size())
            inHand[j] = true;
    }
    tableaparts::ShowComponentObject(resultText.Get(), false);
}

// Prepares the seats that take part in the deal and then starts the deal effect. Both lists go by
// seat index.
void TableControllerA::OnDealStart(const std::vector<double>& amounts, const std::vector<std::string>& names)
{
    namespace tp = tablecontrolleraplay;
    showingFirstCard = true;
    bankerTake = 0.0;
    if (tp::Local()->seated)
    {
        tp::Local()->SetOption2(true);
        UIManager::GetInstance()->HideLoading(true);
    }
    for (size_t j = 0; j < names.size(); ++j)
    {
        // A seat takes part only with a name and a bet above 0. Writing the test as a negation
        // also turns away an amount that is not a number.
        if (names[j].empty() || !(tp::At(amounts, j) > 0.0))
            continue;
        SeatView* s = SeatOf(int32_t(j));
        if (j < inHand.size())
            inHand[j] = true;
        // Has to be set before PlayDealEffect at the end, because the effect deals to the seats
        // that carry this mark.
        s->hasBet = true;
        tp::Show(s->cards[0].Get(), false);
        tp::Show(s->cards[1].Get(), false);
        // A visible bet label means that the chips were already laid when the bet came in. Laying
        // them again would put a second pile on the first, so only seats without one get theirs
        // here.
        if (!tp::Need(s->betLabel.Get())->get_activeSelf())
            tp::MoveChips(s, int32_t(j), amounts[j]);
    }
    PlayDealEffect();
}

void TableControllerA::PlayDealEffect()
{
    namespace tp = tablecontrolleraplay;
    // The object is activated before the deal is started on it, as ResetTable leaves it hidden
    // between hands.
    tableaparts::ShowComponentObject(dealEffect.Get(), true);
    // The deal animation hides every seat's cards and deals the seats that bet and the banker.
    ScriptRef<Room4DealEffect> effect = dealEffect->GetComponent<Room4DealEffect>();
    tp::Need(effect.Get())->DealOpeningCards();
}

// Puts the dealt cards' pictures and the hand's figure in place at each seat but keeps them
// hidden, to be shown later in the hand. For the local player it also writes the result line and
// keeps the two sprites FlipOwnCard switches between.
void TableControllerA::OnDealCards(const std::vector<int32_t>& values, const std::vector<int32_t>& cards1, const std::vector<int32_t>& cards2,
                                   const std::vector<double>& amounts, const std::vector<std::string>& names)
{
    namespace tp = tablecontrolleraplay;
    LocalPlayerInfo* local = tp::Local();
    if (local->seated && localSeatIndex != -1)
        SendAutoOption();
    for (size_t j = 0; j < names.size(); ++j)
    {
        SeatView* s = SeatOf(int32_t(j));
        // The result line belongs to the local player, found by name. An amount above 0 is shown,
        // otherwise the line is hidden, so it cannot keep an older result.
        if (names[j] == local->GetName())
        {
            if (tp::At(amounts, j) > 0.0)
            {
                tp::SetText(resultText.Get(), Localization::Get(tp::AL::TextResultPrefix) + tp::AL::LitResultSeparator + GameUtility::FormatNumber(amounts[j]));
                tableaparts::ShowComponentObject(resultText.Get(), true);
            }
            else
                tableaparts::ShowComponentObject(resultText.Get(), false);
        }
        const int32_t card1 = tp::At(cards1, j);
        const int32_t card2 = tp::At(cards2, j);
        const int32_t cards[2] = { card1, card2 };
        for (int c = 0; c < 2; ++c)
        {
            // Without a card, or without a picture for it, the card object stays as it was.
            if (cards[c] == tp::AL::kNoCard)
                continue;
            if (OrvexEngine::Sprite* picture = CardPicture(cards[c]))
            {
                PutPicture(s->cards[c].Get(), picture);
                tp::Show(s->cards[c].Get(), false);
            }
        }
        // With neither card dealt there is no hand to give a figure, and the own-card sprites are
        // not replaced.
        if (card1 == tp::AL::kNoCard && card2 == tp::AL::kNoCard)
            continue;
        ShowHandValue(s, tp::At(values, j), false);
        if (int32_t(j) == localSeatIndex)
        {
            // Read back from the seat's images after the pictures were put there, so the player's
            // own panel shows the same two cards as the seat. The first one is set as the visible
            // side, matching showingFirstCard at the start of a deal.
            ownCardSprite1 = tp::Need(s->cards[0].Get())->GetComponent<OrvexEngine::UI::Image>()->get_sprite();
            ownCardSprite2 = tp::Need(s->cards[1].Get())->GetComponent<OrvexEngine::UI::Image>()->get_sprite();
            tp::Need(ownCardImage.Get())->set_sprite(ownCardSprite1.Get());
        }
    }
}

void TableControllerA::OnShowCard(int32_t slot, int32_t card)
{
    namespace tp = tablecontrolleraplay;
    // Slots run through the table two to a seat: slot 5 is seat index 5 / 2 = 2, and the odd
    // remainder picks the second card. The seat is checked even when no card follows.
    SeatView* s = SeatOf(slot / 2);
    if (card == tp::AL::kNoCard)
        return;
    OrvexEngine::GameObject* image = tp::Need(s->cards[slot % 2 != 0 ? 1 : 0].Get());
    if (OrvexEngine::Sprite* picture = CardPicture(card))
    {
        PutPicture(image, picture);
        image->SetActive(true);
    }
    // The figure comes from the card number itself, of which ShowHandValue keeps the last digit:
    // card 23 shows 3.
    ShowHandValue(s, card, true);
}

// Turns up both cards of one seat together with the hand's figure and removes the card backs lying
// there.
void TableControllerA::OnRevealCards(int32_t seatNumber, int32_t card1, int32_t card2, int32_t value)
{
    namespace tp = tablecontrolleraplay;
    const int32_t i = seatNumber - 1;
    SeatView* s = SeatOf(i);
    const int32_t cards[2] = { card1, card2 };
    for (int c = 0; c < 2; ++c)
        if (OrvexEngine::Sprite* picture = CardPicture(cards[c]))
        {
            PutPicture(s->cards[c].Get(), picture);
            tp::Show(s->cards[c].Get(), true);
        }
    ShowHandValue(s, value, true);
    tp::Show(s->cardBacks.Get(), false);
    // The local player's cards now lie open at the seat, so the separate panel with the own cards
    // is no longer needed.
    if (i == localSeatIndex)
        tp::Show(ownCardPanel.Get(), false);
}

// Turns up the hands of all seats at once, by seat index. Seats without a live view are passed
// over, so one missing seat does not stop the others from being shown.
void TableControllerA::OnShowdown(const std::vector<int32_t>& values, const std::vector<int32_t>& cards1, const std::vector<int32_t>& cards2)
{
    namespace tp = tablecontrolleraplay;
    for (size_t j = 0; j < values.size(); ++j)
    {
        if (j >= seatViews.size() || !IsAlive(seatViews[j].Get()))
            continue;
        SeatView* s = seatViews[j].Get();
        const int32_t cards[2] = { tp::At(cards1, j), tp::At(cards2, j) };
        for (int c = 0; c < 2; ++c)
        {
            if (cards[c] == tp::AL::kNoCard)
                continue;
            if (OrvexEngine::Sprite* picture = CardPicture(cards[c]))
            {
                PutPicture(s->cards[c].Get(), picture);
                tp::Show(s->cards[c].Get(), true);
            }
        }
        // One card is enough for a figure; a seat with none keeps its marker as it was. The card
        // backs go in both cases.
        if (cards[0] != tp::AL::kNoCard || cards[1] != tp::AL::kNoCard)
            ShowHandValue(s, values[j], true);
        tp::Show(s->cardBacks.Get(), false);
        if (int32_t(j) == localSeatIndex)
            tp::Show(ownCardPanel.Get(), false);
    }
}

// Sends the chosen auto option for the local seat, or 0 when none is chosen or affordable. The
// local player must have a seat: the callers OnDealCards and ResendAutoOption check this before
// the call.
void TableControllerA::SendAutoOption()
{
    namespace tp = tablecontrolleraplay;
    // The options' change events resend the option: the switch-offs below are this sending's own
    // answer, not a new choice, and would send it again from inside itself.
    struct Sending
    {
        bool& flag;
        explicit Sending(bool& f) : flag(f) { flag = true; }
        // The destructor clears the flag on every way out of the method, an exception included.
        // Left set, it would make ResendAutoOption ignore all later changes.
        ~Sending() { flag = false; }
    } sending(sendingAutoOption);
    OrvexEngine::UI::Toggle* toggles[3] = { tp::Need(autoOption1Toggle.Get()), tp::Need(autoOption2Toggle.Get()), tp::Need(autoOption3Toggle.Get()) };
    autoOptionSet = toggles[0]->get_isOn() || toggles[1]->get_isOn() || toggles[2]->get_isOn();
    int32_t option = 0;
    double amount = 0.0;
    if (autoOptionSet)
    {
        // If more than one toggle is on, the first in order wins. The options are numbered from 1,
        // so toggles[option - 1] below is the chosen one and 0 stays free for none.
        option = toggles[0]->get_isOn() ? 1 : toggles[1]->get_isOn() ? 2 : 3;
        ScriptRef<OrvexEngine::Transform> label = toggles[option - 1]->get_transform()->Find(ScriptStringNew(tp::AL::ObjToggleLabel).Get());
        ScriptRef<OrvexEngine::UI::Text> text = tp::Need(label.Get())->get_gameObject()->GetComponent<OrvexEngine::UI::Text>();
        amount = GameUtility::ParseNumber(tp::TextOf(text.Get()));
        // The price of the option is the figure on its own label. If it is more than the seat's
        // stack, say 500 against 300, all three toggles are switched off and 0 is sent instead.
        if (amount > GameUtility::ParseNumber(tp::TextOf(SeatOf(localSeatIndex)->amountLabel.Get())))
        {
            toggles[2]->set_isOn(false);
            toggles[1]->set_isOn(false);
            toggles[0]->set_isOn(false);
            option = 0;
        }
    }
    LegacyTable params;
    tableaparts::Put(params, tp::AL::KeyAutoOption, LegacyValue(option));
    tableaparts::Put(params, tp::AL::KeySeat, LegacyValue(localSeatIndex + 1));
    tableaparts::Put(params, tp::AL::KeySessionValue, LegacyValue(SessionManager::GetInstance()->GetSetting(1)));
    tableaparts::SendJson(tp::AL::CmdAutoOption, params);
    // The amount logged is the one read from the label, even when the option was dropped for being
    // too high.
    tp::Warn(tp::AL::LitAutoOptionLog1 + std::to_string(option) + tp::AL::LitAutoOptionLog2 + PlainNumberText(amount));
}

// ---- Money and results ----
void TableControllerA::OnBetPlaced(int32_t seatNumber, const std::vector<double>& bets)
{
    namespace tp = tablecontrolleraplay;
    const int32_t i = seatNumber - 1;
    SeatView* s = SeatOf(i);
    // The list holds one bet for each seat by index, so the seat's own index picks its entry. The
    // value is the seat's whole bet, not just what was added.
    const double bet = tp::At(bets, size_t(i));
    SoundController::GetInstance()->PlaySound(tp::AL::kSoundChips, false, 0.0f);
    // The stack is taken from the seat's label, which this method does not change. As the bet is
    // the whole bet, the difference below stays right when a bet grows: with 1000 on the label,
    // bets of 200 and then 300 leave 800 and 700.
    const double stack = GameUtility::ParseNumber(tp::TextOf(s->amountLabel.Get()));
    if (i == localSeatIndex)
    {
        // The player has bet, so OnBetCountdown does not open the panel again.
        tp::Local()->SetOption2(false);
        LastBet = bet;
        // The panel the countdown's tick opens again offers to add to this bet: its figure reads
        // the bet down (it read 0 over her chips on the felt).
        SetStandingBet(bet);
        tp::CloseBettingPanel();
        tableparts::SetBalanceFigure(tp::Need(balanceText.Get()), GameUtility::FormatNumber(stack - bet));
    }
    // A seat adding to its bet in the round: the pile of the bet down goes back to the pool and
    // the new bet's lies where it lay, its figure naming the whole bet. Piled on top, a second
    // bet stood four chips high, a lower side seat's over the last rule line.
    if (tp::Need(s->betLabel.Get())->get_activeSelf())
        ClearChips(s->chipStack.Get());
    tp::MoveChips(s, i, bet);
    tp::Show(s->betLabel.Get(), true);
    tp::SetText(tp::ChildText(s->betLabel.Get()), GameUtility::FormatNumber(bet));
}

// The bet entry may not exist or may be gone already; the standing bet is then simply not kept.
void TableControllerA::SetStandingBet(double bet)
{
    if (IsAlive(betEntry.Get()))
        betEntry->standing = bet;
}

void TableControllerA::OnFixedBet(const std::string& name)
{
    namespace tp = tablecontrolleraplay;
    for (size_t i = 0; i < seatViews.size(); ++i)
    {
        SeatView* s = SeatOf(int32_t(i));
        // The seat is found by the text its name label shows at this moment; a name that no label
        // shows changes nothing.
        if (tp::TextOf(s->nameLabel.Get()) != name)
            continue;
        SoundController::GetInstance()->PlaySound(tp::AL::kSoundChips, false, 0.0f);
        // The amount is a constant and does not come with the call; the chips and the figure on
        // the label are both made from it.
        tp::MoveChips(s, int32_t(i), tp::AL::kFixedBet);
        tp::Show(s->betLabel.Get(), true);
        tp::SetText(tp::ChildText(s->betLabel.Get()), GameUtility::FormatNumber(tp::AL::kFixedBet));
    }
}

// Shows a payment from the banker to a seat: the chips set off from the banker's view towards the
// seat's position, and the seat's bet label gives way to the badge with the amount paid.
void TableControllerA::OnBankerPays(int32_t seatNumber, double amount)
{
    namespace tp = tablecontrolleraplay;
    SeatView* s = SeatOf(seatNumber - 1);
    // Both seats are fetched before anything is shown, so an unknown banker seat raises its error
    // while the table is still unchanged.
    SeatView* banker = SeatOf(bankerSeatIndex);
    tp::SetText(s->payoutText.Get(), GameUtility::FormatNumber(amount));
    tp::Show(s->winnerBadge.Get(), true);
    tp::Show(s->betLabel.Get(), false);
    const OrvexEngine::Vector3 to = tp::LocalPositionOf(s);
    banker->StartMoveCoroutine(to.x, to.y, to.z);
}

// The opposite way to OnBankerPays: the seat's chips move to the banker's position, and the
// banker's badge shows the takings.
void TableControllerA::OnBankerCollects(int32_t seatNumber, double amount)
{
    namespace tp = tablecontrolleraplay;
    SeatView* s = SeatOf(seatNumber - 1);
    SeatView* banker = SeatOf(bankerSeatIndex);
    const OrvexEngine::Vector3 to = tp::LocalPositionOf(banker);
    s->StartTweenCoroutine(to.x, to.y, to.z, 0.35f);
    tp::Show(banker->winnerBadge.Get(), true);
    // The banker collects from one seat after another, so the figure is a running total: 100 and
    // then 50 shows 150. The start of a countdown, round or deal sets it back to 0.
    bankerTake += amount;
    tp::SetText(banker->payoutText.Get(), GameUtility::FormatNumber(bankerTake));
}

void TableControllerA::OnPotToWinners(const std::vector<int32_t>& seats)
{
    namespace tp = tablecontrolleraplay;
    for (int32_t seatNumber : seats)
    {
        SeatView* s = SeatOf(seatNumber - 1);
        tp::Show(s->winnerBadge.Get(), true);
        tp::Show(s->betLabel.Get(), false);
        const OrvexEngine::Vector3 to = tp::LocalPositionOf(s);
        // Each winner gets a throw of its own, and the throws run side by side. The seat's
        // position is passed as it stands; ThrowChips turns it into the pot area's space.
        StartCoroutine(ThrowChips(tp::Need(potArea.Get())->get_transform(), to.x, to.y, to.z));
    }
}

// Announces one winner: the first seat with a name and an amount other than 0. The return at the
// end of that pass leaves further winners without a banner.
void TableControllerA::OnWinnerBanner(const std::vector<std::string>& names, const std::vector<double>& amounts)
{
    namespace tp = tablecontrolleraplay;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (names[i].empty() || tp::At(amounts, i) == 0.0)
            continue;
        ScriptRef<OrvexEngine::Transform> child = tp::Need(winnerBanner.Get())->get_transform()->Find(ScriptStringNew(tp::AL::ObjWinnerText).Get());
        ScriptRef<OrvexEngine::UI::Text> text = tp::Need(child.Get())->get_gameObject()->GetComponent<OrvexEngine::UI::Text>();
        // The name comes from the seat's stored name at this index; the list is used only to tell
        // whether the seat won.
        tp::SetText(text.Get(), SeatOf(int32_t(i))->storedName + tp::AL::LitWinnerSeparator + GameUtility::FormatNumber(amounts[i]));
        ScriptRef<TableControllerA> self(this);
        // The fade outlasts this call, so the callback holds its own references to the table and
        // the text. It asks whether the table is still alive before each step.
        GameUtility::TweenPanel(
            winnerBanner.Get(),
            [self, text](float alpha) {
                if (IsAlive(self.Get()))
                    self->OnBannerFade(text.Get(), alpha);
            },
            tp::AL::kWinnerBannerSeconds, tp::AL::kWinnerBannerFadeSeconds);
        // The text comes back opaque with the banner: the last banner's fade left it clear.
        OrvexEngine::Color opaque = text->get_color();
        opaque.a = 1.0f;
        text->set_color(opaque);
        return;
    }
}

// Of the balances sent for all seats, only the local player's is used. It goes both to the balance
// figure and to the label of the player's seat, so the two agree.
void TableControllerA::OnBalances(const std::vector<std::string>& amounts)
{
    namespace tp = tablecontrolleraplay;
    if (!tp::Local()->seated)
        return;
    const int32_t k = localSeatIndex;
    // Indexes 0 to 7 are accepted; a missing seat, -1, ends here before the list or SeatOf is
    // asked for it.
    if (k < 0 || k > 7)
        return;
    // The amount arrives as text and is parsed and formatted again, so it is written in the same
    // style as the table's other figures.
    const double amount = GameUtility::ParseNumber(tp::At(amounts, size_t(k)));
    tableparts::SetBalanceFigure(tp::Need(balanceText.Get()), GameUtility::FormatNumber(amount));
    tp::SetText(SeatOf(k)->amountLabel.Get(), GameUtility::FormatNumber(amount));
}

void TableControllerA::OnJackpot(const std::string& amount)
{
    namespace tp = tablecontrolleraplay;
    const double value = GameUtility::ParseNumber(amount);
    // The shared value is the new jackpot at once, while the label still counts up or down to it
    // from the figure it shows.
    GlobalSettings::jackpot = value;
    GameUtility::TweenNumber(tp::Need(jackpotText.Get()), GameUtility::ParseNumber(tp::TextOf(jackpotText.Get())), value);
}

void TableControllerA::OnRoundNumber(int32_t round)
{
    namespace tp = tablecontrolleraplay;
    tp::SetText(roundText.Get(), tp::AL::LitRoundPrefix + std::to_string(round));
}

void TableControllerA::OnLeaveTable()
{
    namespace tp = tablecontrolleraplay;
    // The event changes the scene only when Leaving is set; otherwise the player stays at the
    // table.
    if (!NetworkEvents::GetInstance()->Leaving)
        return;
    // The loading scene comes in between, so the lobby has to be named as the next scene before
    // the load begins.
    GlobalSettings::nextScene = tp::AL::SceneLobby;
    LoadSceneAsync(tp::AL::SceneLoading);
}

void TableControllerA::OnServerMessage()
{
    namespace tp = tablecontrolleraplay;
    UIManager* manager = UIManager::GetInstance();
    // A request may still be waiting with the loading display up; it is taken down first so that
    // it does not stay on with the message.
    manager->HideLoading(true);
    manager->ShowMessage(Localization::Get(tp::AL::TextServerMessage));
}
} // namespace Game
