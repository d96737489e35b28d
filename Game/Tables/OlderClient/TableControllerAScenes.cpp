#include "Game/Tables/OlderClient/TableControllerAScenes.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/ChipStackFlight.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/OlderClient/CardNames.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Tables/OlderClient/TableControllerA2.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/Effects/PooledDealEffects.h"
#include "Game/Rooms/Room1/RoomController1Scene.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/SeatChipsFigure.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/MediaPlayer/MediaPlayer.h"
#include "ScriptApi/Animation/Animator.h"
#include "UI/Controls/Selectable.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/Graphics/Text.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace Game
{
namespace tablecontrollerascenes
{
namespace api = OrvexEngine;
// The scene kit's parts, under the names the builders below use.
using tablescenekit::AddChipParts;
using tablescenekit::ChipParts;
using tablescenekit::Hidden;
using tablescenekit::OnClickWithSeat;
using tablescenekit::SoundButton;
using tablescenekit::Style;
using tablescenekit::Switch;
using tablescenekit::Table;
using tablescenekit::TextPlate;

// The suit number of A2's card names (0 ... 3) whose text is the kit suit's initial ("c" for
// Clubs): the two count their suits in different orders, and a face named by the kit's order
// showed another suit than the card named ("Qd" drawn as the queen of spades).
int32_t A2SuitOfKitSuit(int32_t kitSuit)
{
    const std::string initial(1, char(std::tolower(static_cast<unsigned char>(CardSuitName(kitSuit).front()))));
    for (int32_t suit = 0; suit < 4; ++suit)
        if (CardNames::Build(0, suit) == initial)
            return suit;
    return -1;
}

// The card library of A2's replies: a child per card named by CardNames (rank 2 ... 14, suit 0 ...
// 3), showing the kit's face of that card.
void AddA2CardLibrary(api::GameObject* holder)
{
    Kit::AddCardFaces(holder, [](int32_t suit, int32_t rank) { return CardNames::Build(rank + 1, A2SuitOfKitSuit(suit)); });
}

// Table A's card library: its 28 card numbers are the kit's Two to Eight of the four suits (card
// c: rank c / 4 + 1, suit c % 4 + 1), and the no-card face is the back.
void AddACardLibrary(api::GameObject* holder)
{
    Kit::AddCardFaces(holder, [](int32_t suit, int32_t rank) {
        const int32_t card = (rank - 1) * 4 + (suit - 1);
        return card < GameLiterals::TableA::kNoCard ? CardFaceName(card) : "Unused" + std::to_string(card);
    });
    ScriptRef<api::GameObject> none = Kit::Node(CardFaceName(GameLiterals::TableA::kNoCard).c_str(), holder, Kit::Centre(0.0f, 0.0f, 72.0f, 100.0f));
    Kit::AddImage(none.Get(), Kit::kCardBack);
}

// One seat of A or A2, with the hand value's badge; its name written at nameSize.
SeatView* Seat(api::GameObject* parent, int32_t index, api::Vector3 at, api::Vector3 toward, const ChipParts& chips, int32_t cards, int32_t nameSize,
               const float* trophyCorner = tablescenekit::kTrophyTopRight)
{
    tablescenekit::SeatLook look;
    look.cards = cards;
    look.nameSize = nameSize;
    look.valueBadge = true;
    // The trophy stands clear over the plate's corner, off the name's end.
    look.winBadgeOut[0] = tablescenekit::kClearTrophyCorner[0];
    look.winBadgeOut[1] = tablescenekit::kClearTrophyCorner[1];
    look.winBadgeCorner[0] = trophyCorner[0];
    look.winBadgeCorner[1] = trophyCorner[1];
    return tablescenekit::Seat(parent, index, at, toward, chips, look);
}

ScriptRef<api::GameObject> Pots(api::GameObject* table, int32_t count, float y) { return tablescenekit::Pots(table, count, y, GameLiterals::TableA2::LitEmptyAmount); }

ScriptRef<OrvexEngine::UI::Text> Line(api::GameObject* canvas, const char* name, float y, int32_t size, Kit::Colour colour, bool bold)
{
    return tablescenekit::Line(canvas, name, y, 18.0f, size, colour, bold);
}

// The room's lines at the upper left end left of the top seat's plate and its cards (a line
// longer than that wraps), so that no line runs under the seat.
constexpr float kRoomLinesWidth = 240.0f;
// Table A's title ends 8 pixels short of the exit button's hint (its left edge 498 in from the
// screen's right, the title's 12 from the left, on the 640-pixel screen).
constexpr float kRoomTitleWidth = 640.0f + kTableAExitHintPlace[0] - kTableAExitHintSize[0] - 12.0f - 8.0f;

// Table A's pots (never filled: the bank pays each seat from its own stack) stand at the deck's
// foot, and the rule lines' box (centre, width, height from the felt's centre) under them ends
// over the bets' chips: the lower side seats' lie from 68 under the felt's centre, a pile of two
// chips 62, and the lines overflow their box by a pixel or two.
constexpr float kTableAPotsY = -5.0f;
constexpr float kTableAInfo[4] = { 18.0f, -41.0f, 260.0f, 40.0f };

// From the bottom seat's centre: its chips' spot left of its hand value's badge (which stands on
// the plate's upper left corner, from 60 left of the centre, left of the two cards that span 32
// each side from 15 above the centre), and the bet's figure (centre, width, height) right of its
// plate, under the lower right seat's bet. Above the badge, where it stood lower, the chips would
// now lie on its figure.
constexpr float kBesideCardsChips[2] = { -76.0f, 56.0f };
// How far right of the kit's place table A's hand value badges stand.
constexpr float kValueBadgeShiftIn = 2.0f;
constexpr float kBesideCardsBet[4] = { 90.0f, 0.0f, 60.0f, 20.0f };
// Table A2's pots lie just over its bottom seat's cards: a pile over the cards' side rose into
// them from its second chip. Its chips lie right of its plate (56 each side), over the dealer
// button's rest, so that the pile grows up the plate's side, and its figure left of the plate,
// under the hand value's badge: the seat's chips are thrown from 178 to their left, which from a
// spot left of the plate lay on the lower left seat's plate.
constexpr float kA2BesidePlateChips[2] = { 92.0f, -6.0f };
constexpr float kA2BesidePlateBet[4] = { -90.0f, 0.0f, 60.0f, 20.0f };

// Table A2's pots lie between the board and the bottom seat's cards, clear of those cards shown
// half as large again at the showdown.
constexpr float kA2PotsY = -30.0f;

ScriptRef<OrvexEngine::UI::Text> Jackpot(api::GameObject* canvas) { return tablescenekit::AmountPlate(canvas, "Jackpot", Kit::kIconTrophy); }

// The hold'em table's jackpot plate says what its figure is, as the lobby's does: at the upper
// right a bare figure by a trophy read as the player's own money. The word stands after the
// icon and the figure ends at the plate's right edge, drawn smaller to stay clear of the word.
constexpr float kJackpotCaption[2] = { 32.0f, 48.0f }; // left edge, width
constexpr float kJackpotFigureLeft = 82.0f;

void CaptionJackpot(OrvexEngine::UI::Text* figure)
{
    ScriptRef<api::GameObject> plate = figure->get_transform()->get_parent()->get_gameObject();
    Kit::AddLabel(Kit::Node("Caption", plate.Get(), Kit::Place{ 0.0f, 0.5f, kJackpotCaption[0], 0.0f, kJackpotCaption[1], 22.0f }).Get(), kTableA2JackpotCaptionKey,
                  tablescenekit::Style(10, Kit::kTextMuted, true, 3));
    ScriptRef<api::RectTransform> rect = figure->GetComponent<api::RectTransform>();
    const float width = rect->get_sizeDelta().x - (kJackpotFigureLeft - rect->get_anchoredPosition().x);
    // Placed from its left edge (the kit's pivot is its anchor), so that its right edge stays.
    rect->set_anchoredPosition(api::Vector2(kJackpotFigureLeft, rect->get_anchoredPosition().y));
    rect->set_sizeDelta(api::Vector2(width, rect->get_sizeDelta().y));
    // A long figure shrinks to stay in what is left of the plate.
    tablescenekit::FitNameInBox(figure, figure->get_fontSize());
}

void ShowWhileNumbered(OrvexEngine::UI::Text* figure, ScriptRef<OrvexEngine::GameObject> part)
{
    RegisterTableSceneClasses();
    ScriptRef<TableA2RoundCaption> shows = figure->get_gameObject()->AddComponent<TableA2RoundCaption>();
    shows->figure = ScriptRef<OrvexEngine::UI::Text>(figure);
    shows->caption = part;
    part->SetActive(false);
}

// The round line stands at the upper right, its number ending at the screen's edge: its word
// stands before the number's first character, following it as the number grows, in the line's
// muted type.
constexpr float kRoundCaptionGap = 4.0f;
constexpr float kRoundCaptionWidth = 60.0f;

void CaptionRound(OrvexEngine::UI::Text* round)
{
    namespace ui = OrvexEngine::UI;
    ScriptRef<api::GameObject> node = round->get_gameObject();
    ScriptRef<api::RectTransform> rect = node->GetComponent<api::RectTransform>();
    // The line's rect follows its text from its right edge (its pivot), so its left edge is the
    // number's first character.
    node->AddComponent<ui::ContentSizeFitter>()->set_horizontalFit(ui::ContentSizeFitter::FitMode::PreferredSize);
    constexpr int32_t kMiddleRight = 5;
    ScriptRef<api::GameObject> caption =
        Kit::Node("Caption", node.Get(), Kit::Place{ 0.0f, 0.5f, -kRoundCaptionGap, 0.0f, kRoundCaptionWidth, rect->get_sizeDelta().y });
    ScriptRef<api::RectTransform> captionRect = caption->GetComponent<api::RectTransform>();
    captionRect->set_pivot(api::Vector2(1.0f, 0.5f));
    captionRect->set_anchoredPosition(api::Vector2(-kRoundCaptionGap, 0.0f));
    Kit::AddLabel(caption.Get(), kTableA2HandCaptionKey, Style(round->get_fontSize(), Kit::kTextMuted, false, kMiddleRight));
    ShowWhileNumbered(round, caption);
}

// The seat at the felt's bottom centre bets beside its cards and plate: toward the centre, the
// chips and the figure lay over the cards the seat is dealt.
void BetBesideCards(SeatView* seat, const float (&chips)[2] = kBesideCardsChips, const float (&figure)[4] = kBesideCardsBet)
{
    ScriptRef<api::Transform> anchor = seat->get_transform()->Find(ScriptStringNew("ChipAnchor").Get());
    anchor->get_gameObject()->GetComponent<api::RectTransform>()->set_anchoredPosition(api::Vector2(chips[0], chips[1]));
    ScriptRef<api::RectTransform> bet = seat->betLabel->GetComponent<api::RectTransform>();
    bet->set_anchoredPosition(api::Vector2(figure[0], figure[1]));
    bet->set_sizeDelta(api::Vector2(figure[2], figure[3]));
}

// The top seat (the bank's) and its cards clear of the header's row of buttons: its cards lie
// above its plate as every seat's do, and at the kit's height the media button covered their
// tops. The seat stands a little lower and its cards lie a little nearer its plate's top, their
// top edge a few pixels under the buttons' (the count-down under the plate keeps its place).
constexpr float kTopSeatY = 144.0f;
constexpr float kTopSeatCardsDrop = 6.0f;
void CardsNearerThePlate(SeatView* seat, float drop)
{
    for (api::GameObject* part : { seat->cards[0].Get(), seat->cards[1].Get(), seat->cardBacks.Get() })
    {
        ScriptRef<api::RectTransform> rect = part->GetComponent<api::RectTransform>();
        const api::Vector2 at = rect->get_anchoredPosition();
        rect->set_anchoredPosition(api::Vector2(at.x, at.y - drop));
    }
}

// A seat at the felt's left or right end bets level with its plate, toward the centre: at the
// shared reach the figure's plate lay a third of its width over the seat's plate (its stack's
// caption). From the seat's centre, the figure's centre lies half the plate, half the figure
// and a gap in.
constexpr float kSideBetReach = tablescenekit::kSeatWidth / 2.0f + 70.0f / 2.0f + 8.0f;

void BetClearOfSidePlate(SeatView* seat, const api::Vector3& toward)
{
    if (std::abs(toward.x) < 0.9f)
        return;
    ScriptRef<api::RectTransform> bet = seat->betLabel->GetComponent<api::RectTransform>();
    const api::Vector2 at = bet->get_anchoredPosition();
    bet->set_anchoredPosition(api::Vector2(toward.x * kSideBetReach, at.y));
}

// Table A2's dealer button moves to places from its seat's centre written for a table twice this
// one's size (170 across, 70 down): at one unit a pixel they lay off the felt or under the answer
// buttons. So the seat's own space, where the button lands, is drawn at half scale, and every part
// of the seat lies under one child drawn at twice that, where each keeps its size, its place and
// every seat-local place the controller writes (the cards' rise, the showdown's scale, the bets).
constexpr float kSeatSpaceScale = 0.5f;
// Every place points down from its seat, which for the three lower seats is the table's rim
// under the cloth's edge (and the seats cannot move in: they would stand over the pots). So those
// seats' own space is drawn at scales of its own across and down, and their bodies at the
// inverse: the bottom seat's mirrored both ways (its button rests above its plate's left end,
// between its bet's figure and the pots), the lower side seats' flattened down (their buttons
// rest beside their plates' inner ends, under their bets), all on the cloth. The scales are
// exact in binary with inverses that multiply back to one, so the body's parts keep their places
// to the pixel. The button's move itself is as the controller makes it.
constexpr float kSeatSpaceScales[6][2] = { { -kSeatSpaceScale, -kSeatSpaceScale }, { 0.625f, 0.125f }, { kSeatSpaceScale, kSeatSpaceScale },
                                           { kSeatSpaceScale, kSeatSpaceScale },   { kSeatSpaceScale, kSeatSpaceScale }, { kSeatSpaceScale, 0.125f } };

// Where a place of seat's own space (written in its own units) lies from the seat's centre.
api::Vector3 SeatSpacePlace(int32_t seat, api::Vector3 place)
{
    return api::Vector3{ place.x * kSeatSpaceScales[seat][0], place.y * kSeatSpaceScales[seat][1], place.z };
}

void HalveSeatSpace(SeatView* seat)
{
    ScriptRef<api::Transform> space = seat->get_transform();
    std::vector<ScriptRef<api::Transform>> parts;
    for (int32_t i = 0; i < space->get_childCount(); ++i)
        parts.push_back(space->GetChild(i));
    // The body fills the seat's rect about its centre, so the parts' anchors see the same rect.
    ScriptRef<api::GameObject> body = Kit::FillNode(kTableA2SeatBodyName, seat->get_gameObject().Get());
    for (const ScriptRef<api::Transform>& part : parts)
        part->SetParent(body->get_transform().Get(), false);
    const float* scale = kSeatSpaceScales[seat->seatIndex];
    body->get_transform()->set_localScale(api::Vector3{ 1.0f / scale[0], 1.0f / scale[1], 1.0f });
    space->set_localScale(api::Vector3{ scale[0], scale[1], 1.0f });
}

// An upper side seat's bet lies level with its plate, toward the centre: under the plate's inner
// corner, where the shared seat puts it, the dealer button comes to rest. The chips stand over
// the figure.
constexpr float kLevelBetReach = tablescenekit::kSeatWidth / 2.0f + 70.0f / 2.0f + 8.0f;
constexpr float kLevelBetChipsY = 12.0f;
constexpr float kLevelBetFigureY = -8.0f;

void BetLevelWithPlate(SeatView* seat, const api::Vector3& toward)
{
    if (toward.x == 0.0f || toward.y >= 0.0f)
        return;
    ScriptRef<api::Transform> anchor = seat->chipStack->get_transform()->get_parent();
    anchor->get_gameObject()->GetComponent<api::RectTransform>()->set_anchoredPosition(api::Vector2(toward.x * kLevelBetReach, kLevelBetChipsY));
    seat->betLabel->GetComponent<api::RectTransform>()->set_anchoredPosition(api::Vector2(toward.x * kLevelBetReach, kLevelBetFigureY));
}

// A2 throws a seat's bet `ChipSpotOffset`(seat) from where its chips start: places written for a
// table twice ours, with its seats elsewhere round the felt. From a start inside the seat they
// fell far from it (the lower left seat's on the board, lower seats' below the felt). So each
// seat's start stands on the felt the offset short of the spot the scene gives its bet, and the
// chips fly in and rest there. The pots' collect sends a stack the offset and 100 further down
// from its start's place, which is 100 under the starts' common origin: that origin stands 100
// over the pots, so the collected bets fly into them.
constexpr float kCollectDrop = 100.0f;

void LandBetsOnTheirSpots(api::GameObject* felt, const std::vector<ScriptRef<SeatView>>& seats, std::vector<api::Vector3> places)
{
    const api::Vector3 origin{ 0.0f, kA2PotsY + kCollectDrop, 0.0f };
    ScriptRef<api::GameObject> starts = Kit::Node("ChipStarts", felt, Kit::Centre(origin.x, origin.y, 1.0f, 1.0f));
    for (api::Vector3& place : places)
        place = api::Vector3{ place.x - origin.x, place.y - origin.y, 0.0f };
    tablescenekit::PlaceChipStarts(starts.Get(), seats, places, 0.0f, &ChipSpotOffset);
}

// The top seat's bet lies between its plate and the board: a pile under its figure grew into the
// plate from its fourth chip. The chips stand right of the figure, low, where a pile of eight
// stays under the plate, clear of the board and of the dealer button's rest at the left.
constexpr float kUnderTopPlateChips[2] = { 60.0f, -86.0f };

void BetBesideTopFigure(SeatView* seat, const api::Vector3& toward)
{
    if (toward.x != 0.0f || toward.y >= 0.0f)
        return;
    ScriptRef<api::Transform> anchor = seat->chipStack->get_transform()->get_parent();
    anchor->get_gameObject()->GetComponent<api::RectTransform>()->set_anchoredPosition(api::Vector2(kUnderTopPlateChips[0], kUnderTopPlateChips[1]));
}

// The seat positions round the felt, from the first seat at the bottom going clockwise; with
// their unit step toward the table's centre.
std::vector<api::Vector3> SeatPlaces(const std::vector<api::Vector3>& places, std::vector<api::Vector3>& toward)
{
    toward = tablescenekit::TowardCentre(places);
    return places;
}
} // namespace tablecontrollerascenes

TableControllerA2* BuildTableA2Screen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace ts = tablecontrollerascenes;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    const bool wasActive = root->get_activeSelf();
    // The controller's references are wired before its start-up runs.
    root->SetActive(false);
    ScriptRef<TableControllerA2> table = root->AddComponent<TableControllerA2>();
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    parts->SetActive(false);
    GameKits::PoolRegistry::Create(Kit::Node("ChipPool", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), GameLiterals::TableA2::LitChipPool);
    const ts::ChipParts chips = ts::AddChipParts(parts.Get());
    ScriptRef<api::GameObject> felt = ts::Table(canvas);

    // The six seats: the local player's usual seat at the bottom, then round the table.
    std::vector<api::Vector3> toward;
    const std::vector<api::Vector3> places = ts::SeatPlaces(
        { { 0.0f, kTableA2BottomSeatY, 0.0f }, { -236.0f, -96.0f, 0.0f }, { -236.0f, 96.0f, 0.0f }, { 0.0f, 150.0f, 0.0f }, { 236.0f, 96.0f, 0.0f }, { 236.0f, -96.0f, 0.0f } },
        toward);
    for (size_t i = 0; i < places.size(); ++i)
    {
        table->seatViews.emplace_back(ts::Seat(felt.Get(), int32_t(i), places[i], toward[i], chips, 4, GameLiterals::TableA2::kNameFontSize,
                                                // The upper right seat's top lies under the game's badge.
                                                i == 4 ? tablescenekit::kTrophyBottomRight : tablescenekit::kTrophyTopRight));
        SeatView* seat = table->seatViews.back().Get();
        // The gain under the win line is a bare figure in the table's texts: its word follows its
        // last digit ("500 net"), shown and hidden with it, so that it reads as the hand's net.
        tableparts::CaptionFigure(seat->thirdText.Get(), kTableA2GainCaptionKey, tablescenekit::kPayoutCaptionWidth);
        // The table writes its action words on the name in colour marks. A name cut to the
        // table's length ("bot1@Roy..") still ran past its box and the plate's edge at the
        // name's size: it shrinks to stay in its box.
        seat->nameLabel->set_supportRichText(true);
        tablescenekit::FitNameInBox(seat->nameLabel.Get(), GameLiterals::TableA2::kNameFontSize);
        ts::OnClickWithSeat(seat->sitButton.Get(), table.Get(), "OnSeatTapped", int32_t(i));
        // A tap on a taken seat's plate opens its player's popup.
        ScriptRef<ui::Button> plate = seat->occupiedMarker->AddComponent<ui::Button>();
        ts::OnClickWithSeat(seat->occupiedMarker.Get(), table.Get(), "OnSeatTapped", int32_t(i));
        // The frame round the plate: the normal look, the turn's look while the seat acts. It is
        // also the seat's action image, which the own answer marks.
        ScriptRef<api::GameObject> frame = Kit::FillNode("TurnFrame", seat->get_gameObject().Get(), -4.0f);
        frame->get_transform()->SetAsFirstSibling();
        table->seatFrames.push_back(Kit::AddImage(frame.Get(), Kit::kPlate));
        seat->actionImage = frame;
        // The bottom seat's bet toward the centre lay over its own cards.
        if (i == 0)
            ts::BetBesideCards(seat, ts::kA2BesidePlateChips, ts::kA2BesidePlateBet);
        ts::BetLevelWithPlate(seat, toward[i]);
        ts::BetBesideTopFigure(seat, toward[i]);
        ts::HalveSeatSpace(seat);
    }

    // The board: five slots named as the cards they show, hidden until dealt.
    ScriptRef<api::GameObject> board = Kit::Node(kTableBoardName, felt.Get(), Kit::Centre(0.0f, kTableBoardY, 280.0f, kTableBoardCard[1]));
    for (int32_t j = 0; j < 5; ++j)
    {
        ScriptRef<api::GameObject> slot = Kit::Node(("Board" + std::to_string(j)).c_str(), board.Get(), Kit::Centre(kTableBoardX[j], 0.0f, kTableBoardCard[0], kTableBoardCard[1]));
        Kit::AddImage(slot.Get(), Kit::kCardBack);
        slot->SetActive(false);
    }
    table->boardCards = board;
    table->potArea = ts::Pots(felt.Get(), 3, ts::kA2PotsY);
    // The collect effect: a stack of the chip parts' chips that flies to the collecting seat.
    ScriptRef<api::GameObject> collect = Kit::Node("Collect", felt.Get(), Kit::Centre(0.0f, ts::kA2PotsY, 24.0f, 24.0f));
    ChipStackFlightClass();
    ScriptRef<ChipStackFlight> collectFlight = collect->AddComponent<ChipStackFlight>();
    collectFlight->chipTemplate = ScriptRef<api::Component>(chips.prefab->get_transform().Get());
    collectFlight->chipVariants = chips.looks;
    table->collectEffect = ts::Hidden(collect);
    ts::LandBetsOnTheirSpots(felt.Get(), table->seatViews, places);
    // Before the first hand the button stands where the first seat's deal puts it.
    const api::Vector3 firstRest = places[0] + ts::SeatSpacePlace(0, DealerButtonPosition(0));
    ScriptRef<api::GameObject> dealer = Kit::Node("Dealer", felt.Get(), Kit::Centre(firstRest.x, firstRest.y, 22.0f, 22.0f));
    Kit::AddImage(dealer.Get(), Kit::kBadge, Kit::kGold);
    Kit::AddText(Kit::FillNode("Text", dealer.Get()).Get(), "D", ts::Style(12, Kit::kTextOnGold, true));
    table->dealerButton = dealer->get_transform();

    // The room's texts, the round and the result line, the jackpot, the sound switch.
    table->roomTitleText = ts::Line(canvas, "RoomTitle", -14.0f, 16, Kit::kGold, true);
    table->stakesText = ts::Line(canvas, "Stakes", -34.0f, 12, Kit::kText, false);
    // The jackpot hands' line takes two lines in that width, its first where a one-line text stands.
    table->infoText = tablescenekit::WrappedLine(canvas, "Info", -52.0f, ts::kRoomLinesWidth, 26.0f, ts::Style(10, Kit::kTextMuted, false, 0));
    table->roundText = Kit::AddText(Kit::Node("Round", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -44.0f, 170.0f, 16.0f }).Get(), "", ts::Style(11, Kit::kTextMuted, false, 5));
    ts::CaptionRound(table->roundText.Get());
    table->jackpotText = ts::Jackpot(canvas);
    ts::CaptionJackpot(table->jackpotText.Get());
    ts::SoundButton(canvas, table.Get(), "ToggleSound", table->soundOnIcon, table->soundOffIcon);
    table->resultText = Kit::AddText(Kit::Node("Result", felt.Get(), Kit::Centre(0.0f, 66.0f, 300.0f, 18.0f)).Get(), "", ts::Style(13, Kit::kGold, true));
    // Where folded cards are thrown: the felt's centre, among the pots (under them lie the bottom
    // seat's cards).
    table->muckPoint = Kit::Node("Muck", felt.Get(), Kit::Centre(0.0f, ts::kA2PotsY, 1.0f, 1.0f));
    table->resultText->get_gameObject()->SetActive(false);
    // The game's badge at the upper right under the round's line: the upper left holds the room's
    // lines down to the left seat's plate.
    ScriptRef<api::GameObject> badge = Kit::Node("KindBadge", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -62.0f, 60.0f, 44.0f });
    Kit::AddImage(badge.Get(), Kit::kGameEmblems[1]);
    table->kindBadge = ts::Hidden(badge);

    // The hand's name and the jackpot winner's banner, faded in and out over the board. The name
    // lies above the board's winning cards (lifted to 50 over the board's line at the showdown)
    // and under the top seat's frame.
    table->handNamePanel = ts::Hidden(ts::TextPlate("HandName", felt.Get(), Kit::Centre(0.0f, 110.0f, 220.0f, 20.0f), ts::Style(15, Kit::kGold, true)));
    ScriptRef<api::GameObject> jackpotWin = Kit::Node("JackpotWin", canvas, Kit::Centre(0.0f, 120.0f, 360.0f, 44.0f));
    Kit::AddImage(jackpotWin.Get(), Kit::kPanel);
    Kit::AddText(Kit::FillNode(GameLiterals::TableA2::ObjWinnerText, jackpotWin.Get(), 6.0f).Get(), "", ts::Style(16, Kit::kGold, true));
    table->jackpotWinPanel = ts::Hidden(jackpotWin);

    // The answers at the bottom right: the action buttons (fold, call, raise), the choices made
    // before the turn, and the panel of a seated player.
    ScriptRef<api::GameObject> actions = Kit::Node("Actions", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 10.0f, 330.0f, 44.0f });
    ScriptRef<ui::Button> foldButton = Kit::AddButton(actions.Get(), "Fold", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 100.0f, 40.0f }, Kit::kButtonDark, "table_fold", ts::Style(14, Kit::kText, true));
    Kit::OnClick(foldButton.Get(), table.Get(), "OnFoldButton");
    ScriptRef<ui::Button> callButton = Kit::AddButton(actions.Get(), "Call", Kit::Place{ 0.5f, 0.5f, 0.0f, 0.0f, 110.0f, 40.0f }, Kit::kButtonGreen, "table_call", ts::Style(14, Kit::kWhite, true));
    Kit::OnClick(callButton.Get(), table.Get(), "OnCallButton");
    if (ScriptRef<api::Transform> label = callButton->get_transform()->Find(ScriptStringNew("Label").Get()))
    {
        table->callButtonLabel = label->GetComponent<ui::Text>();
        // The turn writes the label (check, call and its amount, all in): a localised label's
        // start, on the bar's first showing, wrote its bare word "Call" over the turn's.
        if (ScriptRef<LocalizedText> localized = label->GetComponent<LocalizedText>())
            api::Object::DestroyImmediate(localized.Get());
    }
    ScriptRef<ui::Button> raiseButton = Kit::AddButton(actions.Get(), "Raise", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 100.0f, 40.0f }, Kit::kButtonGold, "table_raise", ts::Style(14, Kit::kTextOnGold, true));
    Kit::OnClick(raiseButton.Get(), table.Get(), "OpenRaisePanel");
    table->raiseControl = raiseButton->get_transform();
    table->actionPanel = ts::Hidden(actions);
    ScriptRef<api::GameObject> pre = Kit::Node("PreActions", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 10.0f, 330.0f, 44.0f });
    table->autoOption1Toggle = ts::Switch(pre.Get(), "CheckFold", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 110.0f, 22.0f }, "table_check_fold");
    table->autoOption2Toggle = ts::Switch(pre.Get(), "Check", Kit::Place{ 0.0f, 0.5f, 114.0f, 0.0f, 100.0f, 22.0f }, "table_check");
    table->autoOption3Toggle = ts::Switch(pre.Get(), "CallAny", Kit::Place{ 0.0f, 0.5f, 218.0f, 0.0f, 110.0f, 22.0f }, "table_call_any");
    table->preActionPanel = ts::Hidden(pre);
    ScriptRef<api::GameObject> seated = Kit::Node("Seated", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 10.0f, 180.0f, 44.0f });
    table->autoActionToggle = ts::Switch(seated.Get(), "AutoAction", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 170.0f, 22.0f }, "table_auto_action");
    table->seatedPanel = ts::Hidden(seated);

    // The buy-in choices and the raise panel (the shared bet panel: its presets, amount and slider).
    // Its two buttons lie inside its lower edge (they hung half below it, over the bottom seat's
    // dealer button): the panel is as tall as its caption, choices and buttons.
    ScriptRef<api::GameObject> buyIn = Kit::Node("BuyIn", canvas, Kit::Centre(0.0f, 8.0f, 300.0f, 134.0f));
    Kit::AddImage(buyIn.Get(), Kit::kPanel);
    // The three amounts are what the stack is brought up to: their caption heads the panel (alone
    // they were three bare figures over two buttons).
    Kit::AddLabel(Kit::Node("Caption", buyIn.Get(), Kit::Centre(0.0f, 54.0f, 280.0f, 14.0f)).Get(), kTableA2TopUpCaptionKey, ts::Style(12, Kit::kText, true));
    table->buyInOption1Toggle = ts::Switch(buyIn.Get(), "BuyIn1", Kit::Centre(0.0f, 32.0f, 200.0f, 22.0f), nullptr);
    table->buyInOption2Toggle = ts::Switch(buyIn.Get(), "BuyIn2", Kit::Centre(0.0f, 8.0f, 200.0f, 22.0f), nullptr);
    table->buyInOption3Toggle = ts::Switch(buyIn.Get(), "BuyIn3", Kit::Centre(0.0f, -16.0f, 200.0f, 22.0f), nullptr);
    table->buyInPanel = ts::Hidden(buyIn);
    Kit::OnClick(Kit::AddButton(buyIn.Get(), "TopUp", Kit::Place{ 0.5f, 0.0f, -52.0f, 6.0f, 96.0f, 28.0f }, Kit::kButtonGold, "table_top_up",
                                ts::Style(12, Kit::kTextOnGold, true)).Get(),
                 table.Get(), "SendAutoTopUp");
    Kit::OnClick(Kit::AddButton(buyIn.Get(), "Close", Kit::Place{ 0.5f, 0.0f, 52.0f, 6.0f, 96.0f, 28.0f }, Kit::kButtonDark, "table_close",
                                ts::Style(12, Kit::kText, true)).Get(),
                 table.Get(), "CloseTopUpPanel");
    for (ui::Toggle* toggle : { table->buyInOption1Toggle.Get(), table->buyInOption2Toggle.Get(), table->buyInOption3Toggle.Get() })
        Kit::OnChange(toggle->onValueChanged.Get(), table.Get(), "UpdateTopUpLabels");
    table->betPanel = tablescenekit::RaisePanel(canvas);
    // The seat request's buy-in: the balance reply opens it, the seated reply or its close hides it.
    tablescenekit::SeatBuyInPanel(canvas, table.Get(), GameLiterals::TableControllers::kBuyInCloseMethod);
    // The top-up's message above the own seat.
    table->chargeText = Kit::AddText(Kit::Node("Charge", felt.Get(), Kit::Centre(0.0f, -100.0f, 220.0f, 16.0f)).Get(), "", ts::Style(11, Kit::kGold, true));
    table->chargeText->get_gameObject()->SetActive(false);

    // The table menu at the upper right, under its button: the chat line, the media switch with
    // its caption, and the focus place the buy-in panel's close returns to.
    Kit::OnClick(Kit::AddIconButton(canvas, "MenuButton", Kit::Place{ 1.0f, 1.0f, -228.0f, -8.0f, 34.0f, 34.0f }, Kit::kIconMenu).Get(), table.Get(), "ToggleMenu");
    ScriptRef<api::GameObject> menu = Kit::Node("Menu", canvas, Kit::Place{ 1.0f, 1.0f, -10.0f, -48.0f, 250.0f, 110.0f });
    Kit::AddImage(menu.Get(), Kit::kPanel);
    table->menuAnimator = menu->AddComponent<api::Animator>();
    table->menuRoot = menu->get_transform();
    Kit::FillNode(GameLiterals::TableControllers::ChildFocusTargetB, menu.Get())->AddComponent<ui::Selectable>();
    table->chatInput = Kit::AddField(menu.Get(), "Chat", Kit::Place{ 0.0f, 1.0f, 8.0f, -8.0f, 170.0f, 30.0f }, "table_chat", Kit::kIconChat, false);
    Kit::OnClick(Kit::AddButton(menu.Get(), "Send", Kit::Place{ 1.0f, 1.0f, -8.0f, -8.0f, 56.0f, 30.0f }, Kit::kButtonGold, "table_send",
                                ts::Style(12, Kit::kTextOnGold, true)).Get(),
                 table.Get(), "SendChatFromInput");
    ScriptRef<ui::Button> media = Kit::AddButton(menu.Get(), "Media", Kit::Place{ 0.0f, 0.0f, 8.0f, 8.0f, 110.0f, 30.0f }, Kit::kButtonDark, "table_media",
                                                 ts::Style(12, Kit::kText, true));
    Kit::OnClick(media.Get(), table.Get(), "ToggleMedia");
    ScriptRef<api::GameObject> caption = Kit::Node("MediaCaption", menu.Get(), Kit::Place{ 1.0f, 0.0f, -8.0f, 8.0f, 110.0f, 30.0f });
    Kit::AddImage(caption.Get(), Kit::kPlate);
    table->mediaLabel = Kit::AddText(Kit::FillNode("Text", caption.Get(), 3.0f).Get(), GameLiterals::TableA2::TextMediaOn, ts::Style(12, Kit::kGold, true));
    table->mediaLabelHolder = caption->get_transform();
    caption->SetActive(false);
    menu->SetActive(false);
    // The stream's surface over the felt's top and its frame, shown while the switch is used.
    ScriptRef<api::GameObject> surface = Kit::Node("MediaSurface", felt.Get(), Kit::Centre(0.0f, 110.0f, 160.0f, 90.0f));
    surface->AddComponent<api::CanvasRenderer>();
    table->mediaImage = surface->AddComponent<ui::RawImage>();
    table->mediaImage->set_color(api::Color{ 0.0f, 0.0f, 0.0f, 0.0f });
    ScriptRef<api::GameObject> mediaFrame = Kit::FillNode("MediaFrame", surface.Get(), -3.0f);
    Kit::AddImage(mediaFrame.Get(), Kit::kPlate);
    table->mediaFrame = ts::Hidden(mediaFrame);
    ScriptRef<mediaplayer::MediaPlayer> stream = surface->AddComponent<mediaplayer::MediaPlayer>();
    table->mediaPlayer = stream;

    // The table dialog behind its exit button, left of the menu's: the way back to the lobby and
    // the stand-up; its leave is what the table's stand-up handling takes back to the lobby.
    // Its hint folds out under the menu and sound buttons, right of the top seat and above the
    // upper right one: beside the button it lay over the header's buttons or the room's lines.
    const Kit::Place hint{ 1.0f, 1.0f, kTableA2ExitHintPlace[0], kTableA2ExitHintPlace[1], 150.0f, 24.0f };
    tablescenekit::RoomExitDialog(canvas, Kit::Place{ 1.0f, 1.0f, -268.0f, -8.0f, 34.0f, 34.0f }, &hint);

    // The card back a fold throws to the muck (the chip pool spawns it), and the popup a taken
    // seat opens, over everything else.
    table->cardBackPrefab = Kit::Node("MuckCard", parts.Get(), Kit::Centre(0.0f, 0.0f, tablescenekit::kSeatCard[0], tablescenekit::kSeatCard[1]));
    Kit::AddImage(table->cardBackPrefab.Get(), Kit::kCardBack);
    ScriptRef<TableViewB> popup = tablescenekit::SeatInfoPopup(canvas);
    for (const ScriptRef<SeatView>& seat : table->seatViews)
        seat->infoView = popup;

    // The parts the controller copies from: the card library, the seat frames.
    ScriptRef<api::GameObject> library = Kit::Node("CardSprites", parts.Get(), Kit::Centre(0.0f, 0.0f, 72.0f, 100.0f));
    ts::AddA2CardLibrary(library.Get());
    table->cardSprites = library;
    table->idleFrame = Kit::AddImage(Kit::Node("IdleFrame", parts.Get(), Kit::Centre(0.0f, 0.0f, 10.0f, 10.0f)).Get(), Kit::kPlate);
    table->ownTurnFrame = Kit::AddImage(Kit::Node("OwnTurnFrame", parts.Get(), Kit::Centre(0.0f, 0.0f, 10.0f, 10.0f)).Get(), Kit::kButtonGold);
    table->otherTurnFrame = Kit::LoadSprite(Kit::kButtonGreen);
    // The own answer sent: the seat wears a look of its own (not the normal frame, not the turn
    // frame) until the next turn reply or the server's fold reply gives it the normal frame back.
    table->actionMarker = Kit::AddImage(Kit::Node("ActionMarker", parts.Get(), Kit::Centre(0.0f, 0.0f, 10.0f, 10.0f)).Get(), Kit::kBadge);

    root->SetActive(wasActive);
    return table.Get();
}

TableControllerA* BuildTableAScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace ts = tablecontrollerascenes;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace AL = GameLiterals::TableA;
    const bool wasActive = root->get_activeSelf();
    root->SetActive(false);
    ScriptRef<TableControllerA> table = root->AddComponent<TableControllerA>();
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    parts->SetActive(false);
    // The seats' chips come from the table's pool, the thrown ones from the chip pool.
    GameKits::PoolRegistry::Create(Kit::Node("TablePool", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), AL::LitTablePool);
    GameKits::PoolRegistry::Create(Kit::Node("ChipPool", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), GameLiterals::TableA2::LitChipPool);
    const ts::ChipParts chips = ts::AddChipParts(parts.Get());
    table->chipPrefab = chips.prefab;
    table->chipSprites = chips.looks;
    ScriptRef<api::GameObject> felt = ts::Table(canvas);

    // Eight seats (the server counts them from 1); the banker's seat is the fourth, at the top.
    std::vector<api::Vector3> toward;
    const std::vector<api::Vector3> places =
        ts::SeatPlaces({ { 0.0f, -150.0f, 0.0f },
                         { -180.0f, -136.0f, 0.0f },
                         { -250.0f, 12.0f, 0.0f },
                         { 0.0f, ts::kTopSeatY, 0.0f },
                         { -170.0f, 136.0f, 0.0f },
                         { 170.0f, 136.0f, 0.0f },
                         { 250.0f, 12.0f, 0.0f },
                         { 180.0f, -136.0f, 0.0f } },
                       toward);
    // A free seat's button is named as the shared button handler reads it: the seat prefix and
    // the seat's number. A tap clicks its own seat: a touch selects no control (the table turns
    // their navigation off), so the handler's reading of the selection would find none.
    for (size_t i = 0; i < places.size(); ++i)
    {
        table->seatViews.emplace_back(ts::Seat(felt.Get(), int32_t(i), places[i], toward[i], chips, 2, 12));
        // The hand value's badge stands higher on the plate's upper left corner, its word ending
        // over the avatar's ring: lower, the avatar drew over the word's last letters. It stays
        // left of the first card, under the header's buttons over the top seat, and 2 further in
        // clear of the lower right seat's chips, which lie left of its plate.
        ScriptRef<api::RectTransform> badge = table->seatViews.back()->labelledMarkers[0]->GetComponent<api::RectTransform>();
        badge->set_anchoredPosition(
            api::Vector2(badge->get_anchoredPosition().x + ts::kValueBadgeShiftIn, tablescenekit::ValueBadgeTopClearOfTheAvatar(tablescenekit::kValueWordSize)));
        if (toward[i].x == 0.0f && toward[i].y > 0.0f)
            ts::BetBesideCards(table->seatViews.back().Get());
        if (toward[i].x == 0.0f && toward[i].y < 0.0f)
            ts::CardsNearerThePlate(table->seatViews.back().Get(), ts::kTopSeatCardsDrop);
        ts::BetClearOfSidePlate(table->seatViews.back().Get(), toward[i]);
        api::GameObject* sit = table->seatViews.back()->sitButton.Get();
        sit->set_name(ScriptStringNew((std::string(AL::ObjSeatPrefix) + std::to_string(i)).c_str()).Get());
        ts::OnClickWithSeat(sit, table.Get(), "OnSeatClicked", int32_t(i));
        // The bank's figure is its take of the round, what it collected from the losing seats
        // before it paid the winners: captioned "won" it read as its gain, which its stack (less
        // what it paid) did not show, while every other seat's "won" is what its stack gained.
        const bool bank = int32_t(i) == TableControllerA::bankerSeatIndex;
        tableparts::CaptionFigure(table->seatViews.back()->payoutText.Get(), bank ? tablescenekit::kBankTakeCaptionKey : tablescenekit::kPayoutCaptionKey,
                                  tablescenekit::kPayoutCaptionWidth);
    }
    // Each seat's bet comes to rest on its chip spot. The table throws a seat's bet the seat's
    // chip offset from where its chips start, and in this scene ("Table2") a landed chip then
    // moves left by the landing shift; the bank's chips fly to a seat, and a seat's to the bank,
    // from that start's place among the seats. So the start lies on the felt beside the seats,
    // the offset and the shift short of the spot (left inside the seat, the bets landed far from
    // their seat, the upper seats' past the screen's top edge).
    tablescenekit::PlaceChipStarts(felt.Get(), table->seatViews, places, SeatView::kChipLandingShift);
    // The bank's mark at its plate's lower left corner: the upper left one is the hand value's
    // badge, which the mark hid at the bank's seat.
    ScriptRef<api::GameObject> banker = Kit::Node("BankerMark", table->seatViews[size_t(TableControllerA::bankerSeatIndex)]->get_gameObject().Get(),
                                                  Kit::Place{ 0.0f, 0.0f, -8.0f, -8.0f, 22.0f, 22.0f });
    Kit::AddImage(banker.Get(), Kit::kIconStar, Kit::kGold);

    table->potArea = ts::Pots(felt.Get(), 2, ts::kTableAPotsY);
    // The deal: its deck above the pots; its cards fly in the seats' space (the felt's, from its
    // centre) to every seat that bet and the banker's.
    ScriptRef<api::GameObject> deal = Kit::Node("DealEffect", felt.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    Kit::AddImage(Kit::Node("Deck", deal.Get(), Kit::Centre(0.0f, 40.0f, 40.0f, 56.0f)).Get(), Kit::kCardBack);
    ScriptRef<Room4DealEffect> dealing = deal->AddComponent<Room4DealEffect>();
    dealing->seatSource = ScriptRef<api::MonoBehaviour>(table.Get());
    dealing->cardPrefab = Kit::Node("FlyingCard", parts.Get(), Kit::Centre(0.0f, 0.0f, 30.0f, 42.0f));
    Kit::AddImage(dealing->cardPrefab.Get(), Kit::kCardBack);
    deal->SetActive(false);
    table->dealEffect = deal->get_transform();

    // The room's name at the upper left, ending left of the exit button's hint, which folds out
    // beside the button as the table opens: a name too long for the box is drawn smaller, on one
    // line, rather than under the hint.
    table->roomTitleText = Kit::AddText(Kit::Node("RoomTitle", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -14.0f, ts::kRoomTitleWidth, 18.0f }).Get(), "",
                                        ts::Style(16, Kit::kGold, true, 3));
    table->roomTitleText->set_horizontalOverflow(api::HorizontalWrapMode::Wrap);
    table->roomTitleText->set_verticalOverflow(api::VerticalWrapMode::Truncate);
    table->roomTitleText->set_resizeTextForBestFit(true);
    table->roomTitleText->set_resizeTextMinSize(8);
    table->roomTitleText->set_resizeTextMaxSize(16);
    // The game's four rule lines on the felt under the pots, their caption at their left: the
    // upper left holds the room's title and the seats round the rim leave no other room for four
    // lines. The box ends above the lower seats' cards, chips and bets; the lines wrap and shrink
    // to stay in it in every language. It ends above the bets' chips too (a lower side seat's lay
    // over the last line's end), under the pots raised to the deck's foot.
    table->infoCaptionText =
        Kit::AddText(Kit::Node("InfoCaption", felt.Get(), Kit::Centre(-131.0f, ts::kTableAInfo[1] + ts::kTableAInfo[3] / 2.0f - 8.0f, 30.0f, 16.0f)).Get(), "",
                     ts::Style(10, Kit::kText, true, 3));
    table->infoText =
        Kit::AddText(Kit::Node("Info", felt.Get(), Kit::Centre(ts::kTableAInfo[0], ts::kTableAInfo[1], ts::kTableAInfo[2], ts::kTableAInfo[3])).Get(), "", ts::Style(9, Kit::kTextMuted, false, 3));
    table->infoText->set_horizontalOverflow(api::HorizontalWrapMode::Wrap);
    table->infoText->set_verticalOverflow(api::VerticalWrapMode::Truncate);
    table->infoText->set_resizeTextForBestFit(true);
    table->infoText->set_resizeTextMinSize(7);
    table->infoText->set_resizeTextMaxSize(9);
    table->roundText = Kit::AddText(Kit::Node("Round", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -44.0f, 170.0f, 16.0f }).Get(), "", ts::Style(11, Kit::kTextMuted, false, 5));
    table->jackpotText = ts::Jackpot(canvas);
    ts::SoundButton(canvas, table.Get(), "ToggleSound", table->soundOnIcon, table->soundOffIcon);
    // The round's count-down stands between the top seat and the bet panel's window, so that it
    // still counts in view while the panel asks for the bet (it stood under the window), its
    // clock before its digits. The clock shows while the digits show a number: the table opens
    // with them empty, and the count-down's end empties them and leaves them shown, where the
    // clock stood alone on the felt.
    table->countdownText = tablescenekit::BetCountdown(felt.Get());
    ts::ShowWhileNumbered(table->countdownText.Get(), table->countdownText->get_transform()->Find(ScriptStringNew("Clock").Get())->get_gameObject());
    table->resultText = Kit::AddText(Kit::Node("Result", felt.Get(), Kit::Centre(0.0f, 76.0f, 300.0f, 18.0f)).Get(), "", ts::Style(13, Kit::kGold, true));
    table->resultText->get_gameObject()->SetActive(false);
    ScriptRef<api::GameObject> badge = Kit::Node("KindBadge", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -70.0f, 60.0f, 44.0f });
    Kit::AddImage(badge.Get(), Kit::kGameEmblems[0]);
    table->kindBadge = ts::Hidden(badge);

    // The local player's line at the bottom left: name and balance, and the stand-up button.
    ScriptRef<api::GameObject> own = Kit::Node("Own", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 10.0f, 190.0f, 40.0f });
    Kit::AddImage(own.Get(), Kit::kPlate);
    table->playerNameText = Kit::AddText(Kit::Node("Name", own.Get(), Kit::Place{ 0.0f, 0.5f, 10.0f, 8.0f, 170.0f, 16.0f }).Get(), "", ts::Style(12, Kit::kText, true, 3));
    // The figure under the name never shows bare: its caption stands left of it, shown with it.
    ScriptRef<api::GameObject> balanceCaption = Kit::Node(tableparts::kBalanceCaptionName, own.Get(), Kit::Place{ 0.0f, 0.5f, 10.0f, -9.0f, 56.0f, 16.0f });
    Kit::AddLabel(balanceCaption.Get(), tablescenekit::kBalanceCaptionKey, ts::Style(12, Kit::kTextMuted, false, 3));
    balanceCaption->SetActive(false);
    table->balanceText = Kit::AddText(Kit::Node("Balance", own.Get(), Kit::Place{ 0.0f, 0.5f, 70.0f, -9.0f, 110.0f, 16.0f }).Get(), "", ts::Style(12, Kit::kGold, true, 3));
    ScriptRef<api::GameObject> seated = Kit::Node("Seated", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 10.0f, 330.0f, 44.0f });
    ScriptRef<ui::Button> stand = Kit::AddButton(seated.Get(), "StandUp", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 110.0f, 40.0f }, Kit::kButtonDark, "table_stand_up",
                                                 ts::Style(14, Kit::kText, true), Kit::kIconExit);
    Kit::OnClick(stand.Get(), table.Get(), "RequestStandUp");
    // The three automatic bets: the table knows neither their amounts nor a text that names them,
    // so they are kept (the keys and the table's replies still work them) but not shown; shown,
    // they were three empty boxes over the own seat's bet.
    table->autoOption1Toggle = ts::Switch(seated.Get(), "Auto1", Kit::Place{ 0.0f, 0.5f, 0.0f, 12.0f, 100.0f, 20.0f }, nullptr);
    table->autoOption2Toggle = ts::Switch(seated.Get(), "Auto2", Kit::Place{ 0.0f, 0.5f, 0.0f, -12.0f, 100.0f, 20.0f }, nullptr);
    table->autoOption3Toggle = ts::Switch(seated.Get(), "Auto3", Kit::Place{ 0.0f, 0.5f, 104.0f, 12.0f, 100.0f, 20.0f }, nullptr);
    for (ui::Toggle* toggle : { table->autoOption1Toggle.Get(), table->autoOption2Toggle.Get(), table->autoOption3Toggle.Get() })
        toggle->get_gameObject()->SetActive(false);
    // A seated player's choice reaches the table at once, not only with the next deal.
    for (ui::Toggle* toggle : { table->autoOption1Toggle.Get(), table->autoOption2Toggle.Get(), table->autoOption3Toggle.Get() })
        Kit::OnChange(toggle->onValueChanged.Get(), table.Get(), "ResendAutoOption");
    // Over the stand-up button: the request that shows the seated player's cards to the table.
    Kit::OnClick(Kit::AddButton(seated.Get(), "RevealCards", Kit::Place{ 1.0f, 1.0f, 0.0f, 34.0f, 110.0f, 28.0f }, Kit::kButtonDark, "table_show_cards",
                                ts::Style(12, Kit::kText, true)).Get(),
                 table.Get(), "RequestRevealCards");
    table->seatedPanel = ts::Hidden(seated);
    // The slide panel at the upper right, under its button: the chat line with its send button;
    // its animator takes the panel's show and hide triggers.
    Kit::OnClick(Kit::AddIconButton(canvas, "SlidePanelButton", Kit::Place{ 1.0f, 1.0f, -228.0f, -8.0f, 34.0f, 34.0f }, Kit::kIconChat).Get(), table.Get(),
                 "ToggleSlidePanel");
    ScriptRef<api::GameObject> slide = Kit::Node("SlidePanel", canvas, Kit::Place{ 1.0f, 1.0f, -10.0f, -48.0f, 250.0f, 46.0f });
    Kit::AddImage(slide.Get(), Kit::kPanel);
    table->slidePanelAnimator = slide->AddComponent<api::Animator>();
    table->chatInput = Kit::AddField(slide.Get(), "Chat", Kit::Place{ 0.0f, 0.5f, 8.0f, 0.0f, 170.0f, 30.0f }, "table_chat", Kit::kIconChat, false);
    Kit::OnClick(Kit::AddButton(slide.Get(), "Send", Kit::Place{ 1.0f, 0.5f, -8.0f, 0.0f, 56.0f, 30.0f }, Kit::kButtonGold, "table_send",
                                ts::Style(12, Kit::kTextOnGold, true)).Get(),
                 table.Get(), "SendChat");
    slide->SetActive(false);
    // The desktop's chat line where the slide panel opens, behind its own button (made only where
    // the desktop line is used): its return sends the line and keeps the focus for the next.
    if (TableControllerA::UsesDesktopChat())
        Kit::OnClick(Kit::AddIconButton(canvas, "DesktopChatButton", Kit::Place{ 1.0f, 1.0f, -378.0f, -8.0f, 34.0f, 34.0f }, Kit::kIconChat).Get(), table.Get(),
                     "ToggleDesktopChat");
    table->desktopChatInput = Kit::AddField(canvas, "DesktopChat", Kit::Place{ 1.0f, 1.0f, -10.0f, -52.0f, 250.0f, 30.0f }, "table_chat", Kit::kIconChat, false);
    Kit::OnChange(table->desktopChatInput->get_onEndEdit().Get(), table.Get(), "SubmitDesktopChat");
    table->desktopChatInput->get_gameObject()->SetActive(false);

    // The table's stream over the felt's top, its cover, the loading icon and the media button
    // with its caption (the stream stays dark without an address).
    ScriptRef<api::GameObject> surface = Kit::Node("MediaSurface", felt.Get(), Kit::Centre(0.0f, 92.0f, 120.0f, 68.0f));
    surface->AddComponent<api::CanvasRenderer>();
    table->mediaImage = surface->AddComponent<ui::RawImage>();
    table->mediaImage->set_color(api::Color{ 0.0f, 0.0f, 0.0f, 0.0f });
    ScriptRef<api::GameObject> cover = Kit::FillNode("MediaCover", surface.Get());
    Kit::AddImage(cover.Get(), Kit::kPlate);
    table->mediaCover = ts::Hidden(cover);
    ScriptRef<api::GameObject> loading = Kit::Node("MediaLoading", surface.Get(), Kit::Centre(0.0f, 0.0f, 24.0f, 24.0f));
    table->mediaLoadingIcon = Kit::AddImage(loading.Get(), Kit::kIconSpinner);
    loading->SetActive(false);
    table->mediaPlayer = surface->AddComponent<mediaplayer::MediaPlayer>();
    ScriptRef<ui::Button> media = Kit::AddButton(canvas, "Media", Kit::Place{ 1.0f, 1.0f, -268.0f, -8.0f, 64.0f, 34.0f }, Kit::kButtonDark, "table_media",
                                                 ts::Style(11, Kit::kText, true));
    Kit::OnClick(media.Get(), table.Get(), "ToggleMedia");
    if (ScriptRef<api::Transform> label = media->get_transform()->Find(ScriptStringNew("Label").Get()))
    {
        table->mediaButtonLabel = label->GetComponent<ui::Text>();
        table->mediaButtonLabel->set_text(ScriptStringNew(AL::LitMediaOnLabel).Get());
    }

    // The table dialog (the way back to the lobby and the stand-up) behind its exit button.
    // Its hint folds out beside the button, in the header's row between it and the room's title.
    const Kit::Place hint{ 1.0f, 1.0f, kTableAExitHintPlace[0], kTableAExitHintPlace[1], kTableAExitHintSize[0], kTableAExitHintSize[1] };
    table->tableDialog = tablescenekit::RoomExitDialog(canvas, Kit::Place{ 1.0f, 1.0f, -340.0f, -8.0f, 34.0f, 34.0f }, &hint);
    // A tap on a taken seat's plate clicks that seat too: the seat's click shows its player (name,
    // chips, picture) in the seat popup, made over the table's other parts.
    ScriptRef<TableViewB> seatInfo = tablescenekit::SeatInfoPopup(canvas);
    for (size_t i = 0; i < table->seatViews.size(); ++i)
    {
        SeatView* seat = table->seatViews[i].Get();
        seat->infoView = seatInfo;
        seat->occupiedMarker->AddComponent<ui::Button>();
        ts::OnClickWithSeat(seat->occupiedMarker.Get(), table.Get(), "OnSeatClicked", int32_t(i));
    }

    // The winner's banner and the player's own card, shown large. The banner lies on the felt
    // over the deck, under the result line and the upper seats' bets (higher, it lay over the
    // upper seats' plates), no wider than its line needs: across the felt it hid the table's
    // middle. The card stands at the bottom beside the own line (the player's name and balance),
    // which tells whose it is: at the right edge it stood beside the lower right seat and read as
    // that seat's card.
    ScriptRef<api::GameObject> bannerNode = Kit::Node("WinnerBanner", canvas, Kit::Centre(0.0f, 34.0f, 220.0f, 36.0f));
    Kit::AddImage(bannerNode.Get(), Kit::kPanel);
    Kit::AddText(Kit::FillNode(AL::ObjWinnerText, bannerNode.Get(), 6.0f).Get(), "", ts::Style(15, Kit::kGold, true));
    table->winnerBanner = ts::Hidden(bannerNode);
    ScriptRef<api::GameObject> ownCards = Kit::Node("OwnCards", canvas, Kit::Place{ 0.0f, 0.0f, 204.0f, 6.0f, 54.0f, 75.0f });
    table->ownCardImage = Kit::AddImage(ownCards.Get(), Kit::kCardBack);
    // A tap flips it to the other card; its animator takes the flip's trigger.
    table->ownCardAnimator = ownCards->AddComponent<api::Animator>();
    ScriptRef<ui::Button> flip = ownCards->AddComponent<ui::Button>();
    flip->set_targetGraphic(table->ownCardImage.Get());
    Kit::OnClick(flip.Get(), table.Get(), "FlipOwnCard");
    table->ownCardPanel = ts::Hidden(ownCards);

    // The betting panel (the rooms' bet entry): the countdown's ticks open it while the player
    // sits, its confirm sends the bet to the table, and its repeat offers the table's last bet
    // (the one the server took for her seat), not the last amount another scene's panel sent.
    BuildRoomBetPanel(canvas, AL::kBettingPanel);
    if (ScriptRef<api::Transform> betPanel = canvas->get_transform()->Find(ScriptStringNew("BetPanel").Get()))
    {
        table->betEntry = betPanel->get_gameObject()->GetComponent<BetAmountView>();
        if (IsAlive(table->betEntry.Get()))
            table->betEntry->repeatSource = &TableControllerA::LastBet;
    }
    // The room command's sender, the shared raise panel, kept hidden: its confirm is the table's
    // room command button, named as the shared button handler reads it (the remote control's
    // key selects it there and the handler sends through the sender); a press sends it itself.
    table->roomCommandSender = tablescenekit::RaisePanel(canvas);
    if (ScriptRef<api::Transform> confirm = table->roomCommandSender->get_transform()->Find(ScriptStringNew("Confirm").Get()))
        confirm->get_gameObject()->set_name(ScriptStringNew(AL::ObjRoomCommandButton).Get());

    ScriptRef<api::GameObject> library = Kit::Node("CardSprites", parts.Get(), Kit::Centre(0.0f, 0.0f, 72.0f, 100.0f));
    ts::AddACardLibrary(library.Get());
    table->cardSprites = library;

    root->SetActive(wasActive);
    return table.Get();
}

namespace tablecontrollerascenes
{
// A table scene opened without the sign-in before it (a check of the screen alone) has no texts
// loaded yet: the labels read the table when they start.
void EnsureTexts()
{
    if (!Localization::CurrentTable)
        ResourceUtil::LoadLocalization();
}
} // namespace tablecontrollerascenes

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together.
void TableA2Scene::Start()
{
    tablecontrollerascenes::EnsureTexts();
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kTableA2CanvasName);
    OrvexEngine::GameObject* self = get_gameObject().Get();
    table = BuildTableA2Screen(self, canvas ? canvas.Get() : self);
}

void TableAScene::Start()
{
    tablecontrollerascenes::EnsureTexts();
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kTableACanvasName);
    OrvexEngine::GameObject* self = get_gameObject().Get();
    table = BuildTableAScreen(self, canvas ? canvas.Get() : self);
}

void TableA2RoundCaption::LateUpdate()
{
    if (!IsAlive(figure.Get()) || !IsAlive(caption.Get()))
        return;
    ScriptRef<ScriptString> shown = figure->get_text();
    const bool numbered = shown && shown->m_Length > 0;
    if (caption->get_activeSelf() != numbered)
        caption->SetActive(numbered);
}

void RegisterTableSceneClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "TableA2Scene") != nullptr)
        return;
    ScriptClass* a2 = api::RegisterScriptClassOf<TableA2Scene>(image, "", "TableA2Scene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<TableA2Scene, &TableA2Scene::Start>(a2, "Start");
    ScriptClass* a = api::RegisterScriptClassOf<TableAScene>(image, "", "TableAScene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<TableAScene, &TableAScene::Start>(a, "Start");
    ScriptClass* caption = api::RegisterScriptClassOf<TableA2RoundCaption>(image, "", "TableA2RoundCaption", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<TableA2RoundCaption, &TableA2RoundCaption::LateUpdate>(caption, "LateUpdate");
}
} // namespace Game
