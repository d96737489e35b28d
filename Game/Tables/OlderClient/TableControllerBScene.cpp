#include "Game/Tables/OlderClient/TableControllerBScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Services/UIManager.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/OlderClient/TableControllerAScenes.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/OlderClient/TableBDealEffect.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/GameScripts.h"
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
// The scene kit's parts, under the names the builder below uses.
using tablescenekit::ChipParts;
using tablescenekit::Hidden;
using tablescenekit::Style;
using tablescenekit::TextPlate;
// How far right of the upper left lines the stakes' lines stand: their caption's room.
constexpr float kStakesIndent = 48.0f;

ScriptRef<OrvexEngine::UI::Toggle> Choice(api::GameObject* parent, const char* name, const Kit::Place& place, const char* key, const char* text = "")
{
    return tablescenekit::Switch(parent, name, place, key, text);
}

// One seat at its place, its bet, chips and dealer anchor toward the table's centre.
SeatView* Seat(api::GameObject* parent, int32_t index, const ChipParts& chips)
{
    const api::Vector3 at{ kTableBSeatPlaces[index][0], kTableBSeatPlaces[index][1], 0.0f };
    tablescenekit::SeatLook look;
    look.cards = 4; // the controller hides all four; hold'em shows the first two
    look.timerNode = true;
    look.dealerAnchor = true;
    look.winBadgeName = "Trophy";
    // The trophy stands clear over the plate's corner, off the name's end.
    look.winBadgeOut[0] = tablescenekit::kClearTrophyCorner[0];
    look.winBadgeOut[1] = tablescenekit::kClearTrophyCorner[1];
    // The upper right seat's top lies under the top-up panel: its trophy stands at the plate's
    // bottom, off the cards over the plate; the right seat's plate ends at the screen's edge: its
    // trophy stands at the left, toward the table's middle.
    const float* corner = index == 6 ? tablescenekit::kTrophyBottomRight : index == 7 ? tablescenekit::kTrophyTopLeft : tablescenekit::kTrophyTopRight;
    look.winBadgeCorner[0] = corner[0];
    look.winBadgeCorner[1] = corner[1];
    // The controller writes the name at 25 and an action's label over it at 35: drawn scaled to
    // the plate's 12 pixels and shrunk to its box, a long one stays on the plate.
    look.nameSize = 25;
    look.fitName = true;
    // One figure under a win, what the seat took ("+100"): the gain under it was a second,
    // uncaptioned figure ("50") the player could not tell from it.
    look.gainLine = false;
    // A landed bet chip lies the landing shift left of its stack (the seats' shared landing):
    // the stack stands that far right of the bet's place, so that its chips land on it.
    look.chipLanding = SeatView::kChipLandingShift;
    // The bet at the seat's own places: on the line toward the centre a side seat's chips flew
    // onto its own plate and its figure met the plate's edge, and every place on it met a
    // neighbour's bet or cards.
    look.betPlaced = true;
    look.betAt[0] = kTableBBetPlaces[index][0];
    look.betAt[1] = kTableBBetPlaces[index][1];
    look.betLabelAt[0] = kTableBBetPlaces[index][2];
    look.betLabelAt[1] = kTableBBetPlaces[index][3];
    look.betLabelWidth = kTableBBetPlaces[index][4];
    const api::Vector3 toward = tablescenekit::TowardCentre({ at })[0];
    SeatView* seat = tablescenekit::Seat(parent, index, at, toward, chips, look);
    // The dealer's button beside the plate, on its side toward the table's middle (the bottom
    // seat's at its right), a little over the plate's middle: off the plate, its name and cards,
    // and over the bet's figure of a side seat, whose landed chips it passes. The kit's place,
    // over the plate's middle, lay on the right seats' names and plates.
    const float side = toward.x == 0.0f ? 1.0f : toward.x;
    const float reach = toward.y == 0.0f ? kTableBDealerPastBet : kTableBDealerBeside[0];
    seat->dealerAnchor->set_localPosition(api::Vector3{ side * reach, kTableBDealerBeside[1], 0.0f });
    return seat;
}

ScriptRef<OrvexEngine::UI::Text> Line(api::GameObject* canvas, const char* name, float y, float height, int32_t size, Kit::Colour colour, bool bold)
{
    return tablescenekit::Line(canvas, name, y, height, size, colour, bold);
}
} // namespace tablecontrollerbscene

TableControllerB* BuildTableBScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace bs = tablecontrollerbscene;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace TCL = GameLiterals::TableControllers;
    const bool wasActive = root->get_activeSelf();
    // The controller's references are wired before its start-up runs.
    root->SetActive(false);
    ScriptRef<TableControllerB> table = root->AddComponent<TableControllerB>();
    // The way out turns the screen to landscape through the interface layer's layout switcher.
    table->orientationSwitcher = UIManager::GetInstance()->layoutAdapter;
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    parts->SetActive(false);
    // The seats' chips and the flying cards come from the scene's pools.
    for (const char* pool : { TCL::PoolChipsA, TCL::PoolTableCards })
        GameKits::PoolRegistry::Create(Kit::Node(pool, root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), pool);
    const bs::ChipParts chips = tablescenekit::AddChipParts(parts.Get());

    ScriptRef<api::GameObject> felt = tablescenekit::Table(canvas);
    // A free seat's button takes it; a tap on a taken seat's plate opens its player's popup.
    for (int32_t i = 0; i < kTableBSeatCount; ++i)
    {
        table->seats.emplace_back(bs::Seat(felt.Get(), i, chips));
        SeatView* seat = table->seats.back().Get();
        tablescenekit::OnClickWithSeat(seat->sitButton.Get(), table.Get(), "OnSeatTapped", i);
        seat->occupiedMarker->AddComponent<ui::Button>();
        tablescenekit::OnClickWithSeat(seat->occupiedMarker.Get(), table.Get(), "OnSeatTapped", i);
        table->winnerCardRises.push_back(kTableBWinnerCardRise[i]);
    }

    // The board's slots, hidden until dealt; the pots under them; the dealer button.
    ScriptRef<api::GameObject> board = Kit::Node("Board", felt.Get(), Kit::Centre(0.0f, kTableBBoardY, 280.0f, kTableBBoardCard[1]));
    for (int32_t j = 0; j < 5; ++j)
    {
        ScriptRef<api::GameObject> slot = Kit::Node(("Board" + std::to_string(j)).c_str(), board.Get(), Kit::Centre(kTableBBoardX[j], 0.0f, kTableBBoardCard[0], kTableBBoardCard[1]));
        Kit::AddImage(slot.Get(), Kit::kCardBack);
        slot->SetActive(false);
    }
    table->boardCards = board;
    table->potViewsParent = tablescenekit::Pots(felt.Get(), 3, -38.0f, TCL::TextZeroAmount);
    // The pot's chips when no pot view shows: a pile that stacks under the pots as it shows and
    // gathers to the winner; it stands 100 points right of where its chips stack.
    ScriptRef<api::GameObject> potChips = Kit::Node("PotChips", felt.Get(), Kit::Centre(100.0f, -38.0f, 24.0f, 24.0f));
    tablescenekit::AddChipPile(potChips.Get(), chips, root);
    table->potChipsObject = bs::Hidden(potChips);
    ScriptRef<api::GameObject> dealer = Kit::Node("Dealer", felt.Get(), Kit::Centre(60.0f, -110.0f, 22.0f, 22.0f));
    Kit::AddImage(dealer.Get(), Kit::kBadge, Kit::kGold);
    Kit::AddText(Kit::FillNode("Text", dealer.Get()).Get(), "D", bs::Style(12, Kit::kTextOnGold, true));
    table->dealerButton = bs::Hidden(dealer);
    table->muckPoint = Kit::Node("Muck", felt.Get(), Kit::Centre(0.0f, 60.0f, 10.0f, 10.0f))->get_transform();

    // The room's texts at the upper left, the hand's number and the balance at the upper right.
    table->titleText = bs::Line(canvas, "Title", -14.0f, 18.0f, 16, Kit::kGold, true);
    table->tableNameText = bs::Line(canvas, "TableName", -34.0f, 16.0f, 12, Kit::kText, true);
    // The stakes' lines (the room's name over the figures) stand right of their caption, the
    // lobby's word for its blinds column, which sits on the figures' row: bare, "50 / 100" told
    // the player nothing.
    Kit::AddLabel(Kit::Node("StakesCaption", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -66.0f, bs::kStakesIndent - 4.0f, 16.0f }).Get(), TCL::LocStakesCaption,
                  bs::Style(11, Kit::kTextMuted, true, 3));
    table->stakesText = Kit::AddText(Kit::Node("Stakes", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f + bs::kStakesIndent, -52.0f, 300.0f - bs::kStakesIndent, 32.0f }).Get(), "",
                                     bs::Style(11, Kit::kText, false, 3));
    // The room's info lines (its best hands) in the lower left corner, between the left seat's
    // results and the lower left seat, over the auto play switch: under the stakes they lay over
    // the upper left seat's plate.
    table->tableInfoText = Kit::AddText(Kit::Node("Info", canvas, Kit::Place{ 0.0f, 0.0f, 12.0f, 48.0f, 78.0f, 84.0f }).Get(), "", bs::Style(10, Kit::kTextMuted, false, 3));
    table->handNumberText = Kit::AddText(Kit::Node("HandNumber", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -44.0f, 170.0f, 16.0f }).Get(), "", bs::Style(11, Kit::kTextMuted, false, 5));
    // The hand's number ("#4") is captioned as the hold'em table's is ("Hand #4"): alone at the
    // upper right, under the balance, it said nothing of what it counts.
    tablecontrollerascenes::CaptionRound(table->handNumberText.Get());
    // The plate's figure is the account off the table (0 once the top buy-in took it all): its
    // caption says so; bare, "0" beside the coin read as nothing the player knew.
    table->balanceText = tablescenekit::CaptionedAmountPlate(canvas, "Balance", Kit::kIconCoin, false);
    tablescenekit::SoundButton(canvas, table.Get(), "ToggleSound", table->soundOnIcon, table->soundOffIcon);
    tablescenekit::CapturesButton(canvas, table.Get(), "OpenSnapshots");
    table->chargeText = Kit::AddText(Kit::Node("Charge", felt.Get(), Kit::Centre(0.0f, 96.0f, 300.0f, 16.0f)).Get(), "", bs::Style(11, Kit::kTextMuted, false));
    ScriptRef<api::GameObject> variant = Kit::Node("Variant", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -170.0f, 60.0f, 44.0f });
    Kit::AddImage(variant.Get(), Kit::kGameEmblems[1]);
    table->variantObject = bs::Hidden(variant);

    // The hand's name over the board, clear of its winning cards (lifted to 50 above the board's
    // line at the showdown) and under the upper seats' plates; the bonus line over the board;
    // the waiting line of a folded player.
    table->handNameObject =
        bs::Hidden(bs::TextPlate("HandName", felt.Get(), Kit::Centre(0.0f, kTableBHandNameY, 220.0f, kTableBHandNameHeight), bs::Style(16, Kit::kGold, true)));
    ScriptRef<api::GameObject> bonus = Kit::Node("Bonus", felt.Get(), Kit::Centre(0.0f, 96.0f, 260.0f, 24.0f));
    Kit::AddImage(bonus.Get(), Kit::kPlate);
    Kit::AddText(Kit::FillNode(TCL::ChildBonusText, bonus.Get(), 2.0f).Get(), "", bs::Style(13, Kit::kGold, true));
    table->bonusObject = bs::Hidden(bonus);
    // The wait for the next hand at the screen's foot, under the lower seat's results (over its
    // plate it hid the seat); the turn's buttons there show only once the player is dealt in.
    ScriptRef<ui::Text> wait = Kit::AddLabel(Kit::Node("WaitNextHand", canvas, Kit::Place{ 0.5f, 0.0f, 0.0f, 14.0f, 300.0f, 18.0f }).Get(), "table_wait_next_hand",
                                             bs::Style(12, Kit::kTextMuted, false));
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
    table->betOptionsObject = raiseButton;
    table->actionPanel = bs::Hidden(actions);
    // The turn's prompt just over its buttons, shown and hidden with them: on the canvas it
    // stayed up after the turn ("CALL 500" over the showdown and the next hand's deal).
    table->turnPromptText = Kit::AddText(Kit::Node("TurnPrompt", actions.Get(), Kit::Place{ 1.0f, 1.0f, 0.0f, 38.0f, 330.0f, 36.0f }).Get(), "", bs::Style(13, Kit::kGold, true, 5));
    ScriptRef<api::GameObject> pre = Kit::Node("PreActions", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 10.0f, 330.0f, 44.0f });
    table->autoCheckFoldToggle = bs::Choice(pre.Get(), "CheckFold", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 110.0f, 22.0f }, "table_check_fold");
    table->autoCheckToggle = bs::Choice(pre.Get(), "Check", Kit::Place{ 0.0f, 0.5f, 114.0f, 0.0f, 100.0f, 22.0f }, "table_check");
    table->autoCallToggle = bs::Choice(pre.Get(), "CallAny", Kit::Place{ 0.0f, 0.5f, 218.0f, 0.0f, 110.0f, 22.0f }, "table_call_any");
    table->preActionPanel = bs::Hidden(pre);
    ScriptRef<api::GameObject> seated = Kit::Node("Seated", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 10.0f, 180.0f, 44.0f });
    table->awayToggle = bs::Choice(seated.Get(), "Away", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 170.0f, 22.0f }, "table_auto_action");
    table->seatedControls = bs::Hidden(seated);
    // The top-up choices at the top right, under the hand number (at the lower left they hid the
    // seat there, its result included): folded to their caption, the game's own "Auto rebuy",
    // which opens them over the panel and closes them again, beside the button that opens the
    // buy-in panel. Open whenever the panel showed (each hand's deal shows it), the three bare
    // amounts stood over the upper right seat's place in nearly every moment of play.
    // One row under the hand's number, the caption beside the button, over the upper right
    // seat's cards: two rows stood over them. The amounts open over the top bar above it, off
    // the seats.
    ScriptRef<api::GameObject> topUps = Kit::Node("TopUps", canvas, Kit::Place{ 1.0f, 1.0f, -10.0f, -kTableBTopUpsTop, 150.0f, kTableBTopUpsHeight });
    Kit::AddImage(topUps.Get(), Kit::kPanel);
    ScriptRef<api::GameObject> levelList = Kit::Node("Levels", topUps.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, 1.0f + kTableBTopUpLevelsHeight, 150.0f, kTableBTopUpLevelsHeight });
    Kit::AddImage(levelList.Get(), Kit::kPanel);
    ScriptRef<ui::Toggle>* levels[3] = { &table->topUpToggle1, &table->topUpToggle2, &table->topUpToggle3 };
    for (int32_t i = 0; i < 3; ++i)
    {
        *levels[i] = bs::Choice(levelList.Get(), ("TopUp" + std::to_string(i + 1)).c_str(), Kit::Place{ 0.0f, 1.0f, 6.0f, -2.0f - 19.0f * float(i), 138.0f, 18.0f }, nullptr,
                                TCL::TextZeroAmount);
        // The chosen amount's label stands out from the other two.
        Kit::OnChange((*levels[i])->onValueChanged.Get(), table.Get(), "UpdateTopUpLabels");
    }
    ScriptRef<ui::Button> caption = Kit::AddButton(topUps.Get(), "Caption", Kit::Place{ 0.0f, 0.5f, 1.0f, 0.0f, 80.0f, kTableBTopUpsHeight - 2.0f }, Kit::kButtonDark,
                                                   TCL::LocTopUpCaption, bs::Style(11, Kit::kText, true));
    tablescenekit::FoldOutOnClick(caption.Get(), levelList.Get());
    // Beside the caption, the button that opens the buy-in panel to bring more chips at once; the
    // remote control's focus comes back to it as the buy-in panel closes.
    ScriptRef<ui::Button> topUpNow = Kit::AddButton(topUps.Get(), TCL::ChildFocusTargetB, Kit::Place{ 1.0f, 0.5f, -1.0f, 0.0f, 64.0f, kTableBTopUpsHeight - 2.0f },
                                                    Kit::kButtonGold, "table_top_up", bs::Style(11, Kit::kTextOnGold, true));
    Kit::OnClick(topUpNow.Get(), table.Get(), "OpenBuyIn");
    table->menuRoot = topUps->get_transform();
    table->topUpPanel = bs::Hidden(topUps);
    ScriptRef<api::GameObject> ownCards = Kit::Node("OwnCards", canvas, Kit::Place{ 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f });
    table->ownCardsPanel = ownCards;

    // The raise panel (the shared bet panel: its presets, amount, slider, confirm and close), a
    // strip over the turn's buttons: the panel's own size lay over the lower seats' plates, and
    // the table's nine seats leave no free place of it.
    table->raisePanel = tablescenekit::RaisePanel(canvas, tablescenekit::RaiseStripLayout());
    // The strip hides the turn's buttons while it is open; its close and its confirm bring them
    // back (a raise the server refuses leaves the turn on).
    table->turnButtons = { foldButton->get_gameObject(), callButton->get_gameObject(), raiseButton->get_gameObject() };
    for (const char* button : { "Window/Close", "Window/Confirm" })
        if (ScriptRef<api::Transform> found = table->raisePanel->get_transform()->Find(ScriptStringNew(button).Get()))
            Kit::OnClick(found->get_gameObject()->GetComponent<ui::Button>().Get(), table.Get(), "ShowTurnButtons");

    // The parts the controller copies from: the card library, the flying card; the chat.
    ScriptRef<api::GameObject> library = Kit::Node("CardLibrary", parts.Get(), Kit::Centre(0.0f, 0.0f, 72.0f, 100.0f));
    Kit::AddCardFaces(library.Get(), [](int32_t suit, int32_t rank) { return CardFaceName(rank, suit); });
    table->cardLibrary = library;
    table->cardBackPrefab = Kit::Node("FlyingCard", parts.Get(), Kit::Centre(0.0f, 0.0f, kTableBSeatCard[0], kTableBSeatCard[1]));
    Kit::AddImage(table->cardBackPrefab.Get(), Kit::kCardBack);

    // The hole-card deal flies in the seats' own space (the felt's, from above its centre); the
    // own cards' panel cues it each hand.
    ScriptRef<api::GameObject> deal = Kit::Node("HoleCardDeal", felt.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    deal->AddComponent<TableBDealEffect>()->cardPrefab = table->cardBackPrefab;
    ownCards->SetActive(false);
    ownCards->AddComponent<TableBDealCue>()->target = deal;
    // The chat line with its send button: its button at the top right opens and closes it by
    // scaling (closed, at scale 0, it draws nothing).
    table->chatPanel = Kit::Node("ChatPanel", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 150.0f, 250.0f, 40.0f });
    table->chatPanel->get_transform()->set_localScale(api::Vector3{ 0.0f, 0.0f, 0.0f });
    table->chatInput = Kit::AddField(table->chatPanel.Get(), "Chat", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 188.0f, 34.0f }, "table_chat", Kit::kIconChat, false);
    // The field's submit sends its line as it stands (the send button empties it).
    Kit::OnChange(table->chatInput->get_onEndEdit().Get(), table.Get(), "SubmitChatLine");
    Kit::OnClick(Kit::AddButton(table->chatPanel.Get(), "Send", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 56.0f, 30.0f }, Kit::kButtonGold, "table_send",
                                bs::Style(12, Kit::kTextOnGold, true)).Get(),
                 table.Get(), "SendChatFromInput");
    Kit::OnClick(Kit::AddIconButton(canvas, "ChatButton", Kit::Place{ 1.0f, 1.0f, -268.0f, -8.0f, 34.0f, 34.0f }, Kit::kIconChat).Get(), table.Get(), "ToggleChatPanel");
    // The hand snapshots the table keeps open in the picture panel.
    tablescenekit::GalleryPanel(canvas);
    // The buy-in panel the top-up button opens.
    tablescenekit::BuyInDialog(canvas);
    // The seat request's buy-in: the buy-in values' reply opens it, the seat taken or its close hides it.
    tablescenekit::SeatBuyInPanel(canvas, table.Get(), GameLiterals::TableControllers::kBuyInCloseMethod);
    // The popup a taken seat opens, over everything else.
    ScriptRef<TableViewB> popup = tablescenekit::SeatInfoPopup(canvas);
    for (const ScriptRef<SeatView>& seat : table->seats)
        seat->infoView = popup;

    root->SetActive(wasActive);
    return table.Get();
}

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together. A scene opened without the sign-in before it has no texts loaded.
void TableBScene::Start()
{
    if (!Localization::CurrentTable)
        ResourceUtil::LoadLocalization();
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kTableBCanvasName);
    OrvexEngine::GameObject* self = get_gameObject().Get();
    table = BuildTableBScreen(self, canvas ? canvas.Get() : self);
}

void TableBDealCue::OnEnable()
{
    if (IsAlive(target.Get()))
        target->SendMessage(ScriptStringNew("StartDeal").Get());
}

void RegisterTableBSceneClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "TableBScene") != nullptr)
        return;
    ScriptClass* scene = api::RegisterScriptClassOf<TableBScene>(image, "", "TableBScene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<TableBScene, &TableBScene::Start>(scene, "Start");
    RegisterTableBDealEffectClass();
    ScriptClass* cue = api::RegisterScriptClassOf<TableBDealCue>(image, "", "TableBDealCue", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(cue, "target", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&TableBDealCue::target));
    ScriptAddVoidMethod<TableBDealCue, &TableBDealCue::OnEnable>(cue, "OnEnable");
}
} // namespace Game
