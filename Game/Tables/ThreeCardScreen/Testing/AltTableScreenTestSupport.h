// The three-card table screen built in code for its tests: a connection manager over a client
// that keeps every request, the screen's context (hub, component holder, model, view and
// controller on one object, a recorder of the notifications), the chip flyer, the network view,
// and seats of the view with every element the controller drives, three card slots each.
#pragma once

#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/ThreeCardScreen/AltChipFlyer.h"
#include "Game/Tables/ThreeCardScreen/AltSeatView.h"
#include "Game/Tables/ThreeCardScreen/AltTableController.h"
#include "Game/Tables/ThreeCardScreen/AltTableNetView.h"
#include "Game/Tables/ThreeCardScreen/AltTableSeatModel.h"
#include "Game/Tables/ThreeCardScreen/AltTableView.h"
#include "Game/Tables/FirstScreen/AmountChoicePanel.h"
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"

#include <string>
#include <vector>

namespace altscreentest
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::ThreeCardTable;
using tablescreentest::RequestRecorder;

// A test makes one of these, acts through Notify() or the network view, and reads the outcome from
// Commands(), the recorded notices and the view's elements. With the recording client, the
// constructor hands it over wired, one frame old and with no requests on record.
struct AltScreen
{
    // Declared before the scope, so it is destroyed after it and still stands while the scope's
    // objects are torn down.
    tablescreentest::SceneLoadRecorder sceneLoads;
    gametest::GameScope scope;
    // The raw pointers from here on are borrowed: they are good only while the scope and its
    // objects live. The client can be null, which the constructor checks for.
    Game::ConnectionManager* manager = nullptr;
    RequestRecorder* client = nullptr;
    Game::MessageHub* hub = nullptr;
    Game::AltTableSeatModel* model = nullptr;
    Game::AltTableView* view = nullptr;
    Game::AltTableController* controller = nullptr;
    Game::AltChipFlyer* flyer = nullptr;
    Game::AltTableNetView* net = nullptr;
    ScriptRef<Game::CardSet> deck;
    std::vector<ScriptRef<api::GameObject>> loose; // objects not the scope's, gone before it
    GameKits::SpawnPool* chipPool = nullptr;

    bool signedIn = false; // live: signed in and in the table room

    // livePort: the game server's port to sign in to as "dana" (the table's state then comes
    // from the server); 0 keeps the recording client.
    explicit AltScreen(int32_t seats = 3, int32_t livePort = 0)
    {
        // Tweens, the UI manager's messages and its loading display are shared by the whole
        // process, so whatever an earlier test left there is cleared before anything is built.
        GameKits::KillAllTweens();
        Game::UIManager* ui = Game::UIManager::GetInstance();
        ui->messages.clear();
        ui->HideLoading(true);
        // Fills in the manager, the client and the signed-in flag, according to whether a port was
        // given.
        tablescreentest::OpenConnection(scope, livePort, manager, client, signedIn);
        hub = scope.AddScript<Game::MessageHub>(Game::MessageHubClass());
        ScriptRef<api::GameObject> context = hub->get_gameObject();
        // The model, view, controller, recorder, flyer and card set all join the hub's object,
        // which serves as the screen's context.
        context->AddComponent<Game::LazyComponentsBehaviour>();
        model = context->AddComponent<Game::AltTableSeatModel>().Get();
        view = context->AddComponent<Game::AltTableView>().Get();
        controller = context->AddComponent<Game::AltTableController>().Get();
        controller->Construct();
        // The notices outlive a single screen, so they are emptied before this screen's recorder
        // is added.
        tablescreentest::Notices().clear();
        tablescreentest::NoticeRecorderClass();
        context->AddComponent<tablescreentest::NoticeRecorder>();
        flyer = context->AddComponent<Game::AltChipFlyer>().Get();
        // Half of the 0.02 s step that Frames() uses, so a card's time is over within one frame.
        flyer->cardSeconds = 0.01f;
        controller->chipFlyer = ScriptRef<Game::AltChipFlyer>(flyer);
        deck = context->AddComponent<Game::CardSet>();
        deck->Construct();
        deck->entries = ScriptArrayNew(Game::CardEntryClass(), 52);
        // Fills the 52 slots suit by suit: suit 1 rank 1 goes to 13 + 1 - 14 = 0, suit 2 rank 1 to
        // 26 + 1 - 14 = 13, and suit 4 rank 13 to 52 + 13 - 14 = 51. Detach() leaves each entry's
        // reference to the array slot.
        for (int32_t suit = 1; suit <= 4; ++suit)
            for (int32_t rank = 1; rank <= 13; ++rank)
                deck->entries->At<ScriptObject*>(size_t(suit * 13 + rank - 14)) = Game::CardEntry::New(suit, rank).Detach();
        // The name must equal the poolName that Stack() gives its piles, since that is how a pile
        // names its pool.
        chipPool = GameKits::PoolRegistry::Create(scope.MakeObject("Pools").Get(), "AltChips");
        BuildView(seats);
        ::GameObject* netObject = nullptr;
        // The network view looks for its context as it wakes, so its object is switched on only
        // after the context is set.
        net = scope.AddScript<Game::AltTableNetView>(Game::AltTableNetViewClass(), false, &netObject);
        net->context = ScriptRef<Game::MessageHub>(hub);
        netObject->SetActive(true);
        // One frame lets the new components start before the test acts on them.
        scope.Frame(0.02);
        if (client != nullptr)
        {
            // Drops the requests made during the setup, so Commands() begins with what the test
            // causes. No server will send a table state here, so the seat count is given to the
            // controller directly.
            client->sent.clear();
            controller->SetSeatCount(seats);
        }
    }
    // Frames with a little real time between them, for the network, until done or the bound.
    template<class Done>
    bool FramesUntil(Done done)
    {
        return gametest::FramesUntil(scope, done, 0.002);
    }
    ~AltScreen()
    {
        // Running tweens go first, before the objects they may be moving. The pool is then taken
        // out of the registry while its parent object, which belongs to the scope, still exists.
        GameKits::KillAllTweens();
        GameKits::PoolRegistry::Remove(chipPool);
        // Destroying a parent takes its children along. Node() lists the node before its label, so
        // the label is already gone when its turn comes, and the check skips it.
        for (const auto& go : loose)
            if (Game::IsAlive(go.Get()))
                api::Object::DestroyImmediate(go.Get());
    }
    // A copy would hold the same pool and objects, and both destructors would try to remove them.
    AltScreen(const AltScreen&) = delete;
    AltScreen& operator=(const AltScreen&) = delete;

    // Every object made here is kept in the loose list, which is what the destructor goes through.
    // One made directly with GameObject::New would be left behind.
    ScriptRef<api::GameObject> Object(const char* name)
    {
        ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew(name).Get());
        loose.push_back(go);
        return go;
    }
    // A node with a child text.
    ScriptRef<api::Component> Node(const char* name, const char* child = "Text")
    {
        ScriptRef<api::GameObject> node = Object(name);
        ScriptRef<api::GameObject> label = Object(child);
        label->AddComponent<api::UI::Text>();
        label->get_transform()->SetParent(node->get_transform().Get(), false);
        return node->get_transform();
    }
    ScriptRef<api::UI::Text> Label(const char* name) { return Object(name)->AddComponent<api::UI::Text>(); }
    // The one name serves both as the object's name and as the itemName that identifies the
    // choice. The toggle starts off, so no pre-action is chosen until a test ticks one.
    ScriptRef<Game::NamedToggleItem> Item(const char* name)
    {
        ScriptRef<api::Component> node = Node(name);
        ScriptRef<Game::NamedToggleItem> item = node->get_gameObject()->AddComponent<Game::NamedToggleItem>();
        item->itemName = ScriptStringNew(name);
        item->toggle = node->get_gameObject()->AddComponent<api::UI::Toggle>();
        item->toggle->set_isOn(false);
        return item;
    }
    ScriptRef<api::UI::Toggle> ToggleWithText(const char* name)
    {
        ScriptRef<api::Component> node = Node(name);
        ScriptRef<api::UI::Toggle> toggle = node->get_gameObject()->AddComponent<api::UI::Toggle>();
        toggle->set_isOn(false);
        return toggle;
    }

    // Runs in the constructor before the first frame, so the view has its elements by the time
    // frames run. Both seat lists are filled in step: index 0 holds seat 1 in each.
    void BuildView(int32_t seats)
    {
        view->balanceLabel = Label("Balance");
        view->numberLabel = Label("Number");
        view->infoLabel = Label("Info");
        view->noteLabel = Label("Note");
        view->countingAmountLabel = Label("Counting");
        view->messageNode = Node("Message");
        view->dealerButton = Object("Dealer")->get_transform();
        view->seatedNode = Object("Seated")->get_transform();
        view->myTurnNode = Object("MyTurn")->get_transform();
        view->preActionPanel = Object("PreActions")->get_transform();
        view->checkItem = Item("check");
        view->callItem = Item("callFixed");
        // These two nodes stand apart from the "checkFold" and "callAny" items in the list below.
        // In the built scene they are the same objects, so here a change to foldItem does not show
        // on the item.
        view->foldItem = Node("Fold");
        view->callAnyItem = Node("CallAny");
        // The names and their order match those of the built scene: check, checkFold, callAny,
        // callFixed.
        view->preActionItems = { view->checkItem, Item("checkFold"), Item("callAny"), view->callItem };
        view->extraNode = Object("Extra")->get_transform();
        // The label child takes its name from the shared literals instead of the default "Text",
        // so a lookup by that name finds it.
        view->firstActionButton = Node("First", lit::kChildButtonLabel);
        view->secondActionButton = Node("Second", lit::kChildButtonLabel);
        view->seatedInfoNode = Object("SeatedInfo")->get_transform();
        view->seatedBetNode = Object("SeatedBet")->get_transform();
        view->soundToggle = Object("Sound")->AddComponent<api::UI::Toggle>();
        view->callAmountLabel = Label("CallAmount");
        ScriptRef<Game::HandStrengthMeter> meter = Object("Meter")->AddComponent<Game::HandStrengthMeter>();
        meter->fillImage = Object("MeterFill")->AddComponent<api::UI::Image>();
        meter->nameLabel = Label("MeterName");
        view->handStrength = meter;
        view->autoRebuyToggles = { ToggleWithText("Rebuy1"), ToggleWithText("Rebuy2"), ToggleWithText("Rebuy3") };
        std::vector<ScriptRef<Game::ChipStack>> pots;
        // The pots share one name, so tests tell them apart by their index in potNodes.
        for (int i = 0; i < 3; ++i)
            pots.push_back(Stack("Pot"));
        view->potNodes = pots;
        std::vector<ScriptRef<api::Component>> buttons;
        std::vector<ScriptRef<Game::AltSeatView>> seatViews;
        // Seat numbers start at 1. With 0 seats both lists stay empty, and Seat() and Sit() must
        // not be called.
        for (int32_t n = 1; n <= seats; ++n)
        {
            ScriptRef<Game::AltEmptySeatButton> button = Object("EmptySeat")->AddComponent<Game::AltEmptySeatButton>();
            button->seatNumber = n;
            buttons.push_back(ScriptRef<api::Component>(button.Get()));
            seatViews.push_back(SeatView());
        }
        view->emptySeatButtons = buttons;
        view->seatViews = seatViews;
    }

    // Makes one seat with its elements as separate objects, not as children of the seat: hiding
    // the seat's object leaves their own active flags as they were. The deck must already exist,
    // because the card slots take it.
    ScriptRef<Game::AltSeatView> SeatView()
    {
        ScriptRef<Game::AltSeatView> seat = Object("Seat")->AddComponent<Game::AltSeatView>();
        seat->nameLabel = Label("Name");
        seat->chipsLabel = Label("Chips");
        seat->avatarImage = Object("Avatar")->AddComponent<api::UI::Image>();
        seat->winLabel = Label("Win");
        seat->winNode = Object("WinNode")->get_transform();
        ScriptRef<api::GameObject> ring = Object("Ring");
        ScriptRef<api::UI::Image> fill = ring->AddComponent<api::UI::Image>();
        // An image draws by its fill amount only when its type is Filled.
        fill->set_type(api::UI::Image::Type::Filled);
        seat->timerRing = ring->AddComponent<Game::FillBar>();
        seat->timerNode = Object("TimerNode")->get_transform();
        seat->statusNode = Node("Status");
        std::vector<ScriptRef<Game::CardView>> slots;
        for (int i = 0; i < 3; ++i)
        {
            ScriptRef<api::GameObject> go = Object("Card");
            go->AddComponent<api::UI::Image>();
            ScriptRef<Game::CardView> card = go->AddComponent<Game::CardView>();
            card->Construct();
            card->image = go->GetComponent<api::UI::Image>();
            card->cardSet = deck;
            // A slot starts hidden, so a card seen active in a test was shown by the code under
            // test.
            go->SetActive(false);
            slots.push_back(card);
        }
        seat->cardSlots = slots;
        seat->stickerImage = ScriptRef<api::UI::Graphic>(Object("Sticker")->AddComponent<api::UI::Image>().Get());
        seat->stickerLabel = Label("StickerName");
        seat->actionLabelNode = Node("Action");
        seat->betChips = Stack("Bet");
        seat->dealerAnchor = Object("DealerAnchor")->get_transform();
        return seat;
    }

    // A chip pile over the screen's chip pool.
    ScriptRef<Game::ChipStack> Stack(const char* name)
    {
        // Every pile gets its own chip template and container, while the chips come from the one
        // shared pool.
        ScriptRef<Game::ChipStack> stack = Object(name)->AddComponent<Game::ChipStack>();
        stack->Construct();
        ScriptRef<api::GameObject> prefab = Object("Chip");
        prefab->AddComponent<api::UI::Image>();
        // The template is hidden so that it does not count as a visible chip itself.
        prefab->SetActive(false);
        stack->chipPrefab = ScriptRef<api::Component>(prefab->get_transform().Get());
        stack->container = Object("Container")->get_transform();
        stack->poolName = ScriptStringNew("AltChips");
        // The element class is the runtime's single, matching the At<float> writes below. The
        // values run from the largest down, as in the built scene's piles.
        ScriptRef<ScriptArray> denominations = ScriptArrayNew(ScriptGetCorlibClasses().single, 2);
        denominations->At<float>(0) = 100.0f;
        denominations->At<float>(1) = 10.0f;
        stack->denominations = denominations;
        return stack;
    }

    // n counts from 1, so Seat(1) is seatViews[0]. It must lie between 1 and the number of seats
    // built.
    Game::AltSeatView* Seat(int32_t n) const { return view->seatViews[size_t(n) - 1].Get(); }
    // Seats a player on the model alone.
    void Sit(int32_t n, const std::string& name, double chips = 1000.0)
    {
        // Sends no request and raises no notification. The model must already have its seats,
        // which the constructor arranges through SetSeatCount() on the recording client.
        model->seats[size_t(n) - 1]->name = name;
        model->seats[size_t(n) - 1]->chips = chips;
        Seat(n)->get_gameObject()->SetActive(true);
    }
    // The args array of a notification: each value boxed (a double) or a string.
    static ScriptRef<ScriptArray> Args(std::initializer_list<double> values) { return Game::tableparts::BoxedArguments(values); }
    static ScriptRef<ScriptArray> TextArgs(const char* text)
    {
        ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
        // The array slot is a raw pointer, so Detach() leaves the string's reference with the slot
        // instead of dropping it at the end of the statement.
        args->At<ScriptObject*>(0u) = ScriptRef<ScriptObject>(ScriptStringNew(text).Get()).Detach();
        return args;
    }
    // Calls the controller directly and not through the hub, so the event itself does not pass the
    // recorder; what the controller sends out in response still can.
    void Notify(const char* name, ScriptArray* args = nullptr, ScriptObject* sender = nullptr)
    {
        controller->OnNotification(name, sender, args);
    }
    // Gives the commands in the order they were sent. A request without a command becomes an empty
    // string, so positions and count still match the sent list. The client must not be null.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const auto& request : client->sent)
            out.push_back(request->Command.value_or(""));
        return out;
    }
    void Frames(double seconds)
    {
        // Steps until the time is reached or passed: 0.05 s runs three frames, 0.06 s in all, and
        // zero runs none.
        for (double t = 0.0; t < seconds; t += 0.02)
            scope.Frame(0.02);
    }
};

// The class name of the script exception the call raises (its message after a colon); empty when
// it raises none.
template<class Call>
std::string FailureOf(Call&& call)
{
    // Only script exceptions are turned into text. Any other C++ exception passes through to the
    // test.
    try
    {
        call();
    }
    catch (const ScriptExceptionError& error)
    {
        // An error that carries no exception object yields "?", which keeps it distinct from the
        // empty string of a call that succeeded.
        const ScriptException* e = error.GetException().Get();
        return e == nullptr ? std::string("?") : e->m_Class->name + ": " + Game::CurrentFailureMessage();
    }
    return std::string();
}

// Takes the same ranges as the deck above, suits 1 to 4 and ranks 1 to 13, and returns a new
// entry, not the deck's own.
inline ScriptRef<Game::CardEntry> Card(int32_t suit, int32_t rank)
{
    return Game::CardEntry::New(suit, rank);
}
} // namespace altscreentest
