#include "Game/Tables/FirstScreen/TableScreenScene.h"

#include "Content/Scripts/ContentGameScreens.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Services/Localization.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Tables/Shared/HandRankView.h"
#include "Game/Tables/Shared/LayoutPresetSwitcher.h"
#include "Game/Tables/Shared/SeatChipsFigure.h"
#include "Game/Tables/Shared/StickerPanel.h"
#include "Game/Tables/Shared/TablePresenter.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Tables/OlderClient/TableControllerAScenes.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/FirstScreen/AmountChoicePanel.h"
#include "Game/Tables/FirstScreen/CardDealer.h"
#include "Game/Tables/FirstScreen/ChatInputElement.h"
#include "Game/Tables/FirstScreen/ExpandMenuPanel.h"
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"
#include "Game/Tables/FirstScreen/SeatPlayerState.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/Tables/FirstScreen/TableBanners.h"
#include "Game/Tables/FirstScreen/TableNetView.h"
#include "Game/Tables/FirstScreen/TableSeatModel.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/UIFramework/Components/FadePanel.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/UIFramework/CardsAndChips/AmountLabel.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/MeshEffects.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Graphics/Text.h"
#include "UI/Layout/LayoutGroup.h"

#include <algorithm>
#include <string>

namespace Game
{
namespace tablescreenscene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TableScreen;

constexpr float kSeatWidth = kTableScreenSeatPlate[0];
constexpr float kSeatHeight = kTableScreenSeatPlate[1];
// A seat's name box on its plate, right of the avatar (from the plate's left edge, middle
// high): the name, and the last action word in its place while the word shows. The name shrinks
// to fit the box on one line: the box holds one line of the largest size and never two of the
// smallest, at any window scale. 18 high, it held two lines of a larger size in a 960 x 720
// window, where a bot's name wrapped ("bot2@Dealer" over "1") rather than shrink.
constexpr Kit::Place kNamePlace{ 0.0f, 0.5f, 46.0f, 9.0f, 56.0f, 13.0f };
// The smallest size a seat's name shrinks to: the size of the seat's other small figures less two,
// legible in the 640 x 480 window.
constexpr int32_t kNameSmallestSize = 9;
// The word's box: the name's, a little taller (up to the plate's rim under the cards), so that
// the longest word's two lines fit it.
constexpr Kit::Place kActionPlace{ kNamePlace.anchorX, kNamePlace.anchorY, kNamePlace.x, 11.0f, kNamePlace.width, 22.0f };
constexpr float kBetBadge[2] = { 56.0f, 16.0f }; // a seat's bet amount badge
constexpr float kSlotScale = 0.42f; // a seat's card slots: the deck's cards at this size
constexpr float kBoardScale = kTableScreenBoardScale;

using tablescenekit::Style;

ScriptRef<CardView> CardSlot(api::GameObject* parent, const std::string& name, const Kit::Place& place, CardSet* deck)
{
    ScriptRef<api::GameObject> node = Kit::Node(name.c_str(), parent, place);
    ScriptRef<ui::Image> image = Kit::AddImage(node.Get(), Kit::kCardBack);
    ScriptRef<CardView> view = node->AddComponent<CardView>();
    view->cardSet = ScriptRef<CardSet>(deck);
    view->image = image;
    // The flip turns the slot over when its card changes or shows (it finds the view as it is enabled).
    node->AddComponent<CardFlip>();
    node->SetActive(false);
    return view;
}

// A pool of flying card backs on the node, registered under the name, and the (inactive) card
// back it copies, at a seat's card size.
ScriptRef<api::GameObject> FlyingCardPool(api::GameObject* node, const char* poolName)
{
    GameKits::PoolRegistry::Create(node, poolName);
    ScriptRef<api::GameObject> card = Kit::Node("FlyingCard", node, Kit::Centre(0.0f, 0.0f, Kit::kCardSize[0] * kSlotScale, Kit::kCardSize[1] * kSlotScale));
    Kit::AddImage(card.Get(), Kit::kCardBack);
    card->SetActive(false);
    return card;
}

// A chip pile on the node: its chips come from the screen's pool, a little apart, in the kit's chip
// values (largest first).
ScriptRef<ChipStack> ChipPile(api::GameObject* node, api::Component* chipPrefab)
{
    ScriptRef<ChipStack> stack = node->AddComponent<ChipStack>();
    stack->container = node->get_transform();
    stack->chipPrefab = ScriptRef<api::Component>(chipPrefab);
    stack->poolName = ScriptStringNew(kTableScreenChipPool);
    stack->stackOffset = api::Vector2(0.0f, 3.0f);
    constexpr size_t kValues = sizeof(Kit::kChipValues) / sizeof(Kit::kChipValues[0]);
    ScriptRef<ScriptArray> denominations = ScriptArrayNew(ScriptGetCorlibClasses().single, kValues);
    for (size_t i = 0; i < kValues; ++i)
        denominations->At<float>(i) = float(Kit::kChipValues[kValues - 1 - i]);
    stack->denominations = denominations;
    return stack;
}

// Where a seat's win badge lies, from the seat's centre: just under the plate, unless there it
// would lie under the lower left corner's row of controls (the meter, the sticker and chat
// buttons, drawn over the seats), as the lower left seat's did; that seat has it beside its
// plate on the screen's side, level with the plate's top.
Kit::Place WinBadgePlace(float x, float y)
{
    const float width = kTableScreenWinBadge[0], height = kTableScreenWinBadge[1];
    const Kit::Place under = Kit::Centre(0.0f, -kSeatHeight / 2.0f - 1.0f - height / 2.0f, width, height);
    const float rowLeft = kTableScreenMeterPlace[0] - Kit::kLayoutWidth / 2.0f;
    const float rowRight = kTableScreenChatButtonPlace[0] + kTableScreenChatButtonPlace[2] - Kit::kLayoutWidth / 2.0f;
    const float rowBottom = std::min(kTableScreenMeterPlace[1], kTableScreenButtonRowBottom) - Kit::kLayoutHeight / 2.0f;
    const float rowTop = std::max({ kTableScreenMeterPlace[1] + kTableScreenMeterPlace[3], kTableScreenStickerButtonPlace[1] + kTableScreenStickerButtonPlace[3],
                                    kTableScreenChatButtonPlace[1] + kTableScreenChatButtonPlace[3] }) -
                         Kit::kLayoutHeight / 2.0f;
    const float left = x - width / 2.0f, right = x + width / 2.0f, bottom = y + under.y - height / 2.0f, top = y + under.y + height / 2.0f;
    if (right <= rowLeft || left >= rowRight || top <= rowBottom || bottom >= rowTop)
        return under;
    const float side = x < 0.0f ? -1.0f : 1.0f;
    return Kit::Centre(side * (kSeatWidth / 2.0f + 2.0f + width / 2.0f), kSeatHeight / 2.0f - height / 2.0f, width, height);
}

// One seat: the seat view (hidden while the seat is free) and the empty-seat button over it.
struct Seat
{
    ScriptRef<PlayerSeatView> view;
    ScriptRef<api::Component> emptyButton;
};

Seat MakeSeat(api::GameObject* canvas, MessageHub* hub, int32_t number, CardSet* deck, api::Transform* dealPoint, api::Component* chipPrefab)
{
    const float x = kTableScreenSeatPositions[number - 1][0];
    const float y = kTableScreenSeatPositions[number - 1][1];
    Seat seat;
    ScriptRef<api::GameObject> node = Kit::Node(("Seat" + std::to_string(number)).c_str(), canvas, Kit::Centre(x, y, kSeatWidth, kSeatHeight));
    // The cards sit behind the plate, their upper halves showing above it.
    std::vector<ScriptRef<CardView>> slots;
    const float cardWidth = Kit::kCardSize[0] * kSlotScale, cardHeight = Kit::kCardSize[1] * kSlotScale;
    for (int slot = 0; slot < 2; ++slot)
        slots.push_back(CardSlot(node.Get(), "Card" + std::to_string(slot + 1),
                                 Kit::Centre(-8.0f + float(slot) * 18.0f, kSeatHeight / 2.0f + 4.0f, cardWidth, cardHeight), deck));
    Kit::AddImage(Kit::FillNode("Plate", node.Get()).Get(), Kit::kPlate);
    ScriptRef<api::GameObject> avatar = Kit::Node("Avatar", node.Get(), Kit::Place{ 0.0f, 0.5f, 4.0f, 0.0f, 38.0f, 38.0f });
    ScriptRef<ui::Image> avatarPicture = Kit::AddImage(avatar.Get(), Kit::AvatarPath((number - 1) % Kit::kAvatarCount + 1));
    ScriptRef<api::GameObject> ring = Kit::FillNode("Ring", avatar.Get());
    Kit::AddImage(ring.Get(), Kit::kAvatarRing, Kit::kGold);
    // The turn timer: a ring round the avatar that empties as the seat's turn runs out.
    ScriptRef<api::GameObject> timer = Kit::FillNode("Timer", avatar.Get(), -3.0f);
    // The ring changes every frame while it runs: on a canvas of its own, only its quads are
    // rebuilt, not the whole table's canvas.
    timer->AddComponent<api::Canvas>();
    ScriptRef<ui::Image> timerImage = Kit::AddImage(timer.Get(), Kit::kAvatarRing, Kit::kWhite);
    timerImage->set_type(ui::Image::Type::Filled);
    timerImage->set_fillMethod(ui::Image::FillMethod::Radial360);
    ScriptRef<FillBar> timerFill = timer->AddComponent<FillBar>();
    timerFill->Fill = timerImage;
    // The turn's seconds left with their unit ("14s"), on a dark pill at the avatar's upper left
    // while the ring runs (clear of the name and chips); a longer turn's figure shrinks to fit.
    ScriptRef<api::GameObject> seconds = Kit::Node("Seconds", timer.Get(), Kit::Centre(-16.0f, 14.0f, 28.0f, 18.0f));
    Kit::AddImage(seconds.Get(), Kit::kBadge, Kit::kTextDark);
    ScriptRef<ui::Text> secondsLabel = Kit::AddText(Kit::FillNode("Text", seconds.Get(), 1.0f).Get(), "", Style(11, Kit::kWhite, true));
    secondsLabel->set_resizeTextForBestFit(true);
    secondsLabel->set_resizeTextMinSize(8);
    secondsLabel->set_resizeTextMaxSize(11);
    timer->SetActive(false);
    ScriptRef<ui::Text> name = Kit::AddText(Kit::Node("Name", node.Get(), kNamePlace).Get(), "", Style(11, Kit::kText, true, 3));
    // A bot's name carries its room's ("bot1@Dealer 1"): a long name shrinks to stay in its box,
    // on one line (the box's height); written whole it ran past the plate, under the raise panel
    // beside the seat. It shrinks no further than kNameSmallestSize, where it still reads: the seat
    // view cuts a name too long for the box at that size with an ellipsis (shrunk to fit, a bot's
    // name was drawn 6 points high, too small to read at 640 x 480).
    tablescenekit::FitNameInBox(name.Get(), 11);
    name->set_resizeTextMinSize(kNameSmallestSize);
    ScriptRef<ui::Text> chips = tableparts::AddSeatChipsFigure(node.Get(), "Chips", Kit::Place{ 0.0f, 0.5f, 46.0f, -9.0f, 56.0f, 18.0f }, Style(11, Kit::kGold, false, 3));
    // Bets land between the seat and the middle of the table.
    ScriptRef<api::GameObject> anchor = Kit::Node("ChipAnchor", node.Get(), Kit::Centre(-x * 0.35f, -y * 0.35f, 1.0f, 1.0f));
    ScriptRef<api::GameObject> bet = Kit::Node("Bet", anchor.Get(), Kit::Centre(0.0f, 0.0f, kTableScreenChipSize, kTableScreenChipSize));
    ScriptRef<api::GameObject> dealer = Kit::Node("DealerAnchor", node.Get(), Kit::Centre(kSeatWidth / 2.0f + 10.0f, 0.0f, 1.0f, 1.0f));
    // The bet's amount on a dark badge just past the pile, on the table's side of it; hidden
    // while the seat has no bet. The lower middle seat's pile stands just over its cards: under
    // the pile the badge lay over their tops, so there it stands right of the pile, level with
    // it, clear of the cards and the pots.
    const Kit::Place betPlace = x == 0.0f && y < 0.0f ? Kit::Centre(kTableScreenChipSize / 2.0f + 2.0f + kBetBadge[0] / 2.0f, 0.0f, kBetBadge[0], kBetBadge[1])
                                                      : Kit::Centre(0.0f, -kTableScreenChipSize, kBetBadge[0], kBetBadge[1]);
    ScriptRef<api::GameObject> betBadge = Kit::Node("BetAmount", anchor.Get(), betPlace);
    Kit::AddImage(betBadge.Get(), Kit::kBadge, Kit::kTextDark);
    ScriptRef<ui::Text> betText = Kit::AddText(Kit::FillNode("Text", betBadge.Get()).Get(), "", Style(11, Kit::kGold, true));
    // The last action on the plate in the name's place (the seat hides the name while it shows:
    // on the plate's upper edge the word lay over the seat's own cards, and nine seats of this
    // width leave no free place beside them), the chat bubble above the cards, the win badge and
    // the seat's info line under the plate; all hidden until used. The action shows at 2.3 times
    // its size and shrinks: it grows from the plate's middle line upward, off the chips' line
    // under it, and toward the table's middle (from the name box's outer end at a side seat,
    // about its middle at the lower middle seat), so that it stays on the screen.
    ScriptRef<api::GameObject> action = Kit::Node("Action", node.Get(), kActionPlace);
    {
        const float edge = x == 0.0f ? 0.5f : (x < 0.0f ? 0.0f : 1.0f);
        ScriptRef<api::RectTransform> line = action->GetComponent<api::RectTransform>();
        line->set_pivot(api::Vector2(edge, 0.0f));
        line->set_anchoredPosition(api::Vector2(kActionPlace.x + edge * kActionPlace.width, kActionPlace.y - kActionPlace.height / 2.0f));
    }
    // The longest word ("SITTING OUT") shrinks and wraps to stay in its box.
    ScriptRef<ui::Text> actionText = Kit::AddText(Kit::FillNode("Text", action.Get()).Get(), "", Style(13, Kit::kWhite, true, 3));
    tablescenekit::FitNameInBox(actionText.Get(), 13);
    action->SetActive(false);
    ScriptRef<api::GameObject> bubble = Kit::Node("Chat", node.Get(), Kit::Centre(0.0f, kSeatHeight + 26.0f, kTableScreenSeatBubble[0], kTableScreenSeatBubble[1]));
    ScriptRef<ui::Image> bubbleImage = Kit::AddImage(bubble.Get(), Kit::kPanel);
    ScriptRef<ui::Text> bubbleText = Kit::AddText(Kit::FillNode("Text", bubble.Get(), 3.0f).Get(), "", Style(11, Kit::kText, false));
    bubble->SetActive(false);
    ScriptRef<api::GameObject> win = Kit::Node("Win", node.Get(), WinBadgePlace(x, y));
    // The kit's red pill with both lines in white: tinted gold the pill still drew red, and the
    // dark figure and caption meant for gold hardly read on it.
    Kit::AddImage(win.Get(), Kit::kBadge);
    // The text's box a little above the badge's middle: its two lines drawn closer than the font's
    // spacing sit low in their box, and the second line's foot stood on the pill's rim.
    ScriptRef<api::GameObject> winLines = Kit::FillNode("Text", win.Get());
    winLines->GetComponent<api::RectTransform>()->set_anchoredPosition(api::Vector2(0.0f, kTableScreenWinTextLift));
    ScriptRef<ui::Text> winText = Kit::AddText(winLines.Get(), "", Style(11, Kit::kWhite, true));
    // The two lines a little closer than the font's own spacing, so that the lower one's
    // descenders stay off the badge's rim; a house's eight digits and more shrink to keep both
    // lines on the badge.
    winText->set_lineSpacing(tablescenekit::kWinLineSpacing);
    tablescenekit::FitNameInBox(winText.Get(), 11);
    win->SetActive(false);
    ScriptRef<api::GameObject> info = Kit::Node("Info", node.Get(), Kit::Centre(0.0f, -kSeatHeight / 2.0f - 10.0f, kSeatWidth, 16.0f));
    Kit::AddText(Kit::FillNode("Text", info.Get()).Get(), "", Style(11, Kit::kGold, true));
    info->SetActive(false);
    // A received sticker over the avatar, drawn over the plate; hidden until one comes. Its
    // image takes the sticker's picture, its animator the sticker's animation when it has one.
    ScriptRef<api::GameObject> sticker = Kit::Node("Sticker", node.Get(), Kit::Place{ 0.0f, 0.5f, 1.0f, 0.0f, 44.0f, 44.0f });
    Kit::AddImage(sticker.Get(), Kit::kIconStar);
    sticker->AddComponent<api::Animator>();
    sticker->SetActive(false);

    node->SetActive(false);
    seat.view = node->AddComponent<PlayerSeatView>();
    seat.view->nameLabel = name;
    seat.view->chipsLabel = chips;
    seat.view->cardViews = slots;
    seat.view->chipAnchor = anchor->get_transform();
    seat.view->dealerAnchor = dealer->get_transform();
    seat.view->avatarImage = avatar->get_transform();
    seat.view->avatarPlaceholder = avatarPicture->get_sprite();
    seat.view->avatarFrame = ring->get_transform();
    seat.view->foldTarget = ScriptRef<api::Transform>(dealPoint);
    seat.view->betStack = ChipPile(bet.Get(), chipPrefab);
    seat.view->timerRing = timerFill;
    seat.view->timerLabel = secondsLabel;
    seat.view->timerRoot = timer->get_transform();
    seat.view->floatingText = action->get_transform();
    seat.view->bubble = ScriptRef<ui::Graphic>(bubbleImage.Get());
    seat.view->bubbleLabel = bubbleText;
    seat.view->resultRoot = win->get_transform();
    seat.view->resultLabel = winText;
    seat.view->infoRoot = info->get_transform();
    seat.view->stickerObject = sticker->get_transform();
    ScriptRef<AmountLabel> betLabel = betBadge->AddComponent<AmountLabel>();
    betLabel->stack = seat.view->betStack;
    betLabel->label = betText;
    betLabel->useFormatA = true;

    // The free seat: a round plus button where the seat view shows.
    ScriptRef<ui::Button> button = Kit::AddIconButton(canvas, ("EmptySeat" + std::to_string(number)).c_str(), Kit::Centre(x, y, 40.0f, 40.0f), Kit::kIconPlus);
    ScriptRef<EmptySeatButton> empty = button->get_gameObject()->AddComponent<EmptySeatButton>();
    empty->seatNumber = number;
    empty->hub = ScriptRef<MessageHub>(hub);
    Kit::OnClick(button.Get(), empty.Get(), "OnClicked");
    seat.emptyButton = button->get_transform();
    return seat;
}

ScriptRef<NamedToggleItem> PreAction(api::GameObject* parent, const char* name, const char* key, float x)
{
    ScriptRef<api::GameObject> node = Kit::Node(name, parent, Kit::Place{ 0.0f, 0.5f, x, 0.0f, 118.0f, 24.0f });
    ScriptRef<api::GameObject> box = Kit::Node("Box", node.Get(), Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 22.0f, 22.0f });
    ScriptRef<ui::Image> frame = Kit::AddImage(box.Get(), Kit::kField);
    frame->set_raycastTarget(true);
    ScriptRef<ui::Image> check = Kit::AddImage(Kit::FillNode("Check", box.Get(), 3.0f).Get(), Kit::kIconCheck, Kit::kTextDark);
    // A plain text in the form the view writes it, the localised text upper-cased: a localised
    // label would put its key's text back in the table's case each time the panel shows, so the
    // labels flipped between the two forms from one turn to the next.
    Kit::AddText(Kit::Node("Label", node.Get(), Kit::Place{ 0.0f, 0.5f, 28.0f, 0.0f, 90.0f, 20.0f }).Get(), UpperCaseRoot(Localization::Get(key)),
                 Style(12, Kit::kText, false, 3));
    ScriptRef<ui::Toggle> toggle = node->AddComponent<ui::Toggle>();
    toggle->set_targetGraphic(frame.Get());
    toggle->graphic = check;
    toggle->set_isOn(false);
    ScriptRef<NamedToggleItem> item = node->AddComponent<NamedToggleItem>();
    item->itemName = ScriptStringNew(name);
    item->toggle = toggle;
    return item;
}

// The buy-in dialog a free seat's tap opens once the balance is in: the dimmed screen, and a
// window with the balance, the allowed range, the amount field and its slider, confirm and cancel.
// Closed until the presenter shows it.
ScriptRef<SitInDialog> MakeSitInDialog(api::GameObject* canvas)
{
    ScriptRef<api::GameObject> node = Kit::FillNode("SitInDialog", canvas);
    ScriptRef<SitInDialog> dialog = node->AddComponent<SitInDialog>();
    ScriptRef<api::GameObject> backdrop = Kit::FillNode("Backdrop", node.Get());
    Kit::AddImage(backdrop.Get(), Kit::kDim)->set_raycastTarget(true);
    const float* at = kTableScreenSitInWindow;
    ScriptRef<api::GameObject> window = Kit::Node("Window", node.Get(), Kit::Centre(at[0], at[1], at[2], at[3]));
    Kit::AddImage(window.Get(), Kit::kPanel);
    dialog->backdrop = backdrop->get_transform();
    dialog->window = window->get_transform();
    // The balance figure with its caption left of it: bare, the figure over the range meant
    // nothing to the player.
    dialog->balanceLabel = tablescenekit::CaptionedBalanceAt(window.Get(), Kit::Centre(-66.0f, 56.0f, 120.0f, 20.0f), Kit::Centre(66.0f, 56.0f, 120.0f, 20.0f), 13, 15);
    dialog->rangeLabel = Kit::AddText(Kit::Node("Range", window.Get(), Kit::Centre(0.0f, 30.0f, 260.0f, 30.0f)).Get(), "", Style(12, Kit::kTextMuted, false));
    dialog->amountInput = Kit::AddField(window.Get(), "Amount", Kit::Centre(kTableScreenSitInAmount[0], kTableScreenSitInAmount[1], kTableScreenSitInAmount[2], kTableScreenSitInAmount[3]),
                                         kTableScreenLocAmount, "", false);
    ScriptRef<api::GameObject> slider = Kit::Node("Slider", window.Get(), Kit::Centre(0.0f, -28.0f, 200.0f, 16.0f));
    Kit::AddImage(slider.Get(), Kit::kBar);
    dialog->amountSlider = slider->AddComponent<ui::Slider>();
    ScriptRef<api::GameObject> countdown = Kit::Node("Countdown", window.Get(), Kit::Place{ 1.0f, 1.0f, -22.0f, -18.0f, 30.0f, 20.0f });
    dialog->countdownNode = countdown->get_transform();
    dialog->countdownLabel = Kit::AddText(countdown.Get(), "", Style(13, Kit::kText, true));
    countdown->SetActive(false);
    const float* confirm = kTableScreenSitInConfirm;
    Kit::OnClick(Kit::AddIconButton(window.Get(), "Confirm", Kit::Centre(confirm[0], confirm[1], confirm[2], confirm[3]), Kit::kIconCheck).Get(), dialog.Get(),
                 "Confirm");
    Kit::OnClick(Kit::AddIconButton(window.Get(), "Cancel", Kit::Centre(-confirm[0], confirm[1], confirm[2], confirm[3]), Kit::kIconClose).Get(), dialog.Get(),
                 "Cancel");
    node->SetActive(false);
    return dialog;
}

ScriptRef<WinBanner> MakeWinBanner(api::GameObject* canvas, float y)
{
    ScriptRef<api::GameObject> banner = Kit::Node("WinBanner", canvas, Kit::Centre(0.0f, y, 260.0f, 44.0f));
    ScriptRef<WinBanner> win = banner->AddComponent<WinBanner>();
    ScriptRef<api::GameObject> bannerPanel = Kit::FillNode("Panel", banner.Get());
    Kit::AddImage(bannerPanel.Get(), Kit::kPanel);
    win->panel = bannerPanel->get_transform();
    win->label = Kit::AddText(Kit::Node("Text", bannerPanel.Get(), Kit::Centre(0.0f, 8.0f, 240.0f, 18.0f)).Get(), "", Style(13, Kit::kText, true));
    win->amountLabel = Kit::AddText(Kit::Node("Amount", bannerPanel.Get(), Kit::Centre(0.0f, -10.0f, 240.0f, 18.0f)).Get(), "", Style(13, Kit::kGold, true));
    bannerPanel->SetActive(false);
    return win;
}

ScriptRef<TickerText> MakeTicker(api::GameObject* canvas, const Kit::Place& place)
{
    ScriptRef<api::GameObject> strip = Kit::Node("Ticker", canvas, place);
    ScriptRef<TickerText> ticker = strip->AddComponent<TickerText>();
    ScriptRef<api::GameObject> shown = Kit::FillNode("Strip", strip.Get());
    Kit::AddImage(shown.Get(), Kit::kBadge, Kit::kTextDark);
    ScriptRef<api::GameObject> viewport = Kit::FillNode("Viewport", shown.Get(), 2.0f);
    viewport->AddComponent<ui::RectMask2D>();
    ScriptRef<api::GameObject> moving = Kit::Node("Text", viewport.Get(), Kit::Centre(0.0f, 0.0f, place.width, place.height));
    ticker->root = shown->get_transform();
    ticker->viewport = ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(viewport->get_transform().Get()));
    ticker->movingText = ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(moving->get_transform().Get()));
    // One line however long: the strip clips it as it passes.
    ticker->label = Kit::AddText(moving.Get(), "", Style(11, Kit::kText, false));
    ticker->label->set_horizontalOverflow(api::HorizontalWrapMode::Overflow);
    ticker->direction = 2;
    shown->SetActive(false);
    return ticker;
}

Kit::Place Corner(const float (&at)[4])
{
    return Kit::Place{ 0.0f, 0.0f, at[0], at[1], at[2], at[3] };
}

// The local player's hand strength: the caption over a track whose bar fills from the left.
ScriptRef<HandRankView> MakeHandMeter(api::GameObject* canvas)
{
    ScriptRef<api::GameObject> node = Kit::Node("HandStrength", canvas, Corner(kTableScreenMeterPlace));
    ScriptRef<HandRankView> meter = node->AddComponent<HandRankView>();
    meter->captionLabel =
        Kit::AddText(Kit::Node("Caption", node.Get(), Kit::Place{ 0.0f, 1.0f, 0.0f, 0.0f, kTableScreenMeterPlace[2], 18.0f }).Get(), "", Style(12, Kit::kText, true, 3));
    ScriptRef<api::GameObject> track = Kit::Node("Track", node.Get(), Kit::Place{ 0.0f, 0.0f, 0.0f, 0.0f, kTableScreenMeterPlace[2], 12.0f });
    Kit::AddImage(track.Get(), Kit::kField, Kit::kTextDark);
    ScriptRef<ui::Image> bar = Kit::AddImage(Kit::FillNode("Bar", track.Get(), 2.0f).Get(), Kit::kField, Kit::kGold);
    bar->set_type(ui::Image::Type::Filled);
    bar->set_fillMethod(ui::Image::FillMethod::Horizontal);
    bar->set_fillAmount(0.0f);
    meter->bar = bar;
    track->SetActive(false); // until there is a hand to measure
    return meter;
}

// The button's click raises the named event through the hub.
void RaiseOnClick(ui::Button* button, MessageHub* hub, const char* eventName)
{
    ScriptRef<TableEventButton> raise = button->get_gameObject()->AddComponent<TableEventButton>();
    raise->hub = ScriptRef<MessageHub>(hub);
    Kit::OnClick(button, raise.Get(), "Raise", eventName);
}

void RaiseOnToggle(ui::Toggle* toggle, MessageHub* hub, const char* eventName)
{
    ScriptRef<TableEventButton> raise = toggle->get_gameObject()->AddComponent<TableEventButton>();
    raise->hub = ScriptRef<MessageHub>(hub);
    Kit::OnChange(toggle->onValueChanged.Get(), raise.Get(), "Raise", eventName);
}

// The sticker button and the panel it opens: a row of the kit's icons, one button each, built
// from the template the first time the panel opens.
ScriptRef<StickerPanel> MakeStickers(api::GameObject* canvas, MessageHub* hub)
{
    ScriptRef<ui::Button> open = Kit::AddIconButton(canvas, "Stickers", Corner(kTableScreenStickerButtonPlace), Kit::kIconStar);
    RaiseOnClick(open.Get(), hub, GameLiterals::TablePresenterTexts::kTableEventOpenStickers);

    const float* at = kTableScreenStickerPanelPlace;
    ScriptRef<api::GameObject> node = Kit::Node("StickerPanel", canvas, Kit::Centre(at[0], at[1], at[2], at[3]));
    Kit::AddImage(node.Get(), Kit::kPanel);
    ScriptRef<StickerPanel> panel = node->AddComponent<StickerPanel>();
    panel->hub = ScriptRef<MessageHub>(hub);
    ScriptRef<api::GameObject> grid = Kit::FillNode("Grid", node.Get(), 8.0f);
    ScriptRef<ui::HorizontalLayoutGroup> row = grid->AddComponent<ui::HorizontalLayoutGroup>();
    row->set_spacing(8.0f);
    row->set_childAlignment(api::TextAnchor::MiddleCenter);
    row->set_childForceExpandWidth(false);
    row->set_childForceExpandHeight(false);
    panel->gridParent = grid->get_transform();
    ScriptRef<ui::Button> item = Kit::AddIconButton(node.Get(), "StickerTemplate", Kit::Centre(0.0f, 0.0f, 44.0f, 44.0f), Kit::kIconStar);
    ScriptRef<StickerButton> button = item->get_gameObject()->AddComponent<StickerButton>();
    button->hub = ScriptRef<MessageHub>(hub);
    item->get_gameObject()->SetActive(false);
    panel->itemTemplate = item->get_transform();
    for (const auto& sticker : kTableScreenStickers)
        panel->stickers.push_back(StickerEntry{ sticker[0], Kit::LoadTexture(sticker[1]), ScriptRef<api::Object>(Kit::LoadSprite(sticker[1]).Get()) });
    node->SetActive(false);
    return panel;
}
Kit::Place LowerRight(const float (&at)[4])
{
    return Kit::Place{ 1.0f, 0.0f, at[0], at[1], at[2], at[3] };
}

Kit::Place Centred(const float (&at)[4])
{
    return Kit::Centre(at[0], at[1], at[2], at[3]);
}

// The raise panel in the action bar: the amount field and the slider that follow each other,
// the half, three-quarter and full pot presets, confirm (the raise with the amount) and cancel.
// Closed until the raise button opens it.
ScriptRef<RaiseSliderPanel> MakeRaisePanel(api::GameObject* parent, const char* eventPrefix, api::Component* first, api::Component* second,
                                           const float (&place)[4])
{
    namespace lit = GameLiterals::TableScreen;
    ScriptRef<api::GameObject> node = Kit::Node("RaisePanel", parent, LowerRight(place));
    Kit::AddImage(node.Get(), Kit::kPanel);
    ScriptRef<RaiseSliderPanel> panel = node->AddComponent<RaiseSliderPanel>();
    panel->eventName = ScriptStringNew(eventPrefix);
    panel->amountInput = Kit::AddField(node.Get(), "Amount", Centred(kTableScreenRaiseField), lit::kLocRaise, "", false);
    // The figure says what it is: a caption at the field's left, the typed amount after it.
    ScriptRef<api::GameObject> amountNode = panel->amountInput->get_gameObject();
    Kit::AddLabel(Kit::Node("Caption", amountNode.Get(), Kit::Place{ 0.0f, 0.5f, 10.0f, 0.0f, kTableScreenRaiseCaptionWidth, kTableScreenRaiseField[3] }).Get(),
                  kTableScreenLocAmount, Style(10, Kit::kPlaceholder, true, 3));
    for (const char* inner : { "Text", "Placeholder" })
        if (ScriptRef<api::Transform> typed = amountNode->get_transform()->Find(ScriptStringNew(inner).Get()))
        {
            ScriptRef<api::RectTransform> rect = typed->GetComponent<api::RectTransform>();
            rect->set_offsetMin(api::Vector2(14.0f + kTableScreenRaiseCaptionWidth, rect->get_offsetMin().y));
        }
    ScriptRef<api::GameObject> slider = Kit::Node("Slider", node.Get(), Centred(kTableScreenRaiseSlider));
    Kit::AddImage(slider.Get(), Kit::kField, Kit::kTextDark);
    // The track fills in gold up to the amount; the knob sits at its end.
    ScriptRef<api::GameObject> fillArea = Kit::FillNode("FillArea", slider.Get(), 2.0f);
    ScriptRef<api::GameObject> fill = Kit::FillNode("Fill", fillArea.Get());
    Kit::AddImage(fill.Get(), Kit::kField, Kit::kGold);
    // The knob's centre runs half its width in from the track's ends, so that the whole knob
    // stays on the track at the least and the most amount; the slider stretches it over the
    // track's height, to which it adds a little.
    ScriptRef<api::GameObject> handleArea = Kit::FillNode("HandleArea", slider.Get());
    ScriptRef<api::RectTransform> handleRect = handleArea->GetComponent<api::RectTransform>();
    handleRect->set_offsetMin(api::Vector2(kTableScreenRaiseHandle / 2.0f, 0.0f));
    handleRect->set_offsetMax(api::Vector2(-kTableScreenRaiseHandle / 2.0f, 0.0f));
    ScriptRef<api::GameObject> handle =
        Kit::Node("Handle", handleArea.Get(), Kit::Centre(0.0f, 0.0f, kTableScreenRaiseHandle, kTableScreenRaiseHandle - kTableScreenRaiseSlider[3]));
    Kit::AddImage(handle.Get(), Kit::kBadge, Kit::kWhite)->set_raycastTarget(true);
    panel->amountSlider = slider->AddComponent<ui::Slider>();
    panel->amountSlider->set_fillRect(static_cast<api::RectTransform*>(fill->get_transform().Get()));
    panel->amountSlider->set_handleRect(static_cast<api::RectTransform*>(handle->get_transform().Get()));
    struct Preset
    {
        const char* name;
        const char* preset;
        const char* key;
        float x;
        ScriptRef<api::Component> RaiseSliderPanel::*button;
    };
    const Preset presets[] = {
        { "HalfPot", lit::kPresetHalfPot, kTableScreenLocHalfPot, -76.0f, &RaiseSliderPanel::halfPotButton },
        { "ThreeQuarterPot", lit::kPresetThreeQuarterPot, kTableScreenLocThreeQuarterPot, 0.0f, &RaiseSliderPanel::threeQuarterPotButton },
        { "Pot", lit::kPresetPot, kTableScreenLocPot, 76.0f, &RaiseSliderPanel::potButton },
    };
    for (const Preset& preset : presets)
    {
        ScriptRef<ui::Button> button = Kit::AddButton(node.Get(), preset.name, Kit::Centre(preset.x, kTableScreenRaisePresetsY, 70.0f, kTableScreenRaisePresetHeight), Kit::kButtonDark, preset.key,
                                                      Style(11, Kit::kWhite, true));
        Kit::OnClick(button.Get(), panel.Get(), "ApplyPreset", preset.preset);
        panel.Get()->*preset.button = button->get_transform();
    }
    const float* confirm = kTableScreenRaiseConfirm;
    Kit::OnClick(Kit::AddIconButton(node.Get(), "Confirm", Kit::Centre(confirm[0], confirm[1], confirm[2], confirm[3]), Kit::kIconCheck).Get(), panel.Get(), "Confirm");
    Kit::OnClick(Kit::AddIconButton(node.Get(), "Cancel", Kit::Centre(-confirm[0], confirm[1], confirm[2], confirm[3]), Kit::kIconClose).Get(), panel.Get(), "Cancel");
    node->SetActive(false);
    panel->inPlaceOfFirst = ScriptRef<api::Component>(first);
    panel->inPlaceOfSecond = ScriptRef<api::Component>(second);
    return panel;
}

// The action bar for the player's turn: fold, the first button (check, call with its amount, or
// all in) and the second (raise or bet, shown when the options allow one), the raise panel in
// their place while it is open. Hidden until the turn.
void MakeActionBar(api::GameObject* canvas, MessageHub* hub, TableView& view)
{
    namespace lit = GameLiterals::TableScreen;
    namespace tp = GameLiterals::TablePresenterTexts;
    ScriptRef<api::GameObject> actionBar = Kit::FillNode("ActionBar", canvas);
    ScriptRef<ui::Button> fold = Kit::AddButton(actionBar.Get(), "Fold", LowerRight(kTableScreenFoldPlace), Kit::kButtonDark, lit::kLocFold, Style(14, Kit::kWhite, true));
    // The two buttons' labels are plain texts: the view writes them for each turn's options (a
    // localised label would put its key's text back over them as the bar shows).
    ScriptRef<ui::Button> first = Kit::AddButton(actionBar.Get(), "FirstAction", LowerRight(kTableScreenFirstActionPlace), Kit::kButtonGreen, "", Style(14, Kit::kWhite, true));
    ScriptRef<ui::Button> second = Kit::AddButton(actionBar.Get(), "SecondAction", LowerRight(kTableScreenSecondActionPlace), Kit::kButtonGold, "", Style(14, Kit::kTextOnGold, true));
    for (const auto& [button, colour] : { std::pair{ first, Kit::kWhite }, std::pair{ second, Kit::kTextOnGold } })
        Kit::AddText(button->get_transform()->Find(ScriptStringNew(lit::kChildButtonLabel).Get())->get_gameObject().Get(), "", Style(14, colour, true));
    RaiseOnClick(fold.Get(), hub, tp::kTableEventFold);
    RaiseOnClick(first.Get(), hub, tp::kTableEventCheckCall);
    RaiseOnClick(second.Get(), hub, tp::kTableEventOpenRaise);
    view.firstActionButton = first->get_transform();
    view.secondActionButton = second->get_transform();
    view.myTurnNode = actionBar->get_transform();
    view.raisePanel = MakeRaisePanel(actionBar.Get(), tp::kRaisePanelPrefix, first.Get(), second.Get());
    second->get_gameObject()->SetActive(false);
    actionBar->SetActive(false);
}

// Leave (always there) and the menu beside it, whose items drop below: stand up while seated
// and playing, sit back while sitting out.
void MakeSeatControls(api::GameObject* canvas, MessageHub* hub, TableView& view)
{
    namespace tp = GameLiterals::TablePresenterTexts;
    RaiseOnClick(Kit::AddIconButton(canvas, "Leave", Kit::Place{ 0.0f, 1.0f, kTableScreenLeavePlace[0], kTableScreenLeavePlace[1], kTableScreenLeavePlace[2], kTableScreenLeavePlace[3] },
                                    Kit::kIconBack)
                     .Get(),
                 hub, tp::kTableEventLeaveTable);
    ScriptRef<ui::Button> menuButton =
        Kit::AddIconButton(canvas, "Menu", Kit::Place{ 0.0f, 1.0f, kTableScreenMenuPlace[0], kTableScreenMenuPlace[1], kTableScreenMenuPlace[2], kTableScreenMenuPlace[3] }, Kit::kIconMenu);
    // The open menu turns its button half round: about the button's centre, so that it stays in
    // its place (about its corner it went up over the player header, out of the tap's reach).
    {
        auto* rect = static_cast<api::RectTransform*>(menuButton->get_transform().Get());
        rect->set_pivot(api::Vector2(0.5f, 0.5f));
        rect->set_anchoredPosition(api::Vector2(kTableScreenMenuPlace[0] + kTableScreenMenuPlace[2] / 2.0f, kTableScreenMenuPlace[1] - kTableScreenMenuPlace[3] / 2.0f));
    }
    const float* item = kTableScreenMenuItemPlace;
    ScriptRef<api::GameObject> items = Kit::Node("MenuItems", canvas, Kit::Place{ 0.0f, 1.0f, 0.0f, item[1], 120.0f, 34.0f });
    ScriptRef<ui::Button> standUp = Kit::AddButton(items.Get(), "StandUp", Kit::Place{ 0.0f, 1.0f, item[0], 0.0f, item[2], item[3] }, Kit::kButtonGold, kTableScreenLocStandUp,
                                                   Style(12, Kit::kTextOnGold, true));
    RaiseOnClick(standUp.Get(), hub, tp::kTableEventStandUp);
    ScriptRef<ui::Button> sitBack = Kit::AddButton(items.Get(), "SitBack", Kit::Place{ 0.0f, 1.0f, item[0], 0.0f, item[2], item[3] }, Kit::kButtonGreen, kTableScreenLocSitBack,
                                                   Style(12, Kit::kWhite, true));
    RaiseOnClick(sitBack.Get(), hub, tp::kTableEventCancelStandUp);
    view.seatedNodeB = standUp->get_transform();
    // Stand up is the seated player's button: pressable, its outline lit, only while the player
    // holds a seat.
    view.seatedButton = ScriptRef<ui::Selectable>(standUp.Get());
    standUp->get_gameObject()->AddComponent<ui::Outline>()->set_effectColor(api::Color(1.0f, 1.0f, 1.0f, 0.6f));
    view.spareNode = sitBack->get_transform();
    standUp->get_gameObject()->SetActive(false);
    sitBack->get_gameObject()->SetActive(false);
    ScriptRef<ExpandMenuPanel> menu = menuButton->get_gameObject()->AddComponent<ExpandMenuPanel>();
    menu->toggleButton = menuButton->get_transform();
    menu->container = ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(items->get_transform().Get()));
    menu->mode = 0;
    menu->slideOffset = -140.0f;
}

// The chat button beside the sticker button and the line it opens: the field, send and close.
// A sent line reaches the table through the presenter; the seats' bubbles show the lines.
void MakeChat(api::GameObject* canvas, MessageHub* hub)
{
    namespace tp = GameLiterals::TablePresenterTexts;
    RaiseOnClick(Kit::AddIconButton(canvas, "ChatButton", Corner(kTableScreenChatButtonPlace), Kit::kIconChat).Get(), hub, tp::kTableEventOpenChat);
    ScriptRef<api::GameObject> node = Kit::Node("ChatLine", canvas, LowerRight(kTableScreenChatLine));
    Kit::AddImage(node.Get(), Kit::kPanel);
    ScriptRef<ChatInputElement> chat = node->AddComponent<ChatInputElement>();
    chat->hub = ScriptRef<MessageHub>(hub);
    chat->notifyPrefix = ScriptStringNew(tp::kChatLinePrefix);
    chat->panel = node->get_transform();
    const float button = kTableScreenChatButton, step = kTableScreenChatButtonStep;
    chat->inputField = Kit::AddField(node.Get(), "Line", Kit::Place{ 0.0f, 0.5f, 4.0f, 0.0f, kTableScreenChatLine[2] - 12.0f - 2.0f * step, kTableScreenChatField },
                                     kTableScreenLocChat, Kit::kIconChat, false);
    // The field's own submit (its edit ending, as the return key ends it) sends the line too.
    Kit::OnChange(chat->inputField->get_onEndEdit().Get(), chat.Get(), "Submit");
    Kit::OnClick(Kit::AddIconButton(node.Get(), "Send", Kit::Place{ 1.0f, 0.5f, -4.0f - step, 0.0f, button, button }, Kit::kIconPlay).Get(), chat.Get(), "Submit");
    Kit::OnClick(Kit::AddIconButton(node.Get(), "Close", Kit::Place{ 1.0f, 0.5f, -4.0f, 0.0f, button, button }, Kit::kIconClose).Get(), chat.Get(), "Close");
    node->SetActive(false);
}

// The offer's three amounts in a row on parent, centred this high and this tall: each button's
// amount is a plain text the panel writes.
void AddTopUpAmounts(AmountChoicePanel& offer, api::GameObject* parent, float y, float height)
{
    ScriptRef<ui::Button> AmountChoicePanel::*buttons[3] = { &AmountChoicePanel::buttonLow, &AmountChoicePanel::buttonMid, &AmountChoicePanel::buttonHigh };
    const char* names[3] = { "Low", "Middle", "High" };
    for (int i = 0; i < 3; ++i)
    {
        ScriptRef<ui::Button> button =
            Kit::AddButton(parent, names[i], Kit::Centre(-68.0f + 68.0f * float(i), y, 62.0f, height), Kit::kButtonGold, "", Style(12, Kit::kTextOnGold, true));
        Kit::AddText(button->get_transform()->Find(ScriptStringNew(GameLiterals::TableScreen::kChildButtonLabel).Get())->get_gameObject().Get(), "",
                     Style(12, Kit::kTextOnGold, true));
        offer.*buttons[i] = button;
    }
}

// The top-up offer after a hand, or once the player folded, when the stack is below the table's
// top buy-in: a strip at kTableScreenTopUpWindow with its caption and close; a tap on the caption
// folds the three amounts out in a strip above it (and in again); a pick tops up from the
// balance. Open whenever the offer showed, the three amounts stood in the corner through most of
// the play; folded, the offer is one line until the player asks for it.
ScriptRef<AmountChoicePanel> MakeTopUpOffer(api::GameObject* canvas, const char* eventPrefix, bool folded)
{
    const float* at = folded ? kTableScreenTopUpWindow : kTableScreenTopUpOpenWindow;
    ScriptRef<api::GameObject> node = Kit::Node("TopUp", canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    ScriptRef<AmountChoicePanel> offer = node->AddComponent<AmountChoicePanel>();
    offer->notifyPrefix = ScriptStringNew(eventPrefix);
    ScriptRef<api::GameObject> window = Kit::Node("Window", node.Get(), Kit::Centre(at[0], at[1], at[2], at[3]));
    Kit::AddImage(window.Get(), Kit::kPanel);
    if (!folded)
    {
        // The caption spans the window from its left margin to the close button and shrinks to
        // stay in that box: written at its full size the text is wider than the window.
        ScriptRef<ui::Text> caption =
            Kit::AddLabel(Kit::Node("Caption", window.Get(), Kit::Centre(-14.0f, 12.0f, at[2] - 40.0f, 14.0f)).Get(), kTableScreenLocTopUp, Style(11, Kit::kText, true));
        tablescenekit::FitNameInBox(caption.Get(), 11);
        AddTopUpAmounts(*offer.Get(), window.Get(), -10.0f, 22.0f);
        // The close button in the caption's row, right of it: lower, it lay over the top amount.
        offer->closeButton = Kit::AddIconButton(window.Get(), "Close", Kit::Place{ 1.0f, 1.0f, -6.0f, -4.0f, 16.0f, 16.0f }, Kit::kIconClose);
        offer->panelRoot = window;
        window->SetActive(false);
        return offer;
    }
    // The caption spans the window from its left margin to the close button and shrinks to stay
    // in that box: written at its full size the text is wider than the window.
    ScriptRef<ui::Button> caption = Kit::AddButton(window.Get(), "Caption", Kit::Centre(-12.0f, 0.0f, at[2] - 36.0f, at[3] - 6.0f), Kit::kButtonDark, kTableScreenLocTopUp,
                                                   Style(11, Kit::kText, true));
    tablescenekit::FitNameInBox(caption->get_transform()->Find(ScriptStringNew(GameLiterals::TableScreen::kChildButtonLabel).Get())->GetComponent<ui::Text>().Get(), 11);
    ScriptRef<api::GameObject> amounts = Kit::Node("Amounts", window.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, kTableScreenTopUpAmountsHeight + 2.0f, at[2], kTableScreenTopUpAmountsHeight });
    Kit::AddImage(amounts.Get(), Kit::kPanel);
    AddTopUpAmounts(*offer.Get(), amounts.Get(), 0.0f, 20.0f);
    tablescenekit::FoldOutOnClick(caption.Get(), amounts.Get());
    // The close button in the caption's row, right of it.
    offer->closeButton = Kit::AddIconButton(window.Get(), "Close", Kit::Place{ 1.0f, 0.5f, -6.0f, 0.0f, 16.0f, 16.0f }, Kit::kIconClose);
    offer->panelRoot = window;
    window->SetActive(false);
    return offer;
}

ScriptRef<FadePanel> MakeNextHandNotice(api::GameObject* canvas, const Kit::Place& place)
{
    ScriptRef<api::GameObject> node = Kit::Node("NextHand", canvas, place);
    ScriptRef<api::GameObject> plate = Kit::FillNode("Plate", node.Get());
    Kit::AddImage(plate.Get(), Kit::kPlate);
    Kit::AddLabel(Kit::FillNode("Text", plate.Get(), 2.0f).Get(), kTableScreenLocNextHand, Style(11, Kit::kGold, true));
    ScriptRef<FadePanel> panel = node->AddComponent<FadePanel>();
    panel->target = plate;
    panel->group = plate->AddComponent<api::CanvasGroup>();
    panel->group->set_alpha(0.0f);
    plate->SetActive(false);
    return panel;
}

// A script array of the transforms, in order.
ScriptRef<ScriptArray> TransformArray(const std::vector<ScriptRef<api::Transform>>& items)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(api::ScriptClassOf<api::Transform>(), items.size());
    for (size_t i = 0; i < items.size(); ++i)
        array->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(items[i].Get()).Detach();
    return array;
}

// The free seats' buttons by the table's seat count: a table of n seats offers its first n seats,
// each in its place, and none past them (the server refuses a seat past its count). The arrangement
// named n places the first n buttons from hidden copies of their own places.
ScriptRef<LayoutPresetSwitcher> MakeSeatLayout(api::GameObject* canvas, const std::vector<ScriptRef<api::Component>>& buttons)
{
    ScriptRef<api::GameObject> node = Kit::Node("SeatLayout", canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    ScriptRef<api::GameObject> places = Kit::Node("Places", node.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    places->SetActive(false);
    std::vector<ScriptRef<api::Transform>> targets, templates;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        ScriptRef<api::GameObject> place = Kit::Node(("Place" + std::to_string(i + 1)).c_str(), places.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
        LayoutPresetSwitcher::CopyRectTransform(*static_cast<api::RectTransform*>(buttons[i]->get_transform().Get()),
                                                *static_cast<api::RectTransform*>(place->get_transform().Get()));
        targets.push_back(buttons[i]->get_transform());
        templates.push_back(place->get_transform());
    }
    ScriptRef<LayoutPresetSwitcher> layout = node->AddComponent<LayoutPresetSwitcher>();
    layout->targets = TransformArray(targets);
    layout->presets = ScriptArrayNew(LayoutSwitchPresetClass(), buttons.size());
    for (size_t count = 1; count <= buttons.size(); ++count)
    {
        ScriptRef<LayoutSwitchPreset> preset = api::NewScriptObject<LayoutSwitchPreset>();
        preset->name = ScriptStringNew(std::to_string(count).c_str());
        preset->templates = TransformArray(std::vector<ScriptRef<api::Transform>>(templates.begin(), templates.begin() + std::ptrdiff_t(count)));
        layout->presets->At<ScriptObject*>(count - 1) = ScriptRef<ScriptObject>(preset.Get()).Detach();
    }
    return layout;
}
} // namespace tablescreenscene

TableView* BuildTableScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace ts = tablescreenscene;
    namespace lit = GameLiterals::TableScreen;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    const bool wasActive = root->get_activeSelf();
    // The screen's parts find each other through the context as they start: all are wired first.
    root->SetActive(false);
    ScriptRef<MessageHub> hub = root->AddComponent<MessageHub>();
    root->AddComponent<LazyComponentsBehaviour>();
    root->AddComponent<TableSeatModel>();
    ScriptRef<TableView> view = root->AddComponent<TableView>();
    ScriptRef<TablePresenter> presenter = root->AddComponent<TablePresenter>();
    presenter->context = hub;
    ScriptRef<CardSet> deck = Kit::AddCardSet(root);

    Kit::AddImage(Kit::FillNode("Background", canvas).Get(), Kit::kBackground);
    Kit::AddImage(Kit::Node("Felt", canvas, Kit::Centre(0.0f, -8.0f, 600.0f, 320.0f)).Get(), Kit::kTableFelt);
    const float top = -kContentHeaderHeight - 4.0f;
    view->titleLabel = Kit::AddText(Kit::Node("Title", canvas, Kit::Place{ 0.5f, 1.0f, 0.0f, top, 360.0f, 20.0f }).Get(), "", ts::Style(14, Kit::kGold, true));
    // The hand's number ("#43") after its caption ("Hand #43"), as the other tables caption theirs:
    // bare, the figure said nothing of what it counts. The caption shows while a number does.
    {
        ScriptRef<api::GameObject> number =
            Kit::Node("HandNumber", canvas, Kit::Place{ 0.0f, 1.0f, 84.0f + kTableScreenHandCaptionWidth, top, 90.0f - kTableScreenHandCaptionWidth, 18.0f });
        view->handNumberLabel = Kit::AddText(number.Get(), "", ts::Style(12, Kit::kTextMuted, false, 3));
        ScriptRef<api::GameObject> caption =
            Kit::Node("Caption", number.Get(), Kit::Place{ 0.0f, 0.5f, -kTableScreenHandCaptionWidth, 0.0f, kTableScreenHandCaptionWidth - 2.0f, 18.0f });
        Kit::AddLabel(caption.Get(), kTableA2HandCaptionKey, ts::Style(12, Kit::kTextMuted, false, 3));
        tablecontrollerascenes::ShowWhileNumbered(view->handNumberLabel.Get(), caption);
    }
    // The account's balance (what is not at the table), said so beside its amount; the seats'
    // plates show the chips at the table.
    view->balanceLabel = tablescenekit::CaptionedBalance(canvas, top);

    // The deal point in the middle of the table, where dealt and folded cards fly from and to.
    ScriptRef<api::GameObject> dealPoint = Kit::Node("DealPoint", canvas, Kit::Centre(0.0f, 64.0f, 1.0f, 1.0f));
    std::vector<ScriptRef<CardView>> board;
    const float boardWidth = Kit::kCardSize[0] * ts::kBoardScale, boardHeight = Kit::kCardSize[1] * ts::kBoardScale;
    ScriptRef<api::GameObject> boardNode = Kit::Node("Board", canvas, Kit::Centre(0.0f, kTableScreenBoardY, 5.0f * (boardWidth + 6.0f), boardHeight));
    for (int32_t i = 0; i < kTableScreenBoardSlots; ++i)
        board.push_back(ts::CardSlot(boardNode.Get(), "Board" + std::to_string(i + 1),
                                     Kit::Centre((float(i) - 2.0f) * (boardWidth + 6.0f), 0.0f, boardWidth, boardHeight), deck.Get()));
    view->boardCards = board;
    // The chips of the pots and the bets: one pool and one chip picture for every pile.
    ScriptRef<api::GameObject> chipPool = Kit::Node("ChipPool", canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    GameKits::PoolRegistry::Create(chipPool.Get(), kTableScreenChipPool);
    ScriptRef<api::GameObject> chipPrefab = Kit::Node("ChipPrefab", chipPool.Get(), Kit::Centre(0.0f, 0.0f, kTableScreenChipSize, kTableScreenChipSize));
    Kit::AddImage(chipPrefab.Get(), Kit::ChipPath(Kit::kChipValues[3]));
    chipPrefab->SetActive(false);
    std::vector<ScriptRef<ChipStack>> pots;
    for (int32_t i = 0; i < 2; ++i)
    {
        ScriptRef<api::GameObject> pot = Kit::Node(("Pot" + std::to_string(i + 1)).c_str(), canvas,
                                                   Kit::Centre(kTableScreenPotPositions[i][0], kTableScreenPotPositions[i][1], 40.0f, 24.0f));
        pots.push_back(ts::ChipPile(pot.Get(), chipPrefab->get_transform().Get()));
    }
    view->potNodes = pots;

    // A folding opponent's cards fly back to the deal point, under the seats, from a pool of their own.
    ScriptRef<api::GameObject> foldCard =
        ts::FlyingCardPool(Kit::Node("FoldCardPool", canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), lit::kPoolFoldCards);
    std::vector<ScriptRef<PlayerSeatView>> seatViews;
    std::vector<ScriptRef<api::Component>> emptyButtons;
    for (int32_t number = 1; number <= kTableScreenSeats; ++number)
    {
        const ts::Seat seat = ts::MakeSeat(canvas, hub.Get(), number, deck.Get(), dealPoint->get_transform().Get(), chipPrefab->get_transform().Get());
        seat.view->foldCardPrefab = foldCard;
        seatViews.push_back(seat.view);
        emptyButtons.push_back(seat.emptyButton);
    }
    view->seatViews = seatViews;
    view->emptySeatButtons = emptyButtons;
    view->seatLayoutB = ts::MakeSeatLayout(canvas, emptyButtons);
    // Each pot's total under its pile on a dark badge, made after every pile so no chip covers
    // it; counted up once the pile shows it, hidden while the pot is empty. Beside the pile, not
    // in it, as the pile's chips are its children.
    for (int32_t i = 0; i < 2; ++i)
    {
        const std::string name = "Pot" + std::to_string(i + 1) + "Amount";
        ScriptRef<api::GameObject> badge =
            Kit::Node((name + "Badge").c_str(), canvas,
                      Kit::Centre(kTableScreenPotPositions[i][0], kTableScreenPotPositions[i][1] - kTableScreenPotBadge[0], kTableScreenPotBadge[1], kTableScreenPotBadge[2]));
        Kit::AddImage(badge.Get(), Kit::kBadge, Kit::kTextDark);
        ScriptRef<ui::Text> amount = Kit::AddText(Kit::FillNode(name.c_str(), badge.Get()).Get(), "", ts::Style(12, Kit::kGold, true));
        ScriptRef<AmountLabel> label = badge->AddComponent<AmountLabel>();
        label->stack = pots[size_t(i)];
        label->label = amount;
        label->useFormatA = true;
    }

    ScriptRef<api::GameObject> marker = Kit::Node("DealerMarker", canvas, Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    Kit::AddImage(marker.Get(), Kit::kBadge, Kit::kGold);
    Kit::AddText(Kit::FillNode("Label", marker.Get()).Get(), "D", ts::Style(11, Kit::kTextOnGold, true));
    marker->SetActive(false);
    view->dealerMarker = marker->get_transform();

    // The lower right column under the raise panel, which opens over it on the turn.
    {
        namespace tp = GameLiterals::TablePresenterTexts;
        const float* at = kTableScreenSoundPlace;
        // Ticked, the table's sounds and music are muted: the switch shows the kit's speaker while
        // they play and the muted speaker while they are muted.
        view->soundToggle =
            tablescenekit::PictureSwitch(canvas, "Sound", Kit::Place{ 1.0f, 0.0f, at[0], at[1], at[2], at[3] }, Kit::kIconSoundOn, Kit::kIconSoundOff);
        ts::RaiseOnToggle(view->soundToggle.Get(), hub.Get(), tp::kTableEventSoundToggle);
        const float* next = kTableScreenNextHandPlace;
        view->fadePanel = ts::MakeNextHandNotice(canvas, Kit::Place{ 1.0f, 0.0f, next[0], next[1], next[2], next[3] });
    }
    // The auto-rebuy the server confirmed, empty while it is off.
    view->autoRebuyLabel = Kit::AddText(Kit::Node("AutoRebuy", canvas, ts::Corner(kTableScreenAutoRebuyPlace)).Get(), "", ts::Style(11, Kit::kGold, false, 3));
    // The chat line before the action bar: the raise panel opens over the corner it lies in.
    ts::MakeChat(canvas, hub.Get());
    ts::MakeActionBar(canvas, hub.Get(), *view.Get());
    // The pre-actions while another player acts (the action bar's place, which shows only on the
    // turn): check, or call of the amount to call; check or fold (fold once there is a bet); call
    // any (all-in once the bet reaches the chips). Each is named as the presenter runs it when
    // the turn comes.
    {
        namespace tp = GameLiterals::TablePresenterTexts;
        ScriptRef<api::GameObject> preActions = Kit::Node("PreActions", canvas, Kit::Place{ 0.0f, 0.0f, 14.0f, 26.0f, 500.0f, 26.0f });
        view->preActionPanel = preActions->get_transform();
        view->preActionCheck = ts::PreAction(preActions.Get(), tp::kAutoCheck, lit::kLocCheck, 0.0f);
        view->preActionCall = ts::PreAction(preActions.Get(), tp::kAutoCallExact, lit::kLocCall, 124.0f);
        ScriptRef<NamedToggleItem> checkFold = ts::PreAction(preActions.Get(), tp::kAutoCheckFold, lit::kLocCheckFold, 248.0f);
        ScriptRef<NamedToggleItem> callAny = ts::PreAction(preActions.Get(), tp::kAutoCallAny, lit::kLocCallAny, 372.0f);
        view->preActionFold = checkFold->get_transform();
        view->preActionAny = callAny->get_transform();
        view->preActionItems = std::vector<ScriptRef<NamedToggleItem>>{ view->preActionCheck, view->preActionCall, checkFold, callAny };
        view->preActionCall->get_gameObject()->SetActive(false); // check until a bet comes
        preActions->SetActive(false);
    }

    // The hand's winner, and the winning hand's name under the pots.
    view->winBanner = ts::MakeWinBanner(canvas, 70.0f);
    view->messageNode = tablescenekit::Hidden(tablescenekit::TextPlate("Message", canvas, ts::Centred(kTableScreenMessagePlace), ts::Style(11, Kit::kGold, true)))
                            ->get_transform();
    // The server's news, under the title and over the upper seats' cards.
    view->ticker = ts::MakeTicker(canvas, Kit::Place{ 0.5f, 1.0f, 0.0f, top - 20.0f, 300.0f, 14.0f });

    view->handStrength = ts::MakeHandMeter(canvas);
    view->stickerPanel = ts::MakeStickers(canvas, hub.Get());
    ts::MakeSeatControls(canvas, hub.Get(), *view.Get());
    view->amountChoicePanel = ts::MakeTopUpOffer(canvas, GameLiterals::TablePresenterTexts::kTopUpPanelPrefix, true);
    view->sitInDialog = ts::MakeSitInDialog(canvas);

    // The dealer flies a face-down card from the deal point to every seat dealt in as a hand
    // starts; made after the seats, so its cards cross over them.
    ScriptRef<api::GameObject> dealerNode = Kit::Node("Dealer", canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    ScriptRef<CardDealer> dealer = dealerNode->AddComponent<CardDealer>();
    dealer->hub = hub;
    dealer->dealPoint = dealPoint->get_transform();
    dealer->cardPrefab = ts::FlyingCardPool(dealerNode.Get(), kTableScreenCardPool);
    dealer->poolName = ScriptStringNew(kTableScreenCardPool);
    presenter->cardDealer = dealer;

    // The network view finds the scene's connection and the context as it wakes.
    ScriptRef<api::GameObject> network = Kit::Node("Network", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    ScriptRef<TableNetView> net = network->AddComponent<TableNetView>();
    net->context = hub;
    presenter->network = net;
    root->SetActive(wasActive);
    return view.Get();
}

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together.
void TableScreenScene::Start()
{
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kTableScreenCanvasName);
    OrvexEngine::GameObject* self = get_gameObject().Get();
    view = BuildTableScreen(self, canvas ? canvas.Get() : self);
}

void TableEventButton::Raise(ScriptString* eventName)
{
    Send(eventName, nullptr);
}

void RegisterTableScreenSceneClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "TableScreenScene") != nullptr)
        return;
    ScriptClass* button = OrvexEngine::RegisterScriptClassOf<TableEventButton>(image, "", "TableEventButton", MessagingBehaviourClass());
    ScriptAddMethod(button, "Raise", { ScriptTypeOf(ScriptGetCorlibClasses().string) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void* target, void** args) {
                        static_cast<TableEventButton*>(target)->Raise(static_cast<ScriptString*>(args[0]));
                        return ScriptRef<ScriptObject>();
                    });
    ScriptClass* scene = OrvexEngine::RegisterScriptClassOf<TableScreenScene>(image, "", "TableScreenScene", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<TableScreenScene, &TableScreenScene::Start>(scene, "Start");
}
} // namespace Game
