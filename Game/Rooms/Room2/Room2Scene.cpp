#include "Game/Rooms/Room2/Room2Scene.h"

#include "Content/Scripts/ContentGameScreens.h"
#include "Game/Services/UIManager.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Rooms/Room1/RoomController1Scene.h"
#include "Game/Rooms/Room2/RoomController2.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Shared/RoomSteps.h"
#include "Game/Rooms/Shared/TableFelt.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/Shared/SeatChipsFigure.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
namespace room2scene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace R2 = Room2Literals;
using tablescenekit::Style;

// The shown-cards mark beside the plate: a card's back at a mark's size.
constexpr float kMark[2] = { 22.0f, 30.0f };
constexpr const auto& kSeatPlaces = kRoom2SeatPlaces;
// The chip figure sits left of the plate's middle by about half its caption, so that the figure
// and the caption after it are centred together.
constexpr float kRoom2ChipsFigureShift = -12.0f;
// Beside a seat's plate, from its centre toward the table's middle: the shown-cards mark, then
// the seat's result badge (width, height) a little above the plate's middle with its win or loss
// under it; toward the table's end: the banker's mark on the plate's end, then the bet's pill.
constexpr float kPlateSize[2] = { 112.0f, 40.0f };
constexpr float kShownAt = kPlateSize[0] / 2.0f + 4.0f + kMark[0] / 2.0f;
constexpr float kResultSize[2] = { 64.0f, 20.0f };
constexpr float kResultAt = kShownAt + kMark[0] / 2.0f + 4.0f + kResultSize[0] / 2.0f;
constexpr float kResultY = 10.0f, kStatusY = -12.0f;
constexpr float kBankerMarkAt = 62.0f;
constexpr const auto& kBetSize = kRoom2BetSize;
constexpr float kBetAt = kRoom2BetAt;
static_assert(kBetAt == kBankerMarkAt + 7.0f + 2.0f + kBetSize[0] / 2.0f, "the bet's pill stands past the banker's mark");
// A row's labels stand beside it toward the table's middle.
constexpr float kRowLabelAt = kRoom2RowWidth / 2.0f + 4.0f + 32.0f;
// The gap between the seat line's last digit and its caption.
constexpr float kSeatInfoCaptionGap = 3.0f;

ScriptRef<api::GameObject> Hidden(ScriptRef<api::GameObject> node)
{
    node->SetActive(false);
    return node;
}

// A row of card slots showing the empty slot's look. The room lays backs and faces on the slots
// by their sprites alone, so the empty look is a sprite of its own (an empty card's place) and the
// slots stay untinted: a tint for emptiness dimmed every card laid on them too. Each slot lies
// kRoom2CardStep right of the last and is drawn after it, over its right side; the place is
// opaque, as the dimming layer it used to be deepened where the places overlap.
ScriptRef<api::GameObject> CardRow(const char* name, api::GameObject* seat, float y, int32_t slots)
{
    ScriptRef<api::GameObject> row = Kit::Node(name, seat, Kit::Centre(0.0f, y, kRoom2RowWidth, kRoom2CardSize[1]));
    for (int32_t i = 0; i < slots; ++i)
        Kit::AddImage(Kit::Node("Slot", row.Get(), Kit::Centre((float(i) - 2.0f) * kRoom2CardStep, 0.0f, kRoom2CardSize[0], kRoom2CardSize[1])).Get(), Kit::kCardSpot);
    return row;
}

// An animator on the node running the controller stored under the resource path given. Without
// the resource (a test's content) the animator has no controller and its states do nothing.
ScriptRef<api::Animator> AddAnimator(api::GameObject* node, const char* controllerPath)
{
    ScriptRef<api::Animator> animator = node->AddComponent<api::Animator>();
    if (ScriptRef<api::RuntimeAnimatorController> controller =
            api::Resources::Load<api::RuntimeAnimatorController>(ScriptStringNew(controllerPath).Get()))
        animator->set_runtimeAnimatorController(controller.Get());
    return animator;
}

// A plate the room cross-fades into its state as it shows it (a row's name, the seat's result):
// the state's clip runs the plate's group from clear to opaque. Without the resource (a test's
// content) the plate has its animator and group but shows at once.
void AddPlateFade(api::GameObject* plate)
{
    plate->AddComponent<api::CanvasGroup>();
    AddAnimator(plate, R2::kPlateController);
}

// The deal animation on the felt's middle, hidden until the round's bets open: its card backs lie
// on the deck there, and its state's clip (resource R2::kDealController) shuffles them and deals
// one to each seat's rows. Drawn over the seats' rows it flies to, under the panels.
ScriptRef<api::Animator> DealAnimation(api::GameObject* canvas)
{
    ScriptRef<api::GameObject> node = Kit::Node("Deal", canvas, Kit::Centre(0.0f, kRoom2DealAt, kRoom2DealCardSize[0], kRoom2DealCardSize[1]));
    for (int32_t i = 0; i < kRoom2DealCards; ++i)
        Kit::AddImage(Kit::Node(("Card" + std::to_string(i + 1)).c_str(), node.Get(), Kit::Centre(0.0f, 0.0f, kRoom2DealCardSize[0], kRoom2DealCardSize[1])).Get(),
                      Kit::kCardBack);
    ScriptRef<api::Animator> animator = AddAnimator(node.Get(), R2::kDealController);
    node->SetActive(false);
    return animator;
}

// A label on a hidden badge beside its row.
ScriptRef<ui::Text> RowLabel(const char* name, api::GameObject* seat, float x, float y)
{
    ScriptRef<api::GameObject> plate = Kit::Node(name, seat, Kit::Centre(x, y, 64.0f, 18.0f));
    Kit::AddImage(plate.Get(), Kit::kBadge);
    ScriptRef<ui::Text> text = Kit::AddText(Kit::FillNode("Text", plate.Get()).Get(), "", Style(9, Kit::kText, true));
    AddPlateFade(plate.Get());
    plate->SetActive(false);
    return text;
}

AmountSendPanel* Offer(api::GameObject* panel, float y)
{
    ScriptRef<api::GameObject> node = Kit::Node("Offer", panel, Kit::Centre(0.0f, y, 120.0f, 20.0f));
    ScriptRef<AmountSendPanel> offer = node->AddComponent<AmountSendPanel>();
    offer->OtherNameText = Kit::AddText(Kit::Node("Name", node.Get(), Kit::Centre(-30.0f, 0.0f, 60.0f, 18.0f)).Get(), "", Style(9, Kit::kText, false));
    offer->AmountText = Kit::AddText(Kit::Node("Amount", node.Get(), Kit::Centre(20.0f, 0.0f, 40.0f, 18.0f)).Get(), "", Style(9, Kit::kGold, true));
    ScriptRef<ui::Button> send = Kit::AddIconButton(node.Get(), "Send", Kit::Centre(52.0f, 0.0f, 18.0f, 18.0f), Kit::kIconPlus);
    // The send button offers the side bet to the other seat.
    Kit::OnClick(send.Get(), offer.Get(), "Confirm");
    offer->ConfirmButton = send;
    node->SetActive(false);
    return offer.Get();
}

AmountConfirmDialog* SideBet(api::GameObject* area, float y)
{
    ScriptRef<api::GameObject> node = Kit::Node("SideBet", area, Kit::Centre(0.0f, y, 120.0f, 20.0f));
    ScriptRef<AmountConfirmDialog> slot = node->AddComponent<AmountConfirmDialog>();
    slot->OtherNameText = Kit::AddText(Kit::Node("Name", node.Get(), Kit::Centre(-30.0f, 0.0f, 60.0f, 18.0f)).Get(), "", Style(9, Kit::kText, false));
    slot->AmountText = Kit::AddText(Kit::Node("Amount", node.Get(), Kit::Centre(30.0f, 0.0f, 50.0f, 18.0f)).Get(), "", Style(9, Kit::kGold, true));
    slot->PendingA = Kit::Node("PendingA", node.Get(), Kit::Centre(20.0f, 0.0f, 8.0f, 8.0f));
    slot->PendingB = Kit::Node("PendingB", node.Get(), Kit::Centre(32.0f, 0.0f, 8.0f, 8.0f));
    // The accept button takes the other seat's offer.
    Kit::OnClick(Kit::AddIconButton(node.Get(), "Accept", Kit::Centre(52.0f, 0.0f, 18.0f, 18.0f), Kit::kIconCheck).Get(), slot.Get(), "Confirm");
    node->SetActive(false);
    return slot.Get();
}

ScriptRef<ArrangeSeatView> MakeSeat(api::GameObject* canvas, int32_t index, api::GameObject* prefab, api::GameObject* chipFaces)
{
    const float x = kSeatPlaces[index][0], y = kSeatPlaces[index][1];
    ScriptRef<api::GameObject> node = Kit::Node(("Seat" + std::to_string(index + 1)).c_str(), canvas, Kit::Centre(x, y, 200.0f, 150.0f));
    ScriptRef<ArrangeSeatView> seat = node->AddComponent<ArrangeSeatView>();
    seat->seatIndex = index;
    api::GameObject* at = node.Get();
    // The rows lie on the felt; the plate and what stands beside it on the rim past them.
    const float in = kRoom2Inward(index), step = kRoom2RowStep;
    const float plateX = kRoom2PlateAt(index, 0), plateY = kRoom2PlateAt(index, 1);
    seat->rowCards1 = CardRow("Row1", at, step, 5);
    seat->rowCards2 = CardRow("Row2", at, 0.0f, 5);
    seat->rowCards3 = CardRow("Row3", at, -step, 3);
    seat->rowLabel1 = RowLabel("Row1Label", at, in * kRowLabelAt, step);
    seat->rowLabel2 = RowLabel("Row2Label", at, in * kRowLabelAt, 0.0f);
    seat->rowLabel3 = RowLabel("Row3Label", at, in * kRowLabelAt, -step);
    seat->cardsShownObject = Hidden(Kit::Node("CardsShown", at, Kit::Centre(plateX + in * kShownAt, plateY + 2.0f, kMark[0], kMark[1])));
    Kit::AddImage(seat->cardsShownObject.Get(), Kit::kCardBack);

    ScriptRef<api::GameObject> plate = Kit::Node("Plate", at, Kit::Centre(plateX, plateY, kPlateSize[0], kPlateSize[1]));
    Kit::AddImage(plate.Get(), Kit::kPlate);
    seat->nameText = Kit::AddText(Kit::Node("Name", plate.Get(), Kit::Centre(0.0f, 8.0f, 100.0f, 16.0f)).Get(), "", Style(11, Kit::kText, true));
    // The figure with its caption after it ("10,000 chips"), the pair about the plate's middle;
    // the room reads the figure back as the seat's amount, so the caption keeps a text of its own.
    seat->amountText = tableparts::AddSeatChipsFigure(plate.Get(), "Amount", Kit::Centre(kRoom2ChipsFigureShift, -8.0f, 100.0f, 16.0f), Style(11, Kit::kGold, false));
    seat->occupiedObject = Hidden(Kit::Node("Occupied", plate.Get(), Kit::Centre(-48.0f, 0.0f, 8.0f, 8.0f)));
    Kit::AddImage(seat->occupiedObject.Get(), Kit::kBadge, Kit::kGold);
    seat->emptySeatObject = Kit::Node("FreeSeat", at, Kit::Centre(plateX, plateY, 36.0f, 36.0f));
    ScriptRef<ui::Image> plus = Kit::AddImage(seat->emptySeatObject.Get(), Kit::kIconPlus);
    plus->set_raycastTarget(true);
    seat->emptySeatObject->AddComponent<ui::Button>()->set_targetGraphic(plus.Get());
    if (index == RoomController2::DealerSeatIndex)
        Kit::AddImage(Kit::Node("BankerMark", at, Kit::Centre(plateX - in * kBankerMarkAt, plateY, 14.0f, 14.0f)).Get(), Kit::kBadge, Kit::kGold);

    // The seat's result and its win or loss beside its plate, toward the table's middle past its
    // shown-cards mark: over the rows they hid the cards the result was made of, and out in the
    // table's middle next to the other seat's, they read as either seat's.
    const float resultX = plateX + in * kResultAt;
    ScriptRef<api::GameObject> status = Kit::Node("Status", at, Kit::Centre(resultX, plateY + kStatusY, kResultSize[0], 18.0f));
    seat->statusText = Kit::AddText(status.Get(), "", Style(12, Kit::kGold, true));
    status->SetActive(false);
    ScriptRef<api::GameObject> result = Kit::Node("Result", at, Kit::Centre(resultX, plateY + kResultY, kResultSize[0], kResultSize[1]));
    Kit::AddImage(result.Get(), Kit::kBadge);
    seat->resultText = Kit::AddText(Kit::FillNode("Text", result.Get()).Get(), "", Style(11, Kit::kText, true));
    AddPlateFade(result.Get());
    result->SetActive(false);

    // The bet: its amount two levels down, on a pill beside the plate toward the table's end.
    seat->betObject = Hidden(Kit::Node("Bet", at, Kit::Centre(plateX - in * kBetAt, plateY, kBetSize[0], kBetSize[1])));
    ScriptRef<api::GameObject> frame = Kit::FillNode("Frame", seat->betObject.Get());
    Kit::AddImage(frame.Get(), Kit::kPlate);
    Kit::AddText(Kit::FillNode("Text", frame.Get()).Get(), "", Style(10, Kit::kGold, true));
    seat->chipContainer = Kit::Node("Chips", at, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    seat->chipPrefab = ScriptRef<api::GameObject>(prefab);
    seat->chipFaces = ScriptRef<api::GameObject>(chipFaces);

    ScriptRef<api::GameObject> bubble = Hidden(Kit::Node("Bubble", at, Kit::Centre(0.0f, 0.0f, 120.0f, 22.0f)));
    seat->bubble = Kit::AddImage(bubble.Get(), Kit::kPanel);
    seat->bubbleText = Kit::AddText(Kit::FillNode("Text", bubble.Get(), 3.0f).Get(), "", Style(10, Kit::kText, false));
    // A graphic draws through its node's canvas renderer (without one every canvas update fails).
    ScriptRef<api::GameObject> avatar = Kit::Node("DefaultAvatar", at, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    avatar->AddComponent<api::CanvasRenderer>();
    seat->defaultAvatarImage = avatar->AddComponent<ui::RawImage>();
    // It only holds the default picture (the seat's reset reads its texture): drawn, it left a
    // white dot over the middle row's cards.
    seat->defaultAvatarImage->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 0.0f });

    seat->sideBetPanel = Hidden(Kit::Node("SideBetOffers", at, Kit::Centre(kRoom2OffersAt(index, 0), kRoom2OffersAt(index, 1), 120.0f, 44.0f)));
    seat->sideBetOffer1 = ScriptRef<AmountSendPanel>(Offer(seat->sideBetPanel.Get(), 11.0f));
    seat->sideBetOffer2 = ScriptRef<AmountSendPanel>(Offer(seat->sideBetPanel.Get(), -11.0f));
    seat->sideBetArea = Hidden(Kit::Node("SideBets", at, Kit::Centre(kRoom2SideBetsAt(index, 0), kRoom2SideBetsAt(index, 1), 120.0f, 44.0f)));
    seat->sideBetSlot1 = ScriptRef<AmountConfirmDialog>(SideBet(seat->sideBetArea.Get(), 11.0f));
    seat->sideBetSlot2 = ScriptRef<AmountConfirmDialog>(SideBet(seat->sideBetArea.Get(), -11.0f));
    return seat;
}

// The arrange panel: the hand along the bottom, the thirteen slots in three rows, submit and sort.
ScriptRef<CardArrangePanel> MakeArrangePanel(api::GameObject* canvas, api::GameObject* faces)
{
    ScriptRef<api::GameObject> node = Kit::Node("ArrangePanel", canvas, Kit::Centre(0.0f, kRoom2PanelY, 560.0f, 300.0f));
    node->SetActive(false);
    Kit::AddImage(node.Get(), Kit::kPanel);
    ScriptRef<CardArrangePanel> panel = node->AddComponent<CardArrangePanel>();
    panel->slotImage = Kit::AddImage(Hidden(Kit::Node("SlotLook", node.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f))).Get(), Kit::kCardBack,
                                     Kit::Colour{ 0.35f, 0.4f, 0.5f, 0.55f });
    panel->selectedSlotImage = Kit::AddImage(Hidden(Kit::Node("SelectedLook", node.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f))).Get(), Kit::kCardBack, Kit::kGold);
    const float w = Kit::kCardSize[0] * 0.5f, h = Kit::kCardSize[1] * 0.5f;
    for (int32_t i = 0; i < 13; ++i)
    {
        const int32_t row = i < 5 ? 0 : (i < 10 ? 1 : 2);
        const int32_t column = row == 2 ? i - 10 + 1 : i % 5;
        // The slots and the hand's cards are their pictures: the panel sets their sprites to the
        // empty look or a face, which an icon over them (a back's motif) would cover.
        ScriptRef<ui::Button> slot = Kit::AddImageButton(node.Get(), "Slot", Kit::Centre(-100.0f + float(column) * (w + 4.0f), 100.0f - float(row) * (h + 6.0f), w, h),
                                                         Kit::kCardBack);
        Kit::OnClick(slot.Get(), panel.Get(), "SelectSlotText", std::to_string(i));
        panel->slots.push_back(slot->get_gameObject()->GetComponent<ui::Image>());
    }
    // The hand's row is drawn at kRoom2HandScale: opening lays the cards out in the panel's own
    // steps, which the row shows kRoom2HandStep apart at the cards' size.
    ScriptRef<api::GameObject> hand = Kit::Node("Hand", node.Get(), Kit::Centre(0.0f, kRoom2HandY - kRoom2PanelY, 13.0f * kRoom2HandStep / kRoom2HandScale, h / kRoom2HandScale));
    hand->get_transform()->set_localScale(api::Vector3(kRoom2HandScale, kRoom2HandScale, 1.0f));
    for (int32_t i = 0; i < 13; ++i)
    {
        ScriptRef<ui::Button> card = Kit::AddImageButton(hand.Get(), "HandCard",
                                                         Kit::Centre(CardArrangePanel::kHandFirstX + CardArrangePanel::kHandStep * float(i), 0.0f, w / kRoom2HandScale, h / kRoom2HandScale),
                                                         Kit::kCardBack);
        Kit::OnClick(card.Get(), panel.Get(), "PlaceCardText", std::to_string(i));
        panel->handCards.push_back(card->get_gameObject()->GetComponent<ui::Image>());
    }
    ScriptRef<ui::Button> submit =
        Kit::AddButton(node.Get(), "Submit", Kit::Centre(200.0f, 40.0f, 100.0f, 30.0f), Kit::kButtonGold, R2::kSubmitKey, Style(13, Kit::kTextOnGold, true));
    Kit::OnClick(submit.Get(), panel.Get(), "Submit");
    panel->submitButton = submit;
    Kit::OnClick(Kit::AddButton(node.Get(), "ByRank", Kit::Centre(200.0f, 0.0f, 100.0f, 26.0f), Kit::kButtonDark, R2::kSortRankKey, Style(12, Kit::kText, true)).Get(), panel.Get(), "SortByRank");
    Kit::OnClick(Kit::AddButton(node.Get(), "BySuit", Kit::Centre(200.0f, -32.0f, 100.0f, 26.0f), Kit::kButtonDark, R2::kSortSuitKey, Style(12, Kit::kText, true)).Get(), panel.Get(), "SortBySuit");
    panel->timerText = Kit::AddText(Kit::Node("Timer", node.Get(), Kit::Centre(200.0f, 90.0f, 80.0f, 24.0f)).Get(), "", Style(16, Kit::kGold, true));
    panel->cardFaces = ScriptRef<api::GameObject>(faces);
    return panel;
}
} // namespace room2scene

RoomController2* BuildRoom2(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace d = room2scene;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace R2 = Room2Literals;
    const bool wasActive = root->get_activeSelf();
    // The room's parts are all wired before its start runs.
    root->SetActive(false);
    ScriptRef<RoomController2> room = root->AddComponent<RoomController2>();
    // The way out turns the screen to landscape through the interface layer's layout switcher.
    room->orientationSwitcher = UIManager::GetInstance()->layoutAdapter;
    Kit::AddImage(Kit::FillNode("Background", canvas).Get(), Kit::kBackground);
    Kit::AddImage(Kit::Node("Felt", canvas, Kit::Centre(0.0f, kRoom2FeltY, tablefelt::kArtSize[0], tablefelt::kArtSize[1])).Get(), Kit::kTableFelt);

    // The faces, named as the room names them (rank name, separator, suit name), and the banker's
    // face-down card.
    ScriptRef<api::GameObject> faces = d::Hidden(Kit::Node("CardFaces", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)));
    static const int32_t kSuitOfKit[5] = { -1, 2, 3, 1, 0 }; // the kit's clubs, diamonds, hearts, spades
    Kit::AddCardFaces(faces.Get(), [](int32_t suit, int32_t rank) {
        return std::string(R2::kRankNames[rank % 13]) + R2::kFaceSeparator + R2::kSuitNames[kSuitOfKit[suit]];
    });
    Kit::AddImage(Kit::Node(R2::kHiddenFace, faces.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), Kit::kCardBack);
    room->cardFaces = faces;

    ScriptRef<api::GameObject> chip = d::Hidden(Kit::Node("Chip", root, Kit::Centre(0.0f, 0.0f, kRoom2Chip, kRoom2Chip)));
    Kit::AddImage(chip.Get(), Kit::ChipPath(Kit::kChipValues[3]));
    ScriptRef<api::GameObject> chipFaces = d::Hidden(Kit::Node("ChipFaces", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)));
    for (int32_t k = 0; k < 3; ++k)
        Kit::AddImage(Kit::Node("Face", chipFaces.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), Kit::ChipPath(Kit::kChipValues[2 + k]));

    std::vector<ScriptRef<ArrangeSeatView>> seats;
    for (int32_t i = 0; i < 4; ++i)
    {
        seats.push_back(d::MakeSeat(canvas, i, chip.Get(), chipFaces.Get()));
        // A free seat's tap asks for it.
        tablescenekit::OnClickWithSeat(seats.back()->emptySeatObject.Get(), room.Get(), "RequestSeat", i);
    }
    room->seatViews = seats;
    room->dealAnimator = d::DealAnimation(canvas);

    const float top = -kContentHeaderHeight - 4.0f;
    room->roomNameText = Kit::AddText(Kit::Node("RoomName", canvas, Kit::Place{ 0.5f, 1.0f, 0.0f, top, 300.0f, 18.0f }).Get(), "", d::Style(13, Kit::kGold, true));
    room->roundNumberText = Kit::AddText(Kit::Node("Round", canvas, Kit::Place{ 0.0f, 1.0f, 64.0f, top, 110.0f, 18.0f }).Get(), "", d::Style(12, Kit::kTextMuted, false, 3));
    room->seatInfoText = Kit::AddText(Kit::Node("SeatInfo", canvas, Kit::Place{ 1.0f, 1.0f, -64.0f, top, 110.0f, 18.0f }).Get(), "", d::Style(12, Kit::kGold, true, 5));
    // The line's figure is the seat's chips (her balance until she sits): the word after its last
    // digit says so, shown with its first figure (RoomController2::ShowSeatInfo).
    ScriptRef<api::GameObject> seatInfoCaption =
        Kit::Node(R2::kSeatInfoCaptionChild, room->seatInfoText->get_gameObject().Get(), Kit::Place{ 1.0f, 0.5f, d::kSeatInfoCaptionGap + 40.0f, 0.0f, 40.0f, 18.0f });
    Kit::AddLabel(seatInfoCaption.Get(), GameLiterals::kSeatChipsCaptionKey, d::Style(10, Kit::kTextMuted, false, 3));
    seatInfoCaption->SetActive(false);
    room->playerNameText = Kit::AddText(Kit::Node("PlayerName", canvas, Kit::Place{ 1.0f, 1.0f, -64.0f, top - 18.0f, 110.0f, 18.0f }).Get(), "", d::Style(11, Kit::kText, false, 5));
    // The chat line with its send button (the room's echo shows a line over the sender's seat).
    // The desktop's field lies over the line and its button, hidden until the chat button at the
    // line's right end (shown on the desktop platforms only) opens it; its end of editing sends.
    const float line = kRoom2ChatLine[3];
    ScriptRef<api::GameObject> chat = Kit::Node("ChatPanel", canvas, Kit::Place{ 0.0f, 1.0f, kRoom2ChatLine[0], kRoom2ChatLine[1], kRoom2ChatLine[2], line });
    const float fieldWidth = kRoom2ChatLine[2] - kRoom2ChatSend - line - 8.0f;
    room->chatInput = Kit::AddField(chat.Get(), "Chat", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, fieldWidth, line }, "table_chat", Kit::kIconChat, false);
    Kit::OnClick(Kit::AddButton(chat.Get(), "Send", Kit::Place{ 0.0f, 0.5f, fieldWidth + 4.0f, 0.0f, kRoom2ChatSend, line }, Kit::kButtonGold, "table_send",
                                d::Style(11, Kit::kTextOnGold, true)).Get(),
                 room.Get(), "SendChat");
    room->chatInputAlt = Kit::AddField(chat.Get(), "DesktopChat", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, fieldWidth + 4.0f + kRoom2ChatSend, line }, "table_chat",
                                       Kit::kIconChat, false);
    Kit::OnChange(room->chatInputAlt->get_onEndEdit().Get(), room.Get(), "SendChatAlt");
    room->chatInputAlt->get_gameObject()->SetActive(false);
    ScriptRef<ui::Button> desktopChat = Kit::AddIconButton(chat.Get(), "DesktopChatButton", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, line, line }, Kit::kIconChat);
    Kit::OnClick(desktopChat.Get(), room.Get(), "ToggleChatInputAlt");
    desktopChat->get_gameObject()->SetActive(roomsteps::OnDesktop());
    // The countdown in the felt's middle, between the four seats' rows and their rows' names.
    ScriptRef<api::GameObject> timer = d::Hidden(Kit::Node("BetTimer", canvas, Kit::Centre(0.0f, kRoom2BetTimerY, kRoom2BetTimerSize[0], kRoom2BetTimerSize[1])));
    room->betTimerText = Kit::AddText(timer.Get(), "", d::Style(24, Kit::kGold, true));
    room->cardBackImage = Kit::AddImage(d::Hidden(Kit::Node("CardBack", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f))).Get(), Kit::kCardBack);
    room->emptyCardImage = Kit::AddImage(d::Hidden(Kit::Node("EmptyCard", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f))).Get(), Kit::kCardSpot);
    room->handIndicator = d::Hidden(Kit::Node("HandIndicator", canvas, Kit::Centre(0.0f, 60.0f, 24.0f, 24.0f)));
    Kit::AddImage(room->handIndicator.Get(), Kit::kBadge, Kit::kGold);
    room->gameKindBadge = d::Hidden(Kit::Node("KindBadge", canvas, Kit::Place{ 0.0f, 1.0f, 40.0f, top - 20.0f, 24.0f, 24.0f }));
    Kit::AddImage(room->gameKindBadge.Get(), Kit::kBadge);
    room->navigationRoot = ScriptRef<api::Component>(canvas->get_transform().Get());
    // The switch that takes the side bets offered to the seat says what it does beside its box, at
    // the top between the room's name and the player's line (clear of the arrange panel): a bare
    // round at the corner of the lower left seat's plate read as nothing.
    room->autoToggle = tablescenekit::Switch(canvas, "AutoSideBets", Kit::Place{ 1.0f, 1.0f, -140.0f, -62.0f, 130.0f, 20.0f }, R2::kAutoSideBetsKey);
    room->autoToggle->get_gameObject()->SetActive(false);
    // Turning it on confirms the local seat's open side bets at once.
    Kit::OnChange(room->autoToggle->onValueChanged.Get(), room.Get(), "OnAutoToggleChanged");
    // The notice runs along the very top, between the header's balance line below its left end
    // and the captures and sound buttons at its right: at the kit's place the header's figure
    // stood in its field and the two buttons over its right end.
    tablescenekit::BubbleLook notice;
    notice.place = Kit::Place{ 0.5f, 1.0f, -55.0f, -6.0f, 210.0f, 22.0f };
    notice.scrollsInView = true;
    room->noticeBubble = tablescenekit::NoticeBubble(canvas, notice);
    // The line runs in from the field's right edge toward its left, its start first, as the
    // tables' tickers run: the other way its last words came in first and it read backwards.
    room->noticeBubble->direction = 2;
    BuildRoomBetPanel(canvas, R2::kBetPanel);
    // The sound switch the room's start sets from the stored setting.
    tablescenekit::SoundButton(canvas, room.Get(), "ToggleSound", room->effectsOnIcon, room->effectsOffIcon);
    tablescenekit::CapturesButton(canvas, room.Get(), "OpenResultHistory");
    room->arrangePanel = d::MakeArrangePanel(canvas, faces.Get());
    // The result snapshots the room keeps open in the picture panel.
    tablescenekit::GalleryPanel(canvas);
    root->SetActive(wasActive);
    return room.Get();
}

void Room2Scene::Start()
{
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas("Room2 Canvas");
    OrvexEngine::GameObject* self = get_gameObject().Get();
    BuildRoom2(self, canvas ? canvas.Get() : self);
}

void RegisterRoom2SceneClass(ScriptImage* image, ScriptClass* behaviour)
{
    ScriptClass* scene = OrvexEngine::RegisterScriptClassOf<Room2Scene>(image, "", "Room2Scene", behaviour);
    ScriptAddVoidMethod<Room2Scene, &Room2Scene::Start>(scene, "Start");
}
} // namespace Game
