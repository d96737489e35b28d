/*
 * Builds a table scene in code and then drives it until the player's turn comes. Start creates the
 * controls and hands their references to the table controller before it launches SitDown, which
 * runs the sign-in routine, waits for the signedIn flag and sends the sit command. The coroutines
 * yield between checks, so their waits spread over frames, and Update slows those frames while
 * pacing is set. The action panel turning active ends both the last wait and the pacing.
 */
#include "Game/Tables/FifthRoomTableStage.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Table/Effects/DealSteps.h"
#include "Game/Tables/RoomController5.h"
#include "Game/Tables/RoomController5Literals.h"
#include "Game/Tables/TableExits.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Core/DefaultControls.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <chrono>
#include <thread>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace FR = GameLiterals::FifthRoom;

namespace fifthroomstage
{
// One sleep of at least this length per Update holds the loop to 250 frames a second or fewer
// (1000 / 4).
constexpr int kPaceMilliseconds = 4;

api::Color ColourOf(const float (&rgba)[4]) { return api::Color(rgba[0], rgba[1], rgba[2], rgba[3]); }

// Anchors and pivot all sit at the centre, so x and y run from the parent's centre to the object's
// centre. Because the two anchors coincide, sizeDelta is the plain width and height; with
// stretched anchors it would be added to the parent's size.
void Place(api::GameObject* object, api::GameObject* parent, float x, float y, float width, float height)
{
    ui::DefaultControls::SetParentAndAlign(object, parent);
    ScriptRef<api::RectTransform> rect = object->GetComponent<api::RectTransform>();
    rect->set_anchorMin(api::Vector2(0.5f, 0.5f));
    rect->set_anchorMax(api::Vector2(0.5f, 0.5f));
    rect->set_pivot(api::Vector2(0.5f, 0.5f));
    rect->set_sizeDelta(api::Vector2(width, height));
    rect->set_anchoredPosition(api::Vector2(x, y));
}

// Hands back the object it was given, so that creating and naming fit in one expression.
ScriptRef<api::GameObject> Named(ScriptRef<api::GameObject> object, const char* name)
{
    object->set_name(ScriptStringNew(name).Get());
    return object;
}
} // namespace fifthroomstage
using namespace fifthroomstage;

void FifthRoomTableStage::Start()
{
    ScriptRef<api::GameObject> canvas = api::GameObject::Find(ScriptStringNew(kFifthRoomStageCanvas).Get());
    // Leaving here creates nothing, keeps pacing false and never starts the sign-in.
    if (!IsAlive(canvas.Get()))
    {
        api::Debug::LogError(ScriptStringNew("FifthRoomTableStage: no canvas to build the table on").Get());
        return;
    }
    const ui::DefaultControls::Resources resources{};
    RoomController5* table = RoomController5::GetInstance();

    // One face for every card code, all in the faces' colour; the library itself is never drawn.
    ScriptRef<api::Texture2D> faceTexture = api::Texture2D::New(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            faceTexture->SetPixel(x, y, ColourOf(kFifthRoomCardFaceColour));
    faceTexture->Apply();
    ScriptRef<api::Sprite> faceSprite = api::Sprite::Create(faceTexture.Get(), api::Rect(0, 0, 4, 4), api::Vector2(0.5f, 0.5f), 100.0f);
    ScriptRef<api::GameObject> faces = Named(api::GameObject::New(ScriptStringNew("Card Faces").Get()), "Card Faces");
    faces->SetActive(false);
    // Codes run from 0 to 51. All the faces share one sprite, so the object's name is what ties a
    // face to its code.
    for (int32_t code = 0; code < 52; ++code)
    {
        ScriptRef<api::GameObject> face = api::GameObject::New(ScriptStringNew(dealsteps::DealtFaceName(code).c_str()).Get());
        face->get_transform()->SetParent(faces->get_transform().Get(), false);
        face->AddComponent<ui::Image>()->set_sprite(faceSprite.Get());
    }
    table->cardSprites = faces;

    // Six seats round the table, free until the player sits; each with four hidden card images.
    for (int32_t i = 0; i < 6; ++i)
    {
        ScriptRef<api::GameObject> seatObject = Named(ui::DefaultControls::CreatePanel(resources), "Seat");
        // The centres fall at x = -250, -150, -50, 50, 150 and 250, even about the canvas centre;
        // seats 80 wide leave gaps of 20.
        Place(seatObject.Get(), canvas.Get(), kFifthRoomSeatRow[0] + kFifthRoomSeatRow[1] * float(i), kFifthRoomSeatRow[2], 80.0f, 80.0f);
        ScriptRef<SeatView> seat = seatObject->AddComponent<SeatView>();
        seat->sitButton = Named(ui::DefaultControls::CreateButton(resources), "Sit");
        Place(seat->sitButton.Get(), seatObject.Get(), 0.0f, 0.0f, 70.0f, 30.0f);
        seat->occupiedMarker = Named(api::GameObject::New(ScriptStringNew("Occupied").Get()), "Occupied");
        seat->occupiedMarker->SetActive(false);
        seat->chipStack = Named(api::GameObject::New(ScriptStringNew("Chips").Get()), "Chips");
        // Card centres fall at -30, -10, 10 and 30, so cards 18 wide leave gaps of 2. At y = -60
        // and 26 high they span -73 to -47, just under the seat's lower edge at -40.
        for (int32_t k = 0; k < 4; ++k)
        {
            ScriptRef<api::GameObject> card = Named(ui::DefaultControls::CreateImage(resources), "Card");
            Place(card.Get(), seatObject.Get(), kFifthRoomFirstCard[0] + kFifthRoomCardSize[2] * float(k), kFifthRoomFirstCard[1], kFifthRoomCardSize[0],
                  kFifthRoomCardSize[1]);
            card->SetActive(false);
            seat->cards[k] = card;
        }
        // Appending in loop order makes the list index equal i, provided the list was empty before
        // Start.
        table->seats.push_back(seat);
    }

    // The action bar, hidden until the player's turn.
    ScriptRef<api::GameObject> bar = Named(ui::DefaultControls::CreatePanel(resources), "Action Bar");
    Place(bar.Get(), canvas.Get(), kFifthRoomBarRect[0], kFifthRoomBarRect[1], kFifthRoomBarRect[2], kFifthRoomBarRect[3]);
    bar->GetComponent<ui::Image>()->set_color(ColourOf(kFifthRoomBarColour));
    // This order is shared with the rows of kFifthRoomButtonColours and with the indices 0, 1 and
    // 2 handed to the controller below; a change to one needs the others changed too.
    const char* names[3] = { "Fold", "CheckCall", "Raise" };
    ScriptRef<ui::Button> buttons[3];
    for (int b = 0; b < 3; ++b)
    {
        ScriptRef<api::GameObject> button = Named(ui::DefaultControls::CreateButton(resources), names[b]);
        // The factor b - 1 gives centres at -135, 0 and 135. Buttons 120 wide leave gaps of 15,
        // and their outer edges at 195 stay inside the bar's half width of 210.
        Place(button.Get(), bar.Get(), kFifthRoomButtonSpacing * float(b - 1), 0.0f, kFifthRoomButtonSize[0], kFifthRoomButtonSize[1]);
        button->GetComponent<ui::Image>()->set_color(ColourOf(kFifthRoomButtonColours[b]));
        buttons[b] = button->GetComponent<ui::Button>();
    }
    table->foldSelectable = buttons[0];
    table->checkCallSelectable = buttons[1];
    table->raiseSelectable = buttons[2];
    // Refers to the same button as checkCallSelectable, so a state set through either field lands
    // on one control.
    table->otherSelectable = buttons[1];
    ScriptRef<api::Transform> labelHolder = buttons[1]->get_transform();
    // The child count is tested before GetChild(0); a button without children leaves callLabel as
    // it was.
    if (labelHolder->get_childCount() > 0)
        table->callLabel = labelHolder->GetChild(0)->get_gameObject()->GetComponent<ui::Text>();
    table->actionPanel = bar;
    // The bar must be inactive before SitDown runs, since that routine takes an active action
    // panel as the sign to stop waiting and pacing.
    bar->SetActive(false);

    // The pre-action toggles, shown while others act.
    ScriptRef<api::GameObject> toggles = Named(api::GameObject::New(ScriptStringNew("Pre-actions").Get()), "Pre-actions");
    ui::DefaultControls::SetParentAndAlign(toggles.Get(), canvas.Get());
    // Holds the addresses of the controller's fields, so the loop can assign each reference and
    // then switch that toggle off.
    ScriptRef<ui::Toggle>* slots[3] = { &table->checkOrFoldToggle, &table->checkToggle, &table->callToggle };
    for (int t = 0; t < 3; ++t)
    {
        ScriptRef<api::GameObject> toggle = ui::DefaultControls::CreateToggle(resources);
        ui::DefaultControls::SetParentAndAlign(toggle.Get(), toggles.Get());
        *slots[t] = toggle->GetComponent<ui::Toggle>();
        (*slots[t])->set_isOn(false);
    }
    table->preActionPanel = toggles;
    toggles->SetActive(false);

    // Set before the coroutine starts because SitDown clears it at its end; the other order could
    // overwrite that clear.
    pacing = true;
    StartCoroutine(SitDown());
}

void FifthRoomTableStage::Update()
{
    // The sleep blocks the calling thread, so the whole frame waits.
    if (pacing)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPaceMilliseconds));
}

// Runs in strict stages, each waiting for the state the next one needs: connected, logged in, in a
// room. The waits have no time limit, so without an answer the routine keeps yielding and done is
// not set. The name is taken by value because the coroutine frame then owns it, whereas a
// reference could dangle after the first yield.
ScriptCoroutine SignInToLocalLobby(int32_t port, std::string name, bool* done)
{
    SessionManager* session = SessionManager::GetInstance();
    session->SetHost("127.0.0.1");
    session->Port = port;
    session->ConnectClient();
    while (!session->Connected)
        co_yield ScriptRef<ScriptObject>();
    // Cleared before the login is sent; a true left from an earlier login would end the next loop
    // at once.
    session->LoggedIn = false;
    session->GetClient().SendLogin(session->Zone, name, "");
    while (!session->LoggedIn)
        co_yield ScriptRef<ScriptObject>();
    session->GetClient().JoinRoom(LegacyKey(NetworkEvents::LobbyRoomName));
    // A negative id is taken to mean that no room has been entered yet.
    while (session->GetClient().GetActiveRoomId() < 0)
        co_yield ScriptRef<ScriptObject>();
    // The player is registered before done is set, because SitDown asks for the local player as
    // soon as it sees the flag.
    PlayerRegistry::GetInstance()->SetLocalPlayer(name, "");
    *done = true;
}

ScriptCoroutine FifthRoomTableStage::SitDown()
{
    // Keeps the script object referenced across the yields. The behaviour can still be destroyed
    // in between, so IsAlive is asked again after each resume.
    ScriptRef<FifthRoomTableStage> self(this);
    // The port field is a float; a float holds whole numbers exactly up to 2^24, so the cast loses
    // nothing for ports up to 65535.
    StartCoroutine(SignInToLocalLobby(int32_t(port), "player", &signedIn));
    while (IsAlive(self.Get()) && !self->signedIn)
        co_yield ScriptRef<ScriptObject>();
    // The loop ends either on sign-in or on destruction, and this tells the two apart.
    if (!IsAlive(self.Get()))
        co_return;
    LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // The player's number and the table's chosen seat are stored before the command goes out, so
    // they are already in place when an answer arrives.
    player->seated = true;
    player->SetNumber(self->seat);
    RoomController5* table = RoomController5::GetInstance();
    table->chosenSeat = self->seat;
    TableExitCommands::SendSeatCommand(FR::kSitCommand, self->seat);
    // IsAlive comes first, so a missing or destroyed panel counts as not yet shown and is not
    // dereferenced.
    while (!(IsAlive(table->actionPanel.Get()) && table->actionPanel->get_activeSelf()))
        co_yield ScriptRef<ScriptObject>();
    if (IsAlive(self.Get()))
        self->pacing = false;
}

void RegisterFifthRoomTableStageClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Makes registration repeatable: a second call finds the class and does not add its fields and
    // methods again.
    if (ScriptClassFromName(image, "", kFifthRoomStageClass) != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* stage = api::RegisterScriptClassOf<FifthRoomTableStage>(image, "", kFifthRoomStageClass, api::ScriptClassOf<api::MonoBehaviour>());
    // The script type has to match the C++ member at that offset, single for the float port and
    // int32 for seat. The pacing and signedIn flags are not registered and stay C++ state.
    ScriptAddField(stage, "port", ScriptTypeOf(c.single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&FifthRoomTableStage::port));
    ScriptAddField(stage, "seat", ScriptTypeOf(c.int32), kScriptFieldPublic, GameKits::ScriptFieldOffset(&FifthRoomTableStage::seat));
    ScriptAddVoidMethod<FifthRoomTableStage, &FifthRoomTableStage::Start>(stage, "Start");
    ScriptAddVoidMethod<FifthRoomTableStage, &FifthRoomTableStage::Update>(stage, "Update");
}
} // namespace Game
