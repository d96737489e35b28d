#include "Game/Tables/ThreeCardScreen/ThreeCardScreenScene.h"

#include "Game/UIFramework/Components/WebPagePanel.h"

#include "Content/Scripts/ContentGameScreens.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Tables/Shared/SeatChipsFigure.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/ThreeCardScreen/AltChipFlyer.h"
#include "Game/Tables/ThreeCardScreen/AltTableController.h"
#include "Game/Tables/ThreeCardScreen/AltTableNetView.h"
#include "Game/Tables/ThreeCardScreen/AltTableSeatModel.h"
#include "Game/Tables/ThreeCardScreen/AltTableView.h"
#include "Game/Tables/FirstScreen/AmountChoicePanel.h"
#include "Game/Tables/FirstScreen/ChatInputElement.h"
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/Tables/ThreeCardScreen/StickerPanel2.h"
#include "Game/Tables/FirstScreen/TableBanners.h"
#include "Game/Tables/FirstScreen/TableScreenScene.h"
#include "Game/UIFramework/Components/FadePanel.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Components/WebPagePanel.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/MeshEffects.h"
#include "UI/Graphics/Text.h"
#include "UI/Layout/LayoutGroup.h"

#include <string>
#include <vector>

namespace Game
{
namespace threecardscene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::ThreeCardTable;
using tablescenekit::Style;

Kit::Place Corner(const float (&at)[4])
{
    return Kit::Place{ 0.0f, 0.0f, at[0], at[1], at[2], at[3] };
}

// A node with its text on the first child, hidden (the seat's status and action labels).
ScriptRef<api::GameObject> TextNode(const char* name, api::GameObject* parent, const Kit::Place& place, const Kit::TextStyle& style)
{
    ScriptRef<api::GameObject> node = Kit::Node(name, parent, place);
    Kit::AddText(Kit::FillNode("Text", node.Get()).Get(), "", style);
    node->SetActive(false);
    return node;
}

// The chip piles' pool, and a pile there: the kit's chip values, largest first, from the pool's
// chip.
constexpr const char kChipPool[] = "ThreeCardChips";
ScriptRef<ChipStack> Pile(api::GameObject* node, api::GameObject* chipPrefab)
{
    ScriptRef<ChipStack> stack = node->AddComponent<ChipStack>();
    stack->container = node->get_transform();
    stack->chipPrefab = ScriptRef<api::Component>(chipPrefab->get_transform().Get());
    stack->poolName = ScriptStringNew(kChipPool);
    ScriptRef<ScriptArray> values = ScriptArrayNew(ScriptGetCorlibClasses().single, std::size(Kit::kChipValues));
    for (size_t i = 0; i < std::size(Kit::kChipValues); ++i)
        values->At<float>(i) = float(Kit::kChipValues[std::size(Kit::kChipValues) - 1 - i]);
    stack->denominations = values;
    return stack;
}

struct Seat
{
    ScriptRef<AltSeatView> view;
    ScriptRef<api::Component> emptyButton;
};

Seat MakeSeat(api::GameObject* canvas, MessageHub* hub, int32_t number, CardSet* deck, api::GameObject* chipPrefab)
{
    const float x = kThreeCardSeatPositions[number - 1][0];
    const float y = kThreeCardSeatPositions[number - 1][1];
    const float width = kThreeCardSeatPlate[0], height = kThreeCardSeatPlate[1];
    ScriptRef<api::GameObject> node = Kit::Node(("Seat" + std::to_string(number)).c_str(), canvas, Kit::Centre(x, y, width, height));
    // The upper middle seat lies along the felt's top edge between the top bar's lines and the
    // middle's message, with no room for cards above its plate: its cards stand left of the
    // plate and its win badge right of it (above, they covered the table's number and its badge
    // lay under the sound button). The upper side seats' badges stand beside their plates, clear
    // of its cards and badge.
    const bool upperMiddle = x == 0.0f && y > 0.0f;
    const bool upperSide = x != 0.0f && y > 0.0f;
    // The three cards behind the plate, their upper parts showing above it; the upper middle
    // seat's overlapping from the left, each card's corner showing, the last one's edge at the
    // plate's.
    std::vector<ScriptRef<CardView>> slots;
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        const float slotX = upperMiddle ? -width / 2.0f - kThreeCardSlot[0] / 2.0f - float(2 - slot) * kThreeCardUpperSlotStep : kThreeCardSlotX[slot];
        const float slotY = upperMiddle ? kThreeCardUpperSlotRise : kThreeCardSlotY;
        slots.push_back(tablescreenscene::CardSlot(node.Get(), "Card" + std::to_string(slot + 1), Kit::Centre(slotX, slotY, kThreeCardSlot[0], kThreeCardSlot[1]), deck));
    }
    Kit::AddImage(Kit::FillNode("Plate", node.Get()).Get(), Kit::kPlate);
    ScriptRef<api::GameObject> avatar = Kit::Node("Avatar", node.Get(), Kit::Place{ 0.0f, 0.5f, 4.0f, 0.0f, 40.0f, 40.0f });
    ScriptRef<ui::Image> picture = Kit::AddImage(avatar.Get(), Kit::AvatarPath((number - 1) % Kit::kAvatarCount + 1));
    // The turn timer: the ring round the avatar, filled while the seat's time runs.
    ScriptRef<api::GameObject> timer = Kit::FillNode("Timer", avatar.Get(), -3.0f);
    ScriptRef<ui::Image> ring = Kit::AddImage(timer.Get(), Kit::kAvatarRing, Kit::kGold);
    ring->set_type(ui::Image::Type::Filled);
    ring->set_fillMethod(ui::Image::FillMethod::Radial360);
    ScriptRef<FillBar> fill = timer->AddComponent<FillBar>();
    fill->Fill = ring;
    timer->SetActive(false);

    node->SetActive(false);
    ScriptRef<AltSeatView> view = node->AddComponent<AltSeatView>();
    view->hub = ScriptRef<MessageHub>(hub);
    view->avatarImage = picture;
    view->defaultAvatar = picture->get_sprite();
    view->timerRing = fill;
    view->timerNode = timer->get_transform();
    // The name and the chips right of the avatar, to the plate's right edge.
    const float line = width - 52.0f;
    // The table writes the name whole on one line: a long one ("bot1@Three card 2") shrinks to
    // fit, its box too low for two lines (it wrapped onto two, over the plate's chips line).
    view->nameLabel = Kit::AddText(Kit::Node("Name", node.Get(), Kit::Place{ 0.0f, 0.5f, 48.0f, 9.0f, line, 13.0f }).Get(), "", Style(11, Kit::kText, true, 3));
    tablescenekit::FitNameInBox(view->nameLabel.Get(), 11);
    view->chipsLabel = tableparts::AddSeatChipsFigure(node.Get(), "Chips", Kit::Place{ 0.0f, 0.5f, 48.0f, -9.0f, line, 18.0f }, Style(11, Kit::kGold, false, 3));
    view->cardSlots = slots;
    // The hand's name under the plate; the last action's word in the same place until a hand is
    // named there (on the plate it hid the seat's name, on the plate's upper edge it lay over the
    // seat's own cards); the win beside the cards.
    view->statusNode = TextNode("Status", node.Get(), Kit::Centre(0.0f, -height / 2.0f - 9.0f, width, 16.0f), Style(11, Kit::kGold, true))->get_transform();
    // The word's box is kept short of the plate's width: its pop (scaled up, then down to rest)
    // stays on the screen at the seats by the screen's edges.
    view->actionLabelNode = TextNode("Action", node.Get(), Kit::Centre(0.0f, -height / 2.0f - 9.0f, 72.0f, 16.0f), Style(12, Kit::kWhite, true))->get_transform();
    // Over the plate it hid the winner's name and chips: it lies level with the cards, on the
    // side toward the table's middle (a seat at the right edge has it on its left), its foot just
    // over the plate's top edge (the plate's corner reaches under the cards' side).
    // The upper middle seat's stands right of its plate, a little down (the dealer's button
    // beside the plate's upper right corner above it); the upper side seats' beside their
    // plates' upper halves (beside their cards they lay where the upper middle seat's cards
    // and badge stand), over their bets, which are gathered before a win shows.
    const float besidePlate = width / 2.0f + 4.0f + kThreeCardWin[0] / 2.0f;
    const float winX = upperMiddle || upperSide ? besidePlate : kThreeCardSlotX[2] + kThreeCardSlot[0] / 2.0f + 4.0f + kThreeCardWin[0] / 2.0f;
    const float winY = upperMiddle ? -3.0f : upperSide ? 4.0f : height / 2.0f + 1.0f + kThreeCardWin[1] / 2.0f;
    ScriptRef<api::GameObject> win = Kit::Node("Win", node.Get(), Kit::Centre(x > 0.0f ? -winX : winX, winY, kThreeCardWin[0], kThreeCardWin[1]));
    // The kit's red pill with both lines in white: tinted gold the pill still drew red, and the
    // dark figure and caption meant for gold hardly read on it.
    Kit::AddImage(win.Get(), Kit::kBadge);
    view->winLabel = Kit::AddText(Kit::FillNode("Text", win.Get()).Get(), "", Style(12, Kit::kWhite, true));
    // Both lines clear of the badge's rim, as on the first screen; a house's eight digits and
    // more shrink to keep both lines on the badge.
    view->winLabel->set_lineSpacing(tablescenekit::kWinLineSpacing);
    tablescenekit::FitNameInBox(view->winLabel.Get(), 12);
    view->winNode = win->get_transform();
    win->SetActive(false);
    // The received sticker over the avatar, its name under it.
    ScriptRef<api::GameObject> sticker = Kit::Node("Sticker", node.Get(), Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 48.0f, 48.0f });
    view->stickerImage = ScriptRef<ui::Graphic>(Kit::AddImage(sticker.Get(), Kit::kIconStar).Get());
    view->stickerLabel = Kit::AddText(Kit::Node("Name", sticker.Get(), Kit::Centre(0.0f, -30.0f, 60.0f, 14.0f)).Get(), "", Style(10, Kit::kText, false));
    sticker->SetActive(false);
    // Bets land between the seat and the middle of the table, far enough up or down to clear the
    // seat's cards: a lower seat's cards stand between it and the middle (at four tenths of the
    // way the bottom seat's bet lay over its cards' tops, and a pile placed while the seat's turn
    // grew it lands a little short), an upper seat's hand name under its plate. The side seats'
    // bets stay off the rails' rows between them (the chat line on the left, the auto-rebuy row on
    // the right), the upper ones' above, the lower ones' below: the bet is the seat's child and
    // grows with it at its turn, and nearer the middle the grown pile lay over the chat's send
    // button and the rebuy chips. Sideways the side seats' bets keep clear of the dealer's button
    // beside the plate's inner corner (at four tenths of the way the upper left seat's lay under it).
    // The upper middle seat's bet lies beside its plate's lower right corner, in its badge's
    // place (a win shows once the bets are gathered): under its plate the hand's name and the
    // middle's message leave no room, and grown at its turn a pile below lay on the pot's figure.
    const bool side = x != 0.0f;
    const float betTowardCentre = y < 0.0f ? (side ? 0.5f : 0.7f) : (side ? 0.35f : 0.55f);
    const Kit::Place betAt = upperMiddle ? Kit::Centre(width / 2.0f + 22.0f, -22.0f, 30.0f, 20.0f)
                                         : Kit::Centre(-x * (side ? 0.45f : 0.4f), -y * betTowardCentre, 30.0f, 20.0f);
    ScriptRef<api::GameObject> bet = Kit::Node("Bet", node.Get(), betAt);
    view->betChips = Pile(bet.Get(), chipPrefab);
    // The dealer's button beside the plate's lower right corner, level with the chips' line: at
    // the plate's middle its "D" stood in the name's line, which a long name ("bot2@Three card 2")
    // fills to the plate's edge and past it. The upper middle seat's beside its plate's upper
    // right corner, over its badge and its bet, under the table's information line and clear of
    // the plate grown at its turn.
    const Kit::Place dealerAt = upperMiddle ? Kit::Centre(width / 2.0f + 32.0f, height / 2.0f - 1.0f, 1.0f, 1.0f) : Kit::Centre(width / 2.0f + 12.0f, -height / 2.0f, 1.0f, 1.0f);
    view->dealerAnchor = Kit::Node("DealerAnchor", node.Get(), dealerAt)->get_transform();

    // The free seat: a round plus button where the seat view shows.
    Seat seat;
    seat.view = view;
    ScriptRef<ui::Button> button = Kit::AddIconButton(canvas, ("EmptySeat" + std::to_string(number)).c_str(), Kit::Centre(x, y, 40.0f, 40.0f), Kit::kIconPlus);
    ScriptRef<AltEmptySeatButton> empty = button->get_gameObject()->AddComponent<AltEmptySeatButton>();
    empty->seatNumber = number;
    empty->hub = ScriptRef<MessageHub>(hub);
    Kit::OnClick(button.Get(), empty.Get(), "OnClicked");
    seat.emptyButton = ScriptRef<api::Component>(empty.Get());
    return seat;
}

// The local player's hand strength: the hand's name over a track whose bar fills from the left.
ScriptRef<HandStrengthMeter> MakeMeter(api::GameObject* canvas)
{
    const float* at = kThreeCardMeterPlace;
    ScriptRef<api::GameObject> node = Kit::Node("HandStrength", canvas, Corner(kThreeCardMeterPlace));
    ScriptRef<HandStrengthMeter> meter = node->AddComponent<HandStrengthMeter>();
    meter->nameLabel = Kit::AddText(Kit::Node("Name", node.Get(), Kit::Place{ 0.0f, 1.0f, 0.0f, 0.0f, at[2], 18.0f }).Get(), "", Style(12, Kit::kText, true, 3));
    ScriptRef<api::GameObject> track = Kit::Node("Track", node.Get(), Kit::Place{ 0.0f, 0.0f, 0.0f, 0.0f, at[2], 12.0f });
    Kit::AddImage(track.Get(), Kit::kField, Kit::kTextDark);
    ScriptRef<ui::Image> bar = Kit::AddImage(Kit::FillNode("Bar", track.Get(), 2.0f).Get(), Kit::kField, Kit::kGold);
    bar->set_type(ui::Image::Type::Filled);
    bar->set_fillMethod(ui::Image::FillMethod::Horizontal);
    bar->set_fillAmount(0.0f);
    meter->fillImage = bar;
    track->SetActive(false); // until there is a hand to measure
    return meter;
}

// The sticker button and the panel it opens: one button per sticker of the kit's pictures, made
// from the template the first time the panel opens; a seat shows the sticker's picture.
ScriptRef<ThreeCard::StickerPanel> MakeStickers(api::GameObject* canvas, MessageHub* hub)
{
    ScriptRef<ui::Button> open = Kit::AddIconButton(canvas, "Stickers", Kit::Place{ 0.0f, 0.0f, 176.0f, 64.0f, 34.0f, 34.0f }, Kit::kIconStar);
    tablescreenscene::RaiseOnClick(open.Get(), hub, lit::kEvtShowStickers);
    const float* at = kTableScreenStickerPanelPlace;
    ScriptRef<api::GameObject> node = Kit::Node("StickerPanel", canvas, Kit::Centre(at[0], at[1], at[2], at[3]));
    Kit::AddImage(node.Get(), Kit::kPanel);
    ScriptRef<api::GameObject> grid = Kit::FillNode("Grid", node.Get(), 8.0f);
    ScriptRef<ui::HorizontalLayoutGroup> row = grid->AddComponent<ui::HorizontalLayoutGroup>();
    row->set_spacing(8.0f);
    row->set_childAlignment(api::TextAnchor::MiddleCenter);
    row->set_childForceExpandWidth(false);
    row->set_childForceExpandHeight(false);
    // The template: an image, its button and the element a tap notifies through.
    ScriptRef<api::GameObject> item = Kit::Node("StickerTemplate", node.Get(), Kit::Centre(0.0f, 0.0f, 44.0f, 44.0f));
    Kit::AddImage(item.Get(), Kit::kIconStar);
    item->AddComponent<ui::Button>();
    ScriptRef<MessagingComponent> element = item->AddComponent<MessagingComponent>();
    element->hub = ScriptRef<MessageHub>(hub);
    item->SetActive(false);
    node->SetActive(false);
    ScriptRef<ThreeCard::StickerPanel> panel = node->AddComponent<ThreeCard::StickerPanel>();
    panel->hub = ScriptRef<MessageHub>(hub);
    panel->buttonParent = grid->get_transform();
    panel->buttonPrefab = item->get_transform();
    for (const auto& sticker : kTableScreenStickers)
        panel->stickers.push_back(ThreeCard::StickerDefinition{ std::string(sticker[0]), ScriptRef<api::Object>(Kit::LoadTexture(sticker[1]).Get()),
                                                                ScriptRef<api::Object>(Kit::LoadSprite(sticker[1]).Get()) });
    return panel;
}

// The seated player's controls: stand up (its outline lit while it can be pressed) in the top row
// right of the help button, and the three auto-rebuy toggles after their caption on the right
// rail, as the chat line lies on the left one. Under the help button the stand-up button's foot
// lay over the tops of the upper left seat's cards, which its turn grows further; in the band
// under the top bar the toggles lay over the upper middle seat's cards and plate, and that band
// has no room for them between the upper seats' cards and win badges.
void MakeSeatedBar(api::GameObject* canvas, MessageHub* hub, AltTableView& view)
{
    const float* at = kThreeCardStandUpPlace;
    ScriptRef<api::GameObject> seated = Kit::FillNode("Seated", canvas);
    view.seatedNode = seated->get_transform();
    ScriptRef<ui::Button> standUp = Kit::AddButton(seated.Get(), "StandUp", Kit::Place{ 0.0f, 1.0f, at[0], -kContentHeaderHeight - 4.0f, at[1], at[2] },
                                                   Kit::kButtonGold, GameLiterals::ThreeCardScene::kLocStandUp, Style(12, Kit::kTextOnGold, true));
    ScriptRef<ui::Outline> outline = standUp->get_gameObject()->AddComponent<ui::Outline>();
    outline->set_effectColor(api::Color(1.0f, 1.0f, 1.0f, 0.6f));
    tablescreenscene::RaiseOnClick(standUp.Get(), hub, lit::kEvtStandUp);
    view.seatedButton = ScriptRef<ui::Selectable>(standUp.Get());
    // The three rebuy amounts are chips of the kit, smallest first (their amounts come with the
    // seat), each ticked when chosen; the row ends at the rail's margin.
    const float* row = kThreeCardAutoRebuyRow;
    std::vector<ScriptRef<ui::Toggle>> rebuys;
    for (int32_t i = 0; i < 3; ++i)
        rebuys.push_back(tablescenekit::ChipSwitch(seated.Get(), ("AutoRebuy" + std::to_string(i + 1)).c_str(),
                                                   Kit::Place{ 1.0f, 0.5f, -row[0] - row[3] * float(2 - i), row[1], row[2], 18.0f }, Kit::kChipValues[4 + i]));
    // Their caption just before them: bare, the three amounts did not say what they were.
    Kit::AddLabel(Kit::Node("AutoRebuyCaption", seated.Get(), Kit::Place{ 1.0f, 0.5f, -row[0] - row[3] * 2.0f - row[2] - 4.0f, row[1], row[4], 14.0f }).Get(),
                  GameLiterals::ThreeCardScene::kLocAutoRebuy, Style(11, Kit::kTextMuted, false, 5));
    // A choice changed asks the server for the first ticked amount's rebuy, or none.
    for (const auto& rebuy : rebuys)
        tablescreenscene::RaiseOnToggle(rebuy.Get(), hub, lit::kEvtAutoRebuyChanged);
    view.autoRebuyToggles = rebuys;
    seated->SetActive(false);
    // The seated player's note at the foot of the screen, under the pre-actions' row, right of the
    // top-up offer's window (the top band is the upper seats' cards and win badges): in the lower
    // left corner the offer, which opens while the player is seated, stood over it.
    const float* note = kThreeCardSeatedNotePlace;
    ScriptRef<api::GameObject> info = Kit::Node("SeatedInfo", canvas, Kit::Place{ 0.0f, 0.0f, note[0], note[1], note[2], note[3] });
    Kit::AddLabel(info.Get(), GameLiterals::ThreeCardScene::kLocSeatedInfo, Style(11, Kit::kTextMuted, false, 3));
    view.seatedInfoNode = info->get_transform();
    info->SetActive(false);
}

// The sound switch, a round button as the leave and help buttons beside the title: its speaker
// shows the table's sound on, and struck through once it is muted (the toggle ticked mutes the
// table's sounds and music; the view swaps the two as it flips). A tick box beside the muted
// speaker read as a blank white box with no caption.
ScriptRef<ui::Toggle> SoundSwitch(api::GameObject* canvas, const Kit::Place& place)
{
    const tablescenekit::SoundFace face = tablescenekit::SoundSwitchFace(canvas, place, lit::kChildSoundOn, lit::kChildSoundOff);
    ScriptRef<ui::Toggle> toggle = face.node->AddComponent<ui::Toggle>();
    toggle->set_targetGraphic(face.frame.Get());
    toggle->set_isOn(false);
    return toggle;
}

// The notice that the next hand comes, under the sound switch at the top right over the felt's
// rim; and the extra plate on the felt under the pots' line, right of the middle (right of the pots
// lies the auto-rebuy row, between the right seats' bets).
// Both hidden until the table shows them.
void MakeNotices(api::GameObject* canvas, api::GameObject* table, AltTableView& view)
{
    view.fadePanel = tablescreenscene::MakeNextHandNotice(canvas, Kit::Place{ 1.0f, 1.0f, -40.0f, -kContentHeaderHeight - 32.0f, 70.0f, 20.0f });
    ScriptRef<api::GameObject> extra = Kit::Node("Extra", table, Kit::Centre(56.0f, -44.0f, 60.0f, 16.0f));
    Kit::AddImage(extra.Get(), Kit::kPlate);
    view.extraNode = extra->get_transform();
    extra->SetActive(false);
}
} // namespace threecardscene

AltTableView* BuildThreeCardScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace tc = threecardscene;
    namespace lit = GameLiterals::ThreeCardTable;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    using tablescenekit::Style;
    const bool wasActive = root->get_activeSelf();
    // The screen's parts find each other through the context as they start: all are wired first.
    root->SetActive(false);
    ScriptRef<MessageHub> hub = root->AddComponent<MessageHub>();
    // The hub's own messages (the scene-loaded one) go to its own part of the hierarchy, not to
    // the first hub of the scene.
    hub->hub = hub;
    root->AddComponent<LazyComponentsBehaviour>();
    root->AddComponent<AltTableSeatModel>();
    ScriptRef<AltTableView> view = root->AddComponent<AltTableView>();
    ScriptRef<AltTableController> controller = root->AddComponent<AltTableController>();
    controller->chipFlyer = root->AddComponent<AltChipFlyer>();
    ScriptRef<CardSet> deck = Kit::AddCardSet(root);
    // The chips' pool, and the hidden parts it copies from.
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    parts->SetActive(false);
    const tablescenekit::ChipParts chipParts = tablescenekit::AddChipParts(parts.Get());
    GameKits::PoolRegistry::Create(Kit::Node(tc::kChipPool, root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), tc::kChipPool);

    ScriptRef<api::GameObject> table = tablescenekit::Table(canvas);
    const float top = -kContentHeaderHeight - 4.0f;
    // The number line between the stand-up button and the sound switch of the top row: 240 wide,
    // its box reached under the sound switch.
    constexpr float kTopLineWidth = 144.0f;
    view->numberLabel = Kit::AddText(Kit::Node("Number", canvas, Kit::Place{ 0.5f, 1.0f, 0.0f, top, kTopLineWidth, 18.0f }).Get(), "", Style(13, Kit::kGold, true));
    // The table's information under the number, as wide as it: wider, its line reached under the
    // stand-up button and the sound switch in the top row; a long line shrinks to stay in its box.
    view->infoLabel = Kit::AddText(Kit::Node("Info", canvas, Kit::Place{ 0.5f, 1.0f, 0.0f, top - 18.0f, kTopLineWidth, 16.0f }).Get(), "", Style(11, Kit::kTextMuted, false));
    tablescenekit::FitNameInBox(view->infoLabel.Get(), 11);
    view->balanceLabel = tablescenekit::CaptionedBalance(canvas, top);
    view->noteLabel = Kit::AddText(Kit::Node("Note", table.Get(), Kit::Centre(0.0f, -26.0f, 300.0f, 16.0f)).Get(), "", Style(11, Kit::kTextMuted, false));
    // The count-up figure reads the call amount from 0, its caption left of it: a bare "0" in
    // the felt's middle meant nothing to the player.
    Kit::AddLabel(Kit::Node(GameLiterals::ThreeCardScene::kCountingCaptionName, table.Get(), Kit::Centre(-56.0f, 30.0f, 100.0f, 16.0f)).Get(),
                  GameLiterals::ThreeCardScene::kLocCountingCaption, Style(11, Kit::kTextMuted, false, 5));
    view->countingAmountLabel = Kit::AddText(Kit::Node("Counting", table.Get(), Kit::Centre(56.0f, 30.0f, 100.0f, 20.0f)).Get(), "", Style(14, Kit::kGold, true, 3));
    // The shown hand's name in the middle, between the upper side seats' win badges (a long name
    // shrinks to stay in its box) and under the upper middle seat's hand name.
    ScriptRef<api::GameObject> message = tc::TextNode("Message", table.Get(), Kit::Centre(0.0f, 52.0f, 140.0f, 18.0f), Style(12, Kit::kText, true));
    tablescenekit::FitNameInBox(message->GetComponentInChildren<ui::Text>(true).Get(), 12);
    view->messageNode = message->get_transform();
    // The server's news and the players' chat lines, along the foot of the screen under the
    // turn's buttons, clear of the top-up offer at the lower left.
    const float* tickerAt = kThreeCardTickerPlace;
    view->ticker = tablescreenscene::MakeTicker(canvas, Kit::Place{ 0.5f, 0.0f, tickerAt[0], tickerAt[1], tickerAt[2], tickerAt[3] });

    // Three pots in the middle of the felt.
    std::vector<ScriptRef<ChipStack>> pots;
    for (int32_t i = 0; i < 3; ++i)
    {
        ScriptRef<api::GameObject> pot = Kit::Node(("Pot" + std::to_string(i + 1)).c_str(), table.Get(), Kit::Centre(-70.0f + float(i) * 70.0f, 4.0f, 40.0f, 24.0f));
        pots.push_back(tc::Pile(pot.Get(), chipParts.prefab.Get()));
    }
    view->potNodes = pots;

    std::vector<ScriptRef<AltSeatView>> seatViews;
    std::vector<ScriptRef<api::Component>> emptyButtons;
    for (int32_t number = 1; number <= kThreeCardSeats; ++number)
    {
        const tc::Seat seat = tc::MakeSeat(table.Get(), hub.Get(), number, deck.Get(), chipParts.prefab.Get());
        seatViews.push_back(seat.view);
        emptyButtons.push_back(seat.emptyButton);
    }
    view->seatViews = seatViews;
    view->emptySeatButtons = emptyButtons;

    ScriptRef<api::GameObject> dealer = Kit::Node("DealerButton", table.Get(), Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    Kit::AddImage(dealer.Get(), Kit::kBadge, Kit::kGold);
    Kit::AddText(Kit::FillNode("Label", dealer.Get()).Get(), "D", Style(11, Kit::kTextOnGold, true));
    view->dealerButton = dealer->get_transform();

    // The turn's action bar at the bottom right: check or call, raise or bet, fold.
    ScriptRef<api::GameObject> turn = Kit::Node("MyTurn", canvas, Kit::Place{ 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f });
    const float* first = kThreeCardFirstAction;
    ScriptRef<ui::Button> check = Kit::AddButton(turn.Get(), "FirstAction", Kit::Place{ 1.0f, 0.0f, first[0], first[1], first[2], first[3] }, Kit::kButtonGreen,
                                                 lit::kLocCheck, Style(14, Kit::kWhite, true));
    tablescreenscene::RaiseOnClick(check.Get(), hub.Get(), lit::kEvtCheckCall);
    ScriptRef<ui::Button> raise = Kit::AddButton(turn.Get(), "SecondAction", Kit::Place{ 1.0f, 0.0f, first[0] + 120.0f, first[1], first[2], first[3] },
                                                 Kit::kButtonGold, lit::kLocRaise, Style(14, Kit::kTextOnGold, true));
    tablescreenscene::RaiseOnClick(raise.Get(), hub.Get(), lit::kEvtShowRaisePanel);
    ScriptRef<ui::Button> fold = Kit::AddButton(turn.Get(), "Fold", Kit::Place{ 1.0f, 0.0f, first[0] - 120.0f, first[1], first[2], first[3] }, Kit::kButtonGreen,
                                                lit::kLocFold, Style(14, Kit::kWhite, true));
    tablescreenscene::RaiseOnClick(fold.Get(), hub.Get(), lit::kEvtFold);
    view->firstActionButton = check->get_transform();
    view->secondActionButton = raise->get_transform();
    view->myTurnNode = turn->get_transform();
    view->raisePanel = tablescreenscene::MakeRaisePanel(turn.Get(), GameLiterals::ThreeCardScene::kRaisePanelPrefix, check.Get(), raise.Get(),
                                                        kThreeCardRaisePanelPlace);
    turn->SetActive(false);
    // The amount to call over the action bar: the seated player's, so it shows only while the
    // player holds a seat. Its box (the text right-aligned in it) starts right of the bottom
    // seat's plate grown at its turn, and is wide enough for the largest amount's line.
    ScriptRef<api::GameObject> callAmount = Kit::Node("CallAmount", canvas, Kit::Place{ 1.0f, 0.0f, kThreeCardCallAmountPlace[0], kThreeCardCallAmountPlace[1],
                                                                                       kThreeCardCallAmountPlace[2], kThreeCardCallAmountPlace[3] });
    view->callAmountLabel = Kit::AddText(callAmount.Get(), "", Style(12, Kit::kGold, true, 5));
    view->seatedBetNode = callAmount->get_transform();
    callAmount->SetActive(false);

    // The pre-actions while another player acts.
    ScriptRef<api::GameObject> preActions = Kit::Node("PreActions", canvas, Kit::Place{ 0.0f, 0.0f, 14.0f, 26.0f, 500.0f, 26.0f });
    view->preActionPanel = preActions->get_transform();
    view->checkItem = tablescreenscene::PreAction(preActions.Get(), "check", lit::kLocCheck, 0.0f);
    ScriptRef<NamedToggleItem> checkFold = tablescreenscene::PreAction(preActions.Get(), "checkFold", lit::kLocCheckFold, 124.0f);
    ScriptRef<NamedToggleItem> callAny = tablescreenscene::PreAction(preActions.Get(), "callAny", lit::kLocCallAny, 248.0f);
    view->callItem = tablescreenscene::PreAction(preActions.Get(), "callFixed", lit::kLocCall, 372.0f);
    view->foldItem = checkFold->get_transform();
    view->callAnyItem = callAny->get_transform();
    view->preActionItems = std::vector<ScriptRef<NamedToggleItem>>{ view->checkItem, checkFold, callAny, view->callItem };
    preActions->SetActive(false);

    tc::MakeSeatedBar(canvas, hub.Get(), *view.Get());
    tc::MakeNotices(canvas, table.Get(), *view.Get());
    view->winBanner = tablescreenscene::MakeWinBanner(canvas, 70.0f);
    view->handStrength = tc::MakeMeter(canvas);
    view->stickerPanel = tc::MakeStickers(canvas, hub.Get());

    // The chat line on the left rail, and the leave button at the top left.
    const float* chatAt = kThreeCardChatPlace;
    ScriptRef<api::GameObject> chatNode = Kit::Node("Chat", canvas, Kit::Place{ 0.0f, 0.5f, chatAt[0], chatAt[1], chatAt[2], chatAt[3] });
    ScriptRef<ChatInputElement> chat = chatNode->AddComponent<ChatInputElement>();
    chat->hub = hub;
    chat->notifyPrefix = ScriptStringNew(GameLiterals::ThreeCardScene::kNotifyPrefix);
    chat->panel = chatNode->get_transform();
    chat->inputField = Kit::AddField(chatNode.Get(), "Line", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, chatAt[2] - chatAt[3] - 6.0f, chatAt[3] }, GameLiterals::ThreeCardScene::kLocChatPlaceholder, Kit::kIconChat, false);
    // The field's own submit (its edit ending, as the return key ends it) sends the line too.
    Kit::OnChange(chat->inputField->get_onEndEdit().Get(), chat.Get(), "Submit");
    Kit::OnClick(Kit::AddIconButton(chatNode.Get(), "Send", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, chatAt[3], chatAt[3] }, Kit::kIconPlay).Get(), chat.Get(), "Submit");
    ScriptRef<ui::Button> leave = Kit::AddIconButton(canvas, "Leave", Kit::Place{ 0.0f, 1.0f, 10.0f, top, 30.0f, 30.0f }, Kit::kIconBack);
    tablescreenscene::RaiseOnClick(leave.Get(), hub.Get(), lit::kEvtLeaveTable);
    // The help page beside it, in the web page panel (kept hidden: the panel loads only the
    // address the help asks for).
    ScriptRef<ui::Button> help = Kit::AddIconButton(canvas, "Help", Kit::Place{ 0.0f, 1.0f, 46.0f, top, 30.0f, 30.0f }, Kit::kIconHelp);
    tablescreenscene::RaiseOnClick(help.Get(), hub.Get(), lit::kEvtOpenHelp);
    ScriptRef<api::GameObject> webPage = Kit::Node("WebPage", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    webPage->SetActive(false);
    view->webPagePanel = webPage->AddComponent<WebPagePanel>();
    view->soundToggle = tc::SoundSwitch(canvas, Kit::Place{ 1.0f, 1.0f, -214.0f, top, 30.0f, 30.0f });
    tablescreenscene::RaiseOnToggle(view->soundToggle.Get(), hub.Get(), lit::kEvtSoundToggled);

    view->amountChoicePanel = tablescreenscene::MakeTopUpOffer(canvas, GameLiterals::ThreeCardScene::kTopUpPanelPrefix);
    view->sitInDialog = tablescreenscene::MakeSitInDialog(canvas);

    // The network view finds the scene's connection and the context as it wakes.
    ScriptRef<api::GameObject> network = Kit::Node("Network", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    ScriptRef<AltTableNetView> net = network->AddComponent<AltTableNetView>();
    net->context = hub;
    controller->netView = net;
    root->SetActive(wasActive);
    return view.Get();
}

namespace threecardscene
{
ScriptRef<OrvexEngine::SceneManager::SceneLoadedCallback> SceneLoadedListener(ThreeCardScreenScene* scene)
{
    ScriptMethod* method = OrvexEngine::FindOwnMethod(OrvexEngine::ScriptClassOf<ThreeCardScreenScene>(), "OnSceneLoaded", 2);
    return OrvexEngine::SceneManager::SceneLoadedCallback::Create(scene, method);
}
} // namespace threecardscene

// Not built at Awake: a loaded scene's behaviours wake while the scene's transforms are still
// being tied together. A scene opened without the sign-in before it has no texts loaded.
void ThreeCardScreenScene::Build()
{
    if (view != nullptr)
        return;
    if (!Localization::CurrentTable)
        ResourceUtil::LoadLocalization();
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kThreeCardCanvasName);
    OrvexEngine::GameObject* self = get_gameObject().Get();
    view = BuildThreeCardScreen(self, canvas ? canvas.Get() : self);
}

void ThreeCardScreenScene::Awake()
{
    OrvexEngine::SceneManager::add_sceneLoaded(threecardscene::SceneLoadedListener(this).Get());
}

void ThreeCardScreenScene::Start()
{
    Build();
}

void ThreeCardScreenScene::OnDestroy()
{
    OrvexEngine::SceneManager::remove_sceneLoaded(threecardscene::SceneLoadedListener(this).Get());
}

void ThreeCardScreenScene::OnSceneLoaded(OrvexEngine::Scene scene, OrvexEngine::LoadSceneMode mode)
{
    Build();
    ScriptRef<MessageHub> hub = get_gameObject()->GetComponent<MessageHub>();
    if (IsAlive(hub.Get()))
        hub->OnSceneLoaded(scene, mode);
}

void RegisterThreeCardScreenSceneClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "ThreeCardScreenScene") != nullptr)
        return;
    ScriptClass* scene = api::RegisterScriptClassOf<ThreeCardScreenScene>(image, "", "ThreeCardScreenScene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<ThreeCardScreenScene, &ThreeCardScreenScene::Awake>(scene, "Awake");
    ScriptAddVoidMethod<ThreeCardScreenScene, &ThreeCardScreenScene::Start>(scene, "Start");
    ScriptAddVoidMethod<ThreeCardScreenScene, &ThreeCardScreenScene::OnDestroy>(scene, "OnDestroy");
    api::AddScriptMethod<&ThreeCardScreenScene::OnSceneLoaded>(scene, "OnSceneLoaded");
}
} // namespace Game
