#include "Game/Table/Controllers/TableControllerAScenes.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Rooms/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Table/Controllers/CardNames.h"
#include "Game/Table/Controllers/TableControllerA.h"
#include "Game/Table/Controllers/TableControllerA2.h"
#include "Game/Tables/BetPanel.h"
#include "Game/Tables/SeatView.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>
#include <vector>

namespace Game
{
namespace tablecontrollerascenes
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

Kit::TextStyle Style(int32_t size, Kit::Colour colour, bool bold, int32_t alignment = 4) { return Kit::TextStyle{ size, colour, bold, alignment }; }

// A seat's plate and the table's parts are this size (canvas pixels).
constexpr float kSeatWidth = 112.0f;
constexpr float kSeatHeight = 52.0f;
constexpr float kSeatCard[2] = { 30.0f, 42.0f };

// A node shown or hidden as it is made.
ScriptRef<api::GameObject> Hidden(ScriptRef<api::GameObject> node)
{
    node->SetActive(false);
    return node;
}

// A plate with a text on its first child (the seats' bet, the hand value, the panels' lines).
ScriptRef<api::GameObject> TextPlate(const char* name, api::GameObject* parent, const Kit::Place& place, const Kit::TextStyle& style)
{
    ScriptRef<api::GameObject> plate = Kit::Node(name, parent, place);
    Kit::AddImage(plate.Get(), Kit::kPlate);
    Kit::AddText(Kit::FillNode("Text", plate.Get(), 2.0f).Get(), "", style);
    return plate;
}

// A switch of the answer panels: the box with its check mark, the caption on a child named as the
// controllers read it (a key's text, or none: the controller writes it).
ScriptRef<ui::Toggle> Switch(api::GameObject* parent, const char* name, const Kit::Place& place, const char* key)
{
    ScriptRef<api::GameObject> node = Kit::Node(name, parent, place);
    ScriptRef<api::GameObject> box = Kit::Node("Box", node.Get(), Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 20.0f, 20.0f });
    ScriptRef<ui::Image> frame = Kit::AddImage(box.Get(), Kit::kField);
    frame->set_raycastTarget(true);
    ScriptRef<ui::Image> check = Kit::AddImage(Kit::FillNode("Check", box.Get(), 2.0f).Get(), Kit::kIconCheck, Kit::kTextDark);
    ScriptRef<api::GameObject> caption =
        Kit::Node(GameLiterals::TableA2::ObjToggleLabel, node.Get(), Kit::Place{ 0.0f, 0.5f, 26.0f, 0.0f, place.width - 26.0f, 18.0f });
    if (key != nullptr)
        Kit::AddLabel(caption.Get(), key, Style(12, Kit::kText, false, 3));
    else
        Kit::AddText(caption.Get(), "", Style(12, Kit::kText, false, 3));
    ScriptRef<ui::Toggle> toggle = node->AddComponent<ui::Toggle>();
    toggle->set_targetGraphic(frame.Get());
    toggle->graphic = check;
    toggle->set_isOn(false);
    return toggle;
}

// The card library of A2's replies: a child per card named by CardNames (rank 2 ... 14, suit 0 ...
// 3), showing the kit's face of that card.
void AddA2CardLibrary(api::GameObject* holder)
{
    Kit::AddCardFaces(holder, [](int32_t suit, int32_t rank) { return CardNames::Build(rank + 1, suit - 1); });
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

// The looks of the pooled chips (three children's images) and the hidden chip the pools clone.
struct ChipParts
{
    ScriptRef<api::GameObject> prefab;
    ScriptRef<api::GameObject> looks;
};

ChipParts AddChipParts(api::GameObject* parts)
{
    ChipParts chips;
    chips.prefab = Kit::Node("ChipPrefab", parts, Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    Kit::AddImage(chips.prefab.Get(), Kit::ChipPath(Kit::kChipValues[2]));
    chips.looks = Kit::Node("ChipLooks", parts, Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    for (int32_t look : { 1, 3, 5 })
        Kit::AddImage(Kit::Node("Look", chips.looks.Get(), Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f)).Get(), Kit::ChipPath(Kit::kChipValues[look]));
    return chips;
}

// One seat: the SeatView on a node at the seat's place, its bet and chips towards the table's
// centre (toward: a unit step from the seat to the centre); its name written at nameSize.
SeatView* Seat(api::GameObject* parent, int32_t index, api::Vector3 at, api::Vector3 toward, const ChipParts& chips, int32_t cards, int32_t nameSize)
{
    ScriptRef<api::GameObject> node = Kit::Node((std::string(kTableSeatPrefix) + std::to_string(index)).c_str(), parent, Kit::Centre(at.x, at.y, kSeatWidth, kSeatHeight));
    ScriptRef<SeatView> seat = node->AddComponent<SeatView>();
    seat->seatIndex = index;

    // Behind the plate: the cards the player holds, their backs and the face-up pair.
    for (int32_t c = 0; c < cards; ++c)
    {
        const float x = (c % 2 == 0 ? -17.0f : 17.0f);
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

    // The player's plate: ring, avatar, name and stack.
    ScriptRef<api::GameObject> player = Kit::FillNode("Player", node.Get());
    Kit::AddImage(player.Get(), Kit::kPlate);
    ScriptRef<api::GameObject> avatar = Kit::Node("Avatar", player.Get(), Kit::Place{ 0.0f, 0.5f, 4.0f, 0.0f, 40.0f, 40.0f });
    // A graphic draws through its node's canvas renderer.
    avatar->AddComponent<api::CanvasRenderer>();
    seat->avatar = avatar->AddComponent<ui::RawImage>();
    ScriptRef<api::Sprite> face = Kit::LoadSprite(Kit::AvatarPath(1 + index % Kit::kAvatarCount));
    Kit::ShowSprite(seat->avatar.Get(), face.Get());
    seat->defaultAvatar = seat->avatar->get_texture();
    ScriptRef<ui::Image> ring = Kit::AddImage(Kit::Node("Timer", player.Get(), Kit::Place{ 0.0f, 0.5f, 2.0f, 0.0f, 44.0f, 44.0f }).Get(), Kit::kAvatarRing);
    ring->set_type(ui::Image::Type::Filled);
    ring->set_fillMethod(ui::Image::FillMethod::Radial360);
    ring->set_fillAmount(0.0f);
    seat->timerRing = ring;
    // The name at the size the table writes it, drawn scaled to the plate's 12 pixels.
    const float nameScale = 12.0f / float(nameSize);
    ScriptRef<api::GameObject> nameNode = Kit::Node("Name", player.Get(), Kit::Place{ 0.0f, 0.5f, 48.0f, 10.0f, 60.0f / nameScale, 18.0f / nameScale });
    nameNode->get_transform()->set_localScale(api::Vector3{ nameScale, nameScale, 1.0f });
    seat->nameLabel = Kit::AddText(nameNode.Get(), "", Style(nameSize, Kit::kText, true, 3));
    seat->amountLabel = Kit::AddText(Kit::Node("Amount", player.Get(), Kit::Place{ 0.0f, 0.5f, 48.0f, -10.0f, 60.0f, 18.0f }).Get(), "", Style(12, Kit::kGold, true, 3));
    seat->occupiedMarker = Hidden(player);

    // The marks over the plate: the winner's frame and badge, the fold veil, the win and gain lines.
    ScriptRef<api::GameObject> winner = Kit::FillNode("Winner", node.Get(), -3.0f);
    Kit::AddImage(winner.Get(), Kit::kBadge, Kit::kGold);
    seat->winnerNode = Hidden(winner);
    ScriptRef<api::GameObject> payout = Kit::Node("Payout", node.Get(), Kit::Place{ 1.0f, 1.0f, 6.0f, 6.0f, 22.0f, 22.0f });
    Kit::AddImage(payout.Get(), Kit::kIconTrophy, Kit::kGold);
    seat->winnerBadge = Hidden(payout);
    ScriptRef<api::GameObject> fold = Kit::FillNode("Fold", node.Get());
    Kit::AddImage(fold.Get(), Kit::kDim);
    seat->foldMarker = Hidden(fold);
    seat->winText = Kit::AddText(Kit::Node("Win", node.Get(), Kit::Centre(0.0f, -34.0f, 110.0f, 16.0f)).Get(), "", Style(12, Kit::kGold, true));
    seat->thirdText = Kit::AddText(Kit::Node("Gain", node.Get(), Kit::Centre(0.0f, -48.0f, 110.0f, 14.0f)).Get(), "", Style(11, Kit::kTextMuted, false));
    seat->payoutText = Kit::AddText(Kit::Node("PayoutText", node.Get(), Kit::Centre(0.0f, -48.0f, 110.0f, 14.0f)).Get(), "", Style(11, Kit::kGold, true));

    // The hand value's badge (table A) and the chat bubble.
    seat->labelledMarkers[0] = Hidden(TextPlate("Value", node.Get(), Kit::Place{ 0.0f, 1.0f, -6.0f, 6.0f, 26.0f, 22.0f }, Style(13, Kit::kGold, true)));
    ScriptRef<api::GameObject> bubble = Kit::Node("Bubble", node.Get(), Kit::Centre(0.0f, 62.0f, 130.0f, 30.0f));
    seat->chatBubble = Kit::AddImage(bubble.Get(), Kit::kField);
    seat->chatText = Kit::AddText(Kit::FillNode("Text", bubble.Get(), 4.0f).Get(), "", Style(11, Kit::kTextDark, false));
    bubble->SetActive(false);

    // The bet and the chips, toward the table's centre.
    const api::Vector3 bet{ toward.x * 70.0f, toward.y * 52.0f, 0.0f };
    seat->betLabel = Hidden(TextPlate("Bet", node.Get(), Kit::Centre(bet.x, bet.y - 16.0f, 70.0f, 20.0f), Style(12, Kit::kGold, true)));
    ScriptRef<api::GameObject> anchor = Kit::Node("ChipAnchor", node.Get(), Kit::Centre(bet.x, bet.y, 20.0f, 20.0f));
    seat->chipStack = Kit::Node("Chips", anchor.Get(), Kit::Centre(0.0f, 0.0f, 20.0f, 20.0f));
    seat->chipPrefab = chips.prefab;
    seat->chipSprites = chips.looks;
    return seat.Get();
}

// A click on the button calls target's method with the seat's number.
void OnClickWithSeat(api::GameObject* button, ScriptObject* target, const char* method, int32_t seat)
{
    const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
    ScriptRef<api::BoundArgumentCall> call =
        api::BoundArgumentCall::New(corlib.int32, target, api::FindOwnMethod(target->m_Class, method, 1), ScriptValueBox(corlib.int32, &seat).Get());
    button->GetComponent<ui::Button>()->get_onClick()->AddCall(call.Get());
}

// The background, the felt and a holder over the felt for the seats and the table's parts.
ScriptRef<api::GameObject> Table(api::GameObject* canvas)
{
    Kit::AddImage(Kit::FillNode("Background", canvas).Get(), Kit::kBackground);
    ScriptRef<api::GameObject> felt = Kit::Node("Felt", canvas, Kit::Centre(0.0f, 0.0f, 600.0f, 320.0f));
    Kit::AddImage(felt.Get(), Kit::kTableFelt);
    return Kit::Node("Table", canvas, Kit::Centre(0.0f, 0.0f, 640.0f, 480.0f));
}

// The pot views: one per pot, each with its amount ("Amount") over its chips' holder ("Chips").
ScriptRef<api::GameObject> Pots(api::GameObject* table, int32_t count, float y)
{
    ScriptRef<api::GameObject> pots = Kit::Node(kTablePotsName, table, Kit::Centre(0.0f, y, 300.0f, 30.0f));
    for (int32_t p = 0; p < count; ++p)
    {
        const float x = (float(p) - float(count - 1) / 2.0f) * 92.0f;
        ScriptRef<api::GameObject> pot = Kit::Node(("Pot" + std::to_string(p)).c_str(), pots.Get(), Kit::Centre(x, 0.0f, 84.0f, 24.0f));
        Kit::AddImage(Kit::Node("Chip", pot.Get(), Kit::Place{ 0.0f, 0.5f, 2.0f, 0.0f, 20.0f, 20.0f }).Get(), Kit::ChipPath(Kit::kChipValues[4]));
        Kit::Node(GameLiterals::TableControllers::ChildPotChips, pot.Get(), Kit::Place{ 0.0f, 0.5f, 2.0f, 0.0f, 20.0f, 20.0f });
        Kit::AddText(Kit::Node(GameLiterals::TableControllers::ChildPotAmount, pot.Get(), Kit::Place{ 0.0f, 0.5f, 26.0f, 0.0f, 56.0f, 20.0f }).Get(),
                     GameLiterals::TableA2::LitEmptyAmount, Style(13, Kit::kGold, true, 3));
        pot->SetActive(false);
    }
    return pots;
}

// The room's line at the upper left: the title, the stakes or info line under it.
ScriptRef<ui::Text> Line(api::GameObject* canvas, const char* name, float y, int32_t size, Kit::Colour colour, bool bold)
{
    return Kit::AddText(Kit::Node(name, canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, y, 300.0f, 18.0f }).Get(), "", Style(size, colour, bold, 3));
}

// The jackpot's plate at the top right, its amount text returned.
ScriptRef<ui::Text> Jackpot(api::GameObject* canvas)
{
    ScriptRef<api::GameObject> jackpot = Kit::Node("Jackpot", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -10.0f, 170.0f, 30.0f });
    Kit::AddImage(jackpot.Get(), Kit::kPlate);
    Kit::AddImage(Kit::Node("Trophy", jackpot.Get(), Kit::Place{ 0.0f, 0.5f, 6.0f, 0.0f, 22.0f, 22.0f }).Get(), Kit::kIconTrophy, Kit::kGold);
    return Kit::AddText(Kit::Node("Amount", jackpot.Get(), Kit::Place{ 0.0f, 0.5f, 32.0f, 0.0f, 128.0f, 22.0f }).Get(), "0", Style(14, Kit::kGold, true, 5));
}

// The sound switch's two icons on one round button at the top right.
void SoundButton(api::GameObject* canvas, ScriptObject* table, const char* method, ScriptRef<api::GameObject>& on, ScriptRef<api::GameObject>& off)
{
    ScriptRef<ui::Button> button = Kit::AddIconButton(canvas, "Sound", Kit::Place{ 1.0f, 1.0f, -188.0f, -8.0f, 34.0f, 34.0f }, Kit::kIconSoundOn);
    if (method != nullptr)
        Kit::OnClick(button.Get(), table, method);
    ScriptRef<api::Transform> icon = button->get_transform()->Find(ScriptStringNew("Icon").Get());
    on = icon ? icon->get_gameObject() : button->get_gameObject();
    off = Kit::FillNode("Off", button->get_gameObject().Get(), 7.0f);
    Kit::AddImage(off.Get(), Kit::kIconSoundOff);
    off->SetActive(false);
}

// The seat positions round the felt, from the first seat at the bottom going clockwise; with
// their unit step toward the table's centre.
std::vector<api::Vector3> SeatPlaces(const std::vector<api::Vector3>& places, std::vector<api::Vector3>& toward)
{
    toward.clear();
    for (const api::Vector3& at : places)
    {
        const float x = at.x == 0.0f ? 0.0f : (at.x > 0.0f ? -1.0f : 1.0f);
        const float y = at.y > 40.0f ? -1.0f : (at.y < -40.0f ? 1.0f : 0.0f);
        toward.push_back(api::Vector3{ x, y, 0.0f });
    }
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
        { { 0.0f, -150.0f, 0.0f }, { -236.0f, -96.0f, 0.0f }, { -236.0f, 96.0f, 0.0f }, { 0.0f, 150.0f, 0.0f }, { 236.0f, 96.0f, 0.0f }, { 236.0f, -96.0f, 0.0f } },
        toward);
    for (size_t i = 0; i < places.size(); ++i)
    {
        table->seatViews.emplace_back(ts::Seat(felt.Get(), int32_t(i), places[i], toward[i], chips, 4, GameLiterals::TableA2::kNameFontSize));
        ts::OnClickWithSeat(table->seatViews.back()->sitButton.Get(), table.Get(), "OnSeatTapped", int32_t(i));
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
    table->potArea = ts::Pots(felt.Get(), 3, -38.0f);
    ScriptRef<api::GameObject> collect = Kit::Node("Collect", felt.Get(), Kit::Centre(0.0f, -38.0f, 24.0f, 24.0f));
    Kit::AddImage(collect.Get(), Kit::ChipPath(Kit::kChipValues[4]));
    table->collectEffect = ts::Hidden(collect);
    ScriptRef<api::GameObject> dealer = Kit::Node("Dealer", felt.Get(), Kit::Centre(60.0f, -110.0f, 22.0f, 22.0f));
    Kit::AddImage(dealer.Get(), Kit::kBadge, Kit::kGold);
    Kit::AddText(Kit::FillNode("Text", dealer.Get()).Get(), "D", ts::Style(12, Kit::kTextOnGold, true));
    table->dealerButton = dealer->get_transform();

    // The room's texts, the round and the result line, the jackpot, the sound switch.
    table->roomTitleText = ts::Line(canvas, "RoomTitle", -14.0f, 16, Kit::kGold, true);
    table->stakesText = ts::Line(canvas, "Stakes", -34.0f, 12, Kit::kText, false);
    table->infoText = ts::Line(canvas, "Info", -52.0f, 10, Kit::kTextMuted, false);
    table->roundText = Kit::AddText(Kit::Node("Round", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -44.0f, 170.0f, 16.0f }).Get(), "", ts::Style(11, Kit::kTextMuted, false, 5));
    table->jackpotText = ts::Jackpot(canvas);
    ts::SoundButton(canvas, table.Get(), nullptr, table->soundOnIcon, table->soundOffIcon);
    table->resultText = Kit::AddText(Kit::Node("Result", felt.Get(), Kit::Centre(0.0f, 66.0f, 300.0f, 18.0f)).Get(), "", ts::Style(13, Kit::kGold, true));
    table->resultText->get_gameObject()->SetActive(false);
    ScriptRef<api::GameObject> badge = Kit::Node("KindBadge", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -70.0f, 60.0f, 44.0f });
    Kit::AddImage(badge.Get(), Kit::kGameEmblems[1]);
    table->kindBadge = ts::Hidden(badge);

    // The hand's name and the jackpot winner's banner, faded in and out over the board.
    table->handNamePanel = ts::Hidden(ts::TextPlate("HandName", felt.Get(), Kit::Centre(0.0f, 66.0f, 220.0f, 28.0f), ts::Style(16, Kit::kGold, true)));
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
        table->callButtonLabel = label->GetComponent<ui::Text>();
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
    ScriptRef<api::GameObject> buyIn = Kit::Node("BuyIn", canvas, Kit::Centre(0.0f, 0.0f, 300.0f, 120.0f));
    Kit::AddImage(buyIn.Get(), Kit::kPanel);
    table->buyInOption1Toggle = ts::Switch(buyIn.Get(), "BuyIn1", Kit::Centre(0.0f, 30.0f, 200.0f, 22.0f), nullptr);
    table->buyInOption2Toggle = ts::Switch(buyIn.Get(), "BuyIn2", Kit::Centre(0.0f, 0.0f, 200.0f, 22.0f), nullptr);
    table->buyInOption3Toggle = ts::Switch(buyIn.Get(), "BuyIn3", Kit::Centre(0.0f, -30.0f, 200.0f, 22.0f), nullptr);
    table->buyInPanel = ts::Hidden(buyIn);
    ScriptRef<api::GameObject> raise = Kit::Node("RaisePanel", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 60.0f, 330.0f, 110.0f });
    Kit::AddImage(raise.Get(), Kit::kPanel);
    ScriptRef<BetPanel> bets = raise->AddComponent<BetPanel>();
    const char* presets[4] = { "Pot", "HalfPot", "ThreeQuarters", "ThreeStakes" };
    const char* presetKeys[4] = { "table_raise_pot", "table_raise_half", "table_raise_three_quarters", "table_raise_three_stakes" };
    ScriptRef<api::GameObject>* options[4] = { &bets->potOption, &bets->halfPotOption, &bets->threeQuarterOption, &bets->threeStakeOption };
    for (int32_t i = 0; i < 4; ++i)
        *options[i] = Kit::AddButton(raise.Get(), presets[i], Kit::Place{ 0.0f, 1.0f, 8.0f + float(i) * 80.0f, -8.0f, 74.0f, 28.0f }, Kit::kButtonDark, presetKeys[i], ts::Style(12, Kit::kText, true))
                          ->get_gameObject();
    bets->amountInput = Kit::AddField(raise.Get(), "Amount", Kit::Place{ 0.0f, 0.0f, 8.0f, 8.0f, 150.0f, 32.0f }, "table_amount", "", false);
    ScriptRef<api::GameObject> slider = Kit::Node("Slider", raise.Get(), Kit::Place{ 1.0f, 0.0f, -8.0f, 14.0f, 150.0f, 20.0f });
    Kit::AddImage(slider.Get(), Kit::kBar);
    bets->slider = slider->AddComponent<ui::Slider>();
    table->betPanel = bets;
    raise->SetActive(false);

    // The parts the controller copies from: the card library, the seat frames.
    ScriptRef<api::GameObject> library = Kit::Node("CardSprites", parts.Get(), Kit::Centre(0.0f, 0.0f, 72.0f, 100.0f));
    ts::AddA2CardLibrary(library.Get());
    table->cardSprites = library;
    table->idleFrame = Kit::AddImage(Kit::Node("IdleFrame", parts.Get(), Kit::Centre(0.0f, 0.0f, 10.0f, 10.0f)).Get(), Kit::kPlate);
    table->ownTurnFrame = Kit::AddImage(Kit::Node("OwnTurnFrame", parts.Get(), Kit::Centre(0.0f, 0.0f, 10.0f, 10.0f)).Get(), Kit::kButtonGold);
    table->otherTurnFrame = Kit::LoadSprite(Kit::kButtonGreen);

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
                         { 0.0f, 150.0f, 0.0f },
                         { -170.0f, 136.0f, 0.0f },
                         { 170.0f, 136.0f, 0.0f },
                         { 250.0f, 12.0f, 0.0f },
                         { 180.0f, -136.0f, 0.0f } },
                       toward);
    // A free seat's button is named as the shared button handler reads it: the seat prefix and
    // the seat's number.
    for (size_t i = 0; i < places.size(); ++i)
    {
        table->seatViews.emplace_back(ts::Seat(felt.Get(), int32_t(i), places[i], toward[i], chips, 2, 12));
        api::GameObject* sit = table->seatViews.back()->sitButton.Get();
        sit->set_name(ScriptStringNew((std::string(AL::ObjSeatPrefix) + std::to_string(i)).c_str()).Get());
        Kit::OnClick(sit->GetComponent<ui::Button>().Get(), table.Get(), "OnTableButton");
    }
    ScriptRef<api::GameObject> banker = Kit::Node("BankerMark", table->seatViews[size_t(TableControllerA::bankerSeatIndex)]->get_gameObject().Get(),
                                                  Kit::Place{ 0.0f, 1.0f, -8.0f, 8.0f, 22.0f, 22.0f });
    Kit::AddImage(banker.Get(), Kit::kIconStar, Kit::kGold);

    table->potArea = ts::Pots(felt.Get(), 2, -20.0f);
    ScriptRef<api::GameObject> deal = Kit::Node("DealEffect", felt.Get(), Kit::Centre(0.0f, 40.0f, 40.0f, 56.0f));
    Kit::AddImage(deal.Get(), Kit::kCardBack);
    deal->SetActive(false);
    table->dealEffect = deal->get_transform();

    table->roomTitleText = ts::Line(canvas, "RoomTitle", -14.0f, 16, Kit::kGold, true);
    table->infoCaptionText = ts::Line(canvas, "InfoCaption", -34.0f, 11, Kit::kText, true);
    table->infoText = ts::Line(canvas, "Info", -50.0f, 10, Kit::kTextMuted, false);
    table->roundText = Kit::AddText(Kit::Node("Round", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -44.0f, 170.0f, 16.0f }).Get(), "", ts::Style(11, Kit::kTextMuted, false, 5));
    table->jackpotText = ts::Jackpot(canvas);
    ts::SoundButton(canvas, table.Get(), "ToggleSound", table->soundOnIcon, table->soundOffIcon);
    table->countdownText = Kit::AddText(Kit::Node("Countdown", felt.Get(), Kit::Centre(0.0f, 40.0f, 80.0f, 40.0f)).Get(), "", ts::Style(28, Kit::kGold, true));
    table->resultText = Kit::AddText(Kit::Node("Result", felt.Get(), Kit::Centre(0.0f, 76.0f, 300.0f, 18.0f)).Get(), "", ts::Style(13, Kit::kGold, true));
    table->resultText->get_gameObject()->SetActive(false);
    ScriptRef<api::GameObject> badge = Kit::Node("KindBadge", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -70.0f, 60.0f, 44.0f });
    Kit::AddImage(badge.Get(), Kit::kGameEmblems[0]);
    table->kindBadge = ts::Hidden(badge);

    // The local player's line at the bottom left: name and balance, and the stand-up button.
    ScriptRef<api::GameObject> own = Kit::Node("Own", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 10.0f, 190.0f, 40.0f });
    Kit::AddImage(own.Get(), Kit::kPlate);
    table->playerNameText = Kit::AddText(Kit::Node("Name", own.Get(), Kit::Place{ 0.0f, 0.5f, 10.0f, 8.0f, 170.0f, 16.0f }).Get(), "", ts::Style(12, Kit::kText, true, 3));
    table->balanceText = Kit::AddText(Kit::Node("Balance", own.Get(), Kit::Place{ 0.0f, 0.5f, 10.0f, -9.0f, 170.0f, 16.0f }).Get(), "", ts::Style(12, Kit::kGold, true, 3));
    ScriptRef<api::GameObject> seated = Kit::Node("Seated", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 10.0f, 330.0f, 44.0f });
    ScriptRef<ui::Button> stand = Kit::AddButton(seated.Get(), "StandUp", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 110.0f, 40.0f }, Kit::kButtonDark, "table_stand_up",
                                                 ts::Style(14, Kit::kText, true), Kit::kIconExit);
    Kit::OnClick(stand.Get(), table.Get(), "RequestStandUp");
    table->autoOption1Toggle = ts::Switch(seated.Get(), "Auto1", Kit::Place{ 0.0f, 0.5f, 0.0f, 12.0f, 100.0f, 20.0f }, nullptr);
    table->autoOption2Toggle = ts::Switch(seated.Get(), "Auto2", Kit::Place{ 0.0f, 0.5f, 0.0f, -12.0f, 100.0f, 20.0f }, nullptr);
    table->autoOption3Toggle = ts::Switch(seated.Get(), "Auto3", Kit::Place{ 0.0f, 0.5f, 104.0f, 12.0f, 100.0f, 20.0f }, nullptr);
    table->seatedPanel = ts::Hidden(seated);
    table->chatInput = Kit::AddField(parts.Get(), "Chat", Kit::Centre(0.0f, 0.0f, 200.0f, 30.0f), "table_chat", Kit::kIconChat, false);
    table->desktopChatInput = Kit::AddField(parts.Get(), "DesktopChat", Kit::Centre(0.0f, 0.0f, 200.0f, 30.0f), "table_chat", Kit::kIconChat, false);

    // The winner's banner and the player's own card, shown large.
    ScriptRef<api::GameObject> bannerNode = Kit::Node("WinnerBanner", canvas, Kit::Centre(0.0f, 110.0f, 360.0f, 44.0f));
    Kit::AddImage(bannerNode.Get(), Kit::kPanel);
    Kit::AddText(Kit::FillNode(AL::ObjWinnerText, bannerNode.Get(), 6.0f).Get(), "", ts::Style(16, Kit::kGold, true));
    table->winnerBanner = ts::Hidden(bannerNode);
    ScriptRef<api::GameObject> ownCards = Kit::Node("OwnCards", canvas, Kit::Place{ 1.0f, 0.5f, -20.0f, 0.0f, 72.0f, 100.0f });
    table->ownCardImage = Kit::AddImage(ownCards.Get(), Kit::kCardBack);
    table->ownCardPanel = ts::Hidden(ownCards);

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
}
} // namespace Game
