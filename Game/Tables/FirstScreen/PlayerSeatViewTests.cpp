// The first table's seat view: the card slots' guards (an index past the slots, the fold's
// lock until the cards are cleared), the cards shown over fewer or more slots, the fold flight,
// the action texts, the chips count-up, the chat bubble's time, and the turn timer's warning
// sound, once per timer and only on the local player's turn.
#include "Game/Tables/FirstScreen/PlayerSeatView.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/EditorMarks.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>
#include <limits>

namespace playerseatviewtests
{
using tablescreentest::TableScreen;
namespace api = OrvexEngine;

struct SeatFixture
{
    TableScreen screen{ false };
    Game::PlayerSeatView* seat = nullptr;
    GameKits::SpawnPool* pool = nullptr;

    // The seat is wired to no context, as the scene makes it: it finds the screen's on first use.
    explicit SeatFixture(int slots = 2)
    {
        seat = screen.scope.AddScript<Game::PlayerSeatView>(Game::PlayerSeatViewClass());
        // Folded cards fly to the fold target from the seat's pool.
        pool = GameKits::PoolRegistry::Create(screen.scope.MakeObject("FoldPool").Get(), GameLiterals::TableScreen::kPoolFoldCards);
        seat->foldTarget = screen.scope.MakeObject("FoldTarget")->get_transform();
        seat->foldTarget->set_position(api::Vector3(0.0f, 300.0f, 0.0f));
        seat->foldCardPrefab = screen.scope.MakeObject("FoldCard");
        seat->foldCardPrefab->SetActive(false);
        for (int i = 0; i < slots; ++i)
        {
            ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew("Card").Get());
            go->AddComponent<api::UI::Image>();
            ScriptRef<Game::CardView> view = go->AddComponent<Game::CardView>();
            view->image = go->GetComponent<api::UI::Image>();
            go->SetActive(false);
            seat->cardViews.push_back(view);
        }
    }
    // The slots' objects are not the scope's: they go before it.
    ~SeatFixture()
    {
        GameKits::PoolRegistry::Remove(pool);
        for (const auto& view : seat->cardViews)
            if (Game::IsAlive(view.Get()))
                api::Object::DestroyImmediate(view->get_gameObject().Get());
    }
    SeatFixture(const SeatFixture&) = delete;
    SeatFixture& operator=(const SeatFixture&) = delete;
    // "up", "down" or "off" for each slot.
    std::vector<std::string> Slots() const
    {
        std::vector<std::string> out;
        for (const auto& view : seat->cardViews)
            out.push_back(!view->get_gameObject()->get_activeSelf() ? "off" : view->GetHidden() ? "down" : "up");
        return out;
    }
};

ScriptRef<Game::CardEntry> Card(int32_t suit, int32_t rank)
{
    return Game::CardEntry::New(suit, rank);
}

TEST(PlayerSeatView, ASlotPastTheSeatsSlotsWarnsAndChangesNothing)
{
    SeatFixture f;
    LogCapture log;
    f.seat->SetCardAt(5, Card(1, 2).Get());
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "off", "off" }));
    f.seat->SetCardAt(1, Card(1, 2).Get());
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "off", "up" }));
}

// The scene's references are script fields in their order, each group's first under its
// inspector heading, and a copy of the seat keeps them.
TEST(PlayerSeatView, TheScenesReferencesAreFieldsInOrderUnderTheirHeadings)
{
    SeatFixture f;
    ScriptClass* klass = Game::PlayerSeatViewClass();
    const std::vector<std::pair<const char*, const char*>> fields = {
        { "nameLabel", "Player Info" }, { "chipsLabel", nullptr },    { "avatarImage", nullptr },  { "avatarFrame", nullptr },
        { "resultLabel", "Winner" },    { "resultRoot", nullptr },    { "timerRing", "Timer" },    { "timerRoot", nullptr },
        { "infoRoot", "Cards" },        { "chipAnchor", nullptr },    { "cardViews", nullptr },    { "foldTarget", nullptr },
        { "foldCardPrefab", nullptr },  { "poolName", nullptr },      { "bubble", "Bubble Message" }, { "bubbleLabel", nullptr },
        { "floatingText", "Actions" },  { "betFrom", "Chips" },       { "betTo", nullptr },        { "betStack", nullptr },
        { "stickerObject", "Sticker" }, { "dealerAnchor", nullptr },
    };
    int32_t lastOffset = -1;
    for (const auto& [name, header] : fields)
    {
        SCOPED_TRACE(name);
        ScriptField* field = ScriptClassGetField(klass, name);
        ASSERT_NE(field, nullptr);
        EXPECT_GT(field->offset, lastOffset) << "declared in the seat's order";
        lastOffset = field->offset;
        ScriptRef<ScriptArray> headings = ScriptFieldGetCustomAttributes(field, api::ScriptClassOf<api::HeaderAttribute>());
        const size_t count = headings ? ScriptArrayLength(headings.Get()) : 0;
        ASSERT_EQ(count, header != nullptr ? 1u : 0u);
        if (header != nullptr)
        {
            EXPECT_EQ(ScriptStringToUtf8(headings->At<api::HeaderAttribute*>(0)->header.Get()), header);
        }
    }
    f.seat->avatarImage = f.screen.scope.MakeObject("Avatar")->AddComponent<api::UI::Image>();
    f.seat->avatarFrame = f.screen.scope.MakeObject("Frame")->AddComponent<api::UI::Image>();
    f.seat->timerRing = f.screen.scope.MakeObject("Ring")->AddComponent<Game::FillBar>();
    f.seat->betStack = f.screen.scope.MakeObject("Bet")->AddComponent<Game::ChipStack>();
    ScriptRef<api::Object> copy = api::Object::Instantiate(f.seat->get_gameObject().Get());
    ScriptRef<Game::PlayerSeatView> copied = static_cast<api::GameObject*>(copy.Get())->GetComponent<Game::PlayerSeatView>();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->avatarImage.Get(), f.seat->avatarImage.Get());
    EXPECT_EQ(copied->avatarFrame.Get(), f.seat->avatarFrame.Get());
    EXPECT_EQ(copied->timerRing.Get(), f.seat->timerRing.Get());
    EXPECT_EQ(copied->betStack.Get(), f.seat->betStack.Get());
    ASSERT_EQ(copied->cardViews.size(), 2u) << "the card slots are saved with the seat";
    EXPECT_EQ(copied->cardViews[1].Get(), f.seat->cardViews[1].Get());
    api::Object::DestroyImmediate(copy.Get());
}

// The deal takes the first face-down slot from the next index on: a face-up slot is passed
// over, but a gone slot stops the deal rather than the card landing in a later slot.
TEST(PlayerSeatView, ADealTakesTheFirstFaceDownSlotAndStopsAtAGoneOne)
{
    struct Case
    {
        const char* name;
        bool faceUpFirst;   // slot 1 already shows a card
        bool slotOneGone;   // slot 1's object is destroyed
        const char* slot2;  // after the second deal
        int32_t next;       // nextCardIndex after it
    };
    const Case cases[] = {
        { "a face-up slot is passed over", true, false, "up", 2 },
        { "a gone slot stops the deal", false, true, "off", 1 },
        { "a gone slot that showed a card still stops the deal", true, true, "off", 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SeatFixture f(3);
        f.seat->RevealNextCard(Card(1, 2).Get());
        if (c.faceUpFirst)
            f.seat->cardViews[1]->SetHidden(false);
        if (c.slotOneGone)
            api::Object::DestroyImmediate(f.seat->cardViews[1]->get_gameObject().Get());
        f.seat->RevealNextCard(Card(1, 3).Get());
        Game::CardView* last = f.seat->cardViews[2].Get();
        EXPECT_EQ(!last->get_gameObject()->get_activeSelf() ? "off" : last->GetHidden() ? "down" : "up", std::string(c.slot2));
        EXPECT_EQ(f.seat->nextCardIndex, c.next);
    }
}

TEST(PlayerSeatView, AfterAFoldNoCardOperationChangesTheSlotsUntilTheyAreCleared)
{
    SeatFixture f;
    f.seat->RevealNextCard(nullptr);
    f.seat->RevealNextCard(nullptr);
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "down", "down" }));
    f.seat->FoldCards(false);
    f.screen.scope.Frames(10, 0.02);
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "off", "off" }));
    f.seat->RevealNextCard(Card(2, 5).Get());
    f.seat->SetCardAt(0, Card(2, 5).Get());
    f.seat->ShowCards(f.seat->cardViews, { Card(2, 5), Card(3, 6) }, false);
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "off", "off" }));
    f.seat->ClearCards();
    f.seat->RevealNextCard(Card(2, 5).Get());
    EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "up", "off" }));
}

TEST(PlayerSeatView, ShownCardsFillTheSlotsTheyReachAndHideTheRest)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> ranks; // of cards of suit 1, made once the runtime runs
        std::vector<std::string> slots;
    };
    const Case cases[] = {
        { "three cards on two slots", { 2, 3, 4 }, { "up", "up" } },
        { "one card on two slots", { 2 }, { "up", "off" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SeatFixture f;
        for (const auto& view : f.seat->cardViews)
            view->get_gameObject()->SetActive(true);
        std::vector<ScriptRef<Game::CardEntry>> cards;
        for (int32_t rank : c.ranks)
            cards.push_back(Card(1, rank));
        f.seat->ShowCards(f.seat->cardViews, cards, false);
        EXPECT_EQ(f.Slots(), c.slots);
    }
}

// The model the warning asks comes from the screen's context, which the seat finds itself.
TEST(PlayerSeatView, TheTimersWarningSoundsOncePerTimerAndOnlyOnTheLocalTurn)
{
    for (const bool localTurn : { true, false })
    {
        SCOPED_TRACE(localTurn ? "local turn" : "another player's turn");
        SeatFixture f;
        f.screen.Seats(2, { "erin", "dana" });
        f.screen.model->seats[1]->acting = localTurn;
        ScriptRef<api::GameObject> ring = api::GameObject::New(ScriptStringNew("Ring").Get());
        ScriptRef<api::UI::Image> fill = ring->AddComponent<api::UI::Image>();
        fill->set_type(api::UI::Image::Type::Filled);
        f.seat->timerRing = ring->AddComponent<Game::FillBar>();
        Game::SoundController* sound = Game::SoundController::GetInstance();
        for (int timer = 0; timer < 2; ++timer)
        {
            const int32_t before = sound->played;
            f.seat->StartTimer(1.0f);
            float fillAtWarning = -1.0f;
            for (int i = 0; i < 80 && fillAtWarning < 0.0f && f.seat->timerRing->GetFill() > 0.0f; ++i)
            {
                const float previous = f.seat->timerRing->GetFill();
                f.screen.scope.Frame(0.02);
                if (sound->played != before)
                {
                    fillAtWarning = f.seat->timerRing->GetFill();
                    EXPECT_GT(previous, 0.32f);
                }
            }
            f.screen.scope.Frames(60, 0.02);
            EXPECT_EQ(sound->played - before, localTurn ? 1 : 0);
            if (localTurn)
            {
                EXPECT_LE(fillAtWarning, 0.32f);
                EXPECT_EQ(sound->lastSound, 0);
            }
            f.seat->StopTimer();
        }
        f.seat->timerRing = nullptr;
        api::Object::DestroyImmediate(ring.Get());
    }
}
// The timer's label counts the turn's whole seconds down with the ring, each with its unit ("3s":
// a bare figure by the avatar meant nothing to the player): the full length at the
// start, rounded up between, empty once the timer is stopped (its tween completed).
TEST(PlayerSeatView, TheTimersLabelCountsTheTurnsSecondsDown)
{
    SeatFixture f;
    // The game's text for the seconds (Content/Text/Localization.csv).
    const gametest::LoadedTexts texts(std::string(GameLiterals::TableScreen::kLocTurnSeconds) + ",{0}s\n");
    ScriptRef<api::GameObject> ring = api::GameObject::New(ScriptStringNew("Ring").Get());
    ScriptRef<api::UI::Image> fill = ring->AddComponent<api::UI::Image>();
    fill->set_type(api::UI::Image::Type::Filled);
    f.seat->timerRing = ring->AddComponent<Game::FillBar>();
    ScriptRef<api::GameObject> label = api::GameObject::New(ScriptStringNew("Seconds").Get());
    f.seat->timerLabel = label->AddComponent<api::UI::Text>();
    auto shown = [&] { return gametest::Utf8(f.seat->timerLabel->get_text().Get()); };
    f.seat->StartTimer(3.0f);
    f.screen.scope.Frame(0.05);
    EXPECT_EQ(shown(), "3s");
    f.screen.scope.Frames(25, 0.05); // 1.3 s in
    EXPECT_EQ(shown(), "2s");
    f.screen.scope.Frames(20, 0.05); // 2.3 s in
    EXPECT_EQ(shown(), "1s");
    f.seat->StopTimer();
    EXPECT_EQ(shown(), "");
    // A turn longer than the texts the view keeps writes its seconds as it reaches them; a turn of
    // no number (a server's bad value) keeps none and counts nothing down.
    f.seat->StartTimer(700.0f);
    f.screen.scope.Frame(0.05);
    EXPECT_EQ(shown(), "700s");
    f.seat->StopTimer();
    f.seat->StartTimer(std::numeric_limits<float>::quiet_NaN());
    f.screen.scope.Frame(0.05);
    EXPECT_TRUE(shown().empty() || shown() == "0s") << shown();
    f.seat->StopTimer();
    f.seat->timerRing = nullptr;
    f.seat->timerLabel = nullptr;
    api::Object::DestroyImmediate(ring.Get());
    api::Object::DestroyImmediate(label.Get());
}

TEST(PlayerSeatView, AFoldGreysTheLocalPlayersCardsAndFliesAnOpponentsOneAfterAnother)
{
    for (const bool local : { true, false })
    {
        SCOPED_TRACE(local ? "the local player" : "an opponent");
        SeatFixture f;
        for (const auto& view : f.seat->cardViews)
        {
            view->get_gameObject()->SetActive(true);
            view->SetHidden(false);
        }
        f.seat->FoldCards(local);
        if (local)
        {
            EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "up", "up" }));
            for (const auto& view : f.seat->cardViews)
                EXPECT_EQ(view->image->get_color(), Game::GlobalSettings::dimColour);
            EXPECT_EQ(f.pool->instances.size(), 0u);
            continue;
        }
        // The first card flies at once, the second 0.1 s later.
        EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "off", "up" }));
        EXPECT_EQ(f.pool->SpawnedCount(), 1u);
        f.screen.scope.Frames(3, 0.02);
        EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "off", "up" }));
        f.screen.scope.Frames(4, 0.02);
        EXPECT_EQ(f.Slots(), (std::vector<std::string>{ "off", "off" }));
        EXPECT_EQ(f.pool->instances.size(), 2u);
        f.screen.scope.Frames(40, 0.02);
        EXPECT_EQ(f.pool->SpawnedCount(), 0u); // both flights landed and went back to the pool
    }
}

TEST(PlayerSeatView, ActionTextsFloatUpOnlyForSeatStatusesAndRestartOnANewOne)
{
    SeatFixture f;
    ScriptRef<api::GameObject> floating = f.screen.scope.MakeObject("Floating");
    floating->AddComponent<api::UI::Text>();
    floating->SetActive(false);
    f.seat->floatingText = floating->get_transform();
    for (int32_t status : { 3, 13, 0 })
    {
        f.seat->ShowActionText(status);
        EXPECT_FALSE(floating->get_activeSelf());
    }
    f.seat->ShowActionText(12);
    EXPECT_TRUE(floating->get_activeSelf());
    EXPECT_NE(scriptapitest::Utf8(floating->GetComponent<api::UI::Text>()->get_text()).find(GameLiterals::TableScreen::kLabelStyleFold), std::string::npos);
    f.screen.scope.Frames(40, 0.02);
    EXPECT_LT(floating->get_transform()->get_localScale().x, 2.0f);
    f.seat->ShowActionText(9);
    EXPECT_FLOAT_EQ(floating->get_transform()->get_localScale().x, 2.3f);
    f.screen.scope.Frames(110, 0.02); // settled after 1 s, gone 1 s later
    EXPECT_FLOAT_EQ(floating->get_transform()->get_localScale().x, 0.0f);
}

TEST(PlayerSeatView, AnimatedChipsStartFromZeroOnAnUnreadableLabelAndCountToTheAmount)
{
    SeatFixture f;
    f.seat->chipsLabel = f.screen.scope.MakeObject("Chips")->AddComponent<api::UI::Text>();
    f.seat->SetChipsText("sitting");
    f.seat->ShowChips(true, nullptr, 500);
    EXPECT_EQ(f.seat->GetChipsText(), GameLiterals::TableScreen::kTextZeroAmount);
    f.screen.scope.Frames(3, 0.02);
    const double midway = Game::GameUtility::ParseNumber(f.seat->GetChipsText());
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 500.0);
    f.screen.scope.Frames(20, 0.02);
    EXPECT_EQ(f.seat->GetChipsText(), "500");
    f.seat->ShowChips(false, [](double v) { return "$" + std::to_string(int(v)); }, 1200);
    EXPECT_EQ(f.seat->GetChipsText(), "$1200");
}

TEST(PlayerSeatView, TheChatBubbleStaysUpForItsFourSeconds)
{
    SeatFixture f;
    ScriptRef<api::GameObject> bubble = f.screen.scope.MakeObject("Bubble");
    f.seat->bubble = bubble->AddComponent<api::UI::Image>();
    f.seat->bubbleLabel = f.screen.scope.MakeObject("Said")->AddComponent<api::UI::Text>();
    bubble->SetActive(false);
    f.seat->ShowChat("hello");
    EXPECT_TRUE(bubble->get_activeSelf());
    EXPECT_EQ(scriptapitest::Utf8(f.seat->bubbleLabel->get_text()), "hello");
    f.screen.scope.Frames(200, 0.02); // 4 s
    EXPECT_TRUE(bubble->get_activeSelf());
    f.screen.scope.Frames(15, 0.02);
    EXPECT_FALSE(bubble->get_activeSelf());
    EXPECT_EQ(scriptapitest::Utf8(f.seat->bubbleLabel->get_text()), "");
}
} // namespace playerseatviewtests
