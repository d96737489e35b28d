/*
 * Builds the scene parts of the older tables in code: the felt, seats, chips, pots, balance
 * figures, switches, bet strip, dialogs and popups, with their components wired to the nodes they
 * drive. The builders are free functions that keep no state of their own, but they share the
 * script class registry, the chip pool registry and the UI manager, so a class or pool is looked
 * up or registered before it is used. Parts that appear later are built whole and left inactive.
 * Chip parts come first, since seats and piles refer to them; the chips' starting points are moved
 * onto the felt only after the seats stand. A dialog starts from a common frame, gets its view's
 * fields filled, and is registered with the UI manager last.
 */
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/OlderClient/SeatBuyInView.h"
#include "Game/Tables/OlderClient/ChipOffset.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"

#include "Game/Helpers/GameUtilityLiterals.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/ChipPile.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/Shared/SeatChipsFigure.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Services/UIManager.h"
#include "Game/Shared/TableBuyInPanel.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Components/GalleryView.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/Services/Localization.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Graphics/Text.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/Layout/LayoutGroup.h"

#include <algorithm>
#include <string>

namespace Game::tablescenekit
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// Returns the node it was given, so that a part can be switched off and stored in a field in one
// expression. Only the node's own active flag changes; its children keep theirs and show again
// with it.
ScriptRef<api::GameObject> Hidden(ScriptRef<api::GameObject> node)
{
    node->SetActive(false);
    return node;
}

// The clock is a child of the digits' node, so whoever moves or hides the returned text's node
// takes the icon along. Emptying the text alone leaves the clock on the felt.
ScriptRef<ui::Text> BetCountdown(api::GameObject* felt)
{
    ScriptRef<ui::Text> digits = Kit::AddText(Kit::Node("Countdown", felt, Kit::Centre(0.0f, kBetCountdownY, 80.0f, 34.0f)).Get(), "", Style(28, Kit::kGold, true));
    Kit::AddImage(Kit::Node("Clock", digits->get_gameObject().Get(), Kit::Centre(-34.0f, 0.0f, 20.0f, 20.0f)).Get(), Kit::kIconClock, Kit::kGold);
    return digits;
}

// Returns the plate and not its text, so that showing and hiding act on both. The text is made
// first and stays the plate's child 0, which CaptionedValue counts on.
ScriptRef<api::GameObject> TextPlate(const char* name, api::GameObject* parent, const Kit::Place& place, const Kit::TextStyle& style)
{
    ScriptRef<api::GameObject> plate = Kit::Node(name, parent, place);
    Kit::AddImage(plate.Get(), Kit::kPlate);
    Kit::AddText(Kit::FillNode("Text", plate.Get(), 2.0f).Get(), "", style);
    return plate;
}

// The place is taken by value because the badge grows by the caption's strip, while the figure
// keeps the height asked for. A wordSize of 20 needs a strip of at least 22, and a small word
// still gets kValueWordHeight.
ScriptRef<api::GameObject> CaptionedValue(const char* name, api::GameObject* parent, Kit::Place place, const Kit::TextStyle& style, const char* captionKey,
                                          int32_t wordSize)
{
    const float wordHeight = std::max(kValueWordHeight, float(wordSize) + 2.0f);
    place.height += wordHeight;
    ScriptRef<api::GameObject> badge = TextPlate(name, parent, place, style);
    // Taken before the caption is made, while the figure is the plate's only child.
    ScriptRef<api::Transform> figure = badge->get_transform()->GetChild(0);
    // Lifts only the bottom edge of the figure's box. The 2 is the inset TextPlate gave it on the
    // other sides; the rest is the strip the caption takes below.
    static_cast<api::RectTransform*>(figure.Get())->set_offsetMin(api::Vector2(2.0f, 2.0f + wordHeight));
    ScriptRef<ui::Text> word = Kit::AddLabel(Kit::Node("Caption", badge.Get(), Kit::Place{ 0.5f, 0.0f, 0.0f, 2.0f, place.width - 2.0f, wordHeight }).Get(),
                                             captionKey, Style(wordSize, Kit::kText, false));
    // Best fit has a range of one size here: a longer translation may shrink from wordSize to
    // wordSize - 1 and no further, so the captions of neighbouring badges stay alike.
    word->set_resizeTextForBestFit(true);
    word->set_resizeTextMinSize(wordSize - 1);
    word->set_resizeTextMaxSize(wordSize);
    return badge;
}

// Writes the number and makes the caption's word agree with it: 1 and -1 take the singular key, 0
// and the other values the plural one. A null badge is ignored, and a plate without a "Caption"
// child, such as a plain TextPlate, gets the number only.
void ShowValueFigure(api::GameObject* badge, int32_t value)
{
    if (badge == nullptr)
        return;
    if (ScriptRef<ui::Text> figure = FirstChildText(badge))
        figure->set_text(ScriptStringNew(std::to_string(value).c_str()).Get());
    ScriptRef<api::Transform> caption = badge->get_transform()->Find(ScriptStringNew("Caption").Get());
    if (!caption)
        return;
    const char* key = value == 1 || value == -1 ? kPointCaptionKey : kPointsCaptionKey;
    // The key and the text are both changed, so that the localizing component names the same word
    // as the one on screen. Writing only the text would leave the old key behind it.
    if (ScriptRef<LocalizedText> localized = caption->GetComponent<LocalizedText>())
        localized->Key = ScriptStringNew(key);
    if (ScriptRef<ui::Text> word = caption->GetComponent<ui::Text>())
        word->set_text(ScriptStringNew(Localization::Get(key).c_str()).Get());
}

namespace tablescenekit_detail
{
// Common body of Switch and ChipSwitch, which differ in the box's picture and the tick's colour. A
// non-null key gives a localized caption and text is then ignored; a null key writes text as it
// is. The toggle sits on the outer node, which is what the name and place describe.
ScriptRef<ui::Toggle> BoxedSwitch(api::GameObject* parent, const char* name, const Kit::Place& place, const char* key, const char* text,
                                  const std::string& boxSprite, Kit::Colour tick)
{
    ScriptRef<api::GameObject> node = Kit::Node(name, parent, place);
    ScriptRef<api::GameObject> box = Kit::Node("Box", node.Get(), Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 20.0f, 20.0f });
    ScriptRef<ui::Image> frame = Kit::AddImage(box.Get(), boxSprite);
    frame->set_raycastTarget(true);
    ScriptRef<ui::Image> check = Kit::AddImage(Kit::FillNode("Check", box.Get(), 2.0f).Get(), Kit::kIconCheck, tick);
    // The caption starts 26 in, past the box's 20 and a gap of 6, and takes the width that is
    // left: a switch 120 wide has a caption 94 wide. A place narrower than 26 would give it a
    // negative width.
    ScriptRef<api::GameObject> caption =
        Kit::Node(GameLiterals::TableControllers::ChildLabel, node.Get(), Kit::Place{ 0.0f, 0.5f, 26.0f, 0.0f, place.width - 26.0f, 18.0f });
    if (key != nullptr)
        Kit::AddLabel(caption.Get(), key, Style(12, Kit::kText, false, 3));
    else
        Kit::AddText(caption.Get(), text, Style(12, Kit::kText, false, 3));
    ScriptRef<ui::Toggle> toggle = node->AddComponent<ui::Toggle>();
    toggle->set_targetGraphic(frame.Get());
    // The toggle draws its state through this graphic: the tick is seen while the toggle is on,
    // and the box behind it stays in view either way.
    toggle->graphic = check;
    toggle->set_isOn(false);
    return toggle;
}
} // namespace tablescenekit_detail

// Makes the button show and hide the target by turns. The target is switched off here, so the
// first click opens it. The component goes on the button's node rather than on the target, so it
// stays active while the target is folded.
void FoldOutOnClick(ui::Button* button, api::GameObject* target)
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The class is registered by the first call and found by name on later ones. This has to come
    // before AddComponent, which needs the class to exist.
    if (ScriptClassFromName(image, "", "TableFoldOut") == nullptr)
    {
        ScriptClass* fold = api::RegisterScriptClassOf<TableFoldOut>(image, "", "TableFoldOut", api::ScriptClassOf<api::MonoBehaviour>());
        ScriptAddField(fold, "target", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&TableFoldOut::target));
        ScriptAddVoidMethod<TableFoldOut, &TableFoldOut::Flip>(fold, "Flip");
    }
    ScriptRef<TableFoldOut> fold = button->get_gameObject()->AddComponent<TableFoldOut>();
    fold->target = ScriptRef<api::GameObject>(target);
    // The handler is given by name, so this string has to match the one the method was registered
    // under above.
    Kit::OnClick(button, fold.Get(), "Flip");
    target->SetActive(false);
}

// As in BoxedSwitch, text is used only when key is null.
ScriptRef<ui::Toggle> Switch(api::GameObject* parent, const char* name, const Kit::Place& place, const char* key, const char* text)
{
    return tablescenekit_detail::BoxedSwitch(parent, name, place, key, text, Kit::kField, Kit::kTextDark);
}

// A switch with a picture for each state. A toggle's own graphic can only appear and vanish, so
// none is set here; a TableSwitchPictures component swaps the two pictures instead, on each change
// of the toggle.
ScriptRef<ui::Toggle> PictureSwitch(api::GameObject* parent, const char* name, const Kit::Place& place, const std::string& offIcon, const std::string& onIcon)
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "TableSwitchPictures") == nullptr)
    {
        ScriptClass* pictures = api::RegisterScriptClassOf<TableSwitchPictures>(image, "", "TableSwitchPictures", api::ScriptClassOf<api::MonoBehaviour>());
        ScriptAddField(pictures, "toggle", ScriptTypeOf(api::ScriptClassOf<ui::Toggle>()), kScriptFieldPublic, ScriptFieldOffset(&TableSwitchPictures::toggle));
        ScriptAddField(pictures, "offPicture", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic,
                       ScriptFieldOffset(&TableSwitchPictures::offPicture));
        ScriptAddField(pictures, "onPicture", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic,
                       ScriptFieldOffset(&TableSwitchPictures::onPicture));
        ScriptAddVoidMethod<TableSwitchPictures, &TableSwitchPictures::Show>(pictures, "Show");
    }
    ScriptRef<api::GameObject> node = Kit::Node(name, parent, place);
    // The disc is a square made from the shorter side plus 4: a place of 80 by 24 gives a disc of
    // 28, standing 2 out above and below the place.
    const float side = std::min(place.width, place.height) + 4.0f;
    ScriptRef<api::GameObject> disc = Kit::Node("Disc", node.Get(), Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, side, side });
    ScriptRef<ui::Image> hit = Kit::AddImage(disc.Get(), Kit::kBadge, Kit::kTextDark);
    hit->set_raycastTarget(true);
    ScriptRef<api::GameObject> off = Kit::FillNode("Off", disc.Get(), 3.0f);
    Kit::AddImage(off.Get(), offIcon, Kit::kText);
    ScriptRef<api::GameObject> on = Kit::FillNode("On", disc.Get(), 3.0f);
    Kit::AddImage(on.Get(), onIcon, Kit::kText);
    ScriptRef<ui::Toggle> toggle = node->AddComponent<ui::Toggle>();
    toggle->set_targetGraphic(hit.Get());
    toggle->set_isOn(false);
    // The three references are filled before the listener is added, because Show reads them and
    // skips those that are unset.
    ScriptRef<TableSwitchPictures> pictures = node->AddComponent<TableSwitchPictures>();
    pictures->toggle = toggle;
    pictures->offPicture = off;
    pictures->onPicture = on;
    Kit::OnChange(toggle->onValueChanged.Get(), pictures.Get(), "Show");
    // The toggle was set off before the listener existed, so nothing has chosen a picture yet and
    // both are active. This first call leaves only the off picture in view.
    pictures->Show();
    return toggle;
}

// The chip itself serves as the box, with a white tick over it. The caption node is still made,
// under its usual name but with empty text.
ScriptRef<ui::Toggle> ChipSwitch(api::GameObject* parent, const char* name, const Kit::Place& place, int32_t chipValue)
{
    return tablescenekit_detail::BoxedSwitch(parent, name, place, nullptr, "", Kit::ChipPath(chipValue), Kit::kWhite);
}

// Makes the chip that is copied and the set of looks it can take, shared by the seats and piles
// that are given this struct. Neither node is hidden here, so whether they are drawn depends on
// the parent passed in.
ChipParts AddChipParts(api::GameObject* parts)
{
    ChipParts chips;
    chips.prefab = Kit::Node("ChipPrefab", parts, Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    Kit::AddImage(chips.prefab.Get(), Kit::ChipPath(Kit::kChipValues[2]));
    chips.looks = Kit::Node("ChipLooks", parts, Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    // Positions in kChipValues, not chip values, so that table needs at least six entries. The
    // three children share one name and differ in order and picture: a change of order here
    // changes which look a given child index means.
    for (int32_t look : { 1, 3, 5 })
        Kit::AddImage(Kit::Node("Look", chips.looks.Get(), Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f)).Get(), Kit::ChipPath(Kit::kChipValues[look]));
    return chips;
}

// Adds a pile to the node and leaves the node inactive: the caller switches it on once it wants
// the pile to stack. The returned pointer is a plain one; the component belongs to the node and
// goes with it.
ChipPile* AddChipPile(api::GameObject* node, const ChipParts& chips, api::GameObject* poolParent)
{
    const std::string pool = ChipPile::PoolName();
    // The pool is registered under one name and shared by the piles. The first call creates it
    // under its own poolParent; while it stays registered, the parent given by later calls is not
    // used.
    if (GameKits::PoolRegistry::TryGet(pool) == nullptr)
        GameKits::PoolRegistry::Create(Kit::Node(pool.c_str(), poolParent, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), pool);
    // Hidden before the pile is added: an enabled pile stacks at once, and its parts are not
    // wired yet.
    node->SetActive(false);
    ScriptRef<api::GameObject> stack = Kit::Node("Stack", node, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    // Through the component's type: the pile's own Release hides the reference count's.
    ScriptRef<api::Component> added = node->AddComponent(ScriptClassGetTypeObject(api::ScriptClassOf<ChipPile>()));
    // The cast holds because the component was added by ChipPile's own type object just above.
    auto* pile = static_cast<ChipPile*>(added.Get());
    pile->chipPrefab = chips.prefab->get_transform();
    pile->palette = chips.looks;
    pile->stackRoot = stack;
    return pile;
}

// Builds one seat around its plate and fills the SeatView's fields. Siblings draw in the order
// they are made, so the cards lie behind the plate, and the fold veil and chat bubble over it:
// moving a block changes what covers what. `at` is the seat's place in its parent; `toward` is its
// direction from TowardCentre, with -1, 0 or 1 on each axis. look.cards has to stay within the
// size of seat->cards.
SeatView* Seat(api::GameObject* parent, int32_t index, api::Vector3 at, api::Vector3 toward, const ChipParts& chips, const SeatLook& look)
{
    ScriptRef<api::GameObject> node = Kit::Node(("Seat" + std::to_string(index)).c_str(), parent, Kit::Centre(at.x, at.y, kSeatWidth, kSeatHeight));
    ScriptRef<SeatView> seat = node->AddComponent<SeatView>();
    seat->seatIndex = index;

    // Behind the plate: the cards the player holds, their backs and the face-up pair.
    for (int32_t c = 0; c < look.cards; ++c)
    {
        // Two cards (or four, two face-up pairs) lie as a pair; three lie in a row, each one seen.
        const float x = look.cards == 3 ? (float(c) - 1.0f) * 26.0f : (c % 2 == 0 ? -17.0f : 17.0f);
        // Three cards stand at -26, 0 and 26. Otherwise even indexes go to -17 and odd ones to 17,
        // so of four cards the third lies exactly over the first and the fourth over the second.
        ScriptRef<api::GameObject> card = Kit::Node(("Card" + std::to_string(c + 1)).c_str(), node.Get(), Kit::Centre(x, 36.0f, kSeatCard[0], kSeatCard[1]));
        Kit::AddImage(card.Get(), Kit::kCardBack);
        seat->cards[c] = Hidden(card);
    }
    ScriptRef<api::GameObject> backs = Kit::Node("Backs", node.Get(), Kit::Centre(0.0f, 34.0f, 60.0f, kSeatCard[1]));
    for (float x : { -9.0f, 9.0f })
        Kit::AddImage(Kit::Node("Back", backs.Get(), Kit::Centre(x, 0.0f, kSeatCard[0], kSeatCard[1])).Get(), Kit::kCardBack);
    seat->cardBacks = Hidden(backs);

    // The free seat's button (its label on its first child).
    ScriptRef<ui::Button> sit = Kit::AddButton(node.Get(), "Sit", Kit::Centre(0.0f, 0.0f, 96.0f, 34.0f), Kit::kButtonDark, "table_seat_free", Style(13, Kit::kText, true));
    seat->sitButton = sit->get_gameObject();

    // The winner's frame behind the plate (its rim shows round it: over the plate it hid the
    // name and stack), with the win and gain lines under the plate, shown and hidden with it
    // (left shown they read as the next hand's figures).
    ScriptRef<api::GameObject> winner = Kit::FillNode("Winner", node.Get(), -3.0f);
    // The negative inset makes the frame 3 larger than the plate on each side; that rim is the
    // part left visible once the plate is drawn over it.
    Kit::AddImage(winner.Get(), Kit::kBadge, Kit::kGold);
    seat->winnerNode = Hidden(winner);
    // As a child of the winner's frame, the text needs no hiding of its own. The same goes for the
    // gain line below.
    seat->winText = Kit::AddText(Kit::Node("Win", winner.Get(), Kit::Centre(0.0f, -34.0f, 110.0f, 16.0f)).Get(), "", Style(12, Kit::kGold, true));
    seat->thirdText = Kit::AddText(Kit::Node("Gain", winner.Get(), Kit::Centre(0.0f, -48.0f, 110.0f, 14.0f)).Get(), "", Style(11, Kit::kTextMuted, false));
    // A table that draws no gain line still has the text written: it just never shows.
    if (!look.gainLine)
        seat->thirdText->get_gameObject()->SetActive(false);

    // The player's plate: ring, avatar, name and stack.
    ScriptRef<api::GameObject> player = Kit::FillNode("Player", node.Get());
    Kit::AddImage(player.Get(), Kit::kPlate);
    ScriptRef<api::GameObject> avatar = Kit::Node("Avatar", player.Get(), Kit::Place{ 0.0f, 0.5f, 4.0f, 0.0f, 40.0f, 40.0f });
    // A graphic draws through its node's canvas renderer.
    avatar->AddComponent<api::CanvasRenderer>();
    seat->avatar = avatar->AddComponent<ui::RawImage>();
    // Wraps the seat index into the numbered avatars, which count from 1: index 0 takes avatar 1,
    // and index kAvatarCount takes avatar 1 again, so the path stays in range for any number of
    // seats.
    ScriptRef<api::Sprite> face = Kit::LoadSprite(Kit::AvatarPath(1 + index % Kit::kAvatarCount));
    Kit::ShowSprite(seat->avatar.Get(), face.Get());
    // Read after the face is shown, as the texture comes from the picture itself. It keeps the
    // seat's first face at hand after the avatar is replaced by another.
    seat->defaultAvatar = seat->avatar->get_texture();
    ScriptRef<api::GameObject> timer = Kit::Node("Timer", player.Get(), Kit::Place{ 0.0f, 0.5f, 2.0f, 0.0f, kAvatarRingSize, kAvatarRingSize });
    ScriptRef<ui::Image> ring = Kit::AddImage(timer.Get(), Kit::kAvatarRing);
    ring->set_type(ui::Image::Type::Filled);
    ring->set_fillMethod(ui::Image::FillMethod::Radial360);
    // At a fill of 0 the ring draws nothing, so the timer node can stay active under the plate.
    // The turn's time then shows by raising the fill, which runs round the avatar.
    ring->set_fillAmount(0.0f);
    // The ring is handed over on every table, the node holding it only on those whose look asks
    // for it.
    seat->timerRing = ring;
    if (look.timerNode)
        seat->timerNode = timer;
    // The name at the size the table writes it, drawn scaled to the plate's 12 pixels.
    const float nameScale = 12.0f / float(look.nameSize);
    // Dividing the box by the scale cancels the scaling of the node. With a nameSize of 24 the
    // scale is 0.5 and the box is 120 by 36, which draws as 60 by 18 with letters 12 high.
    ScriptRef<api::GameObject> nameNode = Kit::Node("Name", player.Get(), Kit::Place{ 0.0f, 0.5f, 48.0f, 10.0f, 60.0f / nameScale, 18.0f / nameScale });
    nameNode->get_transform()->set_localScale(api::Vector3{ nameScale, nameScale, 1.0f });
    seat->nameLabel = Kit::AddText(nameNode.Get(), "", Style(look.nameSize, Kit::kText, true, 3));
    if (look.fitName)
    {
        // Sets the range of sizes, including a smallest one, so the look's own floor has to be
        // written after it. With a nameSize of 24 the floor is 14 unless nameFloor replaces it.
        FitNameInBox(seat->nameLabel.Get(), look.nameSize);
        if (look.nameFloor > 0)
            seat->nameLabel->set_resizeTextMinSize(look.nameFloor);
    }
    // The figure a size under the name's, so that six digits and their caption ("100,000 chips")
    // still end inside the plate's rim.
    seat->amountLabel = tableparts::AddSeatChipsFigure(player.Get(), "Amount", Kit::Place{ 0.0f, 0.5f, kSeatFigureLeft, -10.0f, kSeatWidth - kSeatFigureLeft - 2.0f, 18.0f },
                                                       Style(kSeatFigureSize, Kit::kGold, true, 3));
    // Hides the whole plate, with avatar, timer, name and stack, until a player sits. The free
    // seat's button is a sibling and stays in view.
    seat->occupiedMarker = Hidden(player);

    // The marks over the plate: the winner's badge, the fold veil.
    const float outX = look.winBadgeCorner[0] > 0.5f ? look.winBadgeOut[0] : -look.winBadgeOut[0];
    const float outY = look.winBadgeCorner[1] > 0.5f ? look.winBadgeOut[1] : -look.winBadgeOut[1];
    // The look gives the distances as outward ones and the corner decides the sign. A distance of
    // 6 becomes +6 at the right or top edge and -6 at the left or bottom; an anchor of exactly 0.5
    // counts as left or bottom.
    const Kit::Place badgePlace{ look.winBadgeCorner[0], look.winBadgeCorner[1], outX, outY, 22.0f, 22.0f };
    ScriptRef<api::GameObject> badge = Kit::Node(look.winBadgeName, node.Get(), badgePlace);
    Kit::AddImage(badge.Get(), Kit::kIconTrophy, Kit::kGold);
    seat->winnerBadge = Hidden(badge);
    // Made after the plate and the trophy, so the veil dims both.
    ScriptRef<api::GameObject> fold = Kit::FillNode("Fold", node.Get());
    Kit::AddImage(fold.Get(), Kit::kDim);
    seat->foldMarker = Hidden(fold);
    // The place is given in the seat's own space, centred 48 below the plate's centre. The change
    // of parent that follows keeps the position on screen, so these numbers stay relative to the
    // seat and not to the badge.
    seat->payoutText = Kit::AddText(Kit::Node("PayoutText", node.Get(), Kit::Centre(0.0f, -48.0f, 110.0f, 14.0f)).Get(), "", Style(11, Kit::kGold, true));
    // The payout figure is one of the seat's payout marks: it shows and goes with the badge, under
    // the plate where it was made (beside it, a round's figures stayed on the felt into the next).
    seat->payoutText->get_transform()->SetParent(badge->get_transform().Get(), true);

    // The hand value's badge (table A) and the chat bubble.
    // The hand's points show in the badge over their word, both within the badge (a bare digit at
    // the plate's corner read as nothing the player could name; the word over the badge ran under
    // a side seat's bet, which stands close above it).
    if (look.valueBadge)
        seat->labelledMarkers[0] =
            Hidden(CaptionedValue("Value", node.Get(), Kit::Place{ 0.0f, 1.0f, -6.0f, 6.0f, look.valueWidth, 22.0f }, Style(13, Kit::kGold, true), kPointsCaptionKey,
                                  look.valueWordSize));
    ScriptRef<api::GameObject> bubble = Kit::Node("Bubble", node.Get(), Kit::Centre(0.0f, 62.0f, 130.0f, 30.0f));
    seat->chatBubble = Kit::AddImage(bubble.Get(), Kit::kField);
    seat->chatText = Kit::AddText(Kit::FillNode("Text", bubble.Get(), 4.0f).Get(), "", Style(11, Kit::kTextDark, false));
    // A chat line is what another player typed: drawn as typed, never as markup (a sender's tags
    // would otherwise colour, size or hide the words at everyone's table).
    seat->chatText->set_supportRichText(false);
    bubble->SetActive(false);

    // The bet and the chips, toward the table's centre.
    const api::Vector3 bet = look.betPlaced ? api::Vector3{ look.betAt[0], look.betAt[1], 0.0f } : api::Vector3{ toward.x * 70.0f, toward.y * look.betReach, 0.0f };
    // Places are measured from the seat's centre. Without fixed ones, a seat whose toward is (-1,
    // 1) has its bet at x -70 and y betReach, and the figure betLabelDrop below that. A seat with
    // toward (0, 0) would have its bet on its own plate.
    const Kit::Place figure = look.betPlaced ? Kit::Centre(look.betLabelAt[0], look.betLabelAt[1], look.betLabelWidth, 20.0f)
                                             : Kit::Centre(bet.x, bet.y - look.betLabelDrop, look.betLabelWidth, 20.0f);
    seat->betLabel = Hidden(TextPlate("Bet", node.Get(), figure, Style(12, Kit::kGold, true)));
    // The anchor marks where the chips come to rest, shifted sideways by chipLanding without
    // moving the bet's figure. The stack sits at the anchor's centre, and PlaceChipStarts later
    // reads the resting place from this parent.
    ScriptRef<api::GameObject> anchor = Kit::Node("ChipAnchor", node.Get(), Kit::Centre(bet.x + look.chipLanding, bet.y, 20.0f, 20.0f));
    seat->chipStack = Kit::Node("Chips", anchor.Get(), Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    seat->chipPrefab = chips.prefab;
    seat->chipSprites = chips.looks;
    // The button's place leans toward the centre from 44 right of the seat's middle: a toward.x of
    // -1 gives 4, 0 gives 44 and 1 gives 84. Looks without a dealer button leave the field unset
    // here.
    if (look.dealerAnchor)
        seat->dealerAnchor = Kit::Node("DealerAnchor", node.Get(), Kit::Centre(toward.x * 40.0f + 44.0f, toward.y * 30.0f, 22.0f, 22.0f))->get_transform();
    return seat.Get();
}

// Gives one direction per place, in the same order, so index i serves the same seat in both lists.
// Each axis is only a sign: a seat at (200, 30) gives (-1, 0), and one at (0, -120) gives (0, 1).
std::vector<api::Vector3> TowardCentre(const std::vector<api::Vector3>& places)
{
    std::vector<api::Vector3> toward;
    for (const api::Vector3& at : places)
    {
        const float x = at.x == 0.0f ? 0.0f : (at.x > 0.0f ? -1.0f : 1.0f);
        // Heights from -40 to 40, both ends included, count as level with the centre, so side
        // seats push their bets sideways only. The x axis has no such band: any value other than 0
        // gives a direction.
        const float y = at.y > 40.0f ? -1.0f : (at.y < -40.0f ? 1.0f : 0.0f);
        toward.push_back(api::Vector3{ x, y, 0.0f });
    }
    return toward;
}

// Lets several seats share one handler that takes the seat's number. The number is boxed into the
// call when it is added, so changing the caller's variable later has no effect on the button.
void OnClickWithSeat(api::GameObject* button, ScriptObject* target, const char* method, int32_t seat)
{
    const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
    // The lookup asks for the method with exactly one parameter, which must be a 32-bit integer to
    // match the boxed value.
    ScriptRef<api::BoundArgumentCall> call =
        api::BoundArgumentCall::New(corlib.int32, target, api::FindOwnMethod(target->m_Class, method, 1), ScriptValueBox(corlib.int32, &seat).Get());
    button->GetComponent<ui::Button>()->get_onClick()->AddCall(call.Get());
}

// Lets the text shrink to its box instead of running over. Wrapping and truncating are part of
// that: best fit picks a smaller size only when the box limits the text, and with overflow allowed
// nothing would limit its width.
void FitNameInBox(ui::Text* name, int32_t size)
{
    name->set_horizontalOverflow(api::HorizontalWrapMode::Wrap);
    name->set_verticalOverflow(api::VerticalWrapMode::Truncate);
    name->set_resizeTextForBestFit(true);
    // Multiplies before dividing, as 7 / 12 alone is 0 in whole numbers. A size of 12 gives 7, 13
    // also gives 7, and 24 gives 14.
    name->set_resizeTextMinSize(size * 7 / 12);
    name->set_resizeTextMaxSize(size);
}

// Writes a name and, if it is too wide even at the smallest size the text may take, cuts letters
// off its end and adds the suffix. Pass the full name each time: the shortened one is kept nowhere
// but in the text. A dead text is ignored.
void SetNameInBox(ui::Text* name, const std::string& text)
{
    if (!IsAlive(name))
        return;
    // The whole name goes in first, because the width is measured from the text's current content.
    // The returns that follow, on a missing box or font or a box with no width yet, leave it
    // uncut.
    name->set_text(ScriptStringNew(text.c_str()).Get());
    ScriptRef<api::RectTransform> box = name->get_rectTransform();
    if (!IsAlive(box.Get()) || !IsAlive(name->get_font().Get()))
        return;
    const float room = box->get_rect().m_Width;
    const int32_t size = name->get_fontSize();
    // Without best fit the text cannot shrink, so its own size is the smallest. The min covers a
    // floor set above the font size.
    const int32_t smallest = name->get_resizeTextForBestFit() ? std::min(name->get_resizeTextMinSize(), size) : size;
    if (room <= 0.0f || size <= 0)
        return;
    // The preferred width is measured at the text's own size; the glyphs' advances scale with
    // the size, and a point of slack keeps the hinting's rounding from wrapping the last letter.
    const float atSmallest = float(smallest) / float(size);
    // Measures whatever the text holds at the moment of the call, so each try has to be written
    // before it is tested. With size 12, smallest 7 and a room of 60, a name passes while its
    // width at size 12 is at most 59 * 12 / 7, about 101.
    const auto fits = [&] { return name->get_preferredWidth() * atSmallest <= room - 1.0f; };
    if (fits())
        return;
    std::string kept = text;
    // Each pass removes at least one byte, so the loop ends. If nothing fits, the last pass leaves
    // the suffix alone in the box.
    while (!kept.empty())
    {
        // One character off the end (a UTF-8 sequence whole), and no blank left before the suffix.
        size_t cut = kept.size() - 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut steps back over them
        // to its first byte. For the two bytes C3 A9 it moves from A9 to C3 and erases both;
        // stopping at A9 would leave half a character.
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0u) == 0x80u)
            --cut;
        kept.erase(cut);
        while (!kept.empty() && kept.back() == ' ')
            kept.pop_back();
        name->set_text(ScriptStringNew((kept + GameLiterals::GameUtility::kTruncateSuffix).c_str()).Get());
        if (fits())
            return;
    }
}

// Finds the largest size at which the present text stays on one line and caps best fit there.
// Write the text first: the result holds for that text only, and the next call starts again from
// the full range for size.
void FitOnOneLine(ui::Text* text, int32_t size)
{
    if (!IsAlive(text))
        return;
    FitNameInBox(text, size);
    ScriptRef<api::RectTransform> box = text->get_rectTransform();
    if (!IsAlive(box.Get()) || !IsAlive(text->get_font().Get()) || size <= 0)
        return;
    // A point of slack keeps the hinting's rounding from wrapping the last letter.
    const float room = box->get_rect().m_Width - 1.0f;
    const int32_t own = text->get_fontSize();
    // Measured at each size tried: the hinted advances do not scale with the size.
    int32_t fitted = size;
    text->set_fontSize(fitted);
    // Goes down a size at a time and stops at 1, even if the text is still too wide there.
    while (fitted > 1 && text->get_preferredWidth() > room)
        text->set_fontSize(--fitted);
    // The font size was changed only for measuring. Other code, such as SetNameInBox, reads it as
    // the text's own size, so it is put back before the range is narrowed.
    text->set_fontSize(own);
    if (fitted == size)
        return;
    // Without the lower cap, best fit could choose a larger size that wraps onto a second line
    // wherever the box is tall enough. For size 20 and a fit at 15 the range becomes 11 to 15; for
    // a fit at 9 the smallest comes down too, giving 9 to 9.
    text->set_resizeTextMaxSize(fitted);
    text->set_resizeTextMinSize(std::min(text->get_resizeTextMinSize(), fitted));
}

// Returns an empty node made after the background and felt, so what is put in it draws over both.
// It shares the felt's centre, so a place means the same point in either, though the node is
// larger than the felt.
ScriptRef<api::GameObject> Table(api::GameObject* canvas)
{
    Kit::AddImage(Kit::FillNode("Background", canvas).Get(), Kit::kBackground);
    ScriptRef<api::GameObject> felt = Kit::Node("Felt", canvas, Kit::Centre(0.0f, 0.0f, 600.0f, 320.0f));
    Kit::AddImage(felt.Get(), Kit::kTableFelt);
    return Kit::Node("Table", canvas, Kit::Centre(0.0f, 0.0f, 640.0f, 480.0f));
}

// The row itself is left active and each pot is hidden, so pots can be shown one at a time without
// moving the others. They are numbered from 0 in their names.
ScriptRef<api::GameObject> Pots(api::GameObject* table, int32_t count, float y, const char* emptyText)
{
    ScriptRef<api::GameObject> pots = Kit::Node("Pots", table, Kit::Centre(0.0f, y, 300.0f, 30.0f));
    for (int32_t p = 0; p < count; ++p)
    {
        // Centres the row whatever the count: two pots stand at -46 and 46, three at -92, 0 and
        // 92. A step of 92 leaves 8 between pots 84 wide.
        const float x = (float(p) - float(count - 1) / 2.0f) * 92.0f;
        ScriptRef<api::GameObject> pot = Kit::Node(("Pot" + std::to_string(p)).c_str(), pots.Get(), Kit::Centre(x, 0.0f, 84.0f, 24.0f));
        Kit::AddImage(Kit::Node("Chip", pot.Get(), Kit::Place{ 0.0f, 0.5f, 2.0f, 0.0f, 20.0f, 20.0f }).Get(), Kit::ChipPath(Kit::kChipValues[4]));
        // An empty node exactly over the chip's picture, found by its name when real chips are to
        // be put in the pot.
        Kit::Node(GameLiterals::TableControllers::ChildPotChips, pot.Get(), Kit::Place{ 0.0f, 0.5f, 2.0f, 0.0f, 20.0f, 20.0f });
        Kit::AddText(Kit::Node(GameLiterals::TableControllers::ChildPotAmount, pot.Get(), Kit::Place{ 0.0f, 0.5f, 26.0f, 0.0f, 56.0f, 20.0f }).Get(), emptyText,
                     Style(13, Kit::kGold, true, 3));
        pot->SetActive(false);
    }
    return pots;
}

// Anchored at the screen's top left, so y is negative and counts downward from the top edge.
ScriptRef<ui::Text> Line(api::GameObject* canvas, const char* name, float y, float height, int32_t size, Kit::Colour colour, bool bold)
{
    return Kit::AddText(Kit::Node(name, canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, y, 300.0f, height }).Get(), "", Style(size, colour, bold, 3));
}

ScriptRef<ui::Text> WrappedLine(api::GameObject* canvas, const char* name, float y, float width, float height, const Kit::TextStyle& style)
{
    ScriptRef<ui::Text> text = Kit::AddText(Kit::Node(name, canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, y, width, height }).Get(), "", style);
    // Lets a long text break at the given width. The height is not adjusted to the number of
    // lines, so the caller has to allow for them.
    text->set_horizontalOverflow(api::HorizontalWrapMode::Wrap);
    return text;
}

// The figure reaches from 124 to 14 left of the screen's right edge and the caption ends at 126.
// With the caption aligned right and the figure left, the two read as one line whatever their
// lengths.
ScriptRef<ui::Text> CaptionedBalance(api::GameObject* canvas, float top)
{
    return CaptionedBalanceAt(canvas, Kit::Place{ 1.0f, 1.0f, -126.0f, top, 70.0f, 18.0f }, Kit::Place{ 1.0f, 1.0f, -14.0f, top, 110.0f, 18.0f }, 12, 12);
}

// Returns the figure only. The caption is its sibling under the shared caption name, so both have
// to stay under the same parent for the one to be found from the other.
ScriptRef<ui::Text> CaptionedBalanceAt(api::GameObject* parent, const Kit::Place& caption, const Kit::Place& figure, int32_t captionSize, int32_t figureSize)
{
    // The caption shows once the figure does (tableparts::SetBalanceFigure).
    ScriptRef<api::GameObject> captionNode = Kit::Node(tableparts::kBalanceCaptionName, parent, caption);
    Kit::AddLabel(captionNode.Get(), kBalanceCaptionKey, Style(captionSize, Kit::kTextMuted, false, 5));
    captionNode->SetActive(false);
    return Kit::AddText(Kit::Node("Balance", parent, figure).Get(), "", Style(figureSize, Kit::kGold, true, 3));
}

// With captionWithFigure set the caption starts hidden and has to be shown along with the first
// figure; without it, it shows from the start beside the plate's "0".
ScriptRef<ui::Text> CaptionedAmountPlate(api::GameObject* canvas, const char* name, const char* icon, bool captionWithFigure)
{
    ScriptRef<ui::Text> amount = AmountPlate(canvas, name, icon);
    // Reaches the plate through the amount's parent, so AmountPlate has to keep the text directly
    // under the plate. The caption fills 32 to 92 from the left, and the amount, aligned right and
    // ending at 160, has 68 left before it runs into the caption.
    ScriptRef<api::GameObject> caption =
        Kit::Node(tableparts::kBalanceCaptionName, amount->get_transform()->get_parent()->get_gameObject().Get(), Kit::Place{ 0.0f, 0.5f, 32.0f, 0.0f, 60.0f, 22.0f });
    Kit::AddLabel(caption.Get(), kBalanceCaptionKey, Style(12, Kit::kTextMuted, false, 3));
    caption->SetActive(!captionWithFigure);
    return amount;
}

ScriptRef<ui::Text> AmountPlate(api::GameObject* canvas, const char* name, const char* icon)
{
    ScriptRef<api::GameObject> plate = Kit::Node(name, canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -10.0f, 170.0f, 30.0f });
    Kit::AddImage(plate.Get(), Kit::kPlate);
    Kit::AddImage(Kit::Node("Icon", plate.Get(), Kit::Place{ 0.0f, 0.5f, 6.0f, 0.0f, 22.0f, 22.0f }).Get(), icon, Kit::kGold);
    return Kit::AddText(Kit::Node("Amount", plate.Get(), Kit::Place{ 0.0f, 0.5f, 32.0f, 0.0f, 128.0f, 22.0f }).Get(), "0", Style(14, Kit::kGold, true, 5));
}

// Makes only the look of the sound switch, with no control on it, so that a caller can add its own
// to the node with the frame as target. It starts as on; whoever handles the switch has to flip
// the two icon nodes together.
SoundFace SoundSwitchFace(api::GameObject* parent, const Kit::Place& place, const char* onName, const char* offName)
{
    SoundFace face;
    face.node = Kit::Node("Sound", parent, place);
    face.frame = Kit::AddImage(face.node.Get(), Kit::kRound);
    face.frame->set_raycastTarget(true);
    // The speakers at the size of the round icon buttons' icons beside it.
    const Kit::Place icon = Kit::Centre(0.0f, 0.0f, place.width * 0.55f, place.height * 0.55f);
    face.on = Kit::Node(onName, face.node.Get(), icon);
    Kit::AddImage(face.on.Get(), Kit::kIconSoundOn, Kit::kText);
    face.off = Kit::Node(offName, face.node.Get(), icon);
    Kit::AddImage(face.off.Get(), Kit::kIconSoundOff, Kit::kText);
    face.off->SetActive(false);
    return face;
}

// Hands the two icon nodes back through on and off, since nothing here changes them: the table's
// method has to. A null method leaves the button without a handler, to be wired by the caller.
void SoundButton(api::GameObject* canvas, ScriptObject* table, const char* method, ScriptRef<api::GameObject>& on, ScriptRef<api::GameObject>& off)
{
    const SoundFace face = SoundSwitchFace(canvas, Kit::Place{ 1.0f, 1.0f, -188.0f, -8.0f, 34.0f, 34.0f }, "Icon", "Off");
    ScriptRef<ui::Button> button = face.node->AddComponent<ui::Button>();
    button->set_targetGraphic(face.frame.Get());
    // Keeps key navigation from landing on this button, which would otherwise be a stop among the
    // table's own controls.
    ui::Navigation none{};
    none.m_Mode = ui::Navigation::Mode::None;
    button->set_navigation(none);
    if (method != nullptr)
        Kit::OnClick(button.Get(), table, method);
    on = face.on;
    off = face.off;
}

RaisePanelLayout RaiseStripLayout()
{
    RaisePanelLayout strip;
    // Right of the seated controls (their auto play switch's caption runs long in some
    // languages) and under the turn's prompt, which stays in view over it.
    strip.panel = Kit::Place{ 1.0f, 0.0f, -10.0f, 2.0f, 436.0f, 54.0f };
    // The four presets start at 8, 78, 148 and 218, and the last ends at 284. The amount field,
    // 136 wide and 8 from the right of a 436 panel, starts at 292, so the upper row has 8 to
    // spare: a wider step or panel edge has to keep that sum.
    strip.firstPreset = Kit::Place{ 0.0f, 1.0f, 8.0f, -4.0f, 66.0f, 22.0f };
    strip.presetStep = 70.0f;
    strip.amount = Kit::Place{ 1.0f, 1.0f, -8.0f, -4.0f, 136.0f, 22.0f };
    // The lower row: the slider fills 8 to 228, the close button 240 to 320 and the confirm button
    // 328 to 428.
    strip.slider = Kit::Place{ 0.0f, 0.0f, 8.0f, 8.0f, 220.0f, 14.0f };
    strip.confirm = Kit::Place{ 1.0f, 0.0f, -8.0f, 4.0f, 100.0f, 22.0f };
    strip.close = Kit::Place{ 1.0f, 0.0f, -116.0f, 4.0f, 80.0f, 22.0f };
    strip.window = true;
    return strip;
}

// Builds the panel with its presets, amount field, slider and two buttons, all bound to one
// BetPanel. The component sits on the outer node, which is hidden at the end, while the controls
// go into the frame, so a windowed layout moves them together.
ScriptRef<BetPanel> RaisePanel(api::GameObject* canvas, const RaisePanelLayout& layout)
{
    ScriptRef<api::GameObject> raise = Kit::Node("RaisePanel", canvas, layout.panel);
    // On its own window the frame takes the taps and hides the buttons it lies over.
    ScriptRef<api::GameObject> frame = layout.window ? Kit::FillNode("Window", raise.Get()) : raise;
    ScriptRef<ui::Image> face = Kit::AddImage(frame.Get(), Kit::kPanel);
    if (layout.window)
        face->set_raycastTarget(true);
    ScriptRef<BetPanel> bets = raise->AddComponent<BetPanel>();
    // Each quick raise passes its preset to the panel.
    const char* presets[4] = { "Pot", "HalfPot", "ThreeQuarters", "ThreeStakes" };
    const char* presetKeys[4] = { "table_raise_pot", "table_raise_half", "table_raise_three_quarters", "table_raise_three_stakes" };
    const char* presetNames[4] = { GameLiterals::Tables::kBetPresetPot, GameLiterals::Tables::kBetPresetHalfPot, GameLiterals::Tables::kBetPresetThreeQuarterPot,
                                   GameLiterals::Tables::kBetPresetRoomMultiple };
    // These four lists run in parallel: entry i of each belongs to the same button. Adding or
    // reordering a preset means changing them all, and the loop's count with them.
    ScriptRef<api::GameObject>* options[4] = { &bets->potOption, &bets->halfPotOption, &bets->threeQuarterOption, &bets->threeStakeOption };
    for (int32_t i = 0; i < 4; ++i)
    {
        Kit::Place at = layout.firstPreset;
        at.x += float(i) * layout.presetStep;
        ScriptRef<ui::Button> preset = Kit::AddButton(frame.Get(), presets[i], at, Kit::kButtonDark, presetKeys[i], Style(12, Kit::kText, true));
        Kit::OnClick(preset.Get(), bets.Get(), "ApplyPreset", presetNames[i]);
        *options[i] = preset->get_gameObject();
    }
    // The amount field and the slider keep each other in step.
    bets->amountInput = Kit::AddField(frame.Get(), "Amount", layout.amount, "table_amount", "", false);
    ScriptRef<api::GameObject> slider = Kit::Node("Slider", frame.Get(), layout.slider);
    Kit::AddImage(slider.Get(), Kit::kBar);
    bets->slider = slider->AddComponent<ui::Slider>();
    // This listener passes the slider's value on, so the lookup asks for the handler with one
    // parameter.
    bets->slider->get_onValueChanged()->AddListener(
        api::EventCallback<float>::Create(bets.Get(), api::FindOwnMethod(bets->m_Class, "OnSliderChanged", 1)).Get());
    Kit::OnChange(bets->amountInput->get_onEndEdit().Get(), bets.Get(), "OnAmountEdited");
    // The confirm sends the slider's amount as the raise (between the presets and the slider, at
    // the right); the close beside it hides the panel without sending.
    Kit::OnClick(Kit::AddButton(frame.Get(), "Confirm", layout.confirm, Kit::kButtonGold, "table_raise", Style(13, Kit::kTextOnGold, true)).Get(), bets.Get(),
                 "SendRoomCommand");
    Kit::OnClick(Kit::AddButton(frame.Get(), "Close", layout.close, Kit::kButtonDark, "table_close", Style(13, Kit::kText, true)).Get(), bets.Get(), "Close");
    raise->SetActive(false);
    return bets;
}

// Builds the notice field in one of two forms: a text filling the field, or one as wide as its
// words that scrolls within view. The BubbleView sits on the node that is hidden at the end.
ScriptRef<BubbleView> NoticeBubble(api::GameObject* canvas, const BubbleLook& look)
{
    ScriptRef<api::GameObject> notice = Kit::Node(look.name, canvas, look.place);
    Kit::AddImage(notice.Get(), look.frame);
    ScriptRef<BubbleView> bubble = notice->AddComponent<BubbleView>();
    bubble->root = notice->get_transform();
    ScriptRef<api::GameObject> viewport = Kit::FillNode("Viewport", notice.Get(), 4.0f);
    // The text scrolls in from beyond the viewport's edge and out past the other: only what lies
    // within the field shows, not a line drawn over the header and past the screen.
    viewport->AddComponent<ui::RectMask2D>();
    bubble->viewport = ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(viewport->get_transform().Get()));
    if (look.scrollsInView)
    {
        // Centred in the field, as wide as its text once the layout has measured it.
        const float inner = look.place.height - 8.0f;
        // The 8 taken off each side length is the viewport's inset of 4 on both edges. The width
        // is only a starting value, as the size fitter replaces it with the text's own.
        ScriptRef<api::GameObject> line = Kit::Node("Text", viewport.Get(), Kit::Centre(0.0f, 0.0f, look.place.width - 8.0f, inner));
        bubble->label = Kit::AddText(line.Get(), "", Style(11, look.text, false));
        line->AddComponent<ui::ContentSizeFitter>()->set_horizontalFit(ui::ContentSizeFitter::FitMode::PreferredSize);
        bubble->scrollsInView = true;
    }
    else
        bubble->label = Kit::AddText(Kit::FillNode("Text", viewport.Get()).Get(), "", Style(11, look.text, false));
    // Taken from the label in both forms, so the code that moves the text need not know which one
    // was built. Nodes made for the canvas carry a RectTransform, which is what the cast relies
    // on.
    bubble->textRect = ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(bubble->label->get_transform().Get()));
    notice->SetActive(false);
    return bubble;
}

// Two nodes with different tasks: the outer one carries the panel and view components and stays
// active, while Root under it holds what is seen and is what gets hidden. The full-screen backdrop
// takes taps, so the table behind cannot be pressed while the dialog is open.
DialogParts DialogPanel(api::GameObject* canvas, const char* name, float width, float height)
{
    DialogParts parts;
    parts.node = Kit::FillNode(name, canvas);
    parts.panel = parts.node->AddComponent<UIPanel>();
    parts.root = Kit::FillNode("Root", parts.node.Get());
    Kit::AddImage(Kit::FillNode("Backdrop", parts.root.Get()).Get(), Kit::kDim)->set_raycastTarget(true);
    parts.window = Kit::Node("Window", parts.root.Get(), Kit::Centre(0.0f, 0.0f, width, height));
    Kit::AddImage(parts.window.Get(), Kit::kPanel);
    return parts;
}

// The last step of building a dialog. The id, view and behaviour are set before RegisterPanel, so
// the manager receives a complete panel, and the state says Loaded because the nodes already
// exist. Only the root is switched off, so the components on the outer node stay active.
void RegisterDialogPanel(const DialogParts& parts, int32_t panelId, ViewBehaviour* view)
{
    parts.root->SetActive(false);
    parts.panel->panelId = panelId;
    parts.panel->view = parts.root;
    parts.panel->viewBehaviour = ScriptRef<ViewBehaviour>(view);
    parts.panel->state = int32_t(PanelState::Loaded);
    UIManager::GetInstance()->RegisterPanel(parts.panel.Get());
}

ScriptRef<GalleryView> GalleryPanel(api::GameObject* canvas)
{
    const DialogParts parts = DialogPanel(canvas, "GalleryPanel", 480.0f, 360.0f);
    ScriptRef<GalleryView> view = parts.node->AddComponent<GalleryView>();
    api::GameObject* window = parts.window.Get();
    // The two layouts' frames behind the pictures: the gallery shows the one of the screen's shape.
    Kit::AddLabel(Kit::Node("Title", window, Kit::Centre(0.0f, 160.0f, 400.0f, 22.0f)).Get(), "gallery_title", Style(15, Kit::kGold, true));
    ScriptRef<api::GameObject> landscape = Kit::Node("Landscape", window, Kit::Centre(0.0f, 30.0f, 440.0f, 240.0f));
    Kit::AddImage(landscape.Get(), Kit::kTile);
    view->landscapeLayout = landscape;
    ScriptRef<api::GameObject> portrait = Kit::Node("Portrait", window, Kit::Centre(0.0f, 20.0f, 250.0f, 280.0f));
    Kit::AddImage(portrait.Get(), Kit::kTile);
    view->portraitLayout = portrait;
    // Made after the two layouts' frames, so the picture draws over whichever of them is shown.
    ScriptRef<api::GameObject> preview = Kit::Node("Preview", window, Kit::Centre(0.0f, 30.0f, 400.0f, 225.0f));
    preview->AddComponent<api::CanvasRenderer>();
    view->preview = preview->AddComponent<ui::Image>();
    view->preview->set_preserveAspect(true);
    preview->SetActive(false);
    // The row holds the gallery's cells at their own size, drawn at a third of it.
    ScriptRef<api::GameObject> grid = Kit::Node("Thumbnails", window, Kit::Centre(0.0f, -130.0f, 1180.0f, 140.0f));
    // The row's 1180 is five thumbnails of 220 and four gaps of 20. At 0.33 it draws about 389
    // wide and fits the window's 480.
    grid->get_transform()->set_localScale(api::Vector3{ 0.33f, 0.33f, 1.0f });
    ScriptRef<ui::GridLayoutGroup> layout = grid->AddComponent<ui::GridLayoutGroup>();
    layout->set_spacing(api::Vector2(20.0f, 20.0f));
    view->thumbGrid = grid->get_transform();
    view->thumbGroup = grid->AddComponent<ui::ToggleGroup>();
    // Allows the group to have no thumbnail turned on, as is the case at the start, when the
    // template they are made from is off.
    view->thumbGroup->set_allowSwitchOff(true);
    // The thumbnail the row's cells are made from: its picture, the mark of the shown one, and
    // its toggle, whose turning on shows its picture large.
    ScriptRef<api::GameObject> thumb = Kit::Node("Thumbnail", parts.node.Get(), Kit::Centre(0.0f, 0.0f, 220.0f, 140.0f));
    ScriptRef<GalleryThumbnail> thumbnail = thumb->AddComponent<GalleryThumbnail>();
    thumb->AddComponent<api::CanvasRenderer>();
    thumbnail->image = thumb->AddComponent<ui::Image>();
    thumbnail->image->set_raycastTarget(true);
    ScriptRef<ui::Image> mark = Kit::AddImage(Kit::FillNode("Mark", thumb.Get(), -6.0f).Get(), Kit::kField, Kit::kGold);
    mark->get_transform()->SetAsFirstSibling();
    thumbnail->toggle = thumb->AddComponent<ui::Toggle>();
    thumbnail->toggle->set_targetGraphic(thumbnail->image.Get());
    thumbnail->toggle->graphic = mark;
    thumbnail->toggle->set_isOn(false);
    thumb->SetActive(false);
    view->thumbTemplate = thumb->get_transform();
    Kit::OnClick(Kit::AddIconButton(window, "Close", Kit::Place{ 1.0f, 1.0f, -6.0f, -6.0f, 28.0f, 28.0f }, Kit::kIconClose).Get(), view.Get(), "Close");
    RegisterDialogPanel(parts, GameLiterals::UIFramework::kGalleryPanelId, view.Get());
    return view;
}

// The view gets its texts, slider and field before the registration at the end. The pointer
// returned is a plain one: the component lives as long as its node.
TableBuyInPanel* BuyInDialog(api::GameObject* canvas)
{
    const DialogParts parts = DialogPanel(canvas, "BuyInDialog", 300.0f, 200.0f);
    ScriptRef<TableBuyInPanel> dialog = parts.node->AddComponent<TableBuyInPanel>();
    api::GameObject* window = parts.window.Get();
    dialog->balanceText = Kit::AddText(Kit::Node("Balance", window, Kit::Centre(0.0f, 70.0f, 260.0f, 20.0f)).Get(), "", Style(15, Kit::kGold, true));
    dialog->maximumText = Kit::AddText(Kit::Node("Maximum", window, Kit::Centre(0.0f, 46.0f, 260.0f, 18.0f)).Get(), "", Style(12, Kit::kTextMuted, false));
    dialog->lowerLimitText = Kit::AddText(Kit::Node("LowerLimit", window, Kit::Centre(0.0f, 26.0f, 260.0f, 18.0f)).Get(), "", Style(12, Kit::kTextMuted, false));
    dialog->amountInput = Kit::AddField(window, "Amount", Kit::Centre(0.0f, -4.0f, 200.0f, 30.0f), "table_amount", "", false);
    ScriptRef<api::GameObject> slider = Kit::Node("Slider", window, Kit::Centre(0.0f, -36.0f, 200.0f, 16.0f));
    Kit::AddImage(slider.Get(), Kit::kBar);
    dialog->amountSlider = slider->AddComponent<ui::Slider>();
    // The slider and the field each report to the dialog, so that it can carry a change from one
    // over to the other. The field reports when editing ends, not on every key, so a half-typed
    // amount is not taken.
    Kit::OnChange(dialog->amountSlider->get_onValueChanged().Get(), dialog.Get(), "OnSliderChanged");
    Kit::OnChange(dialog->amountInput->get_onEndEdit().Get(), dialog.Get(), "OnAmountEdited");
    Kit::OnClick(Kit::AddIconButton(window, "Confirm", Kit::Centre(50.0f, -72.0f, 40.0f, 40.0f), Kit::kIconCheck).Get(), dialog.Get(), "OnConfirmClicked");
    Kit::OnClick(Kit::AddIconButton(window, "Close", Kit::Centre(-50.0f, -72.0f, 40.0f, 40.0f), Kit::kIconClose).Get(), dialog.Get(), "OnCloseClicked");
    dialog->panelRoot = parts.root;
    RegisterDialogPanel(parts, kTableBuyInPanelId, dialog.Get());
    return dialog.Get();
}

SeatBuyInView* SeatBuyInPanel(api::GameObject* canvas, ScriptObject* table, const char* closeMethod)
{
    // Must run before the AddComponent below, which needs the class.
    RegisterSeatBuyInViewClass();
    const DialogParts parts = DialogPanel(canvas, "SeatBuyInPanel", 300.0f, 170.0f);
    ScriptRef<SeatBuyInView> view = parts.node->AddComponent<SeatBuyInView>();
    api::GameObject* window = parts.window.Get();
    view->balanceText = Kit::AddText(Kit::Node("Balance", window, Kit::Centre(0.0f, 56.0f, 260.0f, 20.0f)).Get(), "", Style(15, Kit::kGold, true));
    Kit::AddLabel(Kit::Node("MinimumLabel", window, Kit::Centre(-70.0f, 26.0f, 130.0f, 16.0f)).Get(), "tablebuyin_min_caption", Style(11, Kit::kTextMuted, false));
    Kit::AddLabel(Kit::Node("MaximumLabel", window, Kit::Centre(70.0f, 26.0f, 130.0f, 16.0f)).Get(), "tablebuyin_max_caption", Style(11, Kit::kTextMuted, false));
    view->minimumText = Kit::AddText(Kit::Node("Minimum", window, Kit::Centre(-70.0f, 6.0f, 130.0f, 18.0f)).Get(), "", Style(13, Kit::kText, true));
    view->maximumText = Kit::AddText(Kit::Node("Maximum", window, Kit::Centre(70.0f, 6.0f, 130.0f, 18.0f)).Get(), "", Style(13, Kit::kText, true));
    // The close button calls the table and not the view, so closeMethod has to be the name of a
    // method on the table's script class.
    Kit::OnClick(Kit::AddIconButton(window, "Close", Kit::Centre(0.0f, -52.0f, 40.0f, 40.0f), Kit::kIconClose).Get(), table, closeMethod);
    view->panelRoot = parts.root;
    RegisterDialogPanel(parts, GameLiterals::TableControllers::kSeatBuyInPanel, view.Get());
    return view.Get();
}

// Third in the row at the top right. Counted from the screen's right edge, the amount plate takes
// 12 to 182, the sound button 188 to 222 and this one 228 to 262, with 6 between them.
void CapturesButton(api::GameObject* canvas, ScriptObject* table, const char* method)
{
    Kit::OnClick(Kit::AddIconButton(canvas, "Captures", Kit::Place{ 1.0f, 1.0f, -228.0f, -8.0f, 34.0f, 34.0f }, Kit::kIconCards).Get(), table, method);
}

// The component and the open button sit on a node that stays active, with the hint and the window
// hidden under it, so the dialog can be opened again after each close. hintPlace may be null, and
// the hint then goes beside the button.
ScriptRef<RoomDialog> RoomExitDialog(api::GameObject* canvas, const Kit::Place& openPlace, const Kit::Place* hintPlace)
{
    namespace R1 = Room1Literals;
    namespace X = GameLiterals::TableExits;
    RegisterTableExitClasses();
    ScriptRef<api::GameObject> node = Kit::FillNode("RoomDialog", canvas);
    ScriptRef<RoomDialog> dialog = node->AddComponent<RoomDialog>();
    Kit::OnClick(Kit::AddIconButton(node.Get(), R1::kButtonNames[0], openPlace, Kit::kIconExit).Get(), dialog.Get(), "Open");

    // The hint beside the open button, on the side away from the screen's edge it is anchored to
    // (a button at the right edge has its hint on its left), folded flat and transparent until it
    // is shown. A table whose button has other buttons on both sides gives the hint's place.
    constexpr float kHintGap = 8.0f, kHintWidth = 150.0f, kHintHeight = 24.0f;
    const float besideX = openPlace.anchorX >= 1.0f ? openPlace.x - openPlace.width - kHintGap : openPlace.x + openPlace.width + kHintGap;
    // An open button 34 wide at x -12 on the right edge gives a hint at -12 - 34 - 8 = -54, ending
    // 8 left of it; at x 12 on the left edge the hint starts at 12 + 34 + 8 = 54. Only an anchor
    // of 1 or more counts as the right edge.
    const Kit::Place beside{ openPlace.anchorX, openPlace.anchorY, besideX, openPlace.y, kHintWidth, kHintHeight };
    ScriptRef<api::GameObject> hint = Kit::Node("Hint", node.Get(), hintPlace != nullptr ? *hintPlace : beside);
    Kit::AddImage(hint.Get(), Kit::kPlate);
    Kit::AddLabel(Kit::FillNode("Text", hint.Get(), 3.0f).Get(), "room_dialog_hint", Style(11, Kit::kText, false));
    // The hint is out of sight in three ways: inactive, transparent and flat. Showing it takes
    // undoing all three, which leaves the alpha and the scale free to be animated.
    hint->AddComponent<api::CanvasGroup>()->set_alpha(0.0f);
    hint->get_transform()->set_localScale(api::Vector3{ 1.0f, 0.0f, 1.0f });
    dialog->hint = Hidden(hint);

    ScriptRef<api::GameObject> window = Kit::Node("Window", node.Get(), Kit::Centre(0.0f, 0.0f, 260.0f, 170.0f));
    Kit::AddImage(window.Get(), Kit::kPanel);
    Kit::AddLabel(Kit::Node("Title", window.Get(), Kit::Centre(0.0f, 58.0f, 220.0f, 22.0f)).Get(), "room_dialog_title", Style(15, Kit::kGold, true));
    const Kit::TextStyle onGold = Style(13, Kit::kTextOnGold, true), onDark = Style(13, Kit::kText, true);
    dialog->topButton = Kit::AddButton(window.Get(), R1::kButtonNames[5], Kit::Centre(0.0f, 18.0f, 200.0f, 34.0f), Kit::kButtonGold, "room_dialog_lobby", onGold);
    Kit::OnClick(dialog->topButton.Get(), dialog.Get(), "SendAndReturn");
    dialog->middleButton = Kit::AddButton(window.Get(), R1::kButtonNames[6], Kit::Centre(0.0f, -24.0f, 200.0f, 34.0f), Kit::kButtonDark, "room_dialog_stand", onDark);
    Kit::OnClick(dialog->middleButton.Get(), dialog.Get(), "SendCommand");
    dialog->bottomButton = Kit::AddButton(window.Get(), R1::kButtonNames[4], Kit::Centre(0.0f, -64.0f, 120.0f, 30.0f), Kit::kButtonDark, "room_dialog_close", onDark);
    Kit::OnClick(dialog->bottomButton.Get(), dialog.Get(), "Close");
    // The places key navigation starts from when the dialog opens and closes: plain selectables
    // over the lobby and close buttons (the buttons keep the names the routing reads).
    for (const auto& [name, over] : { std::pair{ X::kFocusName, dialog->topButton.Get() }, std::pair{ X::kCloseFocusName, dialog->bottomButton.Get() } })
        Kit::FillNode(name, over->get_gameObject().Get())->AddComponent<ui::Selectable>();
    // The window starts at no size, so making it active is not enough to see it: its scale has to
    // be brought up as well.
    window->get_transform()->set_localScale(api::Vector3{ 0.0f, 0.0f, 1.0f });
    dialog->dialog = Hidden(window);
    return dialog;
}

// The popup's component sits on the box that is hidden, so closing it switches off everything it
// holds. Both pictures start with the first avatar, so there is a face before any player's is set.
ScriptRef<TableViewB> SeatInfoPopup(api::GameObject* canvas)
{
    ScriptRef<api::GameObject> box = Kit::Node("SeatInfo", canvas, Kit::Centre(0.0f, 0.0f, 220.0f, 84.0f));
    Kit::AddImage(box.Get(), Kit::kPanel);
    ScriptRef<TableViewB> info = box->AddComponent<TableViewB>();
    ScriptRef<api::GameObject> avatar = Kit::Node("Avatar", box.Get(), Kit::Place{ 0.0f, 0.5f, 12.0f, 0.0f, 56.0f, 56.0f });
    avatar->AddComponent<api::CanvasRenderer>();
    info->infoAvatarImage = avatar->AddComponent<ui::RawImage>();
    Kit::ShowSprite(info->infoAvatarImage.Get(), Kit::LoadSprite(Kit::AvatarPath(1)).Get());
    // Never meant to be seen: an inactive node of 1 by 1 whose picture keeps the default avatar
    // for the popup to fall back on.
    ScriptRef<api::GameObject> fallback = Kit::Node("DefaultAvatar", box.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    fallback->AddComponent<api::CanvasRenderer>();
    info->defaultAvatarImage = fallback->AddComponent<ui::RawImage>();
    Kit::ShowSprite(info->defaultAvatarImage.Get(), Kit::LoadSprite(Kit::AvatarPath(1)).Get());
    fallback->SetActive(false);
    info->infoNameText = Kit::AddText(Kit::Node("Name", box.Get(), Kit::Place{ 0.0f, 0.5f, 78.0f, 12.0f, 120.0f, 18.0f }).Get(), "", Style(13, Kit::kText, true, 3));
    info->infoBalanceText = Kit::AddText(Kit::Node("Amount", box.Get(), Kit::Place{ 0.0f, 0.5f, 78.0f, -10.0f, 120.0f, 18.0f }).Get(), "", Style(12, Kit::kGold, true, 3));
    // Named as the place the remote control's focus takes when the popup opens.
    Kit::OnClick(Kit::AddIconButton(box.Get(), GameLiterals::TableControllers::ChildFocusTargetA, Kit::Place{ 1.0f, 1.0f, -4.0f, -4.0f, 22.0f, 22.0f }, Kit::kIconClose).Get(),
                 info.Get(), "Close");
    box->SetActive(false);
    return info;
}

// Moves each seat's chips from their anchor in the seat to a starting node on the felt, one offset
// away from where they rest. It is for seats fresh from Seat, once each, since it uses up the
// anchor. The lists run in parallel and the shorter one sets the count. The felt and the seats'
// parent need the same centre and scale, as the places of one are used in the other.
void PlaceChipStarts(api::GameObject* felt, const std::vector<ScriptRef<SeatView>>& seats, const std::vector<api::Vector3>& places, float landingShift,
                     api::Vector3 (*offsetOf)(int32_t seat))
{
    if (offsetOf == nullptr)
        offsetOf = &ChipOffset;
    for (size_t i = 0; i < seats.size() && i < places.size(); ++i)
    {
        SeatView* seat = seats[i].Get();
        ScriptRef<api::Transform> inSeat = seat->chipStack->get_transform()->get_parent();
        // The seat's place plus the anchor's place within the seat gives the resting point in the
        // felt's space.
        const api::Vector3 rest = places[i] + inSeat->get_localPosition();
        const api::Vector3 offset = offsetOf(int32_t(i));
        // The offset is taken off, so that moving by it ends at rest: with rest (100, -40) and
        // offset (30, 20) the start is (70, -60), and landingShift then moves it along x. The name
        // carries the position in the list, not the seat's own seatIndex.
        ScriptRef<api::GameObject> start =
            Kit::Node(("ChipAnchor" + std::to_string(i)).c_str(), felt, Kit::Centre(rest.x - offset.x + landingShift, rest.y - offset.y, 20.0f, 20.0f));
        // Passing false keeps the stack's local place, which is the centre of its parent, so it
        // jumps to the start instead of staying where it was on screen.
        seat->chipStack->get_transform()->SetParent(start->get_transform().Get(), false);
        // Only after the stack has left it: destroying the anchor with the stack still inside
        // would destroy the chips too.
        api::Object::Destroy(inSeat->get_gameObject().Get());
    }
}

} // namespace Game::tablescenekit

namespace Game
{
// Brings both pictures in line with the toggle, whatever they showed before, so it can be called
// at any time. A toggle that is unset or destroyed counts as off, and a missing picture does not
// keep the other from being set.
void TableSwitchPictures::Show()
{
    const bool on = IsAlive(toggle.Get()) && toggle->get_isOn();
    if (IsAlive(offPicture.Get()))
        offPicture->SetActive(!on);
    if (IsAlive(onPicture.Get()))
        onPicture->SetActive(on);
}

void TableFoldOut::Flip()
{
    // Reads the target's own flag and not whether it is visible, so a flip takes effect even while
    // a parent is hidden. A destroyed target makes the click do nothing.
    if (IsAlive(target.Get()))
        target->SetActive(!target->get_activeSelf());
}
} // namespace Game
