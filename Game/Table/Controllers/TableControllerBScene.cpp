/*
 * Builds the whole table screen in code and hands its parts to the controller that runs it.
 * Control starts in the scene behaviour's Start, which makes sure texts are loaded, gets a canvas
 * and calls the builder. The builder switches the root off, adds the controller, creates seats,
 * board, pots, panels and templates while storing them in the controller's fields, and restores
 * the root's state last, so the controller finds its references in place when it wakes. Parts that
 * depend on the state of play mostly start hidden. The class registration at the end is what lets
 * the engine create the behaviour and call its Start.
 */
#include "Game/Table/Controllers/TableControllerBScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Rooms/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Table/Controllers/TableControllerB.h"
#include "Game/Tables/BetPanel.h"
#include "Game/Tables/SeatView.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
namespace tablecontrollerbscene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;

// Alignment may be left out, which gives 4; the left-hand lines pass 3 and the texts at the right
// edge pass 5.
Kit::TextStyle Style(int32_t size, Kit::Colour colour, bool bold, int32_t alignment = 4) { return Kit::TextStyle{ size, colour, bold, alignment }; }

// The seat's children are placed by fixed numbers that fit this size: the name starts 48 from the
// left and is 60 wide, so it ends at 108 of 112. A change here means checking those numbers too.
constexpr float kSeatWidth = 112.0f;
constexpr float kSeatHeight = 52.0f;

// Returns the node it was given, so a part can be built, hidden and stored in one expression. Only
// the node's own active flag changes; its children keep theirs and appear with it.
ScriptRef<api::GameObject> Hidden(ScriptRef<api::GameObject> node)
{
    node->SetActive(false);
    return node;
}

// A plate whose first child carries a text (the bet, the hand's name).
ScriptRef<api::GameObject> TextPlate(const char* name, api::GameObject* parent, const Kit::Place& place, const Kit::TextStyle& style)
{
    // The plate is returned, not its text, so switching the plate switches both. Code that wants
    // to write the text has to go through the child.
    ScriptRef<api::GameObject> plate = Kit::Node(name, parent, place);
    Kit::AddImage(plate.Get(), Kit::kPlate);
    Kit::AddText(Kit::FillNode("Text", plate.Get(), 2.0f).Get(), "", style);
    return plate;
}

// A choice of the turn's panels: the box with its check mark and the caption on the child the
// controller reads amounts from (TCL::ChildLabel): a key's text, or the given text.
ScriptRef<ui::Toggle> Choice(api::GameObject* parent, const char* name, const Kit::Place& place, const char* key, const char* text = "")
{
    // The box takes 20 units and a gap of 6 follows, hence the caption's start at 26 and its width
    // of place.width - 26: a choice 110 wide leaves 84 for the caption. A place narrower than 26
    // would give a negative width.
    ScriptRef<api::GameObject> node = Kit::Node(name, parent, place);
    ScriptRef<api::GameObject> box = Kit::Node("Box", node.Get(), Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 20.0f, 20.0f });
    ScriptRef<ui::Image> frame = Kit::AddImage(box.Get(), Kit::kField);
    // The toggle sits on the parent node, which has no graphic of its own. Pointer hits on the box
    // reach it by going up the hierarchy, so the frame must accept raycasts.
    frame->set_raycastTarget(true);
    ScriptRef<ui::Image> check = Kit::AddImage(Kit::FillNode("Check", box.Get(), 2.0f).Get(), Kit::kIconCheck, Kit::kTextDark);
    ScriptRef<api::GameObject> caption = Kit::Node(TCL::ChildLabel, node.Get(), Kit::Place{ 0.0f, 0.5f, 26.0f, 0.0f, place.width - 26.0f, 18.0f });
    // A null key means the caption is plain text and not a localized label. The top-up choices use
    // this, because their caption is an amount.
    if (key != nullptr)
        Kit::AddLabel(caption.Get(), key, Style(12, Kit::kText, false, 3));
    else
        Kit::AddText(caption.Get(), text, Style(12, Kit::kText, false, 3));
    ScriptRef<ui::Toggle> toggle = node->AddComponent<ui::Toggle>();
    toggle->set_targetGraphic(frame.Get());
    // The check mark is assigned before the state is set, so the toggle already knows which
    // graphic shows its state.
    toggle->graphic = check;
    toggle->set_isOn(false);
    return toggle;
}

// The chip templates shared by the seats. Each seat gets references to the same two objects, so
// changing one of them at run time changes it for every seat.
struct ChipParts
{
    ScriptRef<api::GameObject> prefab;
    ScriptRef<api::GameObject> looks;
};

// One seat at its place, its bet, chips and dealer anchor toward the table's centre.
SeatView* Seat(api::GameObject* parent, int32_t index, const ChipParts& chips)
{
    // The index is not checked here: it must be a valid row of kTableBSeatPlaces, which the
    // builder's loop up to kTableBSeatCount provides.
    const float x = kTableBSeatPlaces[index][0], y = kTableBSeatPlaces[index][1];
    // One step per axis toward the centre. Heights from -40 to 40 count as level with the centre
    // and give 0. A seat at (200, 100) gets (-1, -1), one at (0, -150) gets (0, 1), and one at
    // (-250, 20) gets (1, 0).
    const api::Vector3 toward{ x == 0.0f ? 0.0f : (x > 0.0f ? -1.0f : 1.0f), y > 40.0f ? -1.0f : (y < -40.0f ? 1.0f : 0.0f), 0.0f };
    ScriptRef<api::GameObject> node = Kit::Node(("Seat" + std::to_string(index)).c_str(), parent, Kit::Centre(x, y, kSeatWidth, kSeatHeight));
    ScriptRef<SeatView> seat = node->AddComponent<SeatView>();
    // Must equal the seat's position in the controller's list, since server seat numbers are used
    // as indices into that list.
    seat->seatIndex = index;

    // The seat's four card slots (the controller hides all four; hold'em shows the first two).
    for (int32_t c = 0; c < 4; ++c)
    {
        // The place repeats every two cards: Card3 lies exactly on Card1 and Card4 on Card2.
        // Showing all four at once would therefore cover the first pair.
        ScriptRef<api::GameObject> card =
            Kit::Node(("Card" + std::to_string(c + 1)).c_str(), node.Get(), Kit::Centre(kTableBOwnCardX[c % 2], kTableBOwnCardY, kTableBSeatCard[0], kTableBSeatCard[1]));
        Kit::AddImage(card.Get(), Kit::kCardBack);
        seat->cards[c] = Hidden(card);
    }
    // The two backs stand 18 apart inside one group, so a single switch on the group shows or
    // hides the pair.
    ScriptRef<api::GameObject> backs = Kit::Node("Backs", node.Get(), Kit::Centre(0.0f, 34.0f, 60.0f, kTableBSeatCard[1]));
    for (float at : { -9.0f, 9.0f })
        Kit::AddImage(Kit::Node("Back", backs.Get(), Kit::Centre(at, 0.0f, kTableBSeatCard[0], kTableBSeatCard[1])).Get(), Kit::kCardBack);
    seat->cardBacks = Hidden(backs);

    ScriptRef<ui::Button> sit = Kit::AddButton(node.Get(), "Sit", Kit::Centre(0.0f, 0.0f, 96.0f, 34.0f), Kit::kButtonDark, "table_seat_free", Style(13, Kit::kText, true));
    // The sit button stays active while the player's plate is hidden further down, so a new seat
    // starts out looking free.
    seat->sitButton = sit->get_gameObject();

    ScriptRef<api::GameObject> player = Kit::FillNode("Player", node.Get());
    Kit::AddImage(player.Get(), Kit::kPlate);
    ScriptRef<api::GameObject> avatar = Kit::Node("Avatar", player.Get(), Kit::Place{ 0.0f, 0.5f, 4.0f, 0.0f, 40.0f, 40.0f });
    seat->avatar = avatar->AddComponent<ui::RawImage>();
    // Picture numbers start at 1 and wrap round: seat 0 gets picture 1, and if there were 6
    // pictures seat 7 would get 2.
    Kit::ShowSprite(seat->avatar.Get(), Kit::LoadSprite(Kit::AvatarPath(1 + index % Kit::kAvatarCount)).Get());
    // Read after the picture is shown, so it records this seat's own starting texture. Read
    // earlier, it would hold whatever the image had before.
    seat->defaultAvatar = seat->avatar->get_texture();
    ScriptRef<api::GameObject> timer = Kit::Node("Timer", player.Get(), Kit::Place{ 0.0f, 0.5f, 2.0f, 0.0f, 44.0f, 44.0f });
    ScriptRef<ui::Image> ring = Kit::AddImage(timer.Get(), Kit::kAvatarRing);
    // The fill method and amount only have an effect on an image of the Filled type. With the
    // amount at 0 the ring is active but draws nothing.
    ring->set_type(ui::Image::Type::Filled);
    ring->set_fillMethod(ui::Image::FillMethod::Radial360);
    ring->set_fillAmount(0.0f);
    seat->timerRing = ring;
    seat->timerNode = timer;
    seat->nameLabel = Kit::AddText(Kit::Node("Name", player.Get(), Kit::Place{ 0.0f, 0.5f, 48.0f, 10.0f, 60.0f, 18.0f }).Get(), "", Style(12, Kit::kText, true, 3));
    seat->amountLabel = Kit::AddText(Kit::Node("Amount", player.Get(), Kit::Place{ 0.0f, 0.5f, 48.0f, -10.0f, 60.0f, 18.0f }).Get(), "", Style(12, Kit::kGold, true, 3));
    // Hides the avatar, timer, name and amount together, as they are all children of this plate.
    seat->occupiedMarker = Hidden(player);

    ScriptRef<api::GameObject> winner = Kit::FillNode("Winner", node.Get(), -3.0f);
    Kit::AddImage(winner.Get(), Kit::kBadge, Kit::kGold);
    seat->winnerNode = Hidden(winner);
    ScriptRef<api::GameObject> trophy = Kit::Node("Trophy", node.Get(), Kit::Place{ 1.0f, 1.0f, 6.0f, 6.0f, 22.0f, 22.0f });
    Kit::AddImage(trophy.Get(), Kit::kIconTrophy, Kit::kGold);
    seat->winnerBadge = Hidden(trophy);
    ScriptRef<api::GameObject> fold = Kit::FillNode("Fold", node.Get());
    Kit::AddImage(fold.Get(), Kit::kDim);
    seat->foldMarker = Hidden(fold);
    // These three texts are left active with empty strings, so they draw nothing until text is
    // set. They need no switching, unlike the markers above.
    seat->winText = Kit::AddText(Kit::Node("Win", node.Get(), Kit::Centre(0.0f, -34.0f, 110.0f, 16.0f)).Get(), "", Style(12, Kit::kGold, true));
    seat->thirdText = Kit::AddText(Kit::Node("Gain", node.Get(), Kit::Centre(0.0f, -48.0f, 110.0f, 14.0f)).Get(), "", Style(11, Kit::kTextMuted, false));
    seat->payoutText = Kit::AddText(Kit::Node("PayoutText", node.Get(), Kit::Centre(0.0f, -48.0f, 110.0f, 14.0f)).Get(), "", Style(11, Kit::kGold, true));
    ScriptRef<api::GameObject> bubble = Kit::Node("Bubble", node.Get(), Kit::Centre(0.0f, 62.0f, 130.0f, 30.0f));
    seat->chatBubble = Kit::AddImage(bubble.Get(), Kit::kField);
    seat->chatText = Kit::AddText(Kit::FillNode("Text", bubble.Get(), 4.0f).Get(), "", Style(11, Kit::kTextDark, false));
    // The seat keeps the bubble's image and not its node, so the node is hidden here directly,
    // once its children exist.
    bubble->SetActive(false);

    // Measured from the seat's own centre. For a seat up on the right, toward is (-1, -1), so the
    // chips lie at (-70, -52) and the bet's plate 16 lower, at (-70, -68).
    const api::Vector3 bet{ toward.x * 70.0f, toward.y * 52.0f, 0.0f };
    seat->betLabel = Hidden(TextPlate("Bet", node.Get(), Kit::Centre(bet.x, bet.y - 16.0f, 70.0f, 20.0f), Style(12, Kit::kGold, true)));
    ScriptRef<api::GameObject> anchor = Kit::Node("ChipAnchor", node.Get(), Kit::Centre(bet.x, bet.y, 20.0f, 20.0f));
    // The stack rests at zero under its own anchor, so its local position is an offset from the
    // betting place and not from the seat's centre.
    seat->chipStack = Kit::Node("Chips", anchor.Get(), Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    seat->chipPrefab = chips.prefab;
    seat->chipSprites = chips.looks;
    // The fixed 44 moves the button's place to the right on every seat: x is 4 for a seat on the
    // right, 44 for one in the middle column and 84 for one on the left.
    seat->dealerAnchor = Kit::Node("DealerAnchor", node.Get(), Kit::Centre(toward.x * 40.0f + 44.0f, toward.y * 30.0f, 22.0f, 22.0f))->get_transform();
    return seat.Get();
}

// A text at the upper left, one line under the other.
ScriptRef<ui::Text> Line(api::GameObject* canvas, const char* name, float y, float height, int32_t size, Kit::Colour colour, bool bold)
{
    // The place is tied to the top left corner, so y is negative and grows downward in size: -14
    // starts 14 units below the top edge.
    return Kit::AddText(Kit::Node(name, canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, y, 300.0f, height }).Get(), "", Style(size, colour, bold, 3));
}
} // namespace tablecontrollerbscene

// The controller, pools and templates go under root, and everything the player sees goes under
// canvas; the two may be the same object. The returned pointer is not owning: the component
// belongs to root and lives no longer than it does.
TableControllerB* BuildTableBScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace bs = tablecontrollerbscene;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace TCL = GameLiterals::TableControllers;
    // This is the root's own flag, not whether its parents are active, so a root that was switched
    // off before the call is still off after it.
    const bool wasActive = root->get_activeSelf();
    // The controller's references are wired before its start-up runs.
    root->SetActive(false);
    // A component added to an inactive object is not woken until the object becomes active. That
    // delay is what allows the fields to be filled in below.
    ScriptRef<TableControllerB> table = root->AddComponent<TableControllerB>();
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    // The templates below keep their own active flags and are invisible only because this parent
    // is off. A copy placed under an active parent therefore shows without being switched on.
    parts->SetActive(false);
    // The seats' chips and the flying cards come from the scene's pools.
    for (const char* pool : { TCL::PoolChipsA, TCL::PoolTableCards })
        GameKits::PoolRegistry::Create(Kit::Node(pool, root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), pool);
    bs::ChipParts chips;
    chips.prefab = Kit::Node("ChipPrefab", parts.Get(), Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    Kit::AddImage(chips.prefab.Get(), Kit::ChipPath(Kit::kChipValues[2]));
    chips.looks = Kit::Node("ChipLooks", parts.Get(), Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    // The order of these children is the order of the looks: child 0 uses chip value index 1,
    // child 1 index 3 and child 2 index 5.
    for (int32_t look : { 1, 3, 5 })
        Kit::AddImage(Kit::Node("Look", chips.looks.Get(), Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f)).Get(), Kit::ChipPath(Kit::kChipValues[look]));

    // Siblings are drawn in the order they are created, so the background comes first, then the
    // felt, then the table with its seats. Moving a later block up would put it behind these.
    Kit::AddImage(Kit::FillNode("Background", canvas).Get(), Kit::kBackground);
    Kit::AddImage(Kit::Node("Felt", canvas, Kit::Centre(0.0f, 0.0f, 600.0f, 320.0f)).Get(), Kit::kTableFelt);
    ScriptRef<api::GameObject> felt = Kit::Node("Table", canvas, Kit::Centre(0.0f, 0.0f, 640.0f, 480.0f));
    // Appending in index order keeps each seat's seatIndex equal to its position in the list,
    // which is how a server seat number finds its seat.
    for (int32_t i = 0; i < kTableBSeatCount; ++i)
        table->seats.emplace_back(bs::Seat(felt.Get(), i, chips));

    // The board's slots, hidden until dealt; the pots under them; the dealer button.
    ScriptRef<api::GameObject> board = Kit::Node("Board", felt.Get(), Kit::Centre(0.0f, kTableBBoardY, 280.0f, kTableBBoardCard[1]));
    // The slots are hidden one by one while the board stays active, so the cards can appear street
    // by street.
    for (int32_t j = 0; j < 5; ++j)
    {
        ScriptRef<api::GameObject> slot = Kit::Node(("Board" + std::to_string(j)).c_str(), board.Get(), Kit::Centre(kTableBBoardX[j], 0.0f, kTableBBoardCard[0], kTableBBoardCard[1]));
        Kit::AddImage(slot.Get(), Kit::kCardBack);
        slot->SetActive(false);
    }
    table->boardCards = board;
    ScriptRef<api::GameObject> pots = Kit::Node("Pots", felt.Get(), Kit::Centre(0.0f, -38.0f, 300.0f, 30.0f));
    // The centres fall at -92, 0 and 92. At 84 wide each, 8 units stay free between neighbours,
    // and the row takes 268 of the parent's 300. A fourth pot would need new spacing.
    for (int32_t p = 0; p < 3; ++p)
    {
        ScriptRef<api::GameObject> pot = Kit::Node(("Pot" + std::to_string(p)).c_str(), pots.Get(), Kit::Centre((float(p) - 1.0f) * 92.0f, 0.0f, 84.0f, 24.0f));
        Kit::AddImage(Kit::Node("Chip", pot.Get(), Kit::Place{ 0.0f, 0.5f, 2.0f, 0.0f, 20.0f, 20.0f }).Get(), Kit::ChipPath(Kit::kChipValues[4]));
        Kit::Node(TCL::ChildPotChips, pot.Get(), Kit::Place{ 0.0f, 0.5f, 2.0f, 0.0f, 20.0f, 20.0f });
        Kit::AddText(Kit::Node(TCL::ChildPotAmount, pot.Get(), Kit::Place{ 0.0f, 0.5f, 26.0f, 0.0f, 56.0f, 20.0f }).Get(), TCL::TextZeroAmount,
                     bs::Style(13, Kit::kGold, true, 3));
        pot->SetActive(false);
    }
    // Only the parent is handed over; the controller's potViews list is not filled here.
    table->potViewsParent = pots;
    ScriptRef<api::GameObject> potChips = Kit::Node("PotChips", felt.Get(), Kit::Centre(0.0f, -38.0f, 24.0f, 24.0f));
    Kit::AddImage(potChips.Get(), Kit::ChipPath(Kit::kChipValues[4]));
    table->potChipsObject = bs::Hidden(potChips);
    ScriptRef<api::GameObject> dealer = Kit::Node("Dealer", felt.Get(), Kit::Centre(60.0f, -110.0f, 22.0f, 22.0f));
    Kit::AddImage(dealer.Get(), Kit::kBadge, Kit::kGold);
    Kit::AddText(Kit::FillNode("Text", dealer.Get()).Get(), "D", bs::Style(12, Kit::kTextOnGold, true));
    table->dealerButton = bs::Hidden(dealer);
    // An empty node with no image: only its position matters.
    table->muckPoint = Kit::Node("Muck", felt.Get(), Kit::Centre(0.0f, 60.0f, 10.0f, 10.0f))->get_transform();

    // The room's texts at the upper left, the hand's number and the balance at the upper right.
    table->titleText = bs::Line(canvas, "Title", -14.0f, 18.0f, 16, Kit::kGold, true);
    // Each line starts 2 units below the end of the one above: the title runs from -14 to -32, so
    // this one starts at -34, the stakes at -52 and the info at -86. Changing one height means
    // moving all the lines under it.
    table->tableNameText = bs::Line(canvas, "TableName", -34.0f, 16.0f, 12, Kit::kText, true);
    table->stakesText = bs::Line(canvas, "Stakes", -52.0f, 32.0f, 11, Kit::kText, false);
    table->tableInfoText = bs::Line(canvas, "Info", -86.0f, 80.0f, 10, Kit::kTextMuted, false);
    table->handNumberText = Kit::AddText(Kit::Node("HandNumber", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -44.0f, 170.0f, 16.0f }).Get(), "", bs::Style(11, Kit::kTextMuted, false, 5));
    ScriptRef<api::GameObject> balance = Kit::Node("Balance", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -10.0f, 170.0f, 30.0f });
    Kit::AddImage(balance.Get(), Kit::kPlate);
    Kit::AddImage(Kit::Node("Coin", balance.Get(), Kit::Place{ 0.0f, 0.5f, 6.0f, 0.0f, 22.0f, 22.0f }).Get(), Kit::kIconCoin, Kit::kGold);
    table->balanceText = Kit::AddText(Kit::Node("Amount", balance.Get(), Kit::Place{ 0.0f, 0.5f, 32.0f, 0.0f, 128.0f, 22.0f }).Get(), "0", bs::Style(14, Kit::kGold, true, 5));
    ScriptRef<ui::Button> sound = Kit::AddIconButton(canvas, "Sound", Kit::Place{ 1.0f, 1.0f, -188.0f, -8.0f, 34.0f, 34.0f }, Kit::kIconSoundOn);
    // The handler is named as text, so the compiler cannot check it. Renaming the controller's
    // method means changing the name here as well, and the same goes for the fold, call and raise
    // buttons.
    Kit::OnClick(sound.Get(), table.Get(), "ToggleSound");
    ScriptRef<api::Transform> icon = sound->get_transform()->Find(ScriptStringNew("Icon").Get());
    // If the button has no child called Icon, the button's own object is stored instead, so the
    // field is filled either way.
    table->soundOnIcon = icon ? icon->get_gameObject() : sound->get_gameObject();
    table->soundOffIcon = bs::Hidden(Kit::FillNode("Off", sound->get_gameObject().Get(), 7.0f));
    Kit::AddImage(table->soundOffIcon.Get(), Kit::kIconSoundOff);
    table->chargeText = Kit::AddText(Kit::Node("Charge", felt.Get(), Kit::Centre(0.0f, 96.0f, 300.0f, 16.0f)).Get(), "", bs::Style(11, Kit::kTextMuted, false));
    // Starts at 58, just above the two turn panels, which begin at 10 and are 44 high, so they end
    // at 54.
    table->turnPromptText = Kit::AddText(Kit::Node("TurnPrompt", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 58.0f, 330.0f, 18.0f }).Get(), "", bs::Style(13, Kit::kGold, true, 5));
    ScriptRef<api::GameObject> variant = Kit::Node("Variant", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -170.0f, 60.0f, 44.0f });
    Kit::AddImage(variant.Get(), Kit::kGameEmblems[1]);
    table->variantObject = bs::Hidden(variant);

    // The hand's name and the bonus line over the board; the waiting line of a folded player.
    table->handNameObject = bs::Hidden(bs::TextPlate("HandName", felt.Get(), Kit::Centre(0.0f, 66.0f, 220.0f, 28.0f), bs::Style(16, Kit::kGold, true)));
    ScriptRef<api::GameObject> bonus = Kit::Node("Bonus", felt.Get(), Kit::Centre(0.0f, 96.0f, 260.0f, 24.0f));
    Kit::AddImage(bonus.Get(), Kit::kPlate);
    Kit::AddText(Kit::FillNode(TCL::ChildBonusText, bonus.Get(), 2.0f).Get(), "", bs::Style(13, Kit::kGold, true));
    table->bonusObject = bs::Hidden(bonus);
    ScriptRef<ui::Text> wait = Kit::AddLabel(Kit::Node("WaitNextHand", canvas, Kit::Place{ 0.5f, 0.0f, 0.0f, 64.0f, 300.0f, 18.0f }).Get(), "table_wait_next_hand",
                                             bs::Style(12, Kit::kTextMuted, false));
    // The controller's field holds a component, here the label itself, so the line is shown and
    // hidden through the label's game object.
    wait->get_gameObject()->SetActive(false);
    table->waitNextHandObject = wait;

    // The turn's buttons (fold, call, raise) and the choices before the turn, at the bottom right;
    // the seated player's controls (away, top-ups) at the bottom left; the own cards' panel.
    ScriptRef<api::GameObject> actions = Kit::Node("Actions", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 10.0f, 330.0f, 44.0f });
    ScriptRef<ui::Button> foldButton = Kit::AddButton(actions.Get(), "Fold", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 100.0f, 40.0f }, Kit::kButtonDark, "table_fold", bs::Style(14, Kit::kText, true));
    Kit::OnClick(foldButton.Get(), table.Get(), "OnFoldButton");
    ScriptRef<ui::Button> callButton = Kit::AddButton(actions.Get(), "Call", Kit::Place{ 0.5f, 0.5f, 0.0f, 0.0f, 110.0f, 40.0f }, Kit::kButtonGreen, "table_call", bs::Style(14, Kit::kWhite, true));
    Kit::OnClick(callButton.Get(), table.Get(), "OnCallButton");
    ScriptRef<ui::Button> raiseButton = Kit::AddButton(actions.Get(), "Raise", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 100.0f, 40.0f }, Kit::kButtonGold, "table_raise", bs::Style(14, Kit::kTextOnGold, true));
    Kit::OnClick(raiseButton.Get(), table.Get(), "OpenRaisePanel");
    // The field takes the raise button as a plain component; the object to switch is again the one
    // it sits on.
    table->betOptionsObject = raiseButton;
    table->actionPanel = bs::Hidden(actions);
    // Uses the same rectangle as the fold, call and raise buttons, so showing both panels at once
    // would lay one over the other. Both start hidden.
    ScriptRef<api::GameObject> pre = Kit::Node("PreActions", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 10.0f, 330.0f, 44.0f });
    table->autoCheckFoldToggle = bs::Choice(pre.Get(), "CheckFold", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 110.0f, 22.0f }, "table_check_fold");
    table->autoCheckToggle = bs::Choice(pre.Get(), "Check", Kit::Place{ 0.0f, 0.5f, 114.0f, 0.0f, 100.0f, 22.0f }, "table_check");
    table->autoCallToggle = bs::Choice(pre.Get(), "CallAny", Kit::Place{ 0.0f, 0.5f, 218.0f, 0.0f, 110.0f, 22.0f }, "table_call_any");
    table->preActionPanel = bs::Hidden(pre);
    ScriptRef<api::GameObject> seated = Kit::Node("Seated", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 10.0f, 180.0f, 44.0f });
    table->awayToggle = bs::Choice(seated.Get(), "Away", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 170.0f, 22.0f }, "table_auto_action");
    table->seatedControls = bs::Hidden(seated);
    ScriptRef<api::GameObject> topUps = Kit::Node("TopUps", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 60.0f, 180.0f, 80.0f });
    Kit::AddImage(topUps.Get(), Kit::kPanel);
    // Pointers to the controller's own fields let one loop fill them in order, so TopUp1 lands in
    // topUpToggle1. The choices start at -8, -32 and -56, and the last ends at -76 inside the
    // panel's 80.
    ScriptRef<ui::Toggle>* levels[3] = { &table->topUpToggle1, &table->topUpToggle2, &table->topUpToggle3 };
    for (int32_t i = 0; i < 3; ++i)
        *levels[i] = bs::Choice(topUps.Get(), ("TopUp" + std::to_string(i + 1)).c_str(), Kit::Place{ 0.0f, 1.0f, 8.0f, -8.0f - 24.0f * float(i), 164.0f, 20.0f }, nullptr,
                                TCL::TextZeroAmount);
    table->topUpPanel = bs::Hidden(topUps);
    // Has no picture and stays active, so it is only a place at the bottom centre for other
    // objects to hang on.
    ScriptRef<api::GameObject> ownCards = Kit::Node("OwnCards", canvas, Kit::Place{ 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f });
    table->ownCardsPanel = ownCards;

    // The raise panel (the shared bet panel: its presets, amount and slider).
    ScriptRef<api::GameObject> raise = Kit::Node("RaisePanel", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 60.0f, 330.0f, 110.0f });
    Kit::AddImage(raise.Get(), Kit::kPanel);
    ScriptRef<BetPanel> bets = raise->AddComponent<BetPanel>();
    const char* presets[4] = { "Pot", "HalfPot", "ThreeQuarters", "ThreeStakes" };
    const char* presetKeys[4] = { "table_raise_pot", "table_raise_half", "table_raise_three_quarters", "table_raise_three_stakes" };
    // The three arrays go together by position: index 1 makes the HalfPot button with the key
    // table_raise_half and stores it in halfPotOption, at x = 88. The fourth button ends at 322 of
    // 330. Reordering one array alone would put a caption on the wrong option.
    ScriptRef<api::GameObject>* options[4] = { &bets->potOption, &bets->halfPotOption, &bets->threeQuarterOption, &bets->threeStakeOption };
    for (int32_t i = 0; i < 4; ++i)
        *options[i] = Kit::AddButton(raise.Get(), presets[i], Kit::Place{ 0.0f, 1.0f, 8.0f + float(i) * 80.0f, -8.0f, 74.0f, 28.0f }, Kit::kButtonDark, presetKeys[i],
                                     bs::Style(12, Kit::kText, true))
                          ->get_gameObject();
    bets->amountInput = Kit::AddField(raise.Get(), "Amount", Kit::Place{ 0.0f, 0.0f, 8.0f, 8.0f, 150.0f, 32.0f }, "table_amount", "", false);
    ScriptRef<api::GameObject> slider = Kit::Node("Slider", raise.Get(), Kit::Place{ 1.0f, 0.0f, -8.0f, 14.0f, 150.0f, 20.0f });
    Kit::AddImage(slider.Get(), Kit::kBar);
    bets->slider = slider->AddComponent<ui::Slider>();
    table->raisePanel = bets;
    // Hidden only after the presets, input and slider have been stored, and opened later through
    // the raise button.
    raise->SetActive(false);

    // The parts the controller copies from: the card library, the flying card; the chat.
    ScriptRef<api::GameObject> library = Kit::Node("CardLibrary", parts.Get(), Kit::Centre(0.0f, 0.0f, 72.0f, 100.0f));
    // The two calls take their arguments in opposite orders: the faces are asked for by suit and
    // rank, while the name wants rank first. Both are plain integers, so a mix-up would compile
    // and give wrong card names.
    Kit::AddCardFaces(library.Get(), [](int32_t suit, int32_t rank) { return CardFaceName(rank, suit); });
    table->cardLibrary = library;
    // Made the same size as a seat's card, so a flying card matches the one it stands for without
    // scaling.
    table->cardBackPrefab = Kit::Node("FlyingCard", parts.Get(), Kit::Centre(0.0f, 0.0f, kTableBSeatCard[0], kTableBSeatCard[1]));
    Kit::AddImage(table->cardBackPrefab.Get(), Kit::kCardBack);
    table->chatPanel = bs::Hidden(Kit::Node("ChatPanel", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 150.0f, 220.0f, 40.0f }));
    table->chatInput = Kit::AddField(table->chatPanel.Get(), "Chat", Kit::Centre(0.0f, 0.0f, 220.0f, 34.0f), "table_chat", Kit::kIconChat, false);

    // Must stay the last step. If the root was active, this wakes the controller, and anything
    // wired after this point would be missing from its start-up.
    root->SetActive(wasActive);
    return table.Get();
}

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together. A scene opened without the sign-in before it has no texts loaded.
void TableBScene::Start()
{
    // Texts that are already loaded are left alone. The load has to come before the build, because
    // the labels and buttons made there are given text keys.
    if (!Localization::CurrentTable)
        ResourceUtil::LoadLocalization();
    // May come back empty; the interface is then built under this behaviour's own object.
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kTableBCanvasName);
    OrvexEngine::GameObject* self = get_gameObject().Get();
    // The root is this behaviour's own object, so it is switched off and on again inside its own
    // Start. Start runs once per behaviour, so that does not build the screen a second time.
    table = BuildTableBScreen(self, canvas ? canvas.Get() : self);
}

// Can be called repeatedly: once the class is found in the image, later calls return without
// registering it again.
void RegisterTableBSceneClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "TableBScene") != nullptr)
        return;
    ScriptClass* scene = api::RegisterScriptClassOf<TableBScene>(image, "", "TableBScene", api::ScriptClassOf<api::MonoBehaviour>());
    // The engine calls Start by its registered name; without this entry the behaviour would exist
    // but never build its table.
    ScriptAddVoidMethod<TableBScene, &TableBScene::Start>(scene, "Start");
}
} // namespace Game
