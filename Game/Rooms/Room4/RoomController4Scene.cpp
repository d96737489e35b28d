#include "Game/Rooms/Room4/RoomController4Scene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/Rooms/Room3/RoomController3Scene.h"
#include "Game/Rooms/Shared/BetAmountView.h"
#include "Game/UIFramework/Components/GalleryView.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Rooms/Room1/RoomController1Scene.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Rooms/Room4/RoomController4Literals.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/OlderClient/TableControllerAScenes.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/Effects/PooledDealEffects.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Components/BuyInPanel.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Game
{
namespace room4scene
{
namespace kit = tablescenekit;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

ScriptRef<ui::Button> Press(api::GameObject* parent, const char* name, const Kit::Place& place, const char* frame, const char* key, ScriptObject* target,
                            const char* method)
{
    const Kit::TextStyle style = kit::Style(12, frame == Kit::kButtonGold ? Kit::kTextOnGold : Kit::kText, true);
    ScriptRef<ui::Button> button = Kit::AddButton(parent, name, place, frame, key, style);
    Kit::OnClick(button.Get(), target, method);
    return button;
}

// The room's part of a seat over the kit's seat: the card places over their backs, the side
// stack, the payout popup (its text the seat's payout text) and the round marker.
void AddRoomParts(SeatView& seat, TableViewB* info, float seatX, float seatY, bool house)
{
    api::GameObject* node = seat.get_gameObject().Get();
    // The faces a reveal shows lie over the backs the deal leaves.
    seat.cardBacks->get_transform()->SetAsFirstSibling();
    // A seat at the felt's left or right end (two stand there one over the other) shows its bet,
    // and at the round's end its payout, level with its plate past the plate's inner edge: toward
    // the centre and down, the bet lay over the plate (its own, or the name of the seat below),
    // and the payout below the plate over the lower seat's cards. A seat at the lower edge shows
    // its payout beside its plate too (under it, the lower left one's lay under the exit hint);
    // a seat at the top just below its plate, clear of it.
    const bool endSeat = std::abs(seatX) > kRoom4EndSeatX;
    const bool lowSeat = !endSeat && seatY < 0.0f;
    const float inward = seatX < 0.0f ? kRoom4EndSeatMarkX : -kRoom4EndSeatMarkX;
    if (endSeat)
        seat.betLabel->GetComponent<api::RectTransform>()->set_anchoredPosition(api::Vector2(inward, 0.0f));
    const api::Vector3 bet = seat.betLabel->get_transform()->get_localPosition();
    seat.extraNode2 = kit::Hidden(kit::TextPlate("Side", node, Kit::Centre(bet.x, bet.y - 22.0f, 70.0f, 20.0f), kit::Style(12, Kit::kText, true)));
    // The figure says what it is: a player's is what the house paid back, the stake with the win
    // (beside the winner line's win alone it read as a wrong amount), the house's what it
    // collected. Its caption stands over it within the popup: outside it, the seat's bet chips
    // or the next seat's caption lay over it. The popup is no higher than the gap between an end
    // seat's plate and the cards of the seat below.
    const bool beside = endSeat || lowSeat;
    const float height = kRoom4PayoutCaptionHeight + 20.0f;
    ScriptRef<api::GameObject> popup = Kit::Node(
        "PayoutPopup", node, beside ? Kit::Centre(inward, 0.0f, kRoom4EndSeatPopupWidth, height) : Kit::Centre(0.0f, -27.0f - height / 2.0f, 90.0f, height));
    // On the seats' dark plate, the figure in the amounts' gold: on the red badge its dark
    // figure hardly read.
    Kit::AddImage(popup.Get(), Kit::kPlate);
    Kit::AddLabel(Kit::Node("Caption", popup.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -2.0f, kRoom4EndSeatPopupWidth - 6.0f, kRoom4PayoutCaptionHeight }).Get(),
                  house ? Room4Literals::kCollectedCaption : Room4Literals::kPaidCaption, kit::Style(9, Kit::kText, false));
    seat.payoutText = Kit::AddText(Kit::Node("Text", popup.Get(), Kit::Place{ 0.5f, 0.0f, 0.0f, 1.0f, kRoom4EndSeatPopupWidth - 6.0f, 17.0f }).Get(), "",
                                   kit::Style(12, Kit::kGold, true));
    seat.resultObject = kit::Hidden(popup);
    ScriptRef<api::GameObject> round = Kit::Node("RoundMarker", node, Kit::Place{ 1.0f, 0.5f, 4.0f, 0.0f, 18.0f, 18.0f });
    Kit::AddImage(round.Get(), Kit::kIconStar, Kit::kGold);
    seat.extraBadge = kit::Hidden(round);
    seat.infoView = ScriptRef<TableViewB>(info);
}

// The seat information popup every seat shows its player in (the tables' popup).
ScriptRef<TableViewB> SeatInfo(api::GameObject* canvas) { return kit::SeatInfoPopup(canvas); }

// The bet rows at the felt's centre, free (index -1) and hidden until a round uses them.
ScriptRef<api::GameObject> BetRows(api::GameObject* felt)
{
    ScriptRef<api::GameObject> rows = Kit::Node("BetRows", felt, Kit::Centre(0.0f, -20.0f, 240.0f, 72.0f));
    for (int32_t r = 0; r < 3; ++r)
    {
        ScriptRef<api::GameObject> node = Kit::Node(("BetRow" + std::to_string(r)).c_str(), rows.Get(), Kit::Centre(0.0f, 24.0f - 24.0f * float(r), 120.0f, 22.0f));
        Kit::AddImage(node.Get(), Kit::kPlate);
        ScriptRef<Room4BetRowView> row = node->AddComponent<Room4BetRowView>();
        row->chipContainer = Kit::Node("Chips", node.Get(), Kit::Place{ 0.0f, 0.5f, 4.0f, 0.0f, 20.0f, 20.0f });
        row->amountText = Kit::AddText(Kit::Node("Amount", node.Get(), Kit::Place{ 0.0f, 0.5f, 28.0f, 0.0f, 86.0f, 20.0f }).Get(), Room4Literals::kZeroAmountText,
                                       kit::Style(12, Kit::kGold, true, 3));
        node->SetActive(false);
    }
    return rows;
}

// The bar shown while the player holds a seat: the three bet options with their amounts, the
// bet and the leave.
ScriptRef<api::GameObject> SeatedBar(api::GameObject* canvas, RoomController4* room)
{
    ScriptRef<api::GameObject> bar = Kit::Node("Seated", canvas, Kit::Place{ 0.5f, 0.0f, 0.0f, 30.0f, 400.0f, 40.0f });
    Kit::AddImage(bar.Get(), Kit::kPanel);
    ScriptRef<ui::Toggle>* toggles[3] = { &room->optionToggle1, &room->optionToggle2, &room->optionToggle3 };
    for (int32_t k = 0; k < 3; ++k)
        *toggles[k] = kit::Switch(bar.Get(), Room4Literals::kButtonNames[8 + k], Kit::Centre(kRoom4OptionX[k], 0.0f, 66.0f, 24.0f), nullptr, kRoom4OptionAmounts[k]);
    Press(bar.Get(), "Bet", Kit::Centre(70.0f, 0.0f, 80.0f, 30.0f), Kit::kButtonGold, "room4_bet", room, "ConfirmBetOption");
    Press(bar.Get(), "Leave", Kit::Centre(154.0f, 0.0f, 72.0f, 30.0f), Kit::kButtonDark, "room4_leave", room, "LeaveSeat");
    return kit::Hidden(bar);
}

// Panel 11, the buy-in a free seat's tap opens in mode 3: the own amount, the minimum and the
// room's third figure over the amount field (the own amount written in at opening), buy and
// close.
void BuyInDialog(api::GameObject* canvas)
{
    const kit::DialogParts parts = kit::DialogPanel(canvas, "BuyInPanel", 300.0f, 190.0f);
    ScriptRef<BuyInPanel> view = parts.node->AddComponent<BuyInPanel>();
    api::GameObject* window = parts.window.Get();
    view->amountAText = Kit::AddText(Kit::Node("Balance", window, Kit::Centre(0.0f, 68.0f, 260.0f, 20.0f)).Get(), "", kit::Style(15, Kit::kGold, true));
    Kit::AddLabel(Kit::Node("MinimumLabel", window, Kit::Centre(-70.0f, 44.0f, 110.0f, 16.0f)).Get(), "tablebuyin_min_caption", kit::Style(11, Kit::kTextMuted, false));
    Kit::AddLabel(Kit::Node("MinimumBetLabel", window, Kit::Centre(70.0f, 44.0f, 110.0f, 16.0f)).Get(), "room4_min_bet_caption", kit::Style(11, Kit::kTextMuted, false));
    view->minimumText = Kit::AddText(Kit::Node("Minimum", window, Kit::Centre(-70.0f, 26.0f, 110.0f, 18.0f)).Get(), "", kit::Style(13, Kit::kText, true));
    view->amountDText = Kit::AddText(Kit::Node("MinimumBet", window, Kit::Centre(70.0f, 26.0f, 110.0f, 18.0f)).Get(), "", kit::Style(13, Kit::kText, true));
    view->amountField = Kit::AddField(window, "Amount", Kit::Centre(0.0f, -8.0f, 200.0f, 30.0f), "table_amount", "", false);
    view->popupTarget = view->amountField;
    Kit::OnChange(view->amountField->get_onEndEdit().Get(), view.Get(), "OnAmountEdited");
    Kit::OnClick(Kit::AddIconButton(window, "Buy", Kit::Centre(50.0f, -60.0f, 40.0f, 40.0f), Kit::kIconCheck).Get(), view.Get(), "OnBuy");
    Kit::OnClick(Kit::AddIconButton(window, "Close", Kit::Centre(-50.0f, -60.0f, 40.0f, 40.0f), Kit::kIconClose).Get(), view.Get(), "OnClose");
    view->dialogRoot = parts.root;
    kit::RegisterDialogPanel(parts, Room4Literals::kBuyInPanel, view.Get());
}

} // namespace room4scene

bool EnterRoom4(const std::string& roomName, const TableRecord4& room)
{
    // The name the kind-4 join sends: the server's room 4 rooms are named by it.
    if (roomName.empty() || RoomJoinFlowSupport::NormaliseName(roomName, false, false).rfind(Room4Literals::kRoomLabelText, 0) != 0)
        return false;
    LobbyController::RoomMode = 2;
    auto state = std::make_shared<RoomInfo>();
    state->minBuyIn = room.amountA;
    state->maxBuyIn = room.amountB;
    state->minBet = room.amountC;
    state->seatCountText = room.maxPlayers;
    NetworkEvents* network = NetworkEvents::GetInstance();
    network->RoomInfo = state;
    network->RoomCaption = roomName;
    // The bet entry checks its bets against the room's settings and sends none without them:
    // the server's details carry the room's limits (the first two settings).
    auto settings = std::make_shared<RoomSettings>();
    settings->Name = roomName;
    settings->FirstLow = room.settingA;
    settings->FirstHigh = room.settingB;
    network->Settings = settings;
    network->SettingsFromLobby = false;
    return true;
}

RoomController4* BuildRoom4Screen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace kit = tablescenekit;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace S = room4scene;
    namespace R4 = Room4Literals;
    namespace TCL = GameLiterals::TableControllers;
    const bool wasActive = root->get_activeSelf();
    // The controller's references are wired before its start-up runs.
    root->SetActive(false);
    ScriptRef<RoomController4> room = root->AddComponent<RoomController4>();
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    parts->SetActive(false);
    // The seats' chips (the room's pool) and the dealt cards (the deal's).
    for (const char* pool : { R4::kChipPoolName, TCL::PoolChipsB })
        GameKits::PoolRegistry::Create(Kit::Node(pool, root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), pool);
    const kit::ChipParts chips = kit::AddChipParts(parts.Get());
    ScriptRef<api::GameObject> felt = kit::Table(canvas);
    ScriptRef<TableViewB> info = S::SeatInfo(canvas);

    // The eight seats; a free seat's button asks for it (the seat's index).
    std::vector<api::Vector3> places;
    for (const auto& at : kRoom4SeatPlaces)
        places.push_back(api::Vector3{ at[0], at[1], 0.0f });
    const std::vector<api::Vector3> toward = kit::TowardCentre(places);
    kit::SeatLook look;
    look.cards = 2;
    look.valueBadge = true;
    for (int32_t i = 0; i < kRoom4SeatCount; ++i)
    {
        SeatView* seat = kit::Seat(felt.Get(), i, places[size_t(i)], toward[size_t(i)], chips, look);
        S::AddRoomParts(*seat, info.Get(), places[size_t(i)].x, places[size_t(i)].y, i == RoomController4::BankerSeat);
        kit::OnClickWithSeat(seat->sitButton.Get(), room.Get(), "SeatClicked", i);
        // A tap on a taken seat's plate shows its player.
        ScriptRef<ui::Button> plate = seat->occupiedMarker->AddComponent<ui::Button>();
        plate->set_targetGraphic(seat->occupiedMarker->GetComponent<ui::Image>().Get());
        kit::OnClickWithSeat(seat->occupiedMarker.Get(), room.Get(), "SeatClicked", i);
        room->seats.emplace_back(seat);
    }
    // The dealer marker, in the space its places are given in, at the dealer's seat.
    ScriptRef<api::GameObject> markerSpace = Kit::Node("MarkerSpace", felt.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    markerSpace->get_transform()->set_localScale(api::Vector3{ kRoom4MarkerScale, kRoom4MarkerScale, 1.0f });
    room->dealerMarker = Kit::Node("DealerMarker", markerSpace.Get(), Kit::Centre(0.0f, 0.0f, 22.0f / kRoom4MarkerScale, 22.0f / kRoom4MarkerScale));
    Kit::AddImage(room->dealerMarker.Get(), Kit::kBadge, Kit::kGold);
    Kit::AddText(Kit::FillNode("Text", room->dealerMarker.Get()).Get(), "D", kit::Style(40, Kit::kTextOnGold, true));
    room->dealerMarker->get_transform()->set_localPosition(SeatMarkerPosition(RoomController4::BankerSeat));
    room->betRowContainer = S::BetRows(felt.Get());

    // The room's texts: its label and info line between the top seats (the shared header covers
    // the screen's top), the rules at the upper left below the header, the round, the pot, the
    // count-down and the result over the felt. The label stands below the rules' last line, whose
    // block reaches past the screen's middle (level with it, the label stood in the block).
    room->roomLabelText = Kit::AddText(Kit::Node("RoomLabel", felt.Get(), Kit::Centre(0.0f, 128.0f, 180.0f, 18.0f)).Get(), "", kit::Style(16, Kit::kGold, true));
    room->roomInfoText = Kit::AddText(Kit::Node("RoomInfo", felt.Get(), Kit::Centre(0.0f, 108.0f, 180.0f, 16.0f)).Get(), "", kit::Style(11, Kit::kText, false));
    // The rules' four lines end above the top seats' plates and buttons (from 62 down, their
    // last line ran under the upper left seat's "Sit here").
    room->rulesText = kit::Line(canvas, "Rules", -kRoom4RulesTop, 40.0f, 9, Kit::kTextMuted, false);
    room->roundText = Kit::AddText(Kit::Node("Round", felt.Get(), Kit::Centre(0.0f, 84.0f, 140.0f, 18.0f)).Get(), "", kit::Style(12, Kit::kTextMuted, true));
    // The pot's figure after its word on the plate: bare, "72" or "0" at the felt's middle said
    // nothing of what it counts.
    ScriptRef<api::GameObject> pot = Kit::Node("Pot", felt.Get(), Kit::Centre(0.0f, 58.0f, 120.0f, 24.0f));
    Kit::AddImage(pot.Get(), Kit::kPlate);
    Kit::AddLabel(Kit::Node("Caption", pot.Get(), Kit::Place{ 0.0f, 0.5f, 8.0f, 0.0f, 32.0f, 20.0f }).Get(), kRoom4PotCaptionKey,
                  kit::Style(11, Kit::kTextMuted, false, 3));
    room->potText = Kit::AddText(Kit::Node("Amount", pot.Get(), Kit::Place{ 0.0f, 0.5f, 42.0f, 0.0f, 74.0f, 20.0f }).Get(), R4::kZeroAmountText,
                                 kit::Style(14, Kit::kGold, true, 3));
    room->countdownText = Kit::AddText(Kit::Node("Countdown", felt.Get(), Kit::Centre(0.0f, 22.0f, 80.0f, 40.0f)).Get(), "", kit::Style(28, Kit::kGold, true));
    room->countdownText->get_gameObject()->SetActive(false);
    room->resultText = Kit::AddText(Kit::Node("Result", felt.Get(), Kit::Centre(0.0f, -64.0f, 260.0f, 36.0f)).Get(), "", kit::Style(13, Kit::kGold, true));
    room->resultText->get_gameObject()->SetActive(false);

    // The player's own line and balance, the sound, captures and menu buttons, the info bubble,
    // the special game kinds' emblem.
    room->balanceText = kit::AmountPlate(canvas, "Balance", Kit::kIconCoin);
    kit::SoundButton(canvas, room.Get(), "ToggleSound", room->soundOnIcon, room->soundOffIcon);
    // The own line ends short of the dealer seat's payout popup, which opens below that seat's
    // plate at its right.
    // The name over the own figure (the balance plate's, laid into the line: alone the line showed
    // a name and no figure), between the menu button below and the chat button above.
    constexpr float kOwnBottom = 76.0f, kOwnHeight = 36.0f;
    ScriptRef<api::GameObject> own = Kit::Node("Own", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, kOwnBottom, kRoom4OwnLineWidth, kOwnHeight });
    Kit::AddImage(own.Get(), Kit::kPlate);
    room->playerNameText = Kit::AddText(Kit::Node("Name", own.Get(), Kit::Place{ 0.0f, 1.0f, 8.0f, -2.0f, kRoom4OwnLineWidth - 14.0f, 16.0f }).Get(), "",
                                        kit::Style(12, Kit::kText, true, 3));
    LayAmountPlateIntoOwnLine(room->balanceText.Get(), own.Get(), Kit::Place{ 0.0f, 0.0f, 18.0f, kOwnBottom + 1.0f, kRoom4OwnLineWidth - 14.0f, 16.0f });
    // The line's lower row is the name's height: the figure takes the name's size there.
    room->balanceText->set_fontSize(12);
    tablescenekit::CapturesButton(canvas, room.Get(), "OpenCaptures");
    room->menuAnimator = BuildRoomMenuButton(canvas, room.Get(), Kit::Place{ 0.0f, 0.0f, 10.0f, 40.0f, 34.0f, 34.0f });
    // The info text runs through the bubble's masked viewport at the upper left, short of the
    // captures and sound buttons: the server's lines are wider than any plate there. Its
    // rectangle follows its words and each pass runs within the field: measured from the
    // viewport's place on the screen, each pass began and ended far beyond the field, which
    // stood empty for part of every pass.
    kit::BubbleLook infoLook{ "InfoBubble", Kit::Place{ 0.0f, 1.0f, 12.0f, -16.0f, 354.0f, 22.0f }, Kit::kPlate, Kit::kText };
    infoLook.scrollsInView = true;
    room->infoBubble = kit::NoticeBubble(canvas, infoLook);
    // The line runs in from the right edge toward the left, its start first, as the tables'
    // tickers run: the other way its end came in first and its start was always the part cut off
    // at the edge.
    room->infoBubble->direction = 2;
    ScriptRef<api::GameObject> special = Kit::Node("Special", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -110.0f, 60.0f, 44.0f });
    Kit::AddImage(special.Get(), Kit::kGameEmblems[4]);
    room->specialKindObject = kit::Hidden(special);

    // The seated bar, the own card with its flip (shown from the player's deal on) and the
    // show-hand button at the bottom right,
    // the room command's bet panel.
    room->seatedPanel = S::SeatedBar(canvas, room.Get());
    ScriptRef<api::GameObject> ownCard = Kit::Node("OwnCard", canvas, Kit::Place{ 1.0f, 0.0f, kRoom4OwnCardPlace[0], kRoom4OwnCardPlace[1], 60.0f, 84.0f });
    room->ownCardImage = Kit::AddImage(ownCard.Get(), Kit::kCardBack);
    room->handAnimator = ownCard->AddComponent<api::Animator>();
    ScriptRef<ui::Button> flip = ownCard->AddComponent<ui::Button>();
    flip->set_targetGraphic(room->ownCardImage.Get());
    Kit::OnClick(flip.Get(), room.Get(), "FlipOwnCard");
    // Its word under it: alone at the screen's corner the card read as nobody's, or a seat's.
    Kit::AddLabel(Kit::Node("Caption", ownCard.Get(), Kit::Place{ 0.5f, 0.0f, 0.0f, -16.0f, 80.0f, 14.0f }).Get(), kRoom4OwnCardCaptionKey,
                  kit::Style(11, Kit::kText, true));
    // Hidden until the player's deal gives him his cards.
    ownCard->SetActive(false);
    room->ownCardBacksObject = kit::Hidden(S::Press(canvas, "ShowHand", Kit::Place{ 1.0f, 0.0f, kRoom4ShowHandPlace[0], kRoom4ShowHandPlace[1], 96.0f, 30.0f },
                                                    Kit::kButtonGold, "room4_show_hand", room.Get(), "ShowHand")
                                                 ->get_gameObject());
    room->roomCommandButton = kit::RaisePanel(canvas);
    room->roomCommandButton->get_gameObject()->SetActive(false);

    // The winner panel over the felt with its text.
    ScriptRef<api::GameObject> winner = Kit::Node("Winner", felt.Get(), Kit::Centre(0.0f, 0.0f, 220.0f, 44.0f));
    Kit::AddImage(winner.Get(), Kit::kPanel);
    Kit::AddText(Kit::FillNode(Room3Literals::kWinnerTextChild, winner.Get(), 4.0f).Get(), "", kit::Style(16, Kit::kGold, true));
    room->winnerPanel = kit::Hidden(winner);

    // The chat: its opener above the own line at the lower left (the row below holds the menu and
    // the exit, the seated bar takes the bottom's middle), the quick line it opens above it over
    // the felt's rim, with its send button.
    ScriptRef<api::GameObject> chat = kit::Hidden(Kit::Node("ChatPanel", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 150.0f, 230.0f, 34.0f }));
    room->quickChatInput = Kit::AddField(chat.Get(), "QuickChat", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 174.0f, 30.0f }, "table_chat", Kit::kIconChat, false);
    S::Press(chat.Get(), "Send", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 52.0f, 30.0f }, Kit::kButtonGold, "table_send", room.Get(), "SendQuickChat");
    Kit::OnClick(Kit::AddIconButton(canvas, "ChatButton", Kit::Place{ 0.0f, 0.0f, 10.0f, 114.0f, 34.0f, 34.0f }, Kit::kIconChat).Get(), room.Get(),
                 "ToggleQuickChatLine");
    room->chatInput = Kit::AddField(parts.Get(), "DesktopChat", Kit::Centre(0.0f, 0.0f, 200.0f, 30.0f), "table_chat", Kit::kIconChat, false);

    // The parts the room copies from: the deck's faces (table A's cards) and the dealt card; the
    // deal flies from the felt's centre to every seat that bet.
    ScriptRef<api::GameObject> faces = Kit::Node("DeckFaces", parts.Get(), Kit::Centre(0.0f, 0.0f, 72.0f, 100.0f));
    tablecontrollerascenes::AddACardLibrary(faces.Get());
    room->deckFaces = faces;
    ScriptRef<api::GameObject> deal = Kit::Node("Deal", felt.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    Kit::AddImage(Kit::Node("Deck", deal.Get(), Kit::Centre(0.0f, 30.0f, 30.0f, 42.0f)).Get(), Kit::kCardBack);
    room->handDealView = deal->AddComponent<Room4DealEffect>();
    room->handDealView->cardPrefab = Kit::Node("DealtCard", parts.Get(), Kit::Centre(0.0f, 0.0f, kit::kSeatCard[0], kit::kSeatCard[1]));
    Kit::AddImage(room->handDealView->cardPrefab.Get(), Kit::kCardBack);
    deal->SetActive(false);

    // The exit dialog, the chip spots at the scene's scale, and the room's three panels over
    // everything.
    const Kit::Place hint{ 0.0f, 0.0f, kRoom4ExitHintPlace[0], kRoom4ExitHintPlace[1], 150.0f, 24.0f };
    room->roomDialog = kit::RoomExitDialog(canvas, Kit::Place{ 0.0f, 0.0f, kRoom4ExitPlace[0], kRoom4ExitPlace[1], 34.0f, 34.0f }, &hint);
    room->chipSpotScale = kRoom4ChipSpotScale;
    BuildRoomBetPanel(canvas, R4::kBetPanel);
    S::BuyInDialog(canvas);
    // Panel 12: the captures open in the picture panel.
    tablescenekit::GalleryPanel(canvas);

    root->SetActive(wasActive);
    return room.Get();
}

namespace room4scene
{
// The table shows once the controller has started (a six-place table has lost its two seats).
ScriptCoroutine RestoreAfterStart(ScriptRef<RoomController4> room)
{
    co_yield ScriptRef<ScriptObject>();
    if (IsAlive(room.Get()))
        room->RestoreTable();
}
} // namespace room4scene

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together. A scene opened without the sign-in before it has no texts loaded.
void Room4Scene::Start()
{
    if (!Localization::CurrentTable)
        ResourceUtil::LoadLocalization();
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kRoom4CanvasName);
    OrvexEngine::GameObject* self = get_gameObject().Get();
    room = BuildRoom4Screen(self, canvas ? canvas.Get() : self);
    StartCoroutine(room4scene::RestoreAfterStart(ScriptRef<RoomController4>(room)));
}

void RegisterRoom4SceneClass()
{
    namespace api = OrvexEngine;
    // The views the scene builds its panels of (each registers once).
    RegisterBetAmountViewClass();
    RegisterBuyInPanelClasses();
    RegisterGalleryViewClasses();
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "Room4Scene") != nullptr)
        return;
    ScriptClass* scene = api::RegisterScriptClassOf<Room4Scene>(image, "", "Room4Scene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<Room4Scene, &Room4Scene::Start>(scene, "Start");
}
} // namespace Game
