#include "Game/Tables/PokerScreen/TableViewsScene.h"

#include "Content/Scripts/ContentGameScreens.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Tables/Shared/SeatChipsFigure.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/FirstScreen/TableScreenScene.h"
#include "Game/Tables/PokerScreen/AnnouncementBanner.h"
#include "Game/Tables/PokerScreen/IndexedPressElement.h"
#include "Game/Tables/PokerScreen/PlayerSeatView.h"
#include "Game/Tables/PokerScreen/PokerCardDealer.h"
#include "Game/Tables/PokerScreen/TableRecordPanels.h"
#include "Game/Tables/PokerScreen/PokerTableModel.h"
#include "Game/Tables/PokerScreen/PokerTableScreen.h"
#include "Game/Tables/PokerScreen/PokerTableView.h"
#include "Game/Tables/PokerScreen/RaiseSliderPanel.h"
#include "Game/Tables/PokerScreen/SeatModel.h"
#include "Game/Tables/PokerScreen/TableNetController.h"
#include "Game/Tables/PokerScreen/TopUpPanel.h"
#include "Game/Tables/PokerScreen/TickerText.h"
#include "Game/UIFramework/Components/FillColorRamp.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"
#include "UI/Graphics/RectMask2D.h"

#include <string>

namespace Game::TableViews
{
namespace table2scene_detail
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TableViews;

constexpr float kSeatWidth = 110.0f;
// The plate holds the name over the chips figure, 18 points each.
constexpr float kSeatHeight = 40.0f;
// A seat at its turn, as its pulse grows it.
constexpr float kTurnScale = lit::kSeatTurnScale;
// The dealer button's centre from the seat's centre: clear of the plate grown at its turn (at the
// plate's end plus 12 the button lay over the grown plate's name).
constexpr float kDealerX = kSeatWidth * kTurnScale / 2.0f + 2.0f + 10.0f;
// A won pot's result badge under the plate: two lines of the 11-point text.
constexpr float kResultHeight = 30.0f;
// A seat's two cards, fanned: their size, their centres this far either side of the seat's
// middle, and their row just above the plate, so that neither covers the plate's name or chips
// figure (laid over the plate's upper half, they hid the name's line).
constexpr float kSlotScale = 0.40f;
constexpr float kSeatCardWidth = Kit::kCardSize[0] * kSlotScale;
constexpr float kSeatCardHeight = Kit::kCardSize[1] * kSlotScale;
constexpr float kSeatCardFan = 9.0f;
constexpr float kSeatCardsHalfWidth = kSeatCardFan + kSeatCardWidth / 2.0f;
constexpr float kSeatCardsY = kSeatHeight / 2.0f + 2.0f + kSeatCardHeight / 2.0f;
constexpr float kSeatCardsTop = kSeatCardsY + kSeatCardHeight / 2.0f;
// The shown hand's name: its width, and its centre's distance from the seat's centre (clear of
// the two cards).
constexpr float kHandNameWidth = 84.0f;
constexpr float kHandNameX = kSeatCardsHalfWidth + 4.0f + kHandNameWidth / 2.0f;
// The action bubble's width, room for its longest word, and its height.
constexpr float kBubbleWidth = 60.0f;
constexpr float kBubbleHeight = 22.0f;
// A seat's bubble beside its cards: its end nearer them this far from the seat's centre,
// its centre level with the cards' middle.
constexpr float kBubbleBesideCardsX = kSeatCardsHalfWidth + 4.0f;
constexpr float kBubbleBesideCardsY = kSeatCardsY;
// The chat balloon: room for a short line of the 11-point text, and its centre's height from
// the seat's centre, a point above the cards.
constexpr float kChatWidth = 120.0f;
constexpr float kChatHeight = 20.0f;
constexpr float kChatY = kSeatCardsTop + 1.0f + kChatHeight / 2.0f;
// The board's cards, a little larger than the seats', and the pot's badge at their lower left:
// under them it lay under the raise panel, whose amount covered the pot's, and the lower middle
// seat's cards, grown at its turn, reach up to there. The badge ends left of the raise panel,
// over the left side seat's dealer button and under its bubble and hand's name.
constexpr float kBoardScale = 0.46f;
constexpr float kBoardStep = 38.0f;
constexpr float kBoardY = -17.0f;
constexpr float kPotWidth = 110.0f;
constexpr float kPotX = -100.0f;
constexpr float kPotY = -50.0f;
// The table's information line's centre: under the upper seats' results, over the board's cards.
constexpr float kInfoY = 15.0f;
// A pre-selected action's plate: its height, the gap between two, and each one's width, room for
// the box and its caption at the kit's size. The bottom row's two plates end left of the fold
// button (the action panel's left end, 224 from the screen's left): at the player's turn no plate
// lies over an action button.
constexpr float kPreActionPlateHeight = 30.0f;
constexpr float kPreActionGap = 8.0f;
constexpr float kPreActionCallAnyWidth = 100.0f;
constexpr float kPreActionFoldWidth = 76.0f;
constexpr float kPreActionCallAmountWidth = 124.0f;
// The top-up strip: the bottom edge's height under the pre-selected actions (22 points up); its
// caption's width at the left end, then the three amounts and the close button.
constexpr float kTopUpStrip[2] = { 364.0f, 20.0f };
constexpr float kTopUpCaptionWidth = 62.0f;
constexpr float kTopUpButtonWidth = 80.0f;
constexpr float kTopUpButtonStep = 88.0f;

using tablescenekit::Style;

ScriptRef<CardView> CardSlot(api::GameObject* parent, const std::string& name, const Kit::Place& place, CardSet* deck)
{
    ScriptRef<api::GameObject> node = Kit::Node(name.c_str(), parent, place);
    ScriptRef<ui::Image> image = Kit::AddImage(node.Get(), Kit::kCardBack);
    ScriptRef<CardView> view = node->AddComponent<CardView>();
    view->cardSet = ScriptRef<CardSet>(deck);
    view->image = image;
    // A face shown over the back comes through the view's change event: the flip turns the slot
    // over and puts the face on (without a listener the back stayed on every dealt card).
    node->AddComponent<CardFlip>();
    node->SetActive(false);
    return view;
}

// The chat balloon's centre from a seat's centre, on the canvas, while the seat is grown at its
// turn. An upper seat's lies under its grown plate, where the won pot's result stands at the
// showdown, when no seat is at its turn. The lower middle seat's lies right of its grown cards, a
// point above its grown plate and under the right seat's bet (its word takes the left of the
// cards). A side seat's stays above its grown cards, as far out as the grown seat carries it.
api::Vector2 ChatAtTurnOffset(float x, float y)
{
    const float grownPlateHalfHeight = kSeatHeight * kTurnScale / 2.0f;
    if (y > 0.0f)
        return api::Vector2(0.0f, -(grownPlateHalfHeight + 1.0f + kChatHeight / 2.0f));
    if (x == 0.0f)
        return api::Vector2(kSeatCardsHalfWidth * kTurnScale + 4.0f + kChatWidth / 2.0f, grownPlateHalfHeight + 1.0f + kChatHeight / 2.0f);
    return api::Vector2(0.0f, kChatY * kTurnScale);
}

// One seat: its view (hidden while the seat is free) and the free seat's anchor where it shows.
void MakeSeat(api::GameObject* canvas, MessageHub* hub, int32_t number, CardSet* deck, ChipStack* bet, std::vector<ScriptRef<PlayerSeatView>>& views,
              std::vector<ScriptRef<api::GameObject>>& anchors)
{
    const float x = kSecondTableSeatPositions[number - 1][0];
    const float y = kSecondTableSeatPositions[number - 1][1];
    ScriptRef<api::GameObject> node = Kit::Node(("Seat" + std::to_string(number)).c_str(), canvas, Kit::Centre(x, y, kSeatWidth, kSeatHeight));
    const float cardWidth = Kit::kCardSize[0] * kSlotScale, cardHeight = Kit::kCardSize[1] * kSlotScale;
    ScriptRef<api::GameObject> target = Kit::Node("CardTarget", node.Get(), Kit::Centre(0.0f, kSeatCardsY, 1.0f, 1.0f));
    std::vector<ScriptRef<CardView>> cards;
    for (int slot = 0; slot < 2; ++slot)
        cards.push_back(CardSlot(node.Get(), "Card" + std::to_string(slot + 1),
                                 Kit::Centre((slot == 0 ? -1.0f : 1.0f) * kSeatCardFan, kSeatCardsY, cardWidth, cardHeight), deck));
    Kit::AddImage(Kit::FillNode("Plate", node.Get()).Get(), Kit::kPlate);
    // A bet's chips leave from the seat's chips figure.
    ScriptRef<api::GameObject> chipPoint = Kit::Node("ChipPoint", node.Get(), Kit::Centre(0.0f, -9.0f, 1.0f, 1.0f));
    ScriptRef<ui::Text> name = Kit::AddText(Kit::Node("Name", node.Get(), Kit::Centre(0.0f, 9.0f, kSeatWidth - 12.0f, 18.0f)).Get(), "", Style(11, Kit::kText, true));
    // A bot's name carries its room's ("bot1@Second table"): a long name shrinks (and wraps) to
    // stay in its box rather than running past the plate.
    tablescenekit::FitNameInBox(name.Get(), 11);
    ScriptRef<ui::Text> stack = tableparts::AddSeatChipsFigure(node.Get(), "Stack", Kit::Centre(0.0f, -9.0f, kSeatWidth - 12.0f, 18.0f), Style(11, Kit::kGold, false));
    // Beside the plate toward the table's middle (a middle seat's on its right): on a side seat's
    // outer side the button would reach past the screen's edge.
    const float dealerSide = x > 0.0f ? -1.0f : 1.0f;
    ScriptRef<api::GameObject> dealer = Kit::Node("DealerAnchor", node.Get(), Kit::Centre(dealerSide * kDealerX, 0.0f, 1.0f, 1.0f));
    // The turn's countdown along the plate's lower edge: a bar that empties as the turn runs out,
    // green while much is left, through yellow to red; hidden until the seat's turn.
    ScriptRef<api::GameObject> countdown = Kit::Node("Countdown", node.Get(), Kit::Centre(0.0f, -kSeatHeight / 2.0f + 4.0f, kSeatWidth - 14.0f, 4.0f));
    ScriptRef<ui::Image> countdownBar = Kit::AddImage(countdown.Get(), Kit::kField);
    countdownBar->set_type(ui::Image::Type::Filled);
    countdownBar->set_fillMethod(ui::Image::FillMethod::Horizontal);
    ScriptRef<FillColorRamp> countdownRamp = countdown->AddComponent<FillColorRamp>();
    countdownRamp->image = countdownBar;
    countdownRamp->colors = ScriptArrayNew(api::ScriptClassOf<api::Color>(), 3);
    countdownRamp->colors->At<api::Color>(0) = api::Color(0.86f, 0.22f, 0.2f, 1.0f);
    countdownRamp->colors->At<api::Color>(1) = api::Color(0.96f, 0.8f, 0.22f, 1.0f);
    countdownRamp->colors->At<api::Color>(2) = api::Color(0.3f, 0.8f, 0.36f, 1.0f);
    countdown->SetActive(false);
    // The action bubble and the chat balloon, hidden until used. The bubble lies beside the
    // seat's cards, level with their middle, toward the table's middle (a middle
    // seat's on the left: its shown hand's name takes the right). It pops in at 2.3 times its
    // size, over a seat its turn's pulse may still hold at 1.3 times its own, growing from its
    // end at the cards toward the middle, so it stays on the screen. Above an upper seat's plate
    // the grown word reached the limits line under the header; above a lower seat's it lay over
    // the tops of the seat's own cards.
    // An upper seat's bubble grows from its top edge, downward over its own plate: grown about its
    // middle, its top reached the limits line.
    ScriptRef<api::GameObject> bubble = Kit::Node("Bubble", node.Get(), Kit::Centre(0.0f, kSeatHeight + 6.0f, kBubbleWidth, kBubbleHeight));
    {
        const float side = x < 0.0f ? 1.0f : -1.0f;
        const bool upper = y > 0.0f;
        ScriptRef<api::RectTransform> bubbleRect = bubble->GetComponent<api::RectTransform>();
        bubbleRect->set_pivot(api::Vector2(side > 0.0f ? 0.0f : 1.0f, upper ? 1.0f : 0.5f));
        bubbleRect->set_anchoredPosition(api::Vector2(side * kBubbleBesideCardsX, kBubbleBesideCardsY + (upper ? kBubbleHeight / 2.0f : 0.0f)));
    }
    Kit::AddImage(bubble.Get(), Kit::kBadge, Kit::kGold);
    Kit::AddText(Kit::FillNode("Text", bubble.Get()).Get(), "", Style(11, Kit::kTextOnGold, true));
    bubble->SetActive(false);
    // A won pot's result under the plate and the shown hand's name where the bubble was (the
    // showdown hides the bubbles first): without them an award drew nothing, not even the
    // winner's cards.
    // Two lines, the win over the stack ("620 won" over "5,580 chips"), just under the plate.
    ScriptRef<api::GameObject> result = Kit::Node("Result", node.Get(), Kit::Centre(0.0f, -kSeatHeight / 2.0f - 1.0f - kResultHeight / 2.0f, kSeatWidth, kResultHeight));
    Kit::AddImage(result.Get(), Kit::kPanel);
    ScriptRef<ui::Text> resultText = Kit::AddText(Kit::FillNode("Text", result.Get()).Get(), "", Style(11, Kit::kGold, true));
    result->SetActive(false);
    // The shown hand's name beside the cards, level with their middle: over the cards it hid
    // their ranks' corners. It lies on the side toward the table's middle (a seat on the middle
    // line has it on its right), but an upper side seat's on its outer side: toward the middle
    // it lay over the upper middle seat's name of its hand.
    const float handSide = y > 0.0f && x != 0.0f ? (x > 0.0f ? 1.0f : -1.0f) : (x > 0.0f ? -1.0f : 1.0f);
    ScriptRef<api::GameObject> handName =
        Kit::Node("HandName", node.Get(), Kit::Centre(handSide * kHandNameX, kSeatCardsY, kHandNameWidth, 20.0f));
    Kit::AddImage(handName.Get(), Kit::kPanel);
    ScriptRef<ui::Text> handText = Kit::AddText(Kit::FillNode("Text", handName.Get()).Get(), "", Style(11, Kit::kGold, true));
    // "Three of a kind" and the like shrink to stay on the plate.
    tablescenekit::FitNameInBox(handText.Get(), 11);
    handName->SetActive(false);
    // The chat balloon just above the cards at every seat, one line high: at an upper seat it
    // ends under the limits line (a line higher, it lay over it). Under an upper seat's plate it
    // lay over the won pot's result, which stands through the showdown's pause while the
    // players chat.
    ScriptRef<api::GameObject> balloon = Kit::Node("Chat", node.Get(), Kit::Centre(0.0f, kChatY, kChatWidth, kChatHeight));
    ScriptRef<ui::Image> balloonImage = Kit::AddImage(balloon.Get(), Kit::kPanel);
    ScriptRef<ui::Text> chat = Kit::AddText(Kit::FillNode("Text", balloon.Get(), 3.0f).Get(), "", Style(11, Kit::kText, false));
    balloon->SetActive(false);
    // Where the balloon lies, at its own size, while the seat is grown at its turn. Grown with the
    // seat it reached the header's line at an upper seat and the pot's badge at the lower middle
    // seat, and no place above the grown cards clears both.
    ScriptRef<api::GameObject> chatAtTurn = Kit::Node("ChatAtTurn", node.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    {
        const api::Vector2 at = ChatAtTurnOffset(x, y);
        chatAtTurn->get_transform()->set_localPosition(api::Vector3(at.x / kTurnScale, at.y / kTurnScale, 0.0f));
        chatAtTurn->get_transform()->set_localScale(api::Vector3(1.0f / kTurnScale, 1.0f / kTurnScale, 1.0f));
    }

    node->SetActive(false);
    ScriptRef<PlayerSeatView> view = node->AddComponent<PlayerSeatView>();
    view->nameLabel = name;
    view->stackLabel = stack;
    view->resultLabel = resultText;
    view->resultPanel = result->get_transform();
    view->handNameLabel = handName->get_transform();
    view->cardTarget = target->get_transform();
    view->cards = cards;
    view->dealerAnchor = dealer->get_transform();
    view->bubble = bubble->get_transform();
    view->chatBalloon = balloonImage;
    view->chatLabel = chat;
    view->chatTurnPlace = chatAtTurn->get_transform();
    view->countdownRoot = countdown->get_transform();
    view->countdownRing = countdownRamp;
    view->chipPoint = chipPoint->get_transform();
    view->betPoint = bet->get_transform();
    view->chipMover = ScriptRef<ChipStack>(bet);
    views.push_back(view);

    ScriptRef<api::GameObject> anchor = Kit::Node(("FreeSeat" + std::to_string(number)).c_str(), canvas, Kit::Centre(x, y, 40.0f, 40.0f));
    // The kit's images let taps through: the free seat's plus is what a tap on the seat hits.
    Kit::AddImage(anchor.Get(), Kit::kIconPlus)->set_raycastTarget(true);
    // A tap on the free seat asks for it: the view tells the seats apart by the element's number.
    ScriptRef<IndexedPressElement> press = anchor->AddComponent<IndexedPressElement>();
    press->index = number;
    press->messagePrefix = ScriptStringNew(table2scene_detail::lit::kSeatPressPrefix);
    // The table's own hub: looked up in the whole scene, the first hub found may be another
    // screen's (the persistent interface's), which never hears of the table's seats.
    press->hub = ScriptRef<MessageHub>(hub);
    anchors.push_back(anchor);
}
// The seats' bets: the chips' pool with its chip, and each seat's pile at its bet place, on the
// canvas rather than on the seat (a seat grows at its turn, which would carry its bet with it).
// Made before the board and the pot's badge, so that the gathered chips land under the badge.
std::vector<ScriptRef<ChipStack>> MakeBets(api::GameObject* canvas)
{
    ScriptRef<api::GameObject> pool = Kit::Node("BetChips", canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    if (GameKits::PoolRegistry::TryGet(lit::kSeatChipPool) == nullptr)
        GameKits::PoolRegistry::Create(pool.Get(), lit::kSeatChipPool);
    ScriptRef<api::GameObject> chip = Kit::Node("Chip", pool.Get(), Kit::Centre(0.0f, 0.0f, kSecondTableChipSize, kSecondTableChipSize));
    Kit::AddImage(chip.Get(), Kit::ChipPath(Kit::kChipValues[3]));
    chip->SetActive(false);
    std::vector<ScriptRef<ChipStack>> bets;
    for (int32_t number = 1; number <= kSecondTableSeats; ++number)
    {
        const float* at = kSecondTableBetPlaces[number - 1];
        ScriptRef<api::GameObject> node = Kit::Node(("Bet" + std::to_string(number)).c_str(), canvas, Kit::Centre(at[0], at[1], kSecondTableChipSize, kSecondTableChipSize));
        ScriptRef<ChipStack> stack = node->AddComponent<ChipStack>();
        stack->container = node->get_transform();
        stack->chipPrefab = ScriptRef<api::Component>(chip->get_transform().Get());
        stack->poolName = ScriptStringNew(lit::kSeatChipPool);
        stack->stackOffset = api::Vector2(0.0f, kSecondTableBetStep);
        bets.push_back(stack);
    }
    return bets;
}

// The felt's middle: the board's five card slots in a row under the table's information, and the
// pot's badge at their lower left, hidden until the pots hold chips.
void MakeBoardAndPot(api::GameObject* canvas, CardSet* deck, PokerTableView* view)
{
    const float cardWidth = Kit::kCardSize[0] * kBoardScale, cardHeight = Kit::kCardSize[1] * kBoardScale;
    ScriptRef<api::GameObject> board = Kit::Node("Board", canvas, Kit::Centre(0.0f, kBoardY, 5.0f * kBoardStep, cardHeight));
    std::vector<ScriptRef<CardView>> slots;
    for (int slot = 0; slot < 5; ++slot)
        slots.push_back(CardSlot(board.Get(), "Card" + std::to_string(slot + 1), Kit::Centre(float(slot - 2) * kBoardStep, 0.0f, cardWidth, cardHeight), deck));
    view->boardSlots = slots;
    ScriptRef<api::GameObject> pot = Kit::Node("Pot", canvas, Kit::Centre(kPotX, kPotY, kPotWidth, 20.0f));
    Kit::AddImage(pot.Get(), Kit::kPlate);
    Kit::AddImage(Kit::Node("Coin", pot.Get(), Kit::Place{ 0.0f, 0.5f, 12.0f, 0.0f, 14.0f, 14.0f }).Get(), Kit::kIconCoin, Kit::kGold);
    view->potLabel = Kit::AddText(Kit::Node("Amount", pot.Get(), Kit::Place{ 0.5f, 0.5f, 8.0f, 0.0f, kPotWidth - 24.0f, 18.0f }).Get(), "", Style(11, Kit::kGold, true));
    view->potBadge = pot->get_transform();
    pot->SetActive(false);
}

// A detail panel: a plate with the player's name over two face-up card slots, hidden until a
// record shows in it.
ScriptRef<TableDetailPanel> MakeDetailPanel(api::GameObject* canvas, const char* name, float x, float y, CardSet* deck)
{
    ScriptRef<api::GameObject> node = Kit::Node(name, canvas, Kit::Centre(x, y, 120.0f, 70.0f));
    Kit::AddImage(node.Get(), Kit::kPlate);
    ScriptRef<TableDetailPanel> panel = node->AddComponent<TableDetailPanel>();
    panel->nameLabel = Kit::AddText(Kit::Node("Name", node.Get(), Kit::Centre(0.0f, 24.0f, 110.0f, 16.0f)).Get(), "", Style(11, Kit::kText, true));
    const float cardWidth = Kit::kCardSize[0] * kSlotScale, cardHeight = Kit::kCardSize[1] * kSlotScale;
    std::vector<ScriptRef<CardView>> cards;
    for (int slot = 0; slot < 2; ++slot)
        cards.push_back(CardSlot(node.Get(), "Card" + std::to_string(slot + 1), Kit::Centre(-14.0f + float(slot) * 28.0f, -8.0f, cardWidth, cardHeight), deck));
    panel->cards = cards;
    node->SetActive(false);
    return panel;
}

// A pre-selected action: the kit's switch (box, tick and caption) on the kit's plate, so that it
// reads as a control of the table rather than a loose square on the dark floor; named for the
// screen's pre-action lookups. The element is the plate's, so that a choice the screen hides
// takes its plate with it. A caption the table writes (the call of the amount's "Call 20") is a
// plain text in the key's words: a localised key would put its own words back when the switch
// is shown again.
ScriptRef<NamedToggleItem> PreActionSwitch(api::GameObject* parent, const char* name, const char* key, float x, float y, float width, bool written = false)
{
    ScriptRef<api::GameObject> plate = Kit::Node((std::string(name) + ".plate").c_str(), parent, Kit::Place{ 0.0f, 0.5f, x, y, width, kPreActionPlateHeight });
    Kit::AddImage(plate.Get(), Kit::kPlate);
    const Kit::Place place{ 0.0f, 0.5f, 10.0f, 0.0f, width - 18.0f, 20.0f };
    ScriptRef<ui::Toggle> toggle =
        written ? tablescenekit::Switch(plate.Get(), name, place, nullptr, Localization::Get(key).c_str()) : tablescenekit::Switch(plate.Get(), name, place, key);
    ScriptRef<NamedToggleItem> item = plate->AddComponent<NamedToggleItem>();
    item->itemName = ScriptStringNew(name);
    item->toggle = toggle;
    return item;
}

// The server's announcements: a plate over the felt with the player's name above the amount,
// hidden until one comes; the banner itself sits on an object that stays active, so that its
// delayed hiding runs while the plate is off.
void MakeAnnouncementBanner(api::GameObject* canvas, PokerTableScreen* screen)
{
    ScriptRef<api::GameObject> holder = Kit::Node("Announcement", canvas, Kit::Centre(0.0f, 150.0f, 1.0f, 1.0f));
    ScriptRef<AnnouncementBanner> banner = holder->AddComponent<AnnouncementBanner>();
    ScriptRef<api::GameObject> plate = Kit::Node("Banner", holder.Get(), Kit::Centre(0.0f, 0.0f, 240.0f, 50.0f));
    Kit::AddImage(plate.Get(), Kit::kPlate);
    banner->nameText = Kit::AddText(Kit::Node("Name", plate.Get(), Kit::Centre(0.0f, 10.0f, 220.0f, 18.0f)).Get(), "", Style(13, Kit::kText, true));
    banner->amountText = Kit::AddText(Kit::Node("Amount", plate.Get(), Kit::Centre(0.0f, -10.0f, 220.0f, 18.0f)).Get(), "", Style(13, Kit::kGold, true));
    banner->bannerRoot = plate->get_transform();
    plate->SetActive(false);
    screen->announcementBanner = banner;
}

// The table's notices: one line scrolling through a masked strip under the caption, hidden
// while no notice runs; the ticker sits on an object that stays active, so that its scroll
// starts while the strip is still off.
void MakeTicker(api::GameObject* canvas, PokerTableScreen* screen)
{
    ScriptRef<api::GameObject> holder = Kit::Node("Notices", canvas, Kit::Place{ 0.5f, 1.0f, 0.0f, -kContentHeaderHeight - 26.0f, 1.0f, 1.0f });
    ScriptRef<TickerText> ticker = holder->AddComponent<TickerText>();
    ScriptRef<api::GameObject> strip = Kit::Node("Ticker", holder.Get(), Kit::Centre(0.0f, 0.0f, 420.0f, 20.0f));
    strip->AddComponent<ui::RectMask2D>();
    ScriptRef<api::GameObject> moving = Kit::Node("Scroller", strip.Get(), Kit::Centre(0.0f, 0.0f, 640.0f, 20.0f));
    ticker->label = Kit::AddText(moving.Get(), "", Style(12, Kit::kGold, false));
    ticker->tickerRoot = strip->get_transform();
    ticker->viewport = strip->GetComponent<api::RectTransform>();
    ticker->scroller = moving->GetComponent<api::RectTransform>();
    ticker->direction = 2;
    strip->SetActive(false);
    screen->tickerText = ticker;
}

// A button whose caption the table writes (the turn's options' "CALL 10", a top-up amount): its
// label is a plain text, the given caption until then, with no key of its own, whose localised
// text would overwrite the table's caption when the label starts or is enabled again (the call
// button read "Check" while it called).
ScriptRef<ui::Button> CaptionedButton(api::GameObject* parent, const char* name, const Kit::Place& place, const std::string& framePath,
                                      const std::string& caption, const Kit::TextStyle& style)
{
    ScriptRef<ui::Button> button = Kit::AddButton(parent, name, place, framePath, std::string(), style);
    Kit::AddText(button->get_transform()->Find(ScriptStringNew("Label").Get())->get_gameObject().Get(), caption, style);
    return button;
}

// The player's turn: the action panel at the lower right (fold, the check-or-call button and the
// raise button, the two the options label), hidden until the options come; the pre-selected
// automatic actions (call any, fold, call the amount) at the lower left.
void MakeActions(api::GameObject* canvas, MessageHub* hub, PokerTableScreen* screen)
{
    namespace ts = tablescreenscene;
    namespace tl = GameLiterals::TableScreen;
    ScriptRef<api::GameObject> panel = Kit::FillNode("Actions", canvas);
    ScriptRef<ui::Button> fold = Kit::AddButton(panel.Get(), "Fold", Kit::Place{ 1.0f, 0.0f, -306.0f, 28.0f, 110.0f, 38.0f }, Kit::kButtonDark,
                                                tl::kLocFold, Style(14, Kit::kWhite, true));
    ScriptRef<ui::Button> call = CaptionedButton(panel.Get(), "CheckOrCall", Kit::Place{ 1.0f, 0.0f, -186.0f, 28.0f, 110.0f, 38.0f }, Kit::kButtonGreen,
                                                 Localization::Get(tl::kLocCheck), Style(14, Kit::kWhite, true));
    ScriptRef<ui::Button> raise = CaptionedButton(panel.Get(), "Raise", Kit::Place{ 1.0f, 0.0f, -66.0f, 28.0f, 110.0f, 38.0f }, Kit::kButtonGold,
                                                  Localization::Get(tl::kLocRaise), Style(14, Kit::kTextOnGold, true));
    ts::RaiseOnClick(fold.Get(), hub, lit::kEvtFold);
    ts::RaiseOnClick(call.Get(), hub, lit::kEvtCall);
    ts::RaiseOnClick(raise.Get(), hub, lit::kEvtRaisePanel);
    // The raise button opens the raise panel above the buttons: amount field, presets, slider,
    // confirm (the raise event with the amount) and cancel.
    ScriptRef<api::GameObject> raiseNode = Kit::Node("RaisePanel", panel.Get(), Kit::Place{ 1.0f, 0.0f, -126.0f, 110.0f, 240.0f, 96.0f });
    Kit::AddImage(raiseNode.Get(), Kit::kPanel);
    ScriptRef<RaiseSliderPanel> raisePanel = raiseNode->AddComponent<RaiseSliderPanel>();
    raisePanel->elementName = ScriptStringNew(lit::kRaisePanelElement);
    raisePanel->amountField = Kit::AddField(raiseNode.Get(), "Amount", Kit::Centre(-54.0f, 24.0f, 112.0f, 28.0f), "table_amount", "", false);
    ScriptRef<api::GameObject> slider = Kit::Node("Slider", raiseNode.Get(), Kit::Centre(0.0f, -4.0f, 200.0f, 14.0f));
    // The bar takes the taps that move the slider (the kit's images let taps through).
    Kit::AddImage(slider.Get(), Kit::kBar)->set_raycastTarget(true);
    raisePanel->amountSlider = slider->AddComponent<ui::Slider>();
    // The presets: minimum and maximum beside the field, the pot fractions along the bottom row
    // between cancel and confirm; the fractions' buttons are the shortcuts the set-up shows only
    // while their amount is legal.
    struct Preset
    {
        const char* name;
        const char* preset;
        const char* key;
        float place[4];
        ScriptRef<api::Component> RaiseSliderPanel::*shortcut;
    };
    const Preset presets[] = {
        { "Minimum", lit::kPresetMinimum, lit::kLocRaiseMinimum, { 43.0f, 24.0f, 40.0f, 26.0f }, nullptr },
        { "Maximum", lit::kPresetMaximum, lit::kLocRaiseMaximum, { 89.0f, 24.0f, 40.0f, 26.0f }, nullptr },
        { "HalfPot", lit::kPresetHalfPot, lit::kLocRaiseHalfPot, { -90.0f, -32.0f, 56.0f, 24.0f }, &RaiseSliderPanel::halfPotShortcut },
        { "ThreeQuarterPot", lit::kPresetThreeQuarterPot, lit::kLocRaiseThreeQuarterPot, { 0.0f, -32.0f, 46.0f, 24.0f }, &RaiseSliderPanel::threeQuarterShortcut },
        { "Pot", lit::kPresetPot, lit::kLocRaisePot, { 90.0f, -32.0f, 56.0f, 24.0f }, &RaiseSliderPanel::potShortcut },
    };
    for (const Preset& preset : presets)
    {
        const float* at = preset.place;
        ScriptRef<ui::Button> button = Kit::AddButton(raiseNode.Get(), preset.name, Kit::Centre(at[0], at[1], at[2], at[3]), Kit::kButtonDark, preset.key,
                                                      Style(10, Kit::kWhite, true));
        Kit::OnClick(button.Get(), raisePanel.Get(), "ApplyPresetNamed", preset.preset);
        if (preset.shortcut != nullptr)
            raisePanel.Get()->*preset.shortcut = button->get_transform();
    }
    Kit::OnClick(Kit::AddIconButton(raiseNode.Get(), "Confirm", Kit::Centre(40.0f, -32.0f, 30.0f, 30.0f), Kit::kIconCheck).Get(), raisePanel.Get(), "Confirm");
    Kit::OnClick(Kit::AddIconButton(raiseNode.Get(), "Cancel", Kit::Centre(-40.0f, -32.0f, 30.0f, 30.0f), Kit::kIconClose).Get(), raisePanel.Get(), "Cancel");
    raisePanel->BindControls();
    // Its confirmation goes to the table's own hub (a lookup in the whole scene may find another
    // screen's first).
    raisePanel->hub = ScriptRef<MessageHub>(hub);
    raiseNode->SetActive(false);
    screen->raisePanel = raisePanel;
    screen->actionPanel = panel->get_transform();
    screen->resultWidgetA = call->get_transform();
    screen->resultWidgetB = raise->get_transform();
    raise->get_gameObject()->SetActive(false);
    panel->SetActive(false);
    ScriptRef<api::GameObject> automatic = Kit::Node("AutoActions", canvas, Kit::Place{ 0.0f, 0.0f, 14.0f, 22.0f, 260.0f, 32.0f });
    screen->actionToggles = std::vector<ScriptRef<NamedToggleItem>>{
        PreActionSwitch(automatic.Get(), lit::kPreActionCall, tl::kLocCallAny, 0.0f, 0.0f, kPreActionCallAnyWidth),
        PreActionSwitch(automatic.Get(), lit::kPreActionFold, tl::kLocFold, kPreActionCallAnyWidth + kPreActionGap, 0.0f, kPreActionFoldWidth)
    };
    // The call of the options' amount, a row above the other two: the action buttons take the
    // floor's right of them. It is the screen's call choice, which names the amount owed.
    ScriptRef<NamedToggleItem> callAmount = PreActionSwitch(automatic.Get(), lit::kPreActionCallAmount, lit::kLocPreActionCallAmount, 0.0f,
                                                            kPreActionPlateHeight + 4.0f, kPreActionCallAmountWidth, true);
    screen->actionToggles.push_back(callAmount);
    screen->choiceButtonB = callAmount;
    // Hidden until the seated player owes an amount, which its caption then names: shown from the
    // start it read a bare "Call amount" to a player not yet seated.
    callAmount->get_gameObject()->SetActive(false);
    // The group shows once the player is dealt into a hand (the view's call choice).
    automatic->SetActive(false);
}
// The top-up offer after a hand: a strip along the bottom edge, below the pre-selected actions
// and the action buttons, so that it covers no seat, card or the board while the hand's result
// is still shown. Its caption says what the three amount buttons (minimum, middle, maximum
// buy-in) offer (bare, they read as three loose figures); a close button; hidden until the
// table opens it; a choice is the view's top-up event.
void MakeTopUpPanel(api::GameObject* canvas, MessageHub* hub, PokerTableScreen* screen)
{
    ScriptRef<api::GameObject> node = Kit::Node("TopUp", canvas, Kit::Place{ 0.5f, 0.0f, 0.0f, 1.0f, kTopUpStrip[0], kTopUpStrip[1] });
    Kit::AddImage(node.Get(), Kit::kPanel);
    ScriptRef<TopUpPanel> panel = node->AddComponent<TopUpPanel>();
    panel->elementName = ScriptStringNew(lit::kTopUpPanelElement);
    ScriptRef<ui::Button>* slots[] = { &panel->firstAmountButton, &panel->secondAmountButton, &panel->thirdAmountButton };
    const char* names[] = { "First", "Second", "Third" };
    const float buttonHeight = kTopUpStrip[1] - 3.0f;
    const float left = -kTopUpStrip[0] / 2.0f;
    Kit::AddLabel(Kit::Node("Caption", node.Get(), Kit::Centre(left + 4.0f + kTopUpCaptionWidth / 2.0f, 0.0f, kTopUpCaptionWidth, kTopUpStrip[1])).Get(),
                  lit::kLocTopUpCaption, Style(11, Kit::kGold, true));
    for (int i = 0; i < 3; ++i)
    {
        const float x = left + 4.0f + kTopUpCaptionWidth + 4.0f + kTopUpButtonWidth / 2.0f + float(i) * kTopUpButtonStep;
        ScriptRef<ui::Button> button = CaptionedButton(node.Get(), names[i], Kit::Centre(x, 0.0f, kTopUpButtonWidth, buttonHeight), Kit::kButtonGold,
                                                       std::string(), Style(11, Kit::kTextOnGold, true));
        *slots[i] = button;
    }
    panel->closeButton = Kit::AddIconButton(node.Get(), "Close", Kit::Centre(kTopUpStrip[0] / 2.0f - buttonHeight / 2.0f - 3.0f, 0.0f, buttonHeight, buttonHeight), Kit::kIconClose);
    panel->panelRoot = node->get_transform();
    panel->BindButtons();
    // Its choice goes to the table's own hub, as the raise panel's does.
    panel->hub = ScriptRef<MessageHub>(hub);
    node->SetActive(false);
    screen->topUpPanel = panel;
}

} // namespace table2scene_detail

PokerTableScreen* BuildSecondTable(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace d = table2scene_detail;
    namespace api = OrvexEngine;
    const bool wasActive = root->get_activeSelf();
    // The table's parts find each other through the context as they start: all are wired first.
    root->SetActive(false);
    ScriptRef<MessageHub> hub = root->AddComponent<MessageHub>();
    root->AddComponent<LazyComponentsBehaviour>();
    ScriptRef<PokerTableModel> model = root->AddComponent<PokerTableModel>();
    ScriptRef<PokerTableScreen> screen = root->AddComponent<PokerTableScreen>();
    ScriptRef<PokerTableView> view = root->AddComponent<PokerTableView>();
    ScriptRef<CardSet> deck = Kit::AddCardSet(root);
    for (int32_t number = 1; number <= kSecondTableSeats; ++number)
    {
        ScriptRef<SeatModel> seat = root->AddComponent<SeatModel>();
        seat->seatNumber = number;
        model->seats.push_back(seat);
    }

    Kit::AddImage(Kit::FillNode("Background", canvas).Get(), Kit::kBackground);
    Kit::AddImage(Kit::Node("Felt", canvas, Kit::Centre(0.0f, -8.0f, 600.0f, 320.0f)).Get(), Kit::kTableFelt);
    const float top = -kContentHeaderHeight - 4.0f;
    screen->captionText =
        Kit::AddText(Kit::Node("Caption", canvas, Kit::Place{ 0.5f, 1.0f, 0.0f, top, 360.0f, 18.0f }).Get(), "", d::Style(12, Kit::kTextMuted, false));
    screen->numberText = Kit::AddText(Kit::Node("Number", canvas, Kit::Place{ 0.0f, 1.0f, 64.0f, top, 110.0f, 18.0f }).Get(), "", d::Style(12, Kit::kTextMuted, false, 3));
    screen->amountText = tablescenekit::CaptionedBalance(canvas, top);
    // The table's information between the upper seats' won-pot results and the board: at 40 the
    // upper middle seat's result, under its plate, lay over the line's top.
    screen->infoText = Kit::AddText(Kit::Node("Info", canvas, Kit::Centre(0.0f, d::kInfoY, 360.0f, 16.0f)).Get(), "", d::Style(13, Kit::kGold, true));
    screen->counterText = Kit::AddText(Kit::Node("Counter", canvas, Kit::Centre(0.0f, -62.0f, 200.0f, 18.0f)).Get(), "", d::Style(13, Kit::kText, true));
    const std::vector<ScriptRef<ChipStack>> bets = d::MakeBets(canvas);
    d::MakeBoardAndPot(canvas, deck.Get(), view.Get());

    std::vector<ScriptRef<PlayerSeatView>> views;
    std::vector<ScriptRef<api::GameObject>> anchors;
    for (int32_t number = 1; number <= kSecondTableSeats; ++number)
        d::MakeSeat(canvas, hub.Get(), number, deck.Get(), bets[size_t(number - 1)].Get(), views, anchors);
    screen->seatViews = views;
    screen->seatChipMovers = bets;
    // The local player's shown cards at the upper left; the record panel's shown record at the
    // upper right.
    screen->detailPanel = d::MakeDetailPanel(canvas, "Detail", -250.0f, 200.0f, deck.Get());
    ScriptRef<api::GameObject> records = Kit::Node("Records", canvas, Kit::Centre(250.0f, 200.0f, 1.0f, 1.0f));
    ScriptRef<TableRecordPanel> recordPanel = records->AddComponent<TableRecordPanel>();
    recordPanel->detail = d::MakeDetailPanel(canvas, "Record", 250.0f, 200.0f, deck.Get());
    screen->recordPanel = recordPanel;
    screen->seatAnchors = anchors;
    screen->playerCount = kSecondTableSeats;

    ScriptRef<api::GameObject> button = Kit::Node("DealerButton", canvas, Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    Kit::AddImage(button.Get(), Kit::kBadge, Kit::kGold);
    Kit::AddText(Kit::FillNode("Label", button.Get()).Get(), "D", d::Style(11, Kit::kTextOnGold, true));
    button->SetActive(false);
    screen->dealerButton = button->get_transform();

    // The dealer flies the kit's card back from the middle of the table; its pool holds them.
    ScriptRef<api::GameObject> point = Kit::Node("DealerPoint", canvas, Kit::Centre(0.0f, 64.0f, 1.0f, 1.0f));
    const float cardWidth = Kit::kCardSize[0] * d::kSlotScale, cardHeight = Kit::kCardSize[1] * d::kSlotScale;
    ScriptRef<api::GameObject> flying = Kit::Node("FlyingCard", canvas, Kit::Centre(0.0f, 64.0f, cardWidth, cardHeight));
    Kit::AddImage(flying.Get(), Kit::kCardBack);
    flying->SetActive(false);
    ScriptRef<api::GameObject> pool = Kit::Node("DealtCards", canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    if (GameKits::PoolRegistry::TryGet(d::lit::kDealerCardPool) == nullptr)
        GameKits::PoolRegistry::Create(pool.Get(), d::lit::kDealerCardPool);
    ScriptRef<PokerCardDealer> dealer = pool->AddComponent<PokerCardDealer>();
    dealer->dealerPoint = point->get_transform();
    dealer->cardPrefab = flying;
    dealer->poolName = ScriptStringNew(d::lit::kDealerCardPool);
    // A fold flies the seat's shown cards as backs to the dealer's point, from their own pool.
    ScriptRef<api::GameObject> folded = Kit::Node("FoldedCards", canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    if (GameKits::PoolRegistry::TryGet(d::lit::kSeatCardPool) == nullptr)
        GameKits::PoolRegistry::Create(folded.Get(), d::lit::kSeatCardPool);
    for (const ScriptRef<PlayerSeatView>& seat : views)
    {
        seat->muckPoint = point->get_transform();
        seat->cardBackPrefab = flying->get_transform();
    }

    d::MakeActions(canvas, hub.Get(), screen.Get());
    d::MakeTopUpPanel(canvas, hub.Get(), screen.Get());
    d::MakeAnnouncementBanner(canvas, screen.Get());
    d::MakeTicker(canvas, screen.Get());
    tablescenekit::BuyInDialog(canvas);

    // The link finds the scene's connection and the context as it wakes.
    Kit::Node("Network", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f))->AddComponent<TableNetController>();
    root->SetActive(wasActive);
    return screen.Get();
}

// Built at Start, not Awake: a loaded scene's behaviours wake while its transforms are still
// being tied together. A scene opened without the sign-in before it has no texts loaded (its
// captions would read as the placeholder).
void SecondTableScene::Start()
{
    if (!Localization::CurrentTable)
        ResourceUtil::LoadLocalization();
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(GameLiterals::TableViews::kSceneTable2Canvas);
    OrvexEngine::GameObject* self = get_gameObject().Get();
    screen = BuildSecondTable(self, canvas ? canvas.Get() : self);
}

void RegisterSecondTableSceneClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "SecondTableScene") != nullptr)
        return;
    ScriptClass* scene = OrvexEngine::RegisterScriptClassOf<SecondTableScene>(image, "", "SecondTableScene", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<SecondTableScene, &SecondTableScene::Start>(scene, "Start");
}
} // namespace Game::TableViews
