#include "Game/Rooms/Room5/RoomController5Scene.h"

#include "Content/Scripts/ContentGameScreens.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Room1/RoomController1Scene.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/OlderClient/TableControllerAScenes.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/PotView.h"
#include "Game/Tables/Shared/SeatChipsFigure.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Rooms/Room5/RoomController5BuyInPanel.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace Game
{
namespace room5scene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace FR = GameLiterals::FifthRoom;
using tablescenekit::Hidden;
using tablescenekit::Style;
using tablescenekit::TextPlate;
using tablescenekit::WrappedLine;

constexpr int kPaceMilliseconds = 4;
// The upper left lines below the header's balance: as wide as the strip left of the top seat.
constexpr float kWrappedLineWidth = 128.0f;
// The seats further than this from the felt's middle sit at its left or right end; their bet
// figure's centre stands past the plate and the seat's cards beside it (kRoom5CardRows), a gap
// from each.
constexpr float kRoom5EndSeatX = 220.0f;
constexpr float kRoom5EndSeatBetX = kRoom5CardRows[1][0] + (kRoom5Card[0] + 3.0f * kRoom5CardStep) / 2.0f + 4.0f + 70.0f / 2.0f;
// The kit's pot figure's width, right of the pot's chip: its caption ends inside it.
constexpr float kRoom5PotFigureWidth = 56.0f;

// One seat: the kit's seat with four card slots in a row, the two hand values and the result mark;
// its five action badges beside it.
SeatView* Seat(api::GameObject* parent, int32_t index, const tablescenekit::ChipParts& chips, Room5SeatBadges& badges)
{
    const api::Vector3 at{ kRoom5SeatPlaces[index][0], kRoom5SeatPlaces[index][1], 0.0f };
    tablescenekit::SeatLook look;
    look.cards = 4;
    look.timerNode = true;
    const api::Vector3 toward = tablescenekit::TowardCentre({ at })[0];
    SeatView* seat = tablescenekit::Seat(parent, index, at, toward, chips, look);
    api::GameObject* node = seat->get_gameObject().Get();
    // A seat at the felt's left or right end bets level with its plate, past its cards beside the
    // plate's inner edge: at the kit's reach the figure lay over the plate's chips caption.
    if (std::abs(at.x) > kRoom5EndSeatX)
    {
        ScriptRef<api::RectTransform> bet = seat->betLabel->GetComponent<api::RectTransform>();
        bet->set_anchoredPosition(api::Vector2((toward.x < 0.0f ? -1.0f : 1.0f) * kRoom5EndSeatBetX, bet->get_anchoredPosition().y));
        // The bet's chips go with its figure, past the cards.
        ScriptRef<api::RectTransform> chips = seat->chipStack->get_transform()->get_parent()->get_gameObject()->GetComponent<api::RectTransform>();
        chips->set_anchoredPosition(api::Vector2(bet->get_anchoredPosition().x, chips->get_anchoredPosition().y));
    }
    for (int32_t c = 0; c < 4; ++c)
        static_cast<api::RectTransform*>(seat->cards[c]->get_transform().Get())
            ->set_anchoredPosition(api::Vector2(kRoom5CardAt(index, c, 0), kRoom5CardAt(index, c, 1)));
    // The hand's two values at the plate's upper corners, each over the word that says which it
    // is (bare, the two digits meant nothing to the player).
    seat->labelledMarkers[0] = Hidden(tablescenekit::CaptionedValue("Value", node, Kit::Place{ 0.0f, 1.0f, -2.0f, 8.0f, 26.0f, 22.0f }, Style(13, Kit::kGold, true),
                                                                    GameLiterals::FifthRoom::kFrontValueCaptionKey));
    seat->labelledMarkers[1] = Hidden(tablescenekit::CaptionedValue("SecondValue", node, Kit::Place{ 1.0f, 1.0f, 2.0f, 8.0f, 26.0f, 22.0f }, Style(13, Kit::kGold, true),
                                                                    GameLiterals::FifthRoom::kBackValueCaptionKey));
    // The winner's pill under the plate carries the hand's win, captioned ("150 won"): the kit's
    // own figure lay at the same place under the winner's frame, drawn over by the pill.
    ScriptRef<api::GameObject> result = Kit::Node("Result", node, Kit::Centre(0.0f, -34.0f, tablescenekit::kPayoutCaptionWidth, 18.0f));
    Kit::AddImage(result.Get(), Kit::kBadge, Kit::kGold);
    api::Object::DestroyImmediate(seat->winText->get_gameObject().Get());
    seat->winText = Kit::AddText(Kit::Node(kRoom5WinFigure, result.Get(), Kit::Centre(0.0f, 0.0f, tablescenekit::kPayoutCaptionWidth - 8.0f, 18.0f)).Get(), "",
                                 Style(12, Kit::kWhite, true));
    tableparts::CaptionFigure(seat->winText.Get(), tablescenekit::kPayoutCaptionKey, tablescenekit::kPayoutCaptionWidth - 8.0f);
    seat->resultObject = Hidden(result);
    const char* names[5] = { "BetBadge", "CallBadge", "CheckBadge", "FoldBadge", "AllInBadge" };
    const char* keys[5] = { "table_raise", "table_call", "table_check", "table_fold", "room5_allin" };
    ScriptRef<api::GameObject>* slots[5] = { &badges.bet, &badges.call, &badges.check, &badges.fold, &badges.allIn };
    for (int32_t b = 0; b < 5; ++b)
    {
        ScriptRef<api::GameObject> badge = Kit::Node(names[b], node, Kit::Place{ 0.5f, 0.0f, 0.0f, -12.0f, 70.0f, 18.0f });
        Kit::AddImage(badge.Get(), Kit::kPlate);
        Kit::AddLabel(Kit::FillNode("Text", badge.Get()).Get(), keys[b], Style(11, Kit::kGold, true));
        *slots[b] = Hidden(badge);
    }
    return seat;
}

ScriptRef<ui::Button> BarButton(api::GameObject* bar, const char* name, float anchor, float width, const char* frame, const char* key, Kit::Colour colour,
                                ScriptObject* table, const char* method)
{
    ScriptRef<ui::Button> button =
        Kit::AddButton(bar, name, Kit::Place{ anchor, 0.5f, 0.0f, 0.0f, width, 40.0f }, frame, key, Style(14, colour, true));
    Kit::OnClick(button.Get(), table, method);
    return button;
}

// Panel 8, the buy-in panel a free seat's tap opens: the panel's object stays active (its opening
// runs there) and is registered with the UI manager as loaded; its root holds the dimmed screen
// and the window with the balance, the two limits, the amount field, the slider, confirm and
// close (named as the panel's navigation mode finds them), hidden until the table opens it.
void BuyInPanel(api::GameObject* canvas)
{
    const tablescenekit::DialogParts parts = tablescenekit::DialogPanel(canvas, "BuyInPanel", 300.0f, 210.0f);
    ScriptRef<Room5BuyInPanel> view = parts.node->AddComponent<Room5BuyInPanel>();
    api::GameObject* window = parts.window.Get();
    // The balance's word before its figure, on its row ("Balance  9,000"): alone the figure read
    // as nothing beside the limits' captioned ones.
    Kit::AddLabel(Kit::Node(tableparts::kBalanceCaptionName, window, Kit::Centre(-65.0f, 78.0f, 120.0f, 20.0f)).Get(), tablescenekit::kBalanceCaptionKey,
                  Style(12, Kit::kTextMuted, false, 5));
    view->balanceText = Kit::AddText(Kit::Node("Balance", window, Kit::Centre(65.0f, 78.0f, 120.0f, 20.0f)).Get(), "", Style(15, Kit::kGold, true, 3));
    Kit::AddLabel(Kit::Node("MinimumLabel", window, Kit::Centre(-70.0f, 52.0f, 110.0f, 16.0f)).Get(), "tablebuyin_min_caption", Style(11, Kit::kTextMuted, false));
    Kit::AddLabel(Kit::Node("MaximumLabel", window, Kit::Centre(70.0f, 52.0f, 110.0f, 16.0f)).Get(), "tablebuyin_max_caption", Style(11, Kit::kTextMuted, false));
    view->minimumText = Kit::AddText(Kit::Node("Minimum", window, Kit::Centre(-70.0f, 34.0f, 110.0f, 18.0f)).Get(), "", Style(13, Kit::kText, true));
    view->maximumText = Kit::AddText(Kit::Node("Maximum", window, Kit::Centre(70.0f, 34.0f, 110.0f, 18.0f)).Get(), "", Style(13, Kit::kText, true));
    view->amountInput = Kit::AddField(window, "Amount", Kit::Centre(0.0f, 4.0f, 200.0f, 30.0f), "table_amount", "", false);
    ScriptRef<api::GameObject> slider = Kit::Node("Slider", window, Kit::Centre(0.0f, -28.0f, 200.0f, 16.0f));
    Kit::AddImage(slider.Get(), Kit::kBar);
    view->amountSlider = slider->AddComponent<ui::Slider>();
    Kit::OnChange(view->amountSlider->get_onValueChanged().Get(), view.Get(), "OnSliderChanged");
    ScriptRef<ui::Button> confirm = Kit::AddIconButton(window, FR::kBuyInConfirmButton, Kit::Centre(kRoom5BuyInConfirm[0], kRoom5BuyInConfirm[1], 40.0f, 40.0f), Kit::kIconCheck);
    Kit::OnClick(confirm.Get(), view.Get(), "Confirm");
    Kit::OnClick(Kit::AddIconButton(window, FR::kBuyInCloseButton, Kit::Centre(-50.0f, -72.0f, 40.0f, 40.0f), Kit::kIconClose).Get(), view.Get(), "Cancel");
    view->focusTarget = confirm;
    view->panelRoot = parts.root;
    tablescenekit::RegisterDialogPanel(parts, FR::kBuyInPanel, view.Get());
}
} // namespace room5scene

void BuildRoom5Screen(RoomController5* table, OrvexEngine::GameObject* canvas)
{
    namespace rs = room5scene;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace TCL = GameLiterals::TableControllers;
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    parts->SetActive(false);
    const tablescenekit::ChipParts chips = tablescenekit::AddChipParts(parts.Get());
    // The pools of the seats' and pots' chips: the bets a round moves take their chips there and
    // give them back at the round's reset.
    for (const char* pool : { TCL::PoolTableCards, TCL::PoolChipsB })
        GameKits::PoolRegistry::Create(Kit::Node(pool, canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f)).Get(), pool);

    ScriptRef<api::GameObject> felt = tablescenekit::Table(canvas);
    table->seats.clear();
    table->seatBadges.assign(size_t(kRoom5SeatCount), Room5SeatBadges{});
    // A free seat's button asks for it (the table opens the buy-in panel); a taken seat's plate
    // opens its player's info.
    for (int32_t i = 0; i < kRoom5SeatCount; ++i)
    {
        table->seats.emplace_back(rs::Seat(felt.Get(), i, chips, table->seatBadges[size_t(i)]));
        SeatView* seat = table->seats.back().Get();
        tablescenekit::OnClickWithSeat(seat->sitButton.Get(), table, "OnSeatClicked", i);
        seat->occupiedMarker->AddComponent<ui::Button>();
        tablescenekit::OnClickWithSeat(seat->occupiedMarker.Get(), table, "OnSeatClicked", i);
    }

    // The pots (the last one the showdown's) and the table's points: where mucked cards fly to.
    table->potContainer = tablescenekit::Pots(felt.Get(), 4, -40.0f, FR::kZeroAmount);
    ScriptRef<api::Transform> pots = table->potContainer->get_transform();
    for (int32_t p = 0; p < pots->get_childCount(); ++p)
    {
        api::GameObject* node = pots->GetChild(p)->get_gameObject().Get();
        ScriptRef<PotView> pot = node->AddComponent<PotView>();
        pot->potIndex = p;
        pot->amountText = node->get_transform()->Find(ScriptStringNew(TCL::ChildPotAmount).Get())->GetComponent<ui::Text>();
        pot->chipHolder = node->get_transform()->Find(ScriptStringNew(TCL::ChildPotChips).Get())->get_gameObject();
        // A pot's figure says what it is ("150 pot"): bare, the showdown's pot left beside the
        // winner's figure read as a sum of no one's.
        tableparts::CaptionFigure(pot->amountText.Get(), FR::kPotCaptionKey, rs::kRoom5PotFigureWidth);
    }
    table->dealerPoint = Kit::Node("Dealer", felt.Get(), Kit::Centre(0.0f, 60.0f, 10.0f, 10.0f));

    // The legend and captions at the upper left; the round and the balance at the upper right;
    // the local bet note over the bar; the sound switch. The room shows the player header's balance line there (the account's chips): the name
    // above it, the caption and the legend below it, wrapped in the strip left of the top seat.
    const float belowHeader = -(kContentHeaderBalanceTop + kContentHeaderBalanceHeight + 3.0f);
    table->roomCaptionText = tablescenekit::Line(canvas, "RoomCaption", -12.0f, 18.0f, 16, Kit::kGold, true);
    table->captionText = rs::WrappedLine(canvas, "Caption", belowHeader, rs::kWrappedLineWidth, 28.0f, rs::Style(11, Kit::kText, false, 3));
    table->legendText = rs::WrappedLine(canvas, "Legend", belowHeader - 30.0f, rs::kWrappedLineWidth, 28.0f, rs::Style(10, Kit::kTextMuted, false, 3));
    // The plate's figure is the account's: its caption says so inside the plate, shown with it
    // (tableparts::SetBalanceFigure); alone the coin left the figure unnamed.
    table->balanceText = tablescenekit::CaptionedAmountPlate(canvas, "Balance", Kit::kIconCoin, true);
    table->roundNumberText = Kit::AddText(Kit::Node("Round", canvas, Kit::Place{ 1.0f, 1.0f, -12.0f, -44.0f, 170.0f, 16.0f }).Get(), "", rs::Style(11, Kit::kTextMuted, false, 5));
    table->localBetText = Kit::AddText(Kit::Node("LocalBet", canvas, Kit::Place{ 1.0f, 0.0f, -10.0f, 58.0f, 330.0f, 18.0f }).Get(), "", rs::Style(13, Kit::kGold, true, 5));
    table->localBetText->get_gameObject()->SetActive(false);
    tablescenekit::SoundButton(canvas, table, "ToggleSound", table->soundOnIcon, table->soundOffIcon);
    // The capture history's button beside the sound switch, the menu button beside it.
    tablescenekit::CapturesButton(canvas, table, "OpenCaptures");
    table->menuAnimator = BuildRoomMenuButton(canvas, table, Kit::Place{ 1.0f, 1.0f, kRoom5MenuButtonX, -8.0f, 34.0f, 34.0f });
    // The chat line at the lower left with its send button (the phone's path); on a desktop the
    // same field's submit sends it. The stand-up of the chosen seat beside it, left of the bar.
    ScriptRef<api::GameObject> chat = Kit::Node("ChatPanel", canvas, Kit::Place{ 0.0f, 0.0f, 10.0f, 10.0f, 230.0f, 34.0f });
    table->chatInput = Kit::AddField(chat.Get(), "Chat", Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 174.0f, 30.0f }, "table_chat", Kit::kIconChat, false);
    table->desktopChatInput = table->chatInput;
    Kit::OnChange(table->chatInput->get_onEndEdit().Get(), table, "SubmitChat");
    Kit::OnClick(Kit::AddButton(chat.Get(), "Send", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 52.0f, 30.0f }, Kit::kButtonGold, "table_send",
                                rs::Style(12, Kit::kTextOnGold, true)).Get(),
                 table, "SendChat");
    Kit::OnClick(Kit::AddIconButton(canvas, "StandUp", Kit::Place{ 0.0f, 0.0f, 250.0f, 10.0f, 34.0f, 34.0f }, Kit::kIconExit).Get(), table, "OnSeatOptionClicked");
    ScriptRef<api::GameObject> kind = Kit::Node("GameKind", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, belowHeader - 62.0f, 60.0f, 44.0f });
    Kit::AddImage(kind.Get(), Kit::kGameEmblems[4]);
    table->gameKindObject = rs::Hidden(kind)->get_transform();

    // The turn's buttons (fold, check or call, raise) and the pre-selected actions at the bottom
    // right, each choice with its amount on the "Amount" child.
    ScriptRef<api::GameObject> bar = Kit::Node("Actions", canvas, Kit::Place{ 1.0f, 0.0f, kRoom5BarPlace[0], kRoom5BarPlace[1], kRoom5BarPlace[2], kRoom5BarPlace[3] });
    table->foldSelectable = rs::BarButton(bar.Get(), "Fold", 0.0f, 100.0f, Kit::kButtonDark, "table_fold", Kit::kText, table, "OnFoldClicked");
    ScriptRef<ui::Button> checkCall = rs::BarButton(bar.Get(), "CheckCall", 0.5f, 110.0f, Kit::kButtonGreen, FR::kCheckCommand, Kit::kWhite, table, "OnCheckCallClicked");
    table->checkCallSelectable = checkCall;
    table->otherSelectable = checkCall;
    table->callLabel = checkCall->get_transform()->Find(ScriptStringNew(TCL::ChildLabel).Get())->GetComponent<ui::Text>();
    table->raiseSelectable = rs::BarButton(bar.Get(), "Raise", 1.0f, 100.0f, Kit::kButtonGold, "table_raise", Kit::kTextOnGold, table, "OnRaiseClicked");
    table->actionPanel = rs::Hidden(bar);
    table->turnControls = bar;
    ScriptRef<api::GameObject> pre = Kit::Node("PreActions", canvas, Kit::Place{ 1.0f, 0.0f, kRoom5BarPlace[0], kRoom5BarPlace[1], kRoom5BarPlace[2], kRoom5BarPlace[3] });
    const char* choices[3] = { "CheckFold", "Check", "CallAny" };
    const char* choiceKeys[3] = { "table_check_fold", "table_check", "table_call_any" };
    ScriptRef<ui::Toggle>* toggles[3] = { &table->checkOrFoldToggle, &table->checkToggle, &table->callToggle };
    for (int32_t t = 0; t < 3; ++t)
    {
        *toggles[t] = tablescenekit::Switch(pre.Get(), choices[t], Kit::Place{ 0.0f, 0.5f, 110.0f * float(t), 0.0f, 106.0f, 22.0f }, choiceKeys[t]);
        Kit::AddText(Kit::Node(FR::kAutoActionAmountChild, (*toggles[t])->get_gameObject().Get(), Kit::Place{ 1.0f, 0.5f, 0.0f, -14.0f, 60.0f, 12.0f }).Get(), "",
                     rs::Style(10, Kit::kTextMuted, false, 5));
    }
    table->preActionPanel = rs::Hidden(pre);
    // The raise panel (the shared bet panel: its presets, amount, slider, confirm and close).
    table->betPanel = tablescenekit::RaisePanel(canvas);
    // At the panel's left, across from its close and confirm, the all-in: the whole stack.
    Kit::OnClick(Kit::AddButton(table->betPanel->get_gameObject().Get(), "AllIn", Kit::Place{ 0.0f, 0.0f, 8.0f, 44.0f, 100.0f, 28.0f }, Kit::kButtonDark,
                                FR::kAllInActionKey, rs::Style(13, Kit::kText, true)).Get(),
                 table, "SendExtraAction");

    // The winner banner over the felt.
    ScriptRef<api::GameObject> banner = Kit::Node("Winner Panel", felt.Get(), Kit::Centre(0.0f, kRoom5Banner[0], kRoom5Banner[1], kRoom5Banner[2]));
    table->resultBanner = Kit::AddImage(banner.Get(), Kit::kPlate);
    table->resultText = Kit::AddText(Kit::FillNode(FR::kWinnerTextChild, banner.Get(), 2.0f).Get(), "", rs::Style(14, Kit::kGold, true));
    banner->SetActive(false);

    // The parts the table copies from: the card faces by their names, the flying card and chip.
    ScriptRef<api::GameObject> faces = Kit::Node("CardFaces", parts.Get(), Kit::Centre(0.0f, 0.0f, Kit::kCardSize[0], Kit::kCardSize[1]));
    tablecontrollerascenes::AddACardLibrary(faces.Get());
    table->cardSprites = faces;
    ScriptRef<api::GameObject> card = Kit::Node("FlyingCard", parts.Get(), Kit::Centre(0.0f, 0.0f, kRoom5Card[0], kRoom5Card[1]));
    Kit::AddImage(card.Get(), Kit::kCardBack);
    table->cardPrefab = card->get_transform();
    table->chipPrefab = chips.prefab->get_transform();
    rs::BuyInPanel(canvas);
    // The capture history opens in the picture panel.
    tablescenekit::GalleryPanel(canvas);
    // The popup a taken seat's plate opens, over everything else.
    ScriptRef<TableViewB> popup = tablescenekit::SeatInfoPopup(canvas);
    for (const ScriptRef<SeatView>& seat : table->seats)
        seat->infoView = popup;
}

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together. A scene opened without the sign-in before it has no texts loaded.
void Room5Scene::Start()
{
    if (!Localization::CurrentTable)
        ResourceUtil::LoadLocalization();
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kRoom5CanvasName);
    BuildRoom5Screen(RoomController5::GetInstance(), canvas ? canvas.Get() : get_gameObject().Get());
    if (port > 0.0f)
    {
        pacing = true;
        StartCoroutine(SitDown());
    }
}

void Room5Scene::Update()
{
    if (pacing)
        std::this_thread::sleep_for(std::chrono::milliseconds(room5scene::kPaceMilliseconds));
}

ScriptCoroutine SignInToLocalLobby(int32_t port, std::string name, bool* done)
{
    SessionManager* session = SessionManager::GetInstance();
    session->SetHost("127.0.0.1");
    session->Port = port;
    session->ConnectClient();
    while (!session->Connected)
        co_yield ScriptRef<ScriptObject>();
    session->LoggedIn = false;
    session->GetClient().SendLogin(session->Zone, name, "");
    while (!session->LoggedIn)
        co_yield ScriptRef<ScriptObject>();
    // The network events hear the room joins, as once the sign-in screen has signed the player
    // in: the join's answer is theirs, and they keep the room joined.
    NetworkEvents* events = NetworkEvents::GetInstance()->Attach();
    session->GetClient().JoinRoom(LegacyKey(NetworkEvents::LobbyRoomName));
    while (!events->JoinedRoom || session->GetClient().IsJoining())
        co_yield ScriptRef<ScriptObject>();
    PlayerRegistry::GetInstance()->SetLocalPlayer(name, "");
    *done = true;
}

ScriptCoroutine Room5Scene::SitDown()
{
    ScriptRef<Room5Scene> self(this);
    StartCoroutine(SignInToLocalLobby(int32_t(port), "player", &signedIn));
    while (IsAlive(self.Get()) && !self->signedIn)
        co_yield ScriptRef<ScriptObject>();
    if (!IsAlive(self.Get()))
        co_return;
    LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    player->seated = true;
    player->SetNumber(self->seat);
    RoomController5* table = RoomController5::GetInstance();
    table->chosenSeat = self->seat;
    TableExitCommands::SendSeatCommand(GameLiterals::FifthRoom::kSitCommand, self->seat);
    while (!(IsAlive(table->actionPanel.Get()) && table->actionPanel->get_activeSelf()))
        co_yield ScriptRef<ScriptObject>();
    if (IsAlive(self.Get()))
        self->pacing = false;
}

void RegisterRoom5SceneClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "Room5Scene") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* scene = api::RegisterScriptClassOf<Room5Scene>(image, "", "Room5Scene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(scene, "port", ScriptTypeOf(c.single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&Room5Scene::port));
    ScriptAddField(scene, "seat", ScriptTypeOf(c.int32), kScriptFieldPublic, GameKits::ScriptFieldOffset(&Room5Scene::seat));
    ScriptAddVoidMethod<Room5Scene, &Room5Scene::Start>(scene, "Start");
    ScriptAddVoidMethod<Room5Scene, &Room5Scene::Update>(scene, "Update");
}
} // namespace Game
