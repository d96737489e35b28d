#include "Game/Rooms/Room3/RoomController3Scene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room1/RoomController1Scene.h"
#include "Game/Rooms/Room3/RoomController3.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Shared/CardRowFit.h"
#include "Game/Rooms/Shared/CardRowPlace.h"
#include "Game/Rooms/Shared/RoomSteps.h"
#include "Game/Wallet/WalletLiterals.h"
#include "Game/Wallet/WalletScreenScene.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Rooms/Room3/Room3CardDealer.h"
#include "Game/Tables/Shared/SeatChipsFigure.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Game
{
namespace room3scene
{
namespace kit = tablescenekit;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// A bet stack, hidden: the room writes its amount on the first child's first child (the plate,
// its amount node, the text).
ScriptRef<api::GameObject> Stack(const char* name, api::GameObject* seat, float x, float y)
{
    ScriptRef<api::GameObject> plate = Kit::Node(name, seat, Kit::Centre(x, y, 64.0f, 20.0f));
    Kit::AddImage(plate.Get(), Kit::kPlate);
    Kit::AddText(Kit::FillNode("Text", Kit::FillNode("Amount", plate.Get()).Get(), 2.0f).Get(), "", kit::Style(12, Kit::kGold, true));
    return kit::Hidden(plate);
}

ScriptRef<ui::Button> Action(api::GameObject* parent, const char* name, float x, const char* key, ScriptObject* target, const char* method)
{
    ScriptRef<ui::Button> button =
        Kit::AddButton(parent, name, Kit::Place{ 0.5f, 0.0f, x, kRoom3TurnButtonsY, 96.0f, 36.0f }, Kit::kButtonGold, key, kit::Style(13, Kit::kTextOnGold, true));
    Kit::OnClick(button.Get(), target, method);
    return button;
}

// The room's part of a seat over the kit's seat: the card row, the side stack, the payout popup,
// the turn marks.
void AddRoomParts(SeatView& seat, int32_t index)
{
    api::GameObject* node = seat.get_gameObject().Get();
    // The house's cards lie beside its plate at the top, clear of the header; a player's over
    // his plate, a lower seat's over its bet stacks.
    const bool house = index == RoomController3::DealerSeat;
    const float seatX = kRoom3SeatPlaces[index][0];
    const bool endSeat = std::abs(seatX) > kRoom3SideSeatX;
    const api::Vector3 row = Room3CardRowPlace(index);
    seat.cardRowA = Kit::Node("CardRow", node, Kit::Centre(row.x, row.y, 1.0f, 1.0f));
    RegisterCardRowFitClass();
    ScriptRef<CardRowFit> fit = seat.cardRowA->AddComponent<CardRowFit>();
    fit->restX = row.x;
    fit->firstX = kRoom3RowFirstCardX;
    fit->lastX = Room3CardRowLastX(index);
    // The kit's bet plate holds its text one level down: the room's main stack takes its place.
    // A seat at the felt's left or right end stacks its bets off its card row's path, toward the
    // table's middle (kRoom3LowEndBetPlace): level with the plate, the main stack lay over the
    // plate's chips caption. A lower end seat's side stack stands beyond its main one, toward the
    // middle; an upper end seat's under it (toward the middle lie the house's cards). A lower
    // seat beside the bottom one stacks them beside its plate, away from the middle, the side
    // stack under the main one.
    const bool besideBottom = !house && !endSeat && seatX != 0.0f;
    api::Vector3 bet = seat.betLabel->get_transform()->get_localPosition();
    if (endSeat)
    {
        const float* place = kRoom3SeatPlaces[index][1] < 0.0f ? kRoom3LowEndBetPlace : kRoom3HighEndBetPlace;
        bet = api::Vector3{ seatX < 0.0f ? place[0] : -place[0], place[1], bet.z };
    }
    else if (besideBottom)
        bet = api::Vector3{ seatX < 0.0f ? -kRoom3LowSideBetPlace[0] : kRoom3LowSideBetPlace[0], kRoom3LowSideBetPlace[1], bet.z };
    else if (!house)
        // The bottom seat's two stacks stand side by side about its middle, between the lower
        // side seats' plates: beside a main stack over its middle, the side stack reached over
        // the lower right seat's plate.
        bet.x -= kRoom3SideStackGap / 2.0f;
    const bool upperEnd = endSeat && kRoom3SeatPlaces[index][1] > 0.0f;
    const api::Vector3 side = besideBottom || upperEnd ? api::Vector3{ bet.x, bet.y - kRoom3LowSideStackDrop, bet.z }
                                           : api::Vector3{ bet.x + (seatX > 0.0f ? -kRoom3SideStackGap : kRoom3SideStackGap), bet.y, bet.z };
    api::Object::DestroyImmediate(seat.betLabel.Get());
    seat.betLabel = Stack("Bet", node, bet.x, bet.y);
    seat.extraNode2 = Stack("Side", node, side.x, side.y);
    // The side stack says which bet it holds ("Pair 1,000"), its caption at its left and the
    // figure right of it: beside the main stack, a second bare figure told nothing of what it was.
    ScriptRef<api::Transform> sideFigure = seat.extraNode2->get_transform()->GetChild(0)->GetChild(0);
    if (!sideFigure)
        RaiseNullReferenceError();
    static_cast<api::RectTransform*>(sideFigure.Get())->set_offsetMin(api::Vector2(kRoom3SideCaptionWidth, 2.0f));
    constexpr int32_t kMiddleRight = 5;
    sideFigure->get_gameObject()->GetComponent<ui::Text>()->set_alignment(static_cast<api::TextAnchor>(kMiddleRight));
    Kit::AddLabel(Kit::Node("Caption", seat.extraNode2.Get(), Kit::Place{ 0.0f, 0.5f, 4.0f, 0.0f, kRoom3SideCaptionWidth - 4.0f, 16.0f }).Get(),
                  Room3Literals::kSideStackCaptionKey, kit::Style(9, Kit::kText, false, 3));
    // The payout popup's badge and its figure, captioned ("2,000 won"), lie one level down: the
    // popup shows for a winning seat whose payout is not yet told, its badge only with a figure
    // (RoomController3::ShowPayout), as a bare badge or figure read as nothing. Under the plate,
    // but the house's beside it: under it lie the house's cards.
    ScriptRef<api::GameObject> popup =
        Kit::Node("PayoutPopup", node, house ? Kit::Centre(kRoom3HousePayoutX, 0.0f, kit::kPayoutCaptionWidth, 22.0f) : Kit::Centre(0.0f, -34.0f, kit::kPayoutCaptionWidth, 22.0f));
    // On the seats' dark plate, the figure in the amounts' gold and its caption in the plates'
    // light text: on the kit's red pill (tinted gold) its dark figure hardly read, and the
    // captions' grey reads faintly at the caption's size.
    ScriptRef<api::GameObject> badge = Kit::FillNode(kRoom3PayoutBadge, popup.Get());
    Kit::AddImage(badge.Get(), Kit::kPlate);
    seat.payoutText = Kit::AddText(Kit::Node("Text", badge.Get(), Kit::Centre(0.0f, 0.0f, kit::kPayoutCaptionWidth - 8.0f, 18.0f)).Get(), "",
                                   kit::Style(12, Kit::kGold, true));
    tableparts::CaptionFigure(seat.payoutText.Get(), kit::kPayoutCaptionKey, kit::kPayoutCaptionWidth - 8.0f);
    ScriptRef<api::Transform> caption = seat.payoutText->get_transform()->Find(ScriptStringNew("Caption").Get());
    if (!caption)
        RaiseNullReferenceError();
    caption->get_gameObject()->GetComponent<ui::Text>()->set_color(api::Color{ Kit::kText.r, Kit::kText.g, Kit::kText.b, Kit::kText.a });
    badge->SetActive(false);
    seat.resultObject = kit::Hidden(popup);
    ScriptRef<api::GameObject> turn = Kit::FillNode("Turn", node, -4.0f);
    Kit::AddImage(turn.Get(), Kit::kBadge, Kit::kGold);
    turn->get_transform()->SetAsFirstSibling();
    seat.turnHighlight = kit::Hidden(turn);
    // The seat on turn is marked by its plate's gold ring alone: the room is told no count of the
    // turn's time, and a clock with no figure in it said nothing (the turn object is optional).
    // The bust badge just above the seat's first cards, which the dealt card that breaks 21
    // shows (over the row it hid the cards it speaks of); where another seat's cards lie above
    // the row, under it (kRoom3BustBadgeDrop); the house's beside its plate.
    const float bustX = house ? kRoom3HouseBustPlace[0] : (upperEnd ? row.x + (kRoom3RowFirstCardX + kRoom3EndRowFourthCardX) / 2.0f : 0.0f);
    const float bustY = house ? kRoom3HouseBustPlace[1] : row.y + (besideBottom ? -kRoom3BustBadgeDrop : kRoom3BustBadgeRise);
    ScriptRef<api::GameObject> bust = Kit::Node("Bust", node, Kit::Centre(bustX, bustY, 64.0f, 20.0f));
    Kit::AddImage(bust.Get(), Kit::kBadge, Kit::Colour{ 0.78f, 0.22f, 0.2f, 1.0f });
    Kit::AddLabel(Kit::FillNode("Text", bust.Get(), 2.0f).Get(), "room3_bust", kit::Style(11, Kit::kText, true));
    seat.bustAnimator = bust->AddComponent<api::Animator>();
    kit::Hidden(bust);
    // The bet chips the seat throws land in the row across the felt's middle (kRoom3ChipsLanding):
    // they fly to the room's chip spot from the seat's chip anchor.
    if (!house)
    {
        const api::Vector3 spot = MainBetChipSpot(index);
        seat.chipStack->get_transform()->get_parent()->set_localPosition(
            api::Vector3{ kRoom3ChipsLandingX[index] - seatX - spot.x, kRoom3ChipsLandingY[index] - kRoom3SeatPlaces[index][1] - spot.y, 0.0f });
    }
    // A plate's chips word shows only with its figure: the house's plate stands before the table
    // tells its bank.
    seat.amountLabel->get_gameObject()->GetComponent<tableparts::SeatChipsFigureFit>()->captionOnlyWithFigure = true;
    if (index == RoomController3::DealerSeat)
    {
        // The dealer's plate stands: nobody takes his seat.
        seat.sitButton->SetActive(false);
        seat.occupiedMarker->SetActive(true);
        seat.nameLabel->set_text(ScriptStringNew("Dealer").Get());
    }
    if (!Room3SeatCanBeTaken(index))
    {
        // A place nobody can take invites nobody: its free marker is a bare node that draws
        // nothing, which the room's seat resets show and hide as every seat's (with the kit's
        // button, "Sit here" stood on the upper side seats the table offers to nobody). Its first
        // child is the text the reset sizes for the small-font language, empty and never drawn.
        api::Object::DestroyImmediate(seat.sitButton.Get());
        ScriptRef<api::GameObject> bare = Kit::Node("Sit", node, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
        Kit::AddText(Kit::FillNode("Text", bare.Get()).Get(), "", kit::Style(13, Kit::kText, true))->set_enabled(false);
        bare->SetActive(index != RoomController3::DealerSeat);
        seat.sitButton = bare;
    }
}

// The bet panel: its chip buttons, totals and buttons at the bottom right, the piles and area
// markers on the felt before each seat, the chip templates among the hidden parts.
ScriptRef<RoomBetPanel> BetPanel(api::GameObject* root, api::GameObject* canvas, api::GameObject* felt, api::GameObject* parts)
{
    namespace R3 = Room3Literals;
    ScriptRef<RoomBetPanel> panel = root->AddComponent<RoomBetPanel>();
    ScriptRef<api::GameObject> box = Kit::Node("BetPanel", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 76.0f, 236.0f, 110.0f });
    Kit::AddImage(box.Get(), Kit::kPanel);
    panel->totalText = Kit::AddText(Kit::Node("Total", box.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -16.0f, 160.0f, 22.0f }).Get(), R3::kZeroAmountText,
                                    kit::Style(16, Kit::kGold, true));
    // The close button in the panel's upper right corner, beside the total: the player who bets
    // nothing this round puts the panel away.
    Kit::OnClick(Kit::AddIconButton(box.Get(), "Close", Kit::Place{ 1.0f, 1.0f, -4.0f, -4.0f, 22.0f, 22.0f }, Kit::kIconClose).Get(), panel.Get(), "Close");
    for (size_t k = 0; k < std::size(kRoom3ChipValues); ++k)
    {
        const int32_t value = kRoom3ChipValues[k];
        ScriptRef<ui::Button> chip = Kit::AddIconButton(box.Get(), ("ChipButton" + std::to_string(value)).c_str(),
                                                        Kit::Place{ 0.0f, 0.5f, 30.0f + 44.0f * float(k), 4.0f, 38.0f, 38.0f }, Kit::ChipPath(value));
        kit::OnClickWithSeat(chip->get_gameObject().Get(), panel.Get(), "AddChip", value);
    }
    struct Press
    {
        const char* name;
        const char* key;
        const char* method;
        float x;
    };
    for (const Press& p : { Press{ "SendBet", "room3_send_bet", "SendBet", -78.0f }, Press{ "RepeatBet", "room3_repeat_bet", "RepeatBet", 0.0f },
                            Press{ "ClearBet", "room3_clear_bet", "ClearBet", 78.0f } })
        Kit::OnClick(Kit::AddButton(box.Get(), p.name, Kit::Place{ 0.5f, 0.0f, p.x, 18.0f, 72.0f, 26.0f }, Kit::kButtonDark, p.key, kit::Style(11, Kit::kText, true)).Get(),
                     panel.Get(), p.method);
    panel->panelRoot = box;

    // The chip templates: a chip picture per value, named prefix, thousands, suffix.
    for (ScriptRef<api::GameObject>* templates : { &panel->mainChipTemplates, &panel->sideChipTemplates })
    {
        *templates = Kit::Node("ChipTemplates", parts, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
        for (int32_t value : kRoom3ChipValues)
            Kit::AddImage(Kit::Node((std::string(R3::kChipNamePrefix) + std::to_string(value / 1000) + R3::kChipNameSuffix).c_str(), templates->Get(),
                                    Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f))
                              .Get(),
                          Kit::ChipPath(value));
    }
    // The piles before the seats: a tap on one chooses where the next chip goes, the main bet's
    // pile or, beside it toward the table's middle, the side bet's (a pair of first cards pays it
    // even money), whose figure under it tells what it holds.
    ScriptRef<api::GameObject> piles = Kit::Node("BetPiles", felt, Kit::Centre(0.0f, 0.0f, 600.0f, 320.0f));
    for (int32_t i = 0; i < kRoom3SeatCount; ++i)
    {
        const std::array<float, 2> at = Room3MainPilePlace(i);
        ScriptRef<ui::Button> pile = Kit::AddIconButton(piles.Get(), ("MainPile" + std::to_string(i)).c_str(), Kit::Centre(at[0], at[1], 26.0f, 26.0f), Kit::kIconPlus);
        kit::OnClickWithSeat(pile->get_gameObject().Get(), panel.Get(), "SelectMainArea", i);
        panel->mainPiles.push_back(kit::Hidden(pile->get_gameObject()));
        const std::array<float, 2> sideAt = Room3SidePilePlace(i);
        ScriptRef<ui::Button> side = Kit::AddIconButton(piles.Get(), ("SidePile" + std::to_string(i)).c_str(), Kit::Centre(sideAt[0], sideAt[1], 26.0f, 26.0f), Kit::kIconPlus);
        kit::OnClickWithSeat(side->get_gameObject().Get(), panel.Get(), "SelectSideArea", i);
        panel->sidePiles.push_back(kit::Hidden(side->get_gameObject()));
        ScriptRef<ui::Text> figure = Kit::AddText(
            Kit::Node(("SideFigure" + std::to_string(i)).c_str(), piles.Get(),
                      Kit::Centre(sideAt[0], sideAt[1] - kRoom3SideFigureDrop, kRoom3SideFigureSize[0], kRoom3SideFigureSize[1]))
                .Get(),
            "", kit::Style(10, Kit::kGold, true));
        figure->get_gameObject()->SetActive(false);
        panel->sideFigures.push_back(figure);
    }
    for (ScriptRef<api::GameObject>* marker : { &panel->mainAreaMarker, &panel->sideAreaMarker })
    {
        *marker = Kit::Node(marker == &panel->mainAreaMarker ? "MainArea" : "SideArea", piles.Get(), Kit::Centre(0.0f, 0.0f, 34.0f, 34.0f));
        Kit::AddImage(marker->Get(), Kit::kBadge, Kit::kGold);
        (*marker)->get_transform()->SetAsFirstSibling();
        kit::Hidden(*marker);
    }
    box->SetActive(false);
    return panel;
}

// A lower seat's reach from its centre (left, right), over its plate between its neighbours'.
std::array<float, 2> LowRowReach(float seatX)
{
    if (seatX == 0.0f)
        return { -kRoom3LowRowInward, kRoom3LowRowInward };
    return seatX < 0.0f ? std::array<float, 2>{ -kRoom3LowRowOutward, kRoom3LowRowInward } : std::array<float, 2>{ -kRoom3LowRowInward, kRoom3LowRowOutward };
}

bool LowSeat(int32_t index) { return index != RoomController3::DealerSeat && std::abs(kRoom3SeatPlaces[index][0]) <= kRoom3SideSeatX; }
} // namespace room3scene

bool Room3SeatCanBeTaken(int32_t index)
{
    const OrvexEngine::Vector3 spot = MainBetChipSpot(index);
    return index != RoomController3::DealerSeat && (spot.x != 0.0f || spot.y != 0.0f);
}

std::array<float, 2> Room3MainPilePlace(int32_t index)
{
    const float* seat = kRoom3SeatPlaces[index];
    const OrvexEngine::Vector3 toward = tablescenekit::TowardCentre({ OrvexEngine::Vector3{ seat[0], seat[1], 0.0f } })[0];
    return { seat[0] + toward.x * 70.0f, seat[1] + toward.y * 58.0f };
}

std::array<float, 2> Room3SidePilePlace(int32_t index)
{
    const std::array<float, 2> main = Room3MainPilePlace(index);
    return { main[0] + (main[0] > 0.0f ? -kRoom3SidePileGap : kRoom3SidePileGap), main[1] };
}

OrvexEngine::Vector3 Room3CardRowPlace(int32_t index)
{
    const float seatX = kRoom3SeatPlaces[index][0];
    const float halfCard = tablescenekit::kSeatCard[0] / 2.0f;
    if (index == RoomController3::DealerSeat)
        return OrvexEngine::Vector3{ kRoom3HouseRowX, kRoom3HouseRowY, 0.0f };
    if (room3scene::LowSeat(index))
        return OrvexEngine::Vector3{ room3scene::LowRowReach(seatX)[0] + halfCard - kRoom3RowFirstCardX, kRoom3LowSeatCardRowY, 0.0f };
    // Against the screen's edge on the seat's own side, so that the cards grow toward the middle
    // from the left and end short of the edge at the right.
    const float reach[2] = { kRoom3RowFirstCardX - halfCard, kRoom3EndRowFourthCardX + halfCard };
    const float toward = seatX < 0.0f ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return OrvexEngine::Vector3{ CardRowStartX(seatX, toward, reach, kRoom3EndRowReach), kRoom3CardRowY, 0.0f };
}

float Room3CardRowLastX(int32_t index)
{
    if (index == RoomController3::DealerSeat)
        return kRoom3HouseRowLastX;
    if (!room3scene::LowSeat(index))
        return kRoom3EndRowFourthCardX;
    return room3scene::LowRowReach(kRoom3SeatPlaces[index][0])[1] - tablescenekit::kSeatCard[0] / 2.0f - Room3CardRowPlace(index).x;
}

void LayAmountPlateIntoOwnLine(OrvexEngine::UI::Text* amount, OrvexEngine::GameObject* ownLine, const Kit::Place& place)
{
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    api::GameObject* plate = amount->get_transform()->get_parent()->get_gameObject().Get();
    const auto put = [](api::GameObject* node, const Kit::Place& at) {
        auto* rect = static_cast<api::RectTransform*>(node->get_transform().Get());
        const api::Vector2 anchor(at.anchorX, at.anchorY);
        rect->set_anchorMin(anchor);
        rect->set_anchorMax(anchor);
        rect->set_pivot(anchor);
        rect->set_sizeDelta(api::Vector2(at.width, at.height));
        rect->set_anchoredPosition(api::Vector2(at.x, at.y));
    };
    put(plate, place);
    // The line's plate is its ground: drawn over it, the figure's own plate would stand as a
    // second box inside the first.
    if (ScriptRef<ui::Image> ground = plate->GetComponent<ui::Image>())
        ground->set_enabled(false);
    // The line goes just before the plate among the canvas's children, so the plate draws over it.
    ownLine->get_transform()->SetSiblingIndex(plate->get_transform()->GetSiblingIndex());
    constexpr float kCoin = 16.0f, kGap = 4.0f;
    if (ScriptRef<api::Transform> coin = plate->get_transform()->Find(ScriptStringNew("Icon").Get()))
        put(coin->get_gameObject().Get(), Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, kCoin, kCoin });
    put(amount->get_gameObject().Get(), Kit::Place{ 0.0f, 0.5f, kCoin + kGap, 0.0f, place.width - kCoin - kGap, place.height });
    constexpr int32_t kMiddleLeft = 3;
    amount->set_alignment(static_cast<api::TextAnchor>(kMiddleLeft));
}

RoomController3* BuildRoom3Screen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace kit = tablescenekit;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace S = room3scene;
    namespace R3 = Room3Literals;
    namespace TCL = GameLiterals::TableControllers;
    const bool wasActive = root->get_activeSelf();
    // The controller's references are wired before its start-up runs.
    root->SetActive(false);
    ScriptRef<RoomController3> room = root->AddComponent<RoomController3>();
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    parts->SetActive(false);
    // The seats' chips and the dealt cards of this scene's pools.
    for (const char* pool : { TCL::PoolTableCards, TCL::PoolChipsB })
        GameKits::PoolRegistry::Create(Kit::Node(pool, root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), pool);
    const kit::ChipParts chips = kit::AddChipParts(parts.Get());
    ScriptRef<api::GameObject> felt = kit::Table(canvas);

    // The eight seats; a free seat's button takes it (the seat's index).
    std::vector<api::Vector3> places;
    for (const auto& at : kRoom3SeatPlaces)
        places.push_back(api::Vector3{ at[0], at[1], 0.0f });
    const std::vector<api::Vector3> toward = kit::TowardCentre(places);
    kit::SeatLook look;
    look.cards = 0;
    // The chips a seat throws by value (the dealer's payouts): one template per denomination,
    // from the largest; without them a payout's chips failed on their first step.
    ScriptRef<api::GameObject> denominations = Kit::Node("Denominations", parts.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    const std::pair<const char*, int32_t> denominationLooks[5] = {
        { TCL::ChildChip100k, 5000 }, { TCL::ChildChip50k, 5000 }, { TCL::ChildChip10k, 5000 }, { TCL::ChildChip5k, 5000 }, { TCL::ChildChip1k, 1000 } };
    for (const auto& [name, value] : denominationLooks)
        Kit::AddImage(Kit::Node(name, denominations.Get(), Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f)).Get(), Kit::ChipPath(value));
    for (int32_t i = 0; i < kRoom3SeatCount; ++i)
    {
        SeatView* seat = kit::Seat(felt.Get(), i, places[size_t(i)], toward[size_t(i)], chips, look);
        seat->denominationTemplates = denominations;
        S::AddRoomParts(*seat, i);
        if (Room3SeatCanBeTaken(i))
            kit::OnClickWithSeat(seat->sitButton.Get(), room.Get(), "SitDown", i);
        // The key-driven device routes the selected button by its name: a free seat's button
        // names its seat index after the seat marker.
        seat->sitButton->set_name(ScriptStringNew((std::string(Room1Literals::kSeatMarker) + std::to_string(i)).c_str()).Get());
        room->seats.emplace_back(seat);
        // A lower seat's side chips land at the layout's place for them: from the same anchor as
        // the main bet's, the side spot lies where the pot stands.
        const float* side = kRoom3SideChipsLanding[i];
        api::Vector3 shift{ 0.0f, 0.0f, 0.0f };
        if (side[0] != 0.0f || side[1] != 0.0f)
        {
            const api::Vector3 main = MainBetChipSpot(i), sideSpot = SideBetChipSpot(i);
            shift = api::Vector3{ side[0] - kRoom3ChipsLandingX[i] - (sideSpot.x - main.x), side[1] - kRoom3ChipsLandingY[i] - (sideSpot.y - main.y), 0.0f };
        }
        room->sideSpotShifts.push_back(shift);
    }

    // The room's texts: its info line and limits under the chat line, right of the player's
    // avatar (the interface's own, which closing the wallet shows again in the upper left corner),
    // the history below them, the round and the pot over the felt, the count-down with its label.
    const auto corner = [canvas](const char* name, const float (&at)[4], int32_t size, Kit::Colour colour, bool bold) {
        return Kit::AddText(Kit::Node(name, canvas, Kit::Place{ 0.0f, 1.0f, at[0], at[1], at[2], at[3] }).Get(), "", kit::Style(size, colour, bold, 3));
    };
    room->roomInfoText = corner("RoomInfo", kRoom3InfoLines[0], 16, Kit::kGold, true);
    room->minBetText = corner("MinBet", kRoom3InfoLines[1], 11, Kit::kTextMuted, false);
    room->maxBetText = corner("MaxBet", kRoom3InfoLines[2], 11, Kit::kTextMuted, false);
    room->historyFirstText = kit::Line(canvas, "HistoryFirst", -90.0f, 60.0f, 10, Kit::kTextMuted, false);
    room->historySecondText = kit::Line(canvas, "HistorySecond", -150.0f, 60.0f, 10, Kit::kTextMuted, false);
    room->roundText = Kit::AddText(Kit::Node("Round", felt.Get(), Kit::Centre(0.0f, 70.0f, 140.0f, 18.0f)).Get(), "", kit::Style(12, Kit::kTextMuted, true));
    ScriptRef<api::GameObject> pot = Kit::Node("Pot", felt.Get(), Kit::Centre(0.0f, 40.0f, 120.0f, 24.0f));
    Kit::AddImage(pot.Get(), Kit::kPlate);
    room->potText = Kit::AddText(Kit::FillNode("Amount", pot.Get(), 2.0f).Get(), R3::kZeroAmountText, kit::Style(14, Kit::kGold, true));
    room->potPlate = pot;
    room->countdownText = Kit::AddText(Kit::Node("Countdown", felt.Get(), Kit::Centre(0.0f, 0.0f, 80.0f, 40.0f)).Get(), "", kit::Style(28, Kit::kGold, true));
    Kit::AddText(Kit::Node("Label", room->countdownText->get_gameObject().Get(), Kit::Centre(0.0f, -26.0f, 160.0f, 16.0f)).Get(), "",
                 kit::Style(11, Kit::kText, false));
    room->countdownText->get_gameObject()->SetActive(false);

    // The player's own line and balance, the sound switch, the info bubble.
    room->balanceText = kit::AmountPlate(canvas, "Balance", Kit::kIconCoin);
    kit::SoundButton(canvas, room.Get(), "ToggleSound", room->soundOnIcon, room->soundOffIcon);
    // Named as the routed buttons' sound button, so the key-driven device toggles it too.
    room->soundOffIcon->get_transform()->get_parent()->get_gameObject()->set_name(ScriptStringNew(Room1Literals::kButtonNames[1]).Get());
    // The own line ends short of the turn buttons' row beside it: the name over the own figure
    // (the balance plate's, laid into the line: alone the line showed a name and no figure).
    ScriptRef<api::GameObject> own = Kit::Node("Own", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 10.0f, 150.0f, 44.0f });
    Kit::AddImage(own.Get(), Kit::kPlate);
    room->playerNameText = Kit::AddText(Kit::Node("Name", own.Get(), Kit::Place{ 0.0f, 1.0f, 10.0f, -4.0f, 130.0f, 16.0f }).Get(), "", kit::Style(12, Kit::kText, true, 3));
    LayAmountPlateIntoOwnLine(room->balanceText.Get(), own.Get(), Kit::Place{ 0.0f, 0.0f, 14.0f, 12.0f, 142.0f, 20.0f });
    // The profile the routed profile button shows is the own line itself, which it writes again
    // from the registry; the button lies over the line and draws nothing.
    ScriptRef<TableViewB> profile = Kit::FillNode(Room1Literals::kProfileObject, own.Get())->AddComponent<TableViewB>();
    profile->infoNameText = room->playerNameText;
    profile->infoBalanceText = room->balanceText;
    Kit::FillNode(Room1Literals::kButtonNames[3], own.Get())->AddComponent<ui::Button>();
    // The info text runs through the bubble's masked viewport between the chat line and the sound
    // switch: the server's lines are wider than any plate the top leaves room for.
    // Its passes run within the field (the line's rectangle follows its words): measured from the
    // field's place on this screen-sized canvas, the line spent most of each pass out of sight and
    // the field stood empty.
    room->infoBubble = kit::NoticeBubble(canvas, kit::BubbleLook{ "InfoBubble", Kit::Place{ 0.5f, 1.0f, 13.0f, -16.0f, 154.0f, 22.0f }, Kit::kPlate, Kit::kText, true });
    // The line runs in from the right edge toward the left, its start first, as the tables'
    // tickers run: the other way its end came in first and its start was always the part cut off
    // at the edge.
    room->infoBubble->direction = 2;
    ScriptRef<api::GameObject> special = Kit::Node("Special", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -70.0f, 60.0f, 44.0f });
    Kit::AddImage(special.Get(), Kit::kGameEmblems[0]);
    room->specialKindObject = kit::Hidden(special);

    // The turn: the own-turn mark and the two turn buttons, the leave button beside them.
    ScriptRef<api::GameObject> turn = Kit::Node("OwnTurn", canvas, Kit::Place{ 0.5f, 0.0f, 0.0f, 70.0f, 180.0f, 18.0f });
    Kit::AddText(turn.Get(), "", kit::Style(12, Kit::kGold, true));
    room->turnMarker = kit::Hidden(turn);
    room->actionButton = S::Action(canvas, "TurnAction", kRoom3TurnButtonsX[0], "room3_turn_action", room.Get(), "SendTurnAction");
    room->actionButton->set_interactable(false);
    room->endTurnButton = S::Action(canvas, "EndTurn", kRoom3TurnButtonsX[1], "room3_end_turn", room.Get(), "SendEndTurn");
    room->endTurnButton->set_interactable(false);
    room->leaveButton = S::Action(canvas, "LeaveSeat", kRoom3TurnButtonsX[2], "room3_leave_seat", room.Get(), "LeaveSeat");
    room->leaveButton->set_interactable(false);

    // The winner panel over the felt with its text.
    ScriptRef<api::GameObject> winner = Kit::Node("Winner", felt.Get(), Kit::Centre(0.0f, 0.0f, kRoom3WinnerPanel[0], kRoom3WinnerPanel[1]));
    Kit::AddImage(winner.Get(), Kit::kPanel);
    Kit::AddText(Kit::FillNode(R3::kWinnerTextChild, winner.Get(), 4.0f).Get(), "", kit::Style(16, Kit::kGold, true));
    room->winnerPanel = kit::Hidden(winner);

    // The chat: the quick line at the top, right of the avatar's corner and clear of the seats and
    // the felt, its send button beside it (a line goes to the room, and the room's echo shows it
    // over the sender's seat). The desktop's field lies over the line, hidden until the chat
    // button beside the line (shown on the desktop platforms only) opens it; Return in it sends.
    ScriptRef<api::GameObject> chat = Kit::Node("ChatPanel", canvas, Kit::Place{ 0.0f, 1.0f, kRoom3InfoLines[0][0], -10.0f, 174.0f, 34.0f });
    room->quickChatInput = Kit::AddField(chat.Get(), "QuickChat", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 122.0f, 30.0f }, "table_chat", Kit::kIconChat, false);
    Kit::OnClick(Kit::AddButton(chat.Get(), "Send", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 48.0f, 30.0f }, Kit::kButtonGold, "table_send",
                                kit::Style(11, Kit::kTextOnGold, true)).Get(),
                 room.Get(), "SendQuickChat");
    room->chatInput = Kit::AddField(chat.Get(), "DesktopChat", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 174.0f, 30.0f }, "table_chat", Kit::kIconChat, false);
    room->chatInput->get_gameObject()->SetActive(false);
    ScriptRef<ui::Button> desktopChat = Kit::AddIconButton(chat.Get(), "DesktopChatButton", Kit::Place{ 1.0f, 0.5f, 34.0f, 0.0f, 30.0f, 30.0f }, Kit::kIconChat);
    Kit::OnClick(desktopChat.Get(), room.Get(), "ToggleChatInput");
    desktopChat->get_gameObject()->SetActive(roomsteps::OnDesktop());

    // The parts the room copies from: the card atlas (and the dealer's hidden card), the card.
    ScriptRef<api::GameObject> atlas = Kit::Node("CardAtlas", parts.Get(), Kit::Centre(0.0f, 0.0f, 72.0f, 100.0f));
    Kit::AddCardFaces(atlas.Get(), dealsteps::KitCardDealtName);
    Kit::AddImage(Kit::Node(GameLiterals::DealEffects::ChildHiddenCardFace, atlas.Get(), Kit::Centre(0.0f, 0.0f, 72.0f, 100.0f)).Get(), Kit::kCardBack);
    room->cardFaces = atlas;
    room->cardPrefab = Kit::Node("Card", parts.Get(), Kit::Centre(0.0f, 0.0f, kit::kSeatCard[0], kit::kSeatCard[1]));
    Kit::AddImage(room->cardPrefab.Get(), Kit::kCardBack);
    ScriptRef<api::GameObject> deal = Kit::Node("Deal", felt.Get(), Kit::Centre(places[size_t(RoomController3::DealerSeat)].x, places[size_t(RoomController3::DealerSeat)].y, 1.0f, 1.0f));
    room->cardDealView = deal->AddComponent<Room3CardDealer>();
    room->cardDealView->cardPrefab = room->cardPrefab;
    deal->SetActive(false);

    room->betPanel = S::BetPanel(root, canvas, felt.Get(), parts.Get());
    // The exit dialog the routed dialog buttons reach, its open button above the own line.
    room->roomDialog = kit::RoomExitDialog(canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 56.0f, 34.0f, 34.0f });
    // The room's menu button beside it.
    room->menuAnimator = BuildRoomMenuButton(canvas, room.Get(), Kit::Place{ 0.0f, 0.0f, 50.0f, 56.0f, 34.0f, 34.0f });
    // The key-driven device's idle stop over the menu button: selected, it runs nothing.
    Kit::FillNode(Room1Literals::kButtonNames[2], room->menuAnimator->get_gameObject().Get())->AddComponent<ui::Selectable>();
    root->SetActive(wasActive);
    return room.Get();
}

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together. A scene opened without the sign-in before it has no texts loaded.
// The wallet panel goes over the room, closed; its open button stands below the balance (the
// upper left holds the room's lines).
void Room3Scene::Start()
{
    namespace api = OrvexEngine;
    if (!Localization::CurrentTable)
        ResourceUtil::LoadLocalization();
    ScriptRef<api::GameObject> canvas = Kit::PrepareCanvas(kRoom3CanvasName);
    api::GameObject* self = get_gameObject().Get();
    api::GameObject* parent = canvas ? canvas.Get() : self;
    room = BuildRoom3Screen(self, parent);
    wallet = BuildWalletPanel(parent, false);
    ScriptRef<api::Transform> opener = parent->get_transform()->Find(ScriptStringNew(WalletLiterals::kButtonOpen).Get());
    ScriptRef<api::RectTransform> place = opener ? opener->get_gameObject()->GetComponent<api::RectTransform>() : nullptr;
    if (!place)
        RaiseNullReferenceError();
    const api::Vector2 corner(1.0f, 1.0f);
    place->set_anchorMin(corner);
    place->set_anchorMax(corner);
    place->set_pivot(corner);
    place->set_anchoredPosition(api::Vector2(kRoom3WalletOpener[0], kRoom3WalletOpener[1]));
    place->set_sizeDelta(api::Vector2(kRoom3WalletOpener[2], kRoom3WalletOpener[2]));
}

void RegisterRoom3SceneClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "Room3Scene") != nullptr)
        return;
    ScriptClass* scene = api::RegisterScriptClassOf<Room3Scene>(image, "", "Room3Scene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<Room3Scene, &Room3Scene::Start>(scene, "Start");
}
} // namespace Game
