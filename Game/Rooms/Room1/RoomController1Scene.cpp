#include "Game/Rooms/Room1/RoomController1Scene.h"

#include "Game/Tables/Shared/TableExits.h"

#include "Content/Scripts/ContentGameScreens.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Network/ConnectionHandOver.h"
#include "Game/Rooms/Shared/BetAmountView.h"
#include "Game/Rooms/Shared/CardRowFit.h"
#include "Game/Rooms/Shared/CardRowPlace.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Rooms/Room1/Room1CardDealer.h"
#include "Game/Rooms/Room5/RoomController5Scene.h"
#include "Game/Tables/Shared/SeatChipsFigure.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Core/Button.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <string>
#include <thread>

namespace Game
{
float Room1RowX(int32_t index) { return CardRowStartX(kRoom1SeatPlaces[index][0], 0.0f, kRoom1RowReach, kRoom1RowBound); }

float Room1RowLastX(int32_t index)
{
    // Two seats' rows lie level when any of their rows (the second hand's above the first's)
    // share a height.
    const float levelWithin = kRoom1RowSize[1] + (kRoom1SecondRowY - kRoom1RowY);
    const float rowAt = kRoom1SeatPlaces[index][0] + Room1RowX(index);
    // Within the narrower window's screen, as five cards are (Room1RowX): a sixth card stepped on
    // past the right seats' fifth ran off it.
    float last = kRoom1RowBound - kRoom1Card[0] / 2.0f - rowAt;
    for (int32_t other = 0; other < kRoom1SeatCount; ++other)
    {
        const float otherAt = kRoom1SeatPlaces[other][0] + Room1RowX(other);
        if (other == index || otherAt <= rowAt || std::abs(kRoom1SeatPlaces[other][1] - kRoom1SeatPlaces[index][1]) >= levelWithin)
            continue;
        last = std::min(last, otherAt + kRoom1OpeningCardX - kRoom1Card[0] - kRoom1RowGap - rowAt);
    }
    return last;
}

namespace room1scene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
using tablescenekit::Hidden;
using tablescenekit::Style;
using tablescenekit::TextPlate;

// A plate whose text is two levels down (the room's bet node: plate, frame, amount).
ScriptRef<api::GameObject> DeepTextPlate(const char* name, api::GameObject* parent, const Kit::Place& place, const Kit::TextStyle& style)
{
    ScriptRef<api::GameObject> plate = Kit::Node(name, parent, place);
    Kit::AddImage(plate.Get(), Kit::kPlate);
    Kit::AddText(Kit::FillNode("Amount", Kit::FillNode("Frame", plate.Get()).Get(), 2.0f).Get(), "", style);
    return plate;
}

// One seat: the kit's seat with the room's parts: both hands' card rows, the two hand values, the
// bet node, the result and the turn mark.
SeatView* Seat(api::GameObject* parent, int32_t index, const tablescenekit::ChipParts& chips)
{
    const api::Vector3 at{ kRoom1SeatPlaces[index][0], kRoom1SeatPlaces[index][1], 0.0f };
    tablescenekit::SeatLook look;
    look.cards = 0; // the rows take the dealt cards
    look.timerNode = true;
    const api::Vector3 toward = tablescenekit::TowardCentre({ at })[0];
    SeatView* seat = tablescenekit::Seat(parent, index, at, toward, chips, look);
    api::GameObject* node = seat->get_gameObject().Get();
    const float rowX = Room1RowX(index);
    seat->cardRowA = Kit::Node("RowA", node, Kit::Centre(rowX, kRoom1RowY, kRoom1RowSize[0], kRoom1RowSize[1]));
    seat->cardRowB = Kit::Node("RowB", node, Kit::Centre(rowX, kRoom1SecondRowY, kRoom1RowSize[0], kRoom1RowSize[1]));
    RegisterCardRowFitClass();
    for (api::GameObject* row : { seat->cardRowA.Get(), seat->cardRowB.Get() })
    {
        ScriptRef<CardRowFit> fit = row->AddComponent<CardRowFit>();
        fit->restX = rowX;
        fit->firstX = kRoom1OpeningCardX;
        fit->lastX = Room1RowLastX(index);
    }
    // The hand values on the plate's left end, over the avatar's side, the first hand's lower:
    // beside the plate's upper corners they lay over the rows' first and third cards, and at the
    // screen's edge seats no room is left beside the plate. Where the dealer shows no plate (over
    // the older client) his value stands there under his cards: left of them it met the header's
    // balance line.
    for (int32_t hand = 0; hand < 2; ++hand)
    {
        const Kit::Place place{ 0.0f, 0.5f, 0.0f, kRoom1HandValueY[hand], kRoom1HandValueSize[0], kRoom1HandValueSize[1] };
        seat->labelledMarkers[hand] = Hidden(TextPlate(hand == 0 ? "Value" : "SplitValue", node, place, Style(13, Kit::kGold, true)));
    }
    api::Object::DestroyImmediate(seat->betLabel.Get());
    const float* spot = kRoom1BetSpots[index];
    seat->betLabel = Hidden(DeepTextPlate("Bet", node, Kit::Centre(spot[0] - at.x, spot[1] - at.y - 16.0f, 70.0f, 20.0f), Style(12, Kit::kGold, true)));
    // The seat's chips live in the table's space, shifted so that the room's chip point of the seat
    // (RoomController1::SeatChipTarget) lands on its bet spot: a bet's chips then lie there, and
    // a flight aimed at a seat's or the dealer's place (which the room gives in the table's space,
    // taking the chips' parent's place off it) lands on that place.
    const api::Vector3 point = RoomController1::SeatChipTarget(index);
    ScriptRef<api::GameObject> anchor =
        Kit::Node(("Seat" + std::to_string(index) + "Chips").c_str(), parent, Kit::Centre(spot[0] - point.x, spot[1] - point.y, 20.0f, 20.0f));
    ScriptRef<api::Transform> kitAnchor = seat->chipStack->get_transform()->get_parent();
    seat->chipStack->get_transform()->SetParent(anchor->get_transform().Get(), false);
    api::Object::DestroyImmediate(kitAnchor->get_gameObject().Get());
    // The insurance chips over the bet's spot, in a container of their own the round's reset
    // empties with the bet's.
    seat->insuranceChipContainer = Kit::Node("InsuranceChips", anchor.Get(), Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    // The result popup's badge and its figure, captioned ("2,000 won"), lie one level down: the
    // badge shows only with a figure (roomcontroller1::ShowFigureBadge).
    ScriptRef<api::GameObject> result = Kit::Node("Result", node, Kit::Centre(0.0f, -34.0f, tablescenekit::kPayoutCaptionWidth, 18.0f));
    ScriptRef<api::GameObject> badge = Kit::FillNode(kRoom1ResultBadge, result.Get());
    Kit::AddImage(badge.Get(), Kit::kBadge, Kit::kGold);
    seat->resultText =
        Kit::AddText(Kit::Node("Text", badge.Get(), Kit::Centre(0.0f, 0.0f, tablescenekit::kPayoutCaptionWidth - 8.0f, 18.0f)).Get(), "", Style(12, Kit::kTextOnGold, true));
    tableparts::CaptionFigure(seat->resultText.Get(), tablescenekit::kPayoutCaptionKey, tablescenekit::kPayoutCaptionWidth - 8.0f);
    badge->SetActive(false);
    seat->resultObject = Hidden(result);
    ScriptRef<api::GameObject> turn = Kit::FillNode("Turn", node, -4.0f);
    Kit::AddImage(turn.Get(), Kit::kBadge, Kit::kGold);
    turn->get_transform()->SetAsFirstSibling();
    seat->turnHighlight = Hidden(turn);
    // The bust and 21 badges, which the card dealer plays when a dealt card breaks 21 or makes
    // it, stand below the plate (kRoom1SeatBadge), the name and the chips in view.
    const char* badges[2][2] = { { "Bust", "room3_bust" }, { "TwentyOne", "room1_twenty_one" } };
    for (int32_t b = 0; b < 2; ++b)
    {
        ScriptRef<api::GameObject> badge = Kit::Node(badges[b][0], node, Kit::Centre(b == 0 ? -kRoom1SeatBadge[0] : kRoom1SeatBadge[0], kRoom1SeatBadge[1], kRoom1SeatBadge[2], kRoom1SeatBadge[3]));
        Kit::AddImage(badge.Get(), Kit::kBadge, b == 0 ? Kit::Colour{ 0.78f, 0.22f, 0.2f, 1.0f } : Kit::kGold);
        Kit::AddLabel(Kit::FillNode("Text", badge.Get(), 2.0f).Get(), badges[b][1], Style(11, b == 0 ? Kit::kText : Kit::kTextOnGold, true));
        (b == 0 ? seat->bustAnimator : seat->total21Animator) = badge->AddComponent<api::Animator>();
        Hidden(badge);
    }
    return seat;
}

ScriptRef<ui::Button> ActionButton(api::GameObject* bar, const char* name, float x, const char* frame, const char* key, ScriptObject* room, const char* method)
{
    ScriptRef<ui::Button> button = Kit::AddButton(bar, name, Kit::Place{ 0.0f, 0.5f, x, 0.0f, 74.0f, 38.0f }, frame, key, Style(13, Kit::kText, true));
    Kit::OnClick(button.Get(), room, method);
    return button;
}
} // namespace room1scene

RoomController1* BuildRoom1Screen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace rs = room1scene;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace TCL = GameLiterals::TableControllers;
    const bool wasActive = root->get_activeSelf();
    // The controller's references are wired before its start-up runs.
    root->SetActive(false);
    ScriptRef<RoomController1> room = root->AddComponent<RoomController1>();
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    parts->SetActive(false);
    // The dealt cards' pool, and the pools the seats' chips take in a scene of this name (a bet
    // or insurance moves chips from them).
    for (const char* pool : { TCL::PoolDealtCards, TCL::PoolTableCards, TCL::PoolChipsB })
        GameKits::PoolRegistry::Create(Kit::Node(pool, root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), pool);
    const tablescenekit::ChipParts chips = tablescenekit::AddChipParts(parts.Get());

    ScriptRef<api::GameObject> felt = tablescenekit::Table(canvas);
    // A free seat's button asks for it by its number.
    for (int32_t i = 0; i < kRoom1SeatCount; ++i)
    {
        room->seats.emplace_back(rs::Seat(felt.Get(), i, chips));
        tablescenekit::OnClickWithSeat(room->seats.back()->sitButton.Get(), room.Get(), "RequestSeat", i + 1);
    }

    // The card faces by the dealt names, the face-down one beside them; the pooled card; the
    // dealer that lays and flies them, over the felt's centre.
    ScriptRef<api::GameObject> faces = Kit::Node("CardFaces", parts.Get(), Kit::Centre(0.0f, 0.0f, Kit::kCardSize[0], Kit::kCardSize[1]));
    // The room's codes count a suit's ranks from the ace (code mod 13: 0 the ace, 1 the two ... 12
    // the king), the kit's from the two (1) to the ace (13): each kit face is named as the code
    // whose card it shows.
    Kit::AddCardFaces(faces.Get(), dealsteps::KitCardDealtName);
    Kit::AddImage(Kit::Node(GameLiterals::DealEffects::ChildHiddenCardFace, faces.Get(), Kit::Centre(0.0f, 0.0f, Kit::kCardSize[0], Kit::kCardSize[1])).Get(),
                  Kit::kCardBack);
    room->cardFaces = faces;
    room->cardPrefab = Kit::Node("Card", parts.Get(), Kit::Centre(0.0f, 0.0f, kRoom1Card[0], kRoom1Card[1]));
    Kit::AddImage(room->cardPrefab.Get(), Kit::kCardBack);
    ScriptRef<api::GameObject> dealerNode = Kit::Node("CardDealer", felt.Get(), Kit::Centre(0.0f, 60.0f, 1.0f, 1.0f));
    room->cardDealer = dealerNode->AddComponent<Room1CardDealer>();
    room->cardDealer->cardPrefab = room->cardPrefab;

    // The room's lines at the upper left; the round, the bet countdown and the balance at the right.
    // The room shows the player header's balance line there (the account's chips): the name
    // above it, the other lines below it, so neither covers the other.
    const float belowHeader = -(kContentHeaderBalanceTop + kContentHeaderBalanceHeight + 3.0f);
    room->roomNameText = tablescenekit::Line(canvas, "RoomName", -12.0f, 18.0f, 16, Kit::kGold, true);
    room->minBetText = tablescenekit::Line(canvas, "MinBet", belowHeader, 16.0f, 11, Kit::kText, false);
    room->maxBetText = tablescenekit::Line(canvas, "MaxBet", belowHeader - 16.0f, 16.0f, 11, Kit::kText, false);
    // The player's name line is written but not drawn: bare under the limits it read as nothing,
    // and her name stands on her seat's plate and in the header.
    room->playerNameText = tablescenekit::Line(canvas, "PlayerName", belowHeader - 32.0f, 16.0f, 11, Kit::kTextMuted, false);
    room->playerNameText->get_gameObject()->SetActive(false);
    room->infoColumnTextA = Kit::AddText(Kit::Node("InfoA", canvas, Kit::Place{ 0.0f, 0.0f, 12.0f, 100.0f, 120.0f, 70.0f }).Get(), "", rs::Style(10, Kit::kTextMuted, false, 3));
    room->infoColumnTextB = Kit::AddText(Kit::Node("InfoB", canvas, Kit::Place{ 0.0f, 0.0f, 136.0f, 100.0f, 120.0f, 70.0f }).Get(), "", rs::Style(10, Kit::kTextMuted, false, 3));
    room->balanceText = tablescenekit::AmountPlate(canvas, "Balance", Kit::kIconCoin);
    // The plate's figure is the account's: its caption says so inside the plate, shown with it.
    ScriptRef<api::GameObject> balanceCaption = Kit::Node(tableparts::kBalanceCaptionName, room->balanceText->get_transform()->get_parent()->get_gameObject().Get(),
                                                          Kit::Place{ 0.0f, 0.5f, 32.0f, 0.0f, 60.0f, 22.0f });
    Kit::AddLabel(balanceCaption.Get(), tablescenekit::kBalanceCaptionKey, rs::Style(12, Kit::kTextMuted, false, 3));
    balanceCaption->SetActive(false);
    room->roundNumberText = Kit::AddText(Kit::Node("Round", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -44.0f, 170.0f, 16.0f }).Get(), "", rs::Style(11, Kit::kTextMuted, false, 5));
    // A new round writes the line as its bare number: the caption before it names it then
    // (roomcontroller1::SetRoundLine). The line's rect follows its text from the right edge, so
    // the caption anchored to its left edge stands just before its first digit.
    room->roundNumberText->get_gameObject()->AddComponent<ui::ContentSizeFitter>()->set_horizontalFit(ui::ContentSizeFitter::FitMode::PreferredSize);
    constexpr float kRoundCaptionWidth = 60.0f, kRoundCaptionGap = 3.0f;
    ScriptRef<api::GameObject> roundCaption = Kit::Node(Room1Literals::kRoundLineCaption, room->roundNumberText->get_gameObject().Get(),
                                                        Kit::Place{ 0.0f, 0.5f, -(kRoundCaptionGap + kRoundCaptionWidth), 0.0f, kRoundCaptionWidth, 16.0f });
    // The caption is the word the round reply writes before its number ("Round "), without its space.
    Kit::AddText(roundCaption.Get(), std::string(Room1Literals::kRoundCaption, std::size(Room1Literals::kRoundCaption) - 2).c_str(), rs::Style(11, Kit::kTextMuted, false, 5));
    roundCaption->SetActive(false);
    // The seat's line is written but not shown: it is the own seat's chips, which the seat's
    // plate shows with their caption; at the upper right it stood bare, and over the older
    // client it kept the chips of the seating.
    room->seatInfoText = Kit::AddText(Kit::Node("SeatInfo", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -62.0f, 170.0f, 16.0f }).Get(), "", rs::Style(11, Kit::kGold, true, 5));
    room->seatInfoText->get_gameObject()->SetActive(false);
    room->betTimerText = Kit::AddText(Kit::Node("BetTimer", felt.Get(), Kit::Centre(0.0f, 10.0f, 60.0f, 26.0f)).Get(), "", rs::Style(18, Kit::kGold, true));
    Kit::AddText(Kit::Node("Caption", room->betTimerText->get_gameObject().Get(), Kit::Centre(0.0f, -20.0f, 200.0f, 16.0f)).Get(), "", rs::Style(11, Kit::kText, false));
    tablescenekit::SoundButton(canvas, room.Get(), "ToggleSound", room->effectsOnIcon, room->effectsOffIcon);
    room->extraPanel = rs::Hidden(Kit::Node("Extra", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -170.0f, 60.0f, 44.0f }));
    Kit::AddImage(room->extraPanel.Get(), Kit::kGameEmblems[0]);

    // The action bar at the bottom right (two cards A, stand B, insurance, split, double down),
    // the seated player's button at the bottom left.
    ScriptRef<api::GameObject> bar = Kit::Node("Actions", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 10.0f, 400.0f, 44.0f });
    room->twoCardButtonA = rs::ActionButton(bar.Get(), "ActionA", 2.0f, Kit::kButtonGreen, "room1_action_a", room.Get(), "SendActionA");
    room->twoCardButtonB = rs::ActionButton(bar.Get(), "ActionB", 82.0f, Kit::kButtonDark, "room1_action_b", room.Get(), "SendActionB");
    room->insuranceButton = rs::ActionButton(bar.Get(), "Insurance", 162.0f, Kit::kButtonDark, "room1_insurance", room.Get(), "SendActionC");
    room->splitButton = rs::ActionButton(bar.Get(), "Split", 242.0f, Kit::kButtonDark, "room1_split", room.Get(), "SendActionD");
    rs::ActionButton(bar.Get(), "DoubleDown", 322.0f, Kit::kButtonGold, "room1_double_down", room.Get(), "SendDoubleDown");
    room->actionPanel = rs::Hidden(bar);
    // The seated player's button stands him up through the tables' exit buttons (over the client
    // the room uses). It is interactable only while he holds a seat (dimmed by its disabled look
    // before), at the screen's lower left corner, left of the lower left seat's result under its
    // plate (further right the result lay over the button).
    ScriptRef<ui::Button> seated = Kit::AddButton(canvas, "Seated", Kit::Place{ 0.0f, 0.0f, kRoom1SeatedButton[0], kRoom1SeatedButton[1], kRoom1SeatedButton[2], kRoom1SeatedButton[3] },
                                                  Kit::kButtonDark, "room1_stand_up", rs::Style(13, Kit::kText, true));
    RegisterTableExitClasses();
    Kit::OnClick(seated.Get(), seated->get_gameObject()->AddComponent<TableExitButtons>().Get(), "StandUp");
    room->seatedButton = seated;

    // The winner banner over the felt, the notice bubble under the room's lines.
    ScriptRef<api::GameObject> banner = Kit::Node("Banner", felt.Get(), Kit::Centre(0.0f, 90.0f, 300.0f, 30.0f));
    Kit::AddImage(banner.Get(), Kit::kPlate);
    Kit::AddText(Kit::FillNode(Room1Literals::kBannerTextChild, banner.Get(), 2.0f).Get(), "", rs::Style(14, Kit::kGold, true));
    room->bannerObject = rs::Hidden(banner);
    room->noticeBubble = tablescenekit::NoticeBubble(canvas);
    BuildRoomBetPanel(canvas, Room1Literals::kBetPanel);

    // Under the room's lines at the upper left: the chat line with its send button (the room's
    // echo shows a line over the sender's seat), and below it the exit dialog's open button and
    // the room's menu button. The desktop's field lies over the chat line, hidden until its
    // toggle shows it; its end of editing sends.
    ScriptRef<api::GameObject> chat = Kit::Node("ChatPanel", canvas, Kit::Place{ 0.0f, 1.0f, kRoom1ChatLine[0], kRoom1ChatLine[1], kRoom1ChatLine[2], kRoom1ChatLine[3] });
    room->chatInput = Kit::AddField(chat.Get(), "Chat", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, kRoom1ChatLine[2] - 42.0f, kRoom1ChatLine[3] }, "table_chat",
                                    Kit::kIconChat, false);
    Kit::OnClick(Kit::AddButton(chat.Get(), "Send", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 38.0f, kRoom1ChatLine[3] }, Kit::kButtonGold, "table_send",
                                Style(11, Kit::kTextOnGold, true)).Get(),
                 room.Get(), "SendChat");
    room->chatInputAlt = Kit::AddField(chat.Get(), "DesktopChat", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, kRoom1ChatLine[2], kRoom1ChatLine[3] }, "table_chat",
                                       Kit::kIconChat, false);
    Kit::OnChange(room->chatInputAlt->get_onEndEdit().Get(), room.Get(), "SendChatAlt");
    room->chatInputAlt->get_gameObject()->SetActive(false);
    const auto square = [](const float (&at)[2]) { return Kit::Place{ 0.0f, 1.0f, at[0], at[1], kRoom1CornerButton, kRoom1CornerButton }; };
    // The dialog's hint folds out to the right of the menu button, clear of both buttons.
    const Kit::Place hint{ 0.0f, 1.0f, kRoom1MenuPlace[0] + kRoom1CornerButton + 8.0f, kRoom1MenuPlace[1] - 5.0f, 150.0f, 24.0f };
    room->roomDialog = tablescenekit::RoomExitDialog(canvas, square(kRoom1ExitPlace), &hint);
    room->menuAnimator = BuildRoomMenuButton(canvas, room.Get(), square(kRoom1MenuPlace));

    root->SetActive(wasActive);
    return room.Get();
}

ScriptRef<OrvexEngine::Animator> BuildRoomMenuButton(OrvexEngine::GameObject* canvas, ScriptObject* room, const Kit::Place& place)
{
    namespace api = OrvexEngine;
    ScriptRef<OrvexEngine::UI::Button> menu = Kit::AddIconButton(canvas, "MenuButton", place, Kit::kIconMenu);
    Kit::OnClick(menu.Get(), room, "ToggleMenu");
    ScriptRef<api::Animator> animator = menu->get_gameObject()->AddComponent<api::Animator>();
    if (ScriptRef<api::RuntimeAnimatorController> controller = api::Resources::Load<api::RuntimeAnimatorController>(ScriptStringNew(kRoomMenuController).Get()))
        animator->set_runtimeAnimatorController(controller.Get());
    return animator;
}

void BuildRoomBetPanel(OrvexEngine::GameObject* canvas, int32_t panelId)
{
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    using tablescenekit::Style;
    const tablescenekit::DialogParts parts = tablescenekit::DialogPanel(canvas, "BetPanel", 340.0f, 170.0f);
    ScriptRef<BetAmountView> view = parts.node->AddComponent<BetAmountView>();
    api::GameObject* window = parts.window.Get();
    // The amount's caption over it: a bare figure says nothing of what it counts. Both keep
    // between the window's top edge and the chips, clear of the close button at the corner.
    Kit::AddLabel(Kit::Node("AmountCaption", window, Kit::Centre(0.0f, 67.0f, 200.0f, 18.0f)).Get(), "room_bet_panel_caption", Style(12, Kit::kText, true));
    view->amountText = Kit::AddText(Kit::Node("Amount", window, Kit::Centre(0.0f, 44.0f, 200.0f, 26.0f)).Get(), "", Style(20, Kit::kGold, true));
    for (int32_t k = 0; k < 4; ++k)
    {
        const int32_t value = Kit::kChipValues[3 + k];
        ScriptRef<ui::Button> chip = Kit::AddIconButton(window, ("Chip" + std::to_string(value)).c_str(), Kit::Centre(-105.0f + 70.0f * float(k), 2.0f, 52.0f, 52.0f),
                                                        Kit::ChipPath(value));
        tablescenekit::OnClickWithSeat(chip->get_gameObject().Get(), view.Get(), "AddAmount", value);
        if (k == 0)
            view->firstControl = chip;
    }
    Kit::OnClick(Kit::AddIconButton(window, "Clear", Kit::Centre(-90.0f, -56.0f, 40.0f, 40.0f), Kit::kIconClose).Get(), view.Get(), "Clear");
    Kit::OnClick(Kit::AddIconButton(window, "Repeat", Kit::Centre(0.0f, -56.0f, 40.0f, 40.0f), Kit::kIconRefresh).Get(), view.Get(), "RepeatLast");
    Kit::OnClick(Kit::AddIconButton(window, "Confirm", Kit::Centre(90.0f, -56.0f, 40.0f, 40.0f), Kit::kIconCheck).Get(), view.Get(), "Confirm");
    Kit::OnClick(Kit::AddIconButton(window, "Close", Kit::Place{ 1.0f, 1.0f, -6.0f, -6.0f, 28.0f, 28.0f }, Kit::kIconClose).Get(), view.Get(), "Close");
    view->viewRoot = parts.root;
    tablescenekit::RegisterDialogPanel(parts, panelId, view.Get());
}

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together. A scene opened without the sign-in before it has no texts loaded.
void Room1Scene::Start()
{
    if (!Localization::CurrentTable)
        ResourceUtil::LoadLocalization();
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kRoom1CanvasName);
    OrvexEngine::GameObject* self = get_gameObject().Get();
    room = BuildRoom1Screen(self, canvas ? canvas.Get() : self);
    if (port > 0.0f)
    {
        RoomController1::UseNewerClient = false;
        StartCoroutine(SignInToLocalLobby(int32_t(port), "player", &signedIn));
    }
    else if (RoomController1::UseNewerClient)
        TakeOverNewerConnection();
}

// The lobby's join signed in and entered the room on the newer client and handed the client over:
// the scene's login flow takes it, and the room's kinds are in its reply table before the flow's
// first drain (the room itself registers them again as it starts, a frame later).
void Room1Scene::TakeOverNewerConnection()
{
    LoginFlow* flow = LoginFlow::FindInstance();
    if (flow == nullptr)
        return;
    if (ConnectionHandOver::Waiting() != nullptr)
        flow->Adopt(ConnectionHandOver::Take());
    if (IsAlive(room))
        room->RegisterNewerClientHandlers();
}

void Room1Scene::Update()
{
    if (port > 0.0f)
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
}

void RegisterRoom1SceneClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "Room1Scene") != nullptr)
        return;
    ScriptClass* scene = api::RegisterScriptClassOf<Room1Scene>(image, "", "Room1Scene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(scene, "port", ScriptTypeOf(ScriptGetCorlibClasses().single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&Room1Scene::port));
    ScriptAddVoidMethod<Room1Scene, &Room1Scene::Start>(scene, "Start");
    ScriptAddVoidMethod<Room1Scene, &Room1Scene::Update>(scene, "Update");
}
} // namespace Game
