// The second room's test table: four seat views (name, amount, result plate, three labelled card
// rows of 5, 5 and 3 slots, status, bet with its text two levels down, chips, bubble, side-bet
// panel with two offers and two side bets), the arrange panel with its hand and slots, the card
// faces and the room's texts. The local player "ann" is registered.
#pragma once

#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Room2/RoomController2.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Room3/Testing/Room3Table.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "Game/Literals/SignInLiterals.h"
#include "UI/Graphics/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace room2testing
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace R2 = Game::Room2Literals;
using Game::ArrangeSeatView;
using Game::RoomController2;
using room3testing::Errors;

// A texture-less sprite that tells the faces apart by name.
inline ScriptRef<api::Sprite> NamedSprite(const std::string& name)
{
    // The pixels are never filled in; tests compare the sprite's name. The pivot is the centre of
    // the 2 by 2 rectangle.
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(2, 2, api::RGBA32, false);
    ScriptRef<api::Sprite> sprite = api::Sprite::Create(texture.Get(), api::Rect(0.0f, 0.0f, 2.0f, 2.0f), api::Vector2(0.5f, 0.5f), 100.0f);
    sprite->set_name(ScriptStringNew(name.c_str()).Get());
    return sprite;
}
// An image without a sprite gives an empty string, so a test can compare a cleared slot without a
// null check of its own.
inline std::string SpriteName(const ScriptRef<ui::Image>& image)
{
    ScriptRef<api::Sprite> sprite = image->get_sprite();
    return sprite ? scriptapitest::Utf8(sprite->get_name()) : std::string();
}

// The constructor builds and wires the table and runs one frame; the destructor puts the room back
// into a blank state. That is needed because the room comes from GetInstance and its settings are
// static, so values left there would reach the next test.
struct Room2Table
{
    // Declared first, so it is built before the members below and destroyed after them: the
    // references in seats are released while the scope still exists.
    gametest::GameScope scope;
    // Plain pointers that own nothing: the room belongs to its singleton and the panel is made
    // through the scope. Both are valid once the constructor has set them.
    RoomController2* room = nullptr;
    Game::CardArrangePanel* panel = nullptr;
    std::vector<ScriptRef<ArrangeSeatView>> seats;

    // Makes an object through the scope and hangs it under the parent, keeping its local
    // placement. With a null parent it stays at the root.
    ScriptRef<api::GameObject> Child(const std::string& name, api::GameObject* parent)
    {
        ScriptRef<api::GameObject> child = scope.MakeObject(name.c_str());
        if (parent != nullptr)
            child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }
    ScriptRef<ui::Text> TextOn(const char* name, api::GameObject* parent) { return Child(name, parent)->AddComponent<ui::Text>(); }
    ScriptRef<ui::Image> ImageOn(const std::string& name, api::GameObject* parent) { return Child(name, parent)->AddComponent<ui::Image>(); }
    // A label under a hidden parent carrying an image.
    ScriptRef<ui::Text> LabelOnPlate(const char* name, api::GameObject* parent)
    {
        // For Result the plate is called ResultPlate. The label's own object stays active and
        // shows only once the plate is switched on, so a test of visibility has to look at the
        // plate, not the label.
        ScriptRef<api::GameObject> plate = Child(std::string(name) + "Plate", parent);
        plate->AddComponent<ui::Image>();
        plate->SetActive(false);
        return TextOn(name, plate.Get());
    }
    ScriptRef<api::GameObject> Row(const char* name, api::GameObject* parent, int32_t slots)
    {
        ScriptRef<api::GameObject> row = Child(name, parent);
        // The slots share one name and are told apart by child index, which is how SlotOf finds
        // them.
        for (int32_t i = 0; i < slots; ++i)
            ImageOn("Slot", row.Get());
        return row;
    }
    // The class is chosen by the name and the pointer type by T, so the two must stand for the
    // same class.
    template<class T>
    T* Script(const char* klass)
    {
        return scope.AddScript<T>(gametest::GameClass(klass));
    }
    // The scope makes the panel as an object of its own, so it is moved under the seat's side-bet
    // panel before its parts are added. It starts switched off.
    Game::AmountSendPanel* Offer(api::GameObject* parent)
    {
        Game::AmountSendPanel* offer = Script<Game::AmountSendPanel>("AmountSendPanel");
        offer->get_transform()->SetParent(parent->get_transform().Get(), false);
        offer->OtherNameText = TextOn("OtherName", offer->get_gameObject().Get());
        offer->AmountText = TextOn("Amount", offer->get_gameObject().Get());
        offer->ConfirmButton = Child("Send", offer->get_gameObject().Get())->AddComponent<ui::Button>();
        offer->get_gameObject()->SetActive(false);
        return offer;
    }
    // Built like an offer, but with two pending marks in place of the send button.
    Game::AmountConfirmDialog* Slot(api::GameObject* parent)
    {
        Game::AmountConfirmDialog* slot = Script<Game::AmountConfirmDialog>("AmountConfirmDialog");
        slot->get_transform()->SetParent(parent->get_transform().Get(), false);
        slot->OtherNameText = TextOn("OtherName", slot->get_gameObject().Get());
        slot->AmountText = TextOn("Amount", slot->get_gameObject().Get());
        slot->PendingA = Child("PendingA", slot->get_gameObject().Get());
        slot->PendingB = Child("PendingB", slot->get_gameObject().Get());
        slot->get_gameObject()->SetActive(false);
        return slot;
    }

    Room2Table()
    {
        // Tweens left running by an earlier test would go on changing objects during this one, so
        // they are stopped before anything is built.
        GameKits::KillAllTweens();
        room3testing::Room3Table::Reset();
        // The room's start (on the first frame) hides the seats a smaller room lacks.
        RoomController2::TableSize = 4;
        room = RoomController2::GetInstance();
        // Seats stand at x 0, 100, 200 and 300 with the same height, so a position read in a test
        // tells which seat it belongs to.
        for (int32_t i = 0; i < 4; ++i)
        {
            ArrangeSeatView* seat = Script<ArrangeSeatView>("ArrangeSeatView");
            api::GameObject* at = seat->get_gameObject().Get();
            seat->seatIndex = i;
            seat->get_transform()->set_localPosition(api::Vector3(float(100 * i), 50.0f, 0.0f));
            seat->nameText = TextOn("Name", at);
            seat->amountText = TextOn("Amount", at);
            seat->resultText = LabelOnPlate("Result", at);
            seat->bubbleText = TextOn("BubbleText", at);
            seat->rowLabel1 = LabelOnPlate("Row1", at);
            seat->rowLabel2 = LabelOnPlate("Row2", at);
            seat->rowLabel3 = LabelOnPlate("Row3", at);
            seat->statusText = TextOn("Status", at);
            // The parts switched off here and below form the starting state; a test that finds one
            // active knows the room switched it on.
            seat->statusText->get_gameObject()->SetActive(false);
            seat->defaultAvatarImage = Child("DefaultAvatar", at)->AddComponent<ui::RawImage>();
            seat->bubble = ImageOn("Bubble", at);
            seat->bubble->get_gameObject()->SetActive(false);
            seat->emptySeatObject = Child("Sit", at);
            seat->occupiedObject = Child("Player", at);
            seat->occupiedObject->SetActive(false);
            seat->betObject = Child("Bet", at);
            // BetShown reaches this text as the first child of the first child, so Frame must stay
            // the first object under Bet and BetText the first under Frame.
            TextOn("BetText", Child("Frame", seat->betObject.Get()).Get());
            seat->betObject->SetActive(false);
            seat->chipContainer = Child("Chips", at);
            // Prefab and chip faces stand at the root, outside the seat, so they do not count
            // among the children of the chip container. The prefab is inactive and serves as a
            // pattern to copy.
            seat->chipPrefab = Child("Chip", nullptr);
            seat->chipPrefab->AddComponent<ui::Image>();
            seat->chipPrefab->SetActive(false);
            seat->chipFaces = Child("ChipFaces", nullptr);
            // The sprites are named chip0, chip1 and chip2, so SpriteName tells which face a chip
            // was given.
            for (int32_t k = 0; k < 3; ++k)
                ImageOn("Face", seat->chipFaces.Get())->set_sprite(NamedSprite("chip" + std::to_string(k)).Get());
            seat->cardsShownObject = Child("CardsShown", at);
            seat->cardsShownObject->SetActive(false);
            // Five, five and three slots add up to the thirteen cards of a hand, the same number
            // as the arrange panel's hand cards and slots.
            seat->rowCards1 = Row("Row1Cards", at, 5);
            seat->rowCards2 = Row("Row2Cards", at, 5);
            seat->rowCards3 = Row("Row3Cards", at, 3);
            seat->sideBetPanel = Child("SideBets", at);
            seat->sideBetPanel->SetActive(false);
            seat->sideBetArea = Child("SideBetArea", at);
            seat->sideBetArea->SetActive(false);
            // Offers hang under sideBetPanel and slots under sideBetArea. Parent and child are
            // both off at the start, so the room must switch on both before one can be seen.
            seat->sideBetOffer1 = ScriptRef<Game::AmountSendPanel>(Offer(seat->sideBetPanel.Get()));
            seat->sideBetOffer2 = ScriptRef<Game::AmountSendPanel>(Offer(seat->sideBetPanel.Get()));
            seat->sideBetSlot1 = ScriptRef<Game::AmountConfirmDialog>(Slot(seat->sideBetArea.Get()));
            seat->sideBetSlot2 = ScriptRef<Game::AmountConfirmDialog>(Slot(seat->sideBetArea.Get()));
            seats.emplace_back(seat);
        }
        // The room gets its own copy of the list. The destructor empties the room's copy, while
        // the one in this struct stays for the tests.
        room->seatViews = seats;
        room->roomNameText = TextOn("RoomName", nullptr);
        room->roundNumberText = TextOn("Round", nullptr);
        room->betTimerText = TextOn("Timer", nullptr);
        room->playerNameText = TextOn("PlayerName", nullptr);
        room->seatInfoText = TextOn("SeatInfo", nullptr);
        room->cardBackImage = ImageOn("CardBack", nullptr);
        room->cardBackImage->set_sprite(NamedSprite("back").Get());
        room->emptyCardImage = ImageOn("EmptyCard", nullptr);
        room->emptyCardImage->set_sprite(NamedSprite("empty").Get());
        room->handIndicator = Child("HandIndicator", nullptr);
        room->cardFaces = Child("Faces", nullptr);
        // The remainder by 13 picks the rank and the quotient the suit: card 30 takes rank entry 4
        // and suit entry 2. Object and sprite get the same name, so a lookup by object name can be
        // checked through SpriteName.
        for (int32_t card = 0; card < 52; ++card)
        {
            const std::string face = std::string(R2::kRankNames[card % 13]) + R2::kFaceSeparator + R2::kSuitNames[card / 13];
            ImageOn(face, room->cardFaces.Get())->set_sprite(NamedSprite(face).Get());
        }
        // The hidden face is an extra object beside the 52 cards and is found by its name like
        // them.
        ImageOn(R2::kHiddenFace, room->cardFaces.Get())->set_sprite(NamedSprite(R2::kHiddenFace).Get());
        room->effectsOnIcon = Child("EffectsOn", nullptr);
        room->effectsOffIcon = Child("EffectsOff", nullptr);
        room->gameKindBadge = Child("Badge", nullptr);
        room->gameKindBadge->SetActive(false);
        room->navigationRoot = ScriptRef<api::Component>(Child("Navigation", nullptr)->get_transform().Get());
        room->autoToggle = Child("Auto", nullptr)->AddComponent<ui::Toggle>();
        room->autoToggle->set_isOn(false);
        room->autoToggle->get_gameObject()->SetActive(false);
        room->noticeBubble = ScriptRef<Game::BubbleView>(Script<Game::BubbleView>("BubbleView"));
        room->noticeBubble->label = TextOn("Notice", nullptr);

        panel = scope.AddScript<Game::CardArrangePanel>(gametest::GameClass("CardArrangePanel"), false);
        panel->slotImage = ImageOn("SlotLook", nullptr);
        panel->slotImage->set_sprite(NamedSprite("slot").Get());
        panel->selectedSlotImage = ImageOn("SelectedLook", nullptr);
        panel->selectedSlotImage->set_sprite(NamedSprite("selected").Get());
        ScriptRef<api::GameObject> hand = Child("Hand", panel->get_gameObject().Get());
        for (int32_t i = 0; i < 13; ++i)
        {
            // Hand cards sit under Hand and slots directly under the panel, but both lists grow
            // together, so an index from 0 to 12 is valid in both.
            panel->handCards.push_back(ImageOn("HandCard", hand.Get()));
            panel->slots.push_back(ImageOn("ArrangeSlot", panel->get_gameObject().Get()));
        }
        panel->submitButton = Child("Submit", panel->get_gameObject().Get())->AddComponent<ui::Button>();
        panel->timerText = TextOn("ArrangeTimer", panel->get_gameObject().Get());
        // Panel and room share one set of faces, so a card looks the same in the hand and at the
        // seat.
        panel->cardFaces = room->cardFaces;
        room->arrangePanel = ScriptRef<Game::CardArrangePanel>(panel);
        // The input module alone (no event system beside it: it stays out of the frame's input).
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        // One frame lets the start methods run before the test body, so that their changes cannot
        // come in the middle of a test.
        scope.Frame(0.02);
    }
    ~Room2Table()
    {
        // Tweens are stopped before the room is taken apart, so that none acts on objects being
        // cleared.
        GameKits::KillAllTweens();
        room3testing::Room3Table::Reset();
        room->OnDestroy();
        // Without this the lasting room would keep references to seats that go away with this
        // table.
        room->seatViews.clear();
        // Here -1 means that no local seat is taken.
        room->localSeat = -1;
        room->dealerRoundTotal = 0.0;
        room->snapshotTaken = false;
        room->resultSnapshots.clear();
        RoomController2::TableSize = 0;
        RoomController2::ConfirmClickSound = false;
        RoomController2::ReturnToLobby = false;
    }

    // Hands the room a reply directly, with no connection. The std::any must hold exactly this
    // shared pointer type, because any_cast does not convert between types.
    void Reply(const std::string& json, const std::string& format = LegacyLiterals::kJsonFormat)
    {
        auto reply = std::make_shared<LegacyJsonObject>();
        reply->document.Parse(json.c_str());
        room->OnExtensionResponse(std::any(reply), format);
    }
    // The fields are the inside of the object, without braces or a leading comma: SeatTaken with
    // "seat":1 gives {"_cmd":"SeatTaken","seat":1}. Without fields the comma is left out as well.
    void Command(const char* command, const std::string& fields = std::string())
    {
        Reply(std::string("{\"_cmd\":\"") + command + "\"" + (fields.empty() ? std::string() : "," + fields) + "}");
    }
    // Messages count seats from 1, so index 0 is sent as seat 1. The amount goes out with six
    // decimals, 500 as 500.000000. The name is inserted as it is and must not contain quotes or
    // backslashes.
    void Seat(int32_t seatIndex, const std::string& name, double amount)
    {
        Command("SeatTaken", "\"seat\":" + std::to_string(seatIndex + 1) + ",\"amount\":" + std::to_string(amount) + ",\"name\":\"" + name + "\"");
    }
    static std::string Shown(const ScriptRef<ui::Text>& text) { return scriptapitest::Utf8(text->get_text()); }
    static std::string BetShown(const ScriptRef<api::GameObject>& bet)
    {
        return Shown(bet->get_transform()->GetChild(0)->GetChild(0)->get_gameObject()->GetComponent<ui::Text>());
    }
    // The index must be below the slot count given to Row, and the child must carry an Image.
    static ScriptRef<ui::Image> SlotOf(const ScriptRef<api::GameObject>& row, int32_t i)
    {
        return row->get_transform()->GetChild(i)->get_gameObject()->GetComponent<ui::Image>();
    }
    // Reads the object's own switch and not that of its parents: an object switched on under a
    // hidden parent still gives true.
    static bool Active(const ScriptRef<api::GameObject>& object) { return object->get_activeSelf(); }
    template<class T>
    static bool Active(const ScriptRef<T>& component)
    {
        return component->get_gameObject()->get_activeSelf();
    }
    // Advances in whole frames of 0.05 s, so a remainder costs a full frame: 0.12 s runs three
    // frames. Zero or a negative time runs none.
    void Run(double seconds)
    {
        for (double t = 0.0; t < seconds; t += 0.05)
            scope.Frame(0.05);
    }
};
} // namespace room2testing
