#include "Game/Tables/OlderClient/TableControllerCScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Rooms/Shared/BetAmountView.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room1/RoomController1Scene.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/OlderClient/TableControllerC.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/OlderClient/TableSettingsPanelScene.h"
#include "Game/Tables/Effects/PooledDealEffects.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/SeatChipsFigure.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>
#include <vector>

namespace Game
{
namespace
{
// The hand value's badge, wide enough for its word at a size a player reads ("points" at 7 pixels
// in a 26-wide badge was a smudge). It stands beside the plate, kTableCValueGap off its side
// toward the table's middle (the top and bottom seats' right side), its foot on the plate's
// bottom edge: over the plate's upper left corner the avatar's ring crowded its word, lifted
// above the plate it lay under a side seat's bet (which stands by the plate's upper inner
// corner), and the cards above the plate leave no room beside them. The outer side is no place
// either: the side seats' plates end 28 pixels from the screen's edges.
constexpr float kTableCValueWidth = 32.0f;
constexpr int32_t kTableCValueWordSize = 9;
constexpr float kTableCValueGap = 6.0f;
// The smallest size a seat's name shrinks to: a name longer than the box at that size stays on
// one line, cut at its end (shrunk further it wrapped onto two lines of 7-pixel letters).
constexpr int32_t kTableCNameFloor = 10;

// Where the badge's upper left corner stands from the seat's upper left corner (the place its
// rect keeps), the badge `height` tall, for a seat whose step toward the table's middle is
// `towardX` (0: a seat over or under the middle).
OrvexEngine::Vector2 TableCValueBadgeAt(float towardX, float height)
{
    namespace kit = tablescenekit;
    const float x = towardX < 0.0f ? -kTableCValueGap - kTableCValueWidth : kit::kSeatWidth + kTableCValueGap;
    return OrvexEngine::Vector2(x, height - kit::kSeatHeight);
}
} // namespace

TableControllerC* BuildTableCScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace kit = tablescenekit;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace TCL = GameLiterals::TableControllers;
    const bool wasActive = root->get_activeSelf();
    // The controller's references are wired before its start-up runs.
    root->SetActive(false);
    ScriptRef<TableControllerC> table = root->AddComponent<TableControllerC>();
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    parts->SetActive(false);
    // The seats' chips (the seat view's pool of this scene) and the dealt cards (the deal's).
    for (const char* pool : { TCL::PoolDealtCards, TCL::PoolChipsD })
        GameKits::PoolRegistry::Create(Kit::Node(pool, root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), pool);
    const kit::ChipParts chips = kit::AddChipParts(parts.Get());
    ScriptRef<api::GameObject> felt = kit::Table(canvas);

    // The six seats; a free seat's button takes it (the seat's number is its index + 1), a tap on
    // a taken seat's plate opens its player's popup.
    std::vector<api::Vector3> places;
    for (const auto& at : kTableCSeatPlaces)
        places.push_back(api::Vector3{ at[0], at[1], 0.0f });
    const std::vector<api::Vector3> toward = kit::TowardCentre(places);
    kit::SeatLook look;
    look.cards = 3;
    look.valueBadge = true;
    look.timerNode = true;
    // The table writes its players' names whole.
    look.fitName = true;
    look.nameFloor = kTableCNameFloor;
    look.valueWidth = kTableCValueWidth;
    look.valueWordSize = kTableCValueWordSize;
    // Its trophy stands clear over the plate's corner, off the wrapped name's end and the cards'.
    look.winBadgeOut[0] = kit::kClearTrophyCorner[0];
    look.winBadgeOut[1] = kit::kClearTrophyCorner[1];
    for (int32_t i = 0; i < kTableCSeatCount; ++i)
    {
        table->seats.emplace_back(kit::Seat(felt.Get(), i, places[size_t(i)], toward[size_t(i)], chips, look));
        SeatView* seat = table->seats.back().Get();
        // Named as the remote control's select key reads a seat's button: the prefix and the
        // seat's index.
        seat->sitButton->set_name(ScriptStringNew((std::string(GameLiterals::TableC::SeatButtonPrefix) + std::to_string(i)).c_str()).Get());
        kit::OnClickWithSeat(seat->sitButton.Get(), table.Get(), "OnSeatClicked", i);
        seat->occupiedMarker->AddComponent<ui::Button>();
        kit::OnClickWithSeat(seat->occupiedMarker.Get(), table.Get(), "OnSeatClicked", i);
        // The bank's figure is its take of the round, the others' their gain.
        tableparts::CaptionFigure(seat->payoutText.Get(), i == TableControllerC::BankerSeat ? kit::kBankTakeCaptionKey : kit::kPayoutCaptionKey,
                                  kit::kPayoutCaptionWidth);
        // The hand value's badge beside the plate, toward the table's middle (at the kit's place
        // it lay over the first card's corner, its rank).
        ScriptRef<api::RectTransform> value = seat->labelledMarkers[0]->GetComponent<api::RectTransform>();
        value->set_anchoredPosition(TableCValueBadgeAt(toward[size_t(i)].x, value->get_sizeDelta().y));
    }
    // Each seat's chips come to rest above its bet label. The table throws a seat's bet the
    // seat's chip offset from where its chips start, and throws them to the bank (and the bank's
    // to a seat) from that start's place among the seats: so the start lies beside the seats,
    // not inside one, the offset short of the resting place (left inside the seat, the upper
    // seats' bets flew off the felt onto the top bar).
    kit::PlaceChipStarts(felt.Get(), table->seats, places, 0.0f);
    // The banker's mark at the top seat's lower left corner: the upper left one is the hand
    // value's, which the showdown shows for the bank as for every seat.
    ScriptRef<api::GameObject> banker = Kit::Node("Banker", table->seats[size_t(TableControllerC::BankerSeat)]->get_gameObject().Get(),
                                                  Kit::Place{ 0.0f, 0.0f, -6.0f, -6.0f, 26.0f, 22.0f });
    // The mark is the kit's red pill with its letter in white: tinted gold the pill still drew
    // red, and the dark letter meant for gold was lost on it.
    Kit::AddImage(banker.Get(), Kit::kBadge);
    Kit::AddText(Kit::FillNode("Text", banker.Get()).Get(), "B", kit::Style(12, Kit::kWhite, true));

    // The bet spots between the seats and the table's centre, free (number -1) until a bet.
    ScriptRef<api::GameObject> spots = Kit::Node("BetSpots", felt.Get(), Kit::Centre(0.0f, 0.0f, 640.0f, 480.0f));
    for (int32_t i = 0; i < kTableCSeatCount; ++i)
    {
        const api::Vector3 at{ places[size_t(i)].x * 0.55f, places[size_t(i)].y * 0.45f, 0.0f };
        ScriptRef<api::GameObject> node = Kit::Node(("BetSpot" + std::to_string(i)).c_str(), spots.Get(), Kit::Centre(at.x, at.y, 70.0f, 22.0f));
        ScriptRef<TableCBetSpot> spot = node->AddComponent<TableCBetSpot>();
        spot->chipParent = Kit::Node("Chips", node.Get(), Kit::Place{ 0.0f, 0.5f, 2.0f, 0.0f, 20.0f, 20.0f });
        spot->amountText = Kit::AddText(Kit::Node("Amount", node.Get(), Kit::Place{ 0.0f, 0.5f, 24.0f, 0.0f, 46.0f, 20.0f }).Get(), "", kit::Style(12, Kit::kGold, true, 3));
        node->SetActive(false);
    }
    table->betSpotContainer = spots;

    // The room's texts at the upper left, the count-down over the felt, the balance plate and the
    // sound switch at the upper right.
    table->tableNameText = kit::Line(canvas, "TableName", -14.0f, 18.0f, 16, Kit::kGold, true);
    // The information line numbers the bank's round ("#3"): its caption stands before it.
    ScriptRef<api::GameObject> infoCaption = Kit::Node("InfoCaption", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -34.0f, kTableCInfoCaptionWidth, 32.0f });
    Kit::AddLabel(infoCaption.Get(), kTableCRoundCaptionKey, kit::Style(11, Kit::kTextMuted, false, 3));
    table->infoCaption = kit::Hidden(infoCaption);
    table->infoText = Kit::AddText(Kit::Node("Info", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f + kTableCInfoCaptionWidth, -34.0f, 300.0f - kTableCInfoCaptionWidth, 32.0f }).Get(), "",
                                   kit::Style(11, Kit::kTextMuted, false, 3));
    // The round's count-down stands between the top seat and the bet panel's window, so that it
    // still counts in view while the panel asks for the bet (it stood under the window). Its
    // clock before its digits, as the copy by the own cards has. Both wait hidden for the first
    // count (shown with no number yet, each clock stood alone on the screen).
    table->countdownText = kit::BetCountdown(felt.Get());
    kit::Hidden(table->countdownText->get_gameObject());
    table->balanceText = kit::AmountPlate(canvas, "Balance", Kit::kIconCoin);
    // The plate's figure is the account off the table, which the buy-in may leave at 0 beside a
    // seat of chips: its caption says so ("Off table", not "Balance"), shown with the figure
    // (tableparts::SetBalanceFigure).
    ScriptRef<api::GameObject> balanceCaption = Kit::Node(tableparts::kBalanceCaptionName, table->balanceText->get_transform()->get_parent()->get_gameObject().Get(),
                                                          Kit::Place{ 0.0f, 0.5f, 32.0f, 0.0f, 60.0f, 22.0f });
    Kit::AddLabel(balanceCaption.Get(), tablescenekit::kOffTableCaptionKey, kit::Style(12, Kit::kTextMuted, false, 3));
    balanceCaption->SetActive(false);
    kit::SoundButton(canvas, table.Get(), "ToggleSound", table->soundOnIcon, table->soundOffIcon);
    table->soundOnIcon->get_transform()->get_parent()->get_gameObject()->set_name(ScriptStringNew(GameLiterals::TableC::ChildSoundButton).Get());
    // The chat line at the bottom between the settings' button and the own cards, its send
    // button beside it (under the settings panel's dimmed screen while that is open).
    ScriptRef<api::GameObject> chat = Kit::Node("ChatPanel", canvas, Kit::Place{ 0.0f, 0.0f, 256.0f, 12.0f, 200.0f, 36.0f });
    table->chatInput = Kit::AddField(chat.Get(), "Chat", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 140.0f, 30.0f }, "table_chat", Kit::kIconChat, false);
    Kit::OnClick(Kit::AddButton(chat.Get(), "Send", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 56.0f, 30.0f }, Kit::kButtonGold, "table_send",
                                kit::Style(12, Kit::kTextOnGold, true)).Get(),
                 table.Get(), "SendChat");
    // The field's submit key sends the line as it stands (the send button's tap ends the edit
    // too, by a loss of focus, which sends nothing).
    Kit::OnChange(table->chatInput->get_onEndEdit().Get(), table.Get(), "SubmitChatLine");
    // The room's dialog, its open button above the own line at the lower left (its hint unfolds
    // to the right), under the settings panel's dimmed screen: its open, its two commands and
    // its close carry the names the remote control's select key acts on.
    table->roomDialog = kit::RoomExitDialog(canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 56.0f, 34.0f, 34.0f });
    namespace R1 = Room1Literals;
    namespace TCN = GameLiterals::TableC;
    ScriptRef<api::Transform> dialogNode = table->roomDialog->get_transform();
    dialogNode->Find(ScriptStringNew(R1::kButtonNames[0]).Get())->get_gameObject()->set_name(ScriptStringNew(TCN::ChildFocusTargetB).Get());
    // The first command is the lobby button's (it sets the return to the lobby), as a tap on it does.
    table->roomDialog->topButton->get_gameObject()->set_name(ScriptStringNew(TCN::ChildDialogFirst).Get());
    table->roomDialog->middleButton->get_gameObject()->set_name(ScriptStringNew(TCN::ChildDialogSecond).Get());
    table->roomDialog->bottomButton->get_gameObject()->set_name(ScriptStringNew(TCN::ChildDialogClose).Get());
    BuildTableSettingsPanel(canvas);
    ScriptRef<api::GameObject> variant = Kit::Node("Variant", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -70.0f, 60.0f, 44.0f });
    Kit::AddImage(variant.Get(), Kit::kGameEmblems[4]);
    table->variantObject = kit::Hidden(variant);

    // The local player's line at the bottom left, its three cards shown large at the bottom right
    // (their backs over them until they are dealt) with the count-down's mirror over them.
    ScriptRef<api::GameObject> own = Kit::Node("Own", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 10.0f, 190.0f, 40.0f });
    Kit::AddImage(own.Get(), Kit::kPlate);
    table->playerNameText = Kit::AddText(Kit::Node("Name", own.Get(), Kit::Place{ 0.0f, 0.5f, 10.0f, 8.0f, 96.0f, 16.0f }).Get(), "", kit::Style(12, Kit::kText, true, 3));
    // Under the name, her seat's chips with their caption, as the seat plates write them.
    table->ownChipsText = tableparts::AddSeatChipsFigure(own.Get(), "Chips", Kit::Place{ 0.0f, 0.5f, 10.0f, -9.0f, 96.0f, 16.0f }, kit::Style(12, Kit::kGold, true, 3));
    table->ownChipsText->get_gameObject()->SetActive(false);
    // The seated player's request about his seat, at the plate's right end.
    Kit::OnClick(Kit::AddButton(own.Get(), "SeatRequest", Kit::Place{ 1.0f, 0.5f, -6.0f, 0.0f, 76.0f, 28.0f }, Kit::kButtonDark, "table_stand_up",
                                kit::Style(11, Kit::kText, true)).Get(),
                 table.Get(), "RequestSeat");
    ScriptRef<api::GameObject> ownCards = Kit::Node("OwnCards", canvas, Kit::Place{ 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f });
    ScriptRef<ui::Image>* images[3] = { &table->ownCardImage1, &table->ownCardImage2, &table->ownCardImage3 };
    for (int32_t k = 0; k < 3; ++k)
        *images[k] = Kit::AddImage(Kit::Node(("Own" + std::to_string(k + 1)).c_str(), ownCards.Get(),
                                             Kit::Centre(kTableCOwnCardX[k], kTableCOwnCardY, kTableCOwnCard[0], kTableCOwnCard[1]))
                                       .Get(),
                                   Kit::kCardBack);
    ScriptRef<api::GameObject> backs = Kit::Node("OwnBacks", ownCards.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    for (int32_t k = 0; k < 3; ++k)
        Kit::AddImage(Kit::Node("Back", backs.Get(), Kit::Centre(kTableCOwnCardX[k], kTableCOwnCardY, kTableCOwnCard[0], kTableCOwnCard[1])).Get(), Kit::kCardBack);
    table->ownCardBacksObject = kit::Hidden(backs);
    // A tap on the own cards shows them to the table.
    Kit::OnClick(ownCards->AddComponent<ui::Button>().Get(), table.Get(), "RequestShowCards");
    table->countdownMirrorText = Kit::AddText(Kit::Node("CountdownMirror", ownCards.Get(), Kit::Centre(kTableCOwnCardX[1], kTableCOwnCardY + 46.0f, 60.0f, 20.0f)).Get(),
                                              "", kit::Style(14, Kit::kGold, true));
    // A clock beside the copy, shown and hidden with it: a bare number over the cards said nothing.
    Kit::AddImage(Kit::Node("Clock", table->countdownMirrorText->get_gameObject().Get(), Kit::Centre(-20.0f, 0.0f, 14.0f, 14.0f)).Get(), Kit::kIconClock, Kit::kGold);
    kit::Hidden(table->countdownMirrorText->get_gameObject());

    // The betting panel (the rooms' bet entry, the table's panel 9): the betting count-down opens
    // it for a seated player off the bank's seat, and its confirm sends the bet to the table. The
    // raise panel beside it is the room command the remote control's key sends. Then the chat.
    BuildRoomBetPanel(canvas, GameLiterals::TableC::kBetPanel);
    table->roomCommandPanel = kit::RaisePanel(canvas);
    table->roomCommandPanel->get_gameObject()->set_name(ScriptStringNew(GameLiterals::TableC::ChildRoomCommand).Get());
    // The desktop chat line at the top right under the balance, and its button beside the sound
    // switch, on the desktop platforms only: the line opens and closes from the button and sends
    // with the Return key.
    table->chatInputAlt = Kit::AddField(canvas, "DesktopChat", Kit::Place{ 1.0f, 1.0f, -10.0f, -48.0f, 220.0f, 30.0f }, "table_chat", Kit::kIconChat, false);
    table->chatInputAlt->get_gameObject()->SetActive(false);
    ScriptRef<ui::Button> desktopChat = Kit::AddIconButton(canvas, "DesktopChatButton", Kit::Place{ 1.0f, 1.0f, -228.0f, -8.0f, 34.0f, 34.0f }, Kit::kIconChat);
    Kit::OnClick(desktopChat.Get(), table.Get(), "ToggleChatInput");
    desktopChat->get_gameObject()->SetActive(TableControllerC::OnDesktopPlatform());

    // The parts the controller copies from: the card library; the deal and its flying card.
    ScriptRef<api::GameObject> library = Kit::Node("CardLibrary", parts.Get(), Kit::Centre(0.0f, 0.0f, 72.0f, 100.0f));
    Kit::AddCardFaces(library.Get(), [](int32_t suit, int32_t rank) { return CardFaceName(rank, suit); });
    table->cardLibrary = library;
    // The deal aims its cards by the seats' places and their backs', less the card's 30, so it
    // sits those 30 above the seats' origin: its cards come down on the backs (at the felt's
    // centre plus 60 they came down above them).
    ScriptRef<api::GameObject> deal = Kit::Node("Deal", felt.Get(), Kit::Centre(0.0f, 30.0f, 1.0f, 1.0f));
    table->dealEffect = deal->AddComponent<TableCDealEffect>();
    table->dealEffect->cardPrefab = Kit::Node("DealtCard", parts.Get(), Kit::Centre(0.0f, 0.0f, kit::kSeatCard[0], kit::kSeatCard[1]));
    Kit::AddImage(table->dealEffect->cardPrefab.Get(), Kit::kCardBack);
    deal->SetActive(false);

    // The popup a taken seat opens, over everything else, named as the remote control's select
    // key finds it to close it.
    ScriptRef<TableViewB> popup = kit::SeatInfoPopup(canvas);
    popup->get_gameObject()->set_name(ScriptStringNew(GameLiterals::TableC::ObjectPlayerInfo).Get());
    for (const ScriptRef<SeatView>& seat : table->seats)
        seat->infoView = popup;

    root->SetActive(wasActive);
    return table.Get();
}

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together. A scene opened without the sign-in before it has no texts loaded.
void TableCScene::Start()
{
    if (!Localization::CurrentTable)
        ResourceUtil::LoadLocalization();
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kTableCCanvasName);
    OrvexEngine::GameObject* self = get_gameObject().Get();
    table = BuildTableCScreen(self, canvas ? canvas.Get() : self);
}

void RegisterTableCSceneClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "TableCScene") != nullptr)
        return;
    RegisterBetAmountViewClass();
    ScriptClass* scene = api::RegisterScriptClassOf<TableCScene>(image, "", "TableCScene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<TableCScene, &TableCScene::Start>(scene, "Start");
}
} // namespace Game
