// Chip piles: the split of an amount into chips, the plain count, the sprite sets, the amount
// animation over the object pool, and the amount label counting after it.
#include "Game/UIFramework/CardsAndChips/AmountLabel.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"

#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <limits>

namespace chipstacktests
{
using namespace gametest;
using OrvexEngine::Vector3;
using Counts = std::map<int32_t, int32_t>;

// Kills tweens on both sides of a test. The derived destructor runs before the GameScope base is
// torn down, so a flight still running is stopped while its objects exist and none carries over
// into the next test.
struct ChipScope : GameScope
{
    ChipScope() { GameKits::KillAllTweens(); }
    ~ChipScope() { GameKits::KillAllTweens(); }
};

// A pile and the amount label that follows it in format A, the label's text on an inactive object
// of its own: no canvas is needed to hold its string.
struct CountedPile
{
    ScriptRef<Game::ChipStack> stack;
    // The object the label component sits on. Its active state is what the tests read as shown or
    // hidden.
    ScriptRef<OrvexEngine::GameObject> labelObject;
    ScriptRef<Game::AmountLabel> label;
};
// The label is wired up before any frame runs. Both callers then run one frame before they raise
// amountShown. The pile gets no pool and no denominations, so the tests raise the event by hand
// rather than calling SetAmount.
CountedPile MakeCountedPile(ChipScope& scope)
{
    CountedPile pile;
    pile.stack = scope.MakeObject("Pile")->AddComponent<Game::ChipStack>();
    pile.labelObject = scope.MakeObject("Label");
    pile.label = pile.labelObject->AddComponent<Game::AmountLabel>();
    pile.label->stack = pile.stack;
    ScriptRef<OrvexEngine::GameObject> textObject = scope.MakeObject("LabelText");
    // Switched off before the Text is added, so the component never wakes on an active object.
    textObject->SetActive(false);
    pile.label->label = textObject->AddComponent<OrvexEngine::UI::Text>();
    pile.label->useFormatA = true;
    return pile;
}

// Builds the Single[] that ChipStack::denominations expects, sized exactly to the values and
// filled in their order, so a position in the braces is the denomination index.
ScriptRef<ScriptArray> Floats(std::initializer_list<float> values)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().single, values.size());
    size_t i = 0;
    for (float value : values)
        array->At<float>(i++) = value;
    return array;
}
} // namespace chipstacktests

using namespace chipstacktests;

// The first case traced: 137 gives one 100 (37 left, 4 chips still allowed), one 25 (12 left, 3
// allowed) and two 5s (2 left, 1 allowed), so of the two 1s only one fits. What the cap cuts off,
// or what no denomination divides, is simply not shown: 160 over 100 and 25 leaves 10.
TEST(Chips, SplitIntoChipsWalksTheDenominationsUpToTheCap)
{
    // The smallest positive float, which is also what a denomination of 0 or below counts as. An
    // amount of 0 must still give no entry for it.
    const float smallest = std::numeric_limits<float>::denorm_min();
    const struct
    {
        const char* what;
        std::vector<float> denominations;
        int32_t cap;
        double amount;
        // Keyed by denomination index, not by value. An index left out means no entry at all,
        // which differs from an entry of 0: a cap of 0 expects the latter, a negative cap the
        // former.
        Counts expected;
    } cases[] = {
        { "the last count is cut to what is still allowed", { 100, 25, 5, 1 }, 5, 137, { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 1 } } },
        { "the first denomination fills the cap", { 100, 25, 5, 1 }, 5, 1000, { { 0, 5 } } },
        { "two denominations below the cap", { 100, 25 }, 5, 160, { { 0, 1 }, { 1, 2 } } },
        { "no entry for a zero count", { 100, 25 }, 5, 30, { { 1, 1 } } },
        { "cents on the last denomination, capped", { 1, 0.01f }, 5, 0.5, { { 1, 5 } } },
        { "a zero denomination never divides by zero", { 0 }, 5, 10, { { 0, 5 } } },
        { "a negative denomination counts as the smallest value", { -3, 1 }, 7, 2, { { 0, 7 } } },
        { "a huge amount neither overflows nor wraps", { 1, 1 }, std::numeric_limits<int32_t>::max(), 1e30, { { 0, std::numeric_limits<int32_t>::max() } } },
        { "a negative amount", { 100, 25 }, 5, -40, {} },
        { "a NaN amount", { 100, 25 }, 5, std::numeric_limits<double>::quiet_NaN(), {} },
        { "no denominations", {}, 5, 100, {} },
        { "the smallest value alone", { smallest }, 5, 0.0, {} },
        { "a cap of 0 keeps the first count at 0", { 100, 25 }, 0, 160, { { 0, 0 } } },
        { "a negative cap drops the count it would make negative", { 100, 25 }, -2, 160, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Game::SplitIntoChips(c.denominations, c.cap, c.amount), c.expected) << c.what;
}

// Contrasts the two walks on the same amounts: for 30 the plain count keeps a 0 for the 100, while
// the split leaves that index out.
TEST(Chips, CountChipsKeepsZerosAndGuardsNothingButTheRange)
{
    EXPECT_EQ(Game::CountChips({ 100, 25 }, 30), (std::vector<int32_t>{ 0, 1 }));
    EXPECT_EQ(Game::SplitIntoChips({ 100, 25 }, 5, 30), (Counts{ { 1, 1 } }));
    // Six chips, one more than the cap of 5 lets through for the same amount in the split test.
    EXPECT_EQ(Game::CountChips({ 100, 25, 5, 1 }, 137), (std::vector<int32_t>{ 1, 1, 2, 2 })) << "no cap";
    EXPECT_TRUE(Game::CountChips({}, 10).empty());
    // Ten divided by zero is infinite in floating point, and the count expected for it is the
    // largest 32-bit value. The denomination after it gets 0.
    EXPECT_EQ(Game::CountChips({ 0, 1 }, 10), (std::vector<int32_t>{ std::numeric_limits<int32_t>::max(), 0 })) << "a zero denomination saturates";
}

TEST(Chips, SpriteSetApplyClearsThePictureOutsideTheList)
{
    ChipScope scope;
    ScriptRef<OrvexEngine::GameObject> go = scope.MakeObject("Chip");
    go->SetActive(false); // a chip waiting in its pool: no canvas needed for its image
    ScriptRef<OrvexEngine::UI::Image> image = go->AddComponent<OrvexEngine::UI::Image>();
    ScriptRef<Game::SpriteSetImage> chip = go->AddComponent<Game::SpriteSetImage>();
    ScriptRef<Game::SpriteSet> set = go->AddComponent<Game::SpriteSet>();
    // Managed pictures that count as live (they borrow a live object's native for the test):
    // the image only stores them while its object is inactive.
    ScriptRef<OrvexEngine::GameObject> anchor = scope.MakeObject("Anchor");
    // Two entries make 0 and 1 the valid indices, and 2 the first one past the end.
    ScriptRef<ScriptArray> sprites = ScriptArrayNew(OrvexEngine::ScriptClassOf<OrvexEngine::Sprite>(), 2);
    for (size_t i = 0; i < 2; ++i)
    {
        ScriptRef<OrvexEngine::Sprite> sprite = OrvexEngine::NewScriptObject<OrvexEngine::Sprite>();
        sprite->m_CachedPtr = static_cast<::Object*>(anchor->get_nativeObject());
        // The array slot holds a bare pointer, and the local reference ends with this loop pass.
        // The extra reference keeps the sprite alive for the slot.
        sprite->Retain();
        sprites->At<ScriptObject*>(i) = sprite.Get();
    }
    set->sprites = sprites;
    chip->spriteSet = set;
    // Valid and invalid indices alternate, so each invalid one finds a picture already set. An
    // Apply that merely ignored a bad index would leave that picture in place and fail.
    const struct
    {
        int32_t index;
        bool shown;
    } cases[] = { { 1, true }, { -1, false }, { 0, true }, { 2, false } };
    for (const auto& c : cases)
    {
        chip->SetIndex(c.index);
        ScriptObject* expected = c.shown ? sprites->At<ScriptObject*>(size_t(c.index)) : nullptr;
        EXPECT_EQ(static_cast<ScriptObject*>(image->get_sprite().Get()), expected) << "index " << c.index;
    }
    // The test never fills chip->image, so the image can only have come from the lookup on the
    // chip's object.
    EXPECT_EQ(chip->GetImage(), image.Get()) << "found on the chip's own object";
    const int32_t drawn = chip->RandomIndex();
    EXPECT_TRUE(drawn == 0 || drawn == 1);
    // Undoes the borrowing before the scope ends: the image lets go of its sprite first, then each
    // sprite drops the native pointer that belongs to the anchor.
    image->set_sprite(nullptr);
    for (size_t i = 0; i < 2; ++i)
        static_cast<OrvexEngine::Sprite*>(sprites->At<ScriptObject*>(i))->m_CachedPtr = nullptr;
}

// Runs the whole path: an amount is split, chips are taken from the pool, they fly to the
// container and the listener is told. The later steps reuse the same pile, so their pool counts
// depend on the chips left by the earlier ones.
TEST(Chips, TheAmountAnimationPilesPooledChipsThenTellsTheLabel)
{
    ChipScope scope;
    ScriptRef<OrvexEngine::GameObject> pools = scope.MakeObject("Pools");
    ScriptRef<OrvexEngine::GameObject> prefab = scope.MakeObject("ChipPrefab");
    prefab->SetActive(false);
    // The name must match the pile's poolName below, since that string is the only link between
    // the two.
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Create(pools.Get(), "table-chips");
    ScriptRef<OrvexEngine::GameObject> pile = scope.MakeObject("Pile");
    ScriptRef<OrvexEngine::GameObject> container = scope.MakeObject("Container");
    // Off the origin, so that a landing x of 10 shows that the chips follow the container and not
    // the pile's own object.
    container->get_transform()->set_position(Vector3(10, 0, 0));
    ScriptRef<Game::ChipStack> stack = pile->AddComponent<Game::ChipStack>();
    stack->chipPrefab = ScriptRef<OrvexEngine::Component>(prefab->get_transform().Get());
    stack->container = container->get_transform();
    stack->poolName = ScriptStringNew("table-chips");
    // Each chip sits 2 above the one below it, so three chips are expected at heights 0, 2 and 4.
    stack->stackOffset = OrvexEngine::Vector2(0.0f, 2.0f);
    stack->denominations = Floats({ 100, 25 });
    std::vector<double> shown;
    stack->amountShown.Add([&](double amount) { shown.push_back(amount); });

    // Not forced, yet it runs, because 160 differs from the amount the pile starts with. The chips
    // are counted before any frame has passed: they leave the pool within the call itself.
    stack->SetAmount(false, 160);
    EXPECT_EQ(pool->SpawnedCount(), 3u) << "one chip of 100 and two of 25";
    EXPECT_EQ(stack->Amount(), 160);
    // Sixty frames of 0.02 make 1.2 seconds, enough for the flights to land and the amount to be
    // shown.
    scope.Frames(60, 0.02);
    ASSERT_EQ(shown, std::vector<double>{ 160 });
    // Asserted rather than expected, since the loop below reads the children by index.
    ASSERT_EQ(container->get_transform()->get_childCount(), 3);
    for (int32_t p = 0; p < 3; ++p)
    {
        const Vector3 at = container->get_transform()->GetChild(p)->get_position();
        EXPECT_NEAR(at.y, 2.0f * float(p), 1e-3f) << "chip " << p << " sits on the pile";
        EXPECT_NEAR(at.x, 10.0f, 1e-3f);
    }

    stack->SetAmount(false, 160);
    scope.Frames(60, 0.02);
    EXPECT_EQ(shown.size(), 1u) << "the same amount starts nothing";
    // 25 needs a single chip. With three out before, one stays out and two go back; the counts
    // still add up to three, so no further chip was made.
    stack->SetAmount(true, 25);
    scope.Frames(60, 0.02);
    EXPECT_EQ(shown.back(), 25);
    EXPECT_EQ(pool->SpawnedCount(), 1u) << "the chips not needed go back to the pool";
    EXPECT_EQ(pool->DespawnedCount(), 2u);

    // Done last, because from here on the pile can no longer reach its own pool.
    stack->poolName = ScriptStringNew("no such pool");
    const auto raised = bindingstest::Catch([&] { stack->Pool(); });
    EXPECT_EQ(raised.className, "System.Collections.Generic.KeyNotFoundException");
}

// Drives the label without chips: the amount is set and the event raised by hand, so only the
// label's reaction is tested.
TEST(Chips, TheAmountLabelCountsUpAndHidesAtZero)
{
    ChipScope scope;
    const CountedPile pile = MakeCountedPile(scope);
    Game::ChipStack* stack = pile.stack.Get();
    Game::AmountLabel* label = pile.label.Get();
    OrvexEngine::GameObject* labelObject = pile.labelObject.Get();
    scope.Frames(1, 0.02);
    EXPECT_FALSE(labelObject->get_activeSelf()) << "hidden after set-up";
    EXPECT_EQ(stack->amountShown.Count(), 1u);

    stack->amount = 1500;
    stack->amountShown.Invoke(1500);
    // A tenth of a second in, the count is still under way and the label must already be visible.
    // The 40 frames after it let the count finish.
    scope.Frames(5, 0.02);
    EXPECT_TRUE(labelObject->get_activeSelf()) << "visible while counting to a positive amount";
    scope.Frames(40, 0.02);
    EXPECT_EQ(Utf8(label->label->get_text()), "1,500");

    stack->amount = 0;
    stack->amountShown.Invoke(0);
    // The hiding is checked together with the final "0", since the label may go only once the
    // count has reached it.
    scope.Frames(40, 0.02);
    EXPECT_EQ(Utf8(label->label->get_text()), "0");
    EXPECT_FALSE(labelObject->get_activeSelf()) << "hidden at the end of the count to 0";

    // The other format: two rounded decimals and no thousands separator, unlike the "1,500" above.
    EXPECT_EQ(Game::FormatAmount(12345.678, false), "12345.68");
    // Read directly, a text that is no number raises. The count itself must not pass that on, as
    // the next test checks.
    label->label->set_text(ScriptStringNew("x").Get());
    EXPECT_EQ(bindingstest::Catch([&] { label->ShownValue(); }).className, "System.FormatException");
}

// The count starts from the figure the label's text gives in any number style of the game's
// culture; only a text that is no number at all starts from the start text "0".
TEST(Chips, TheAmountLabelCountsFromTheFigureItsTextGivesInAnyNumberStyle)
{
    const struct
    {
        const char* text;
        const char* first; // the text after the count's first step (the start figure in format A)
    } cases[] = {
        { "1,000", "1,000" },
        { "(5)", "-5" },
        { " 7 ", "7" },
        { "5-", "-5" },
        { "\u00A45", "5" }, // the game's culture's currency sign
        { "$5", "0" },        // another culture's sign: no number here
        { "12abc", "0" },
        { "", "0" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A fresh scope for each text, so no count begun from the previous text can still be
        // running.
        ChipScope scope;
        const CountedPile pile = MakeCountedPile(scope);
        Game::ChipStack* stack = pile.stack.Get();
        Game::AmountLabel* label = pile.label.Get();
        // Without this the label is hidden after set-up, as the test before shows.
        label->alwaysShow = true;
        scope.Frames(1, 0.02);
        label->label->set_text(ScriptStringNew(c.text).Get());

        stack->amount = 2000;
        const auto raised = bindingstest::Catch([&] {
            stack->amountShown.Invoke(2000);
            // A frame of zero length lets the count take its first step without moving on, so the
            // text shows the start figure itself.
            scope.Frames(1, 0.0);
        });
        EXPECT_TRUE(raised.className.empty()) << raised.className;
        EXPECT_EQ(Utf8(label->label->get_text()), c.first);
        // Whatever figure it started from, the count must end on the same amount.
        scope.Frames(40, 0.02);
        EXPECT_EQ(Utf8(label->label->get_text()), "2,000");
    }
}

// A plain flight leaves its chips on the pile; an away flight gives its chip back on landing. The
// pool's spawned count tells the two apart, going 2, 3, 2 and then 0 after clearing.
TEST(Chips, FlightsMoveChipsOntoAPileAndAwayFlightsReturnThem)
{
    ChipScope scope;
    ScriptRef<OrvexEngine::GameObject> pools = scope.MakeObject("Pools");
    ScriptRef<OrvexEngine::GameObject> prefab = scope.MakeObject("ChipPrefab");
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Create(pools.Get(), "flight-chips");
    ScriptRef<OrvexEngine::GameObject> pile = scope.MakeObject("Pile");
    ScriptRef<OrvexEngine::GameObject> container = scope.MakeObject("Container");
    ScriptRef<OrvexEngine::GameObject> from = scope.MakeObject("From");
    ScriptRef<OrvexEngine::GameObject> to = scope.MakeObject("To");
    from->get_transform()->set_position(Vector3(-5, 0, 0));
    // The container stays where it was made while the target is at x 5, so the landing position
    // shows that the chips went to the target, even though they become the container's children.
    to->get_transform()->set_position(Vector3(5, 1, 0));
    ScriptRef<Game::ChipStack> stack = pile->AddComponent<Game::ChipStack>();
    stack->chipPrefab = ScriptRef<OrvexEngine::Component>(prefab->get_transform().Get());
    stack->container = container->get_transform();
    stack->poolName = ScriptStringNew("flight-chips");
    stack->stackOffset = OrvexEngine::Vector2(0.0f, 0.5f);

    Game::ChipStack::FlyChips(stack.Get(), from->get_transform().Get(), to->get_transform().Get(), 2, 0.0);
    scope.Frames(60, 0.02);
    ASSERT_EQ(container->get_transform()->get_childCount(), 2);
    EXPECT_NEAR(container->get_transform()->GetChild(0)->get_position().x, 5.0f, 1e-3f);
    const float y0 = container->get_transform()->GetChild(0)->get_position().y;
    const float y1 = container->get_transform()->GetChild(1)->get_position().y;
    EXPECT_NEAR(y1 - y0, 0.5f, 1e-3f) << "the second lands one step above the first";
    // Just a lower bound: the test fixes the step between chips, not how far above the target the
    // first one lies.
    EXPECT_GE(y0, 1.0f) << "above the target point";
    EXPECT_EQ(pool->SpawnedCount(), 2u) << "a plain flight keeps its chips";

    Game::ChipStack::FlyChipsAway(stack.Get(), from->get_transform().Get(), to->get_transform().Get(), 1, 0.0);
    // Read before any frame runs, while the chip is still on its way and so counted as out.
    EXPECT_EQ(pool->SpawnedCount(), 3u);
    scope.Frames(60, 0.02);
    EXPECT_EQ(pool->SpawnedCount(), 2u) << "the away flight's chip went back on arrival";

    Game::ChipStack::ClearChips(stack.Get());
    // The count is read after 0.6 seconds of frames, so the chips need not be back the moment
    // ClearChips returns.
    scope.Frames(30, 0.02);
    EXPECT_EQ(pool->SpawnedCount(), 0u) << "clearing despawns every chip of the pile";
}
