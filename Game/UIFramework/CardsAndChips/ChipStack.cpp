/*
 * Splits an amount of money into chips by denomination and shows them as a pile of pooled objects
 * that tweens move and fade. SetAmount starts a coroutine that splits the value, reuses the chips
 * already active in the container, spawns the shortfall, returns the surplus to the pool and then
 * tells the amountShown listeners. The static fly, clear and return functions work on the same
 * container and pool, so they act on the same chips as the pile. A chip's look comes from its
 * denomination index, which SpriteSetImage passes to its SpriteSet to pick a sprite.
 * RegisterChipClasses makes these types and their fields known to the script host.
 */
#include "Game/UIFramework/CardsAndChips/ChipStack.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Mathf.h"
#include "UI/Core/Graphic.h"
#include "UI/Graphics/Image.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace Game
{
using OrvexEngine::Object;
using OrvexEngine::Transform;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;

namespace
{
// Lower bound for a denomination, so that SplitIntoChips never divides by zero or by a negative
// value.
constexpr float kSmallestPositive = std::numeric_limits<float>::denorm_min();

// A count as a 32-bit integer: truncated, never negative, never past the 32-bit range.
int32_t CountOf(float n)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up as 0.
    if (!(n >= 1.0f))
        return 0;
    // The largest float below 2^31. Everything smaller fits the cast, and infinity is caught here
    // too; converting a float outside the integer's range is undefined.
    if (n >= 2147483520.0f)
        return std::numeric_limits<int32_t>::max();
    return int32_t(n);
}

// One step of the walk: the count of denomination i and the rest of the amount.
float StepCount(double& amount, float v, bool last)
{
    if (!(amount > 0.0))
        amount = 0.0; // also a NaN amount
    float n = float(std::floor(amount / double(v)));
    // On the last denomination an amount below 1 is counted in hundredths instead of by the floor
    // above. For 0.5 and v = 0.25, 50.5 rounds to the even 50, and 50 / 0.25 / 100 gives 2 chips.
    if (amount > 0.0 && amount < 1.0 && last)
    {
        const double scaled = amount * 100.0 + 0.5;
        const int32_t k = int32_t(std::nearbyint(scaled)); // the default rounding: halves to even
        n = float(k) / v / 100.0f;
    }
    // Zero divided by a zero denomination is NaN, and that counts as no chips.
    if (std::isnan(n))
        n = 0.0f;
    const float taken = v * n;
    amount = amount - double(taken);
    // An infinite count times a zero denomination is NaN; clearing it keeps the later steps of the
    // walk in real numbers.
    if (std::isnan(amount))
        amount = 0.0;
    return n;
}

// Gives null both when there is no graphic and when the engine's own object test rejects it, so
// callers need just one null check.
OrvexEngine::UI::Graphic* GraphicOf(Transform* chip)
{
    ScriptRef<OrvexEngine::UI::Graphic> graphic = chip->GetComponent<OrvexEngine::UI::Graphic>();
    return Object::op_Implicit(graphic.Get()) ? graphic.Get() : nullptr;
}

Vector3 Jittered(Vector3 target, Vector2 jitter)
{
    // Without jitter the target keeps its z. With jitter on either axis, x and y are drawn from
    // target plus or minus the jitter and z becomes 0.
    if (jitter.x == 0.0f && jitter.y == 0.0f)
        return target;
    return Vector3(OrvexEngine::Random::Range(target.x - jitter.x, target.x + jitter.x), OrvexEngine::Random::Range(target.y - jitter.y, target.y + jitter.y), 0.0f);
}

// The place of the n-th chip of a pile at origin.
Vector3 PilePlace(Transform* container, Vector3 origin, Vector2 offset, int32_t n)
{
    // The offsets go through TransformVector, so the pile follows the container's rotation and
    // scale. Chip 0 sits on the origin; with offset.y = 5, chip 3 is 15 container units up.
    return origin + container->TransformVector(Vector3::get_up() * (offset.y * float(n))) + container->TransformVector(Vector3(1, 0, 0) * (offset.x * float(n)));
}

void ReturnToPool(GameKits::SpawnPool* pool, Transform* chip)
{
    // Makes a second return of the same chip harmless, for instance when a flight's completion and
    // ReturnChips both reach it.
    if (pool->IsDespawned(chip))
        return;
    // Moves the chip out from under the container first, so that it no longer counts among the
    // pile's children.
    chip->SetParent(pool->get_transform().Get());
    pool->Despawn(chip);
}

// Everything a flight needs, handed to the coroutine by value. The references in it hold the stack
// and the chips while the routine is suspended, and from and to are world positions fixed at the
// start.
struct Flight
{
    ScriptRef<ChipStack> stack;
    std::vector<ScriptRef<Transform>> chips;
    Vector3 from;
    Vector3 to;
    bool despawn;
};

ScriptCoroutine FlightRoutine(Flight flight)
{
    if (flight.chips.empty())
        co_return;
    ChipStack* stack = flight.stack.Get();
    Transform* container = stack->container.Get();
    // Chips already active under the container decide where the first arriving one lands; each
    // arrival then takes the next place up.
    int32_t present = 0;
    const int32_t children = container->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        present += container->GetChild(i)->get_gameObject()->get_activeSelf() ? 1 : 0;
    GameKits::SequenceHandle outer = GameKits::NewSequence();
    // Stays null for flights whose chips remain in the pile, since only a despawning flight
    // returns anything.
    ScriptRef<GameKits::SpawnPool> pool(flight.despawn ? stack->Pool() : nullptr);
    for (size_t j = 0; j < flight.chips.size(); ++j)
    {
        Transform* chip = flight.chips[j].Get();
        chip->set_localScale(Vector3(1, 1, 1));
        OrvexEngine::UI::Graphic* graphic = GraphicOf(chip);
        if (graphic != nullptr)
        {
            OrvexEngine::Color colour = graphic->get_color();
            colour.a += 1.0f;
            graphic->set_color(colour);
        }
        chip->set_position(Jittered(flight.from, stack->sourceJitter));
        const Vector3 target = Jittered(PilePlace(container, flight.to, stack->stackOffset, present), stack->targetJitter);
        chip->get_gameObject()->SetActive(true);
        GameKits::SequenceHandle sequence = GameKits::NewSequence();
        sequence->Append(GameKits::TweenMove(chip, target, stack->moveDuration));
        if (graphic != nullptr)
            sequence->Append(GameKits::TweenAlpha(graphic, 1.0f, stack->moveDuration * 0.85f));
        // Chips leave one after another: with a stagger of 0.1 the third one, j = 2, starts after
        // 0.15 seconds.
        sequence->SetDelay(stack->stagger * float(j) * 0.75f);
        if (flight.despawn)
        {
            // The callback holds its own references because it may run after this coroutine's
            // frame is gone. Either object may have been destroyed by then, hence the test of
            // both.
            ScriptRef<Transform> held(chip);
            sequence->OnComplete([pool, held]() {
                if (Object::op_Implicit(pool.Get()) && Object::op_Implicit(held.Get()))
                    ReturnToPool(pool.Get(), held.Get());
            });
        }
        outer->Append(sequence);
        ++present;
    }
    // The pile's own flights, so that a clear at once (ReturnChips) can stop them.
    outer->SetTarget(container);
    // Read after the loop, when each chip's sequence has been appended.
    co_yield NewWaitForSeconds(outer->Duration(false));
}

ScriptCoroutine FlyAwayRoutine(Flight flight)
{
    // Wraps the flight as a nested enumerator and yields it, so this routine goes on only when the
    // flight has finished.
    ScriptRef<ScriptObject> nested(FlightRoutine(std::move(flight)).ToEnumerator().Get());
    co_yield nested;
}

ScriptCoroutine ClearRoutine(ScriptRef<ChipStack> stack)
{
    GameKits::SpawnPool* pool = stack->Pool();
    ScriptRef<Transform> container = stack->container;
    // The child count is read again on each pass, because the container can change while the
    // routine waits between chips.
    for (int32_t i = 0; i < container->get_childCount(); ++i)
    {
        ScriptRef<Transform> child = container->GetChild(i);
        OrvexEngine::UI::Graphic* graphic = GraphicOf(child.Get());
        // Only visible chips cost time: they fade out one by one, about 0.1 seconds apart.
        // Inactive chips and those without a graphic skip the fade and the wait.
        if (child->get_gameObject()->get_activeSelf() && graphic != nullptr)
        {
            GameKits::TweenAlpha(graphic, 0.0f, 0.12f);
            co_yield NewWaitForSeconds(0.1f);
        }
        // The chip may have gone back to the pool during the wait. Unlike ReturnToPool, this
        // routine does not itself change the chip's parent.
        if (!pool->IsDespawned(child.Get()))
            pool->Despawn(child.Get());
    }
}
} // namespace

// Walks the denominations in the order given, taking as many of each as fit, so large values
// should come first. For 180 with 100, 25 and 5 and a cap of 5, the result is 1, 3 and 1. The keys
// are indices into denominations, and an index that gets no chips normally has no entry.
std::map<int32_t, int32_t> SplitIntoChips(const std::vector<float>& denominations, int32_t maxChips, double amount)
{
    std::map<int32_t, int32_t> counts;
    // Wider than the counts, since a single count can already be the largest 32-bit integer and
    // adding to it must not overflow.
    int64_t total = 0;
    for (size_t i = 0; i < denominations.size(); ++i)
    {
        // Zero, negative and NaN denominations all become the smallest positive float; std::max
        // returns its first argument when the comparison with NaN is false.
        const float v = std::max(kSmallestPositive, denominations[i]);
        const int32_t c = CountOf(StepCount(amount, v, i + 1 == denominations.size()));
        if (c >= 1)
            counts[int32_t(i)] = c;
        const int64_t before = total;
        total += c;
        if (total >= maxChips)
        {
            // Trims the entry that crossed the cap. With 180 and a cap of 3, one 100 and three 25s
            // make 4, so the second entry is cut to 3 - 1 = 2.
            if (total > maxChips)
            {
                // A cap of 0 keeps the entry with no chips; a negative cap would make a negative
                // count, which no pile can show: that entry is dropped instead.
                const int64_t allowed = int64_t(maxChips) - before;
                if (allowed >= 0)
                    counts[int32_t(i)] = int32_t(allowed);
                else
                    counts.erase(int32_t(i));
            }
            // Whatever is left of the amount is not represented by chips once the cap is reached.
            break;
        }
    }
    return counts;
}

// The uncapped counterpart of SplitIntoChips: one count for each denomination, zeros included, so
// positions match the input. It passes denominations on as they are, without the lower bound.
std::vector<int32_t> CountChips(const std::vector<float>& denominations, double amount)
{
    std::vector<int32_t> counts;
    for (size_t i = 0; i < denominations.size(); ++i)
        counts.push_back(CountOf(StepCount(amount, denominations[i], i + 1 == denominations.size())));
    return counts;
}

std::vector<float> FloatsOf(const ScriptArray* array)
{
    // A null array gives an empty list. The cast only serves the non-const accessor; nothing is
    // written.
    std::vector<float> values;
    const size_t count = array != nullptr ? ScriptArrayLength(array) : 0;
    for (size_t i = 0; i < count; ++i)
        values.push_back(const_cast<ScriptArray*>(array)->At<float>(i));
    return values;
}

void SpriteSet::Apply(SpriteSetImage* target, int32_t index)
{
    const size_t count = sprites ? ScriptArrayLength(sprites.Get()) : 0;
    // The sign is tested before the cast, because -1 as a size_t would be a huge number. An index
    // outside the set, or a set without sprites, clears the picture instead of leaving the old
    // one.
    if (index >= 0 && size_t(index) < count)
        target->SetSprite(static_cast<OrvexEngine::Sprite*>(sprites->At<ScriptObject*>(size_t(index))));
    else
        target->ClearSprite();
}

int32_t SpriteSet::RandomIndex(SpriteSetImage*)
{
    const size_t count = sprites ? ScriptArrayLength(sprites.Get()) : 0;
    return OrvexEngine::Random::Range(0, int32_t(count));
}

OrvexEngine::UI::Image* SpriteSetImage::GetImage()
{
    // Looks the image up on first use and again if the stored one no longer passes the object
    // test. The result can still be null, so callers must test it.
    if (!Object::op_Implicit(image.Get()))
        image = GetComponent<OrvexEngine::UI::Image>();
    return image.Get();
}

void SpriteSetImage::SetSprite(OrvexEngine::Sprite* sprite)
{
    OrvexEngine::UI::Image* target = GetImage();
    if (Object::op_Implicit(target))
        target->set_sprite(sprite);
}

void SpriteSetImage::ClearSprite()
{
    SetSprite(nullptr);
}

void SpriteSetImage::SetIndex(int32_t index)
{
    // The set calls back into SetSprite or ClearSprite on this object. Without a set the current
    // picture stays.
    if (Object::op_Implicit(spriteSet.Get()))
        spriteSet->Apply(this, index);
}

int32_t SpriteSetImage::RandomIndex()
{
    return Object::op_Implicit(spriteSet.Get()) ? spriteSet->RandomIndex(this) : 0;
}

std::vector<int32_t> ChipCounter::Counts(double value)
{
    return CountChips(FloatsOf(denominations.Get()), value);
}

int32_t AmountEvent::Add(std::function<void(double)> listener)
{
    // Returns the token stored with the listener and then advances, so each registration gets its
    // own number and Remove can find it. Removing an unknown token does nothing.
    m_Listeners.emplace_back(m_Next, std::move(listener));
    return m_Next++;
}

void AmountEvent::Remove(int32_t token)
{
    m_Listeners.erase(std::remove_if(m_Listeners.begin(), m_Listeners.end(), [token](const auto& entry) { return entry.first == token; }), m_Listeners.end());
}

// A listener removed during the call still receives this value, and one added during it waits for
// the next.
void AmountEvent::Invoke(double value)
{
    const auto listeners = m_Listeners; // a listener may unsubscribe
    for (const auto& entry : listeners)
        entry.second(value);
}

// Registered as the script constructor, so these are the defaults of a new stack. The empty
// denominations array is replaced in Awake if nothing has filled it by then.
void ChipStack::Construct()
{
    stackOffset = Vector2(0.0f, 0.0f);
    sourceJitter = Vector2(0.0f, 0.0f);
    targetJitter = Vector2(0.0f, 0.0f);
    poolName = ScriptStringNew("");
    amount = 0.0;
    maxChips = 5;
    moveDuration = 0.25f;
    stagger = 0.1f;
    denominations = ScriptArrayNew(ScriptGetCorlibClasses().single, 0);
}

// The name is read on each call, so changing poolName redirects later spawns and returns.
GameKits::SpawnPool* ChipStack::Pool()
{
    return GameKits::PoolRegistry::Get(poolName ? ScriptStringToUtf8(poolName.Get()) : std::string());
}

void ChipStack::EnsureDenominations()
{
    if (denominations && ScriptArrayLength(denominations.Get()) > 0)
        return;
    denominations = ScriptArrayNew(ScriptGetCorlibClasses().single, 1);
    // A placeholder that lets the split always have a denomination. Any ordinary positive amount
    // then asks for far more chips than the cap, so the pile fills up to maxChips with index 0.
    denominations->At<float>(0) = kSmallestPositive;
}

void ChipStack::SetAmount(bool force, double value)
{
    // amount is set at the top of AmountRoutine, so this compares with the last value requested,
    // not the last one fully shown. A new stack holds 0 and ignores a request for 0 unless force
    // is set.
    if (!force && value == amount)
        return;
    // Two routines must not rearrange the same container at once. One stopped during its wait
    // never reaches amountShown.
    if (routine)
        StopCoroutine(routine.Get());
    routine = StartCoroutine(AmountRoutine(value));
}

void ChipStack::SetChipLook(SpriteSetImage* chip, int32_t denominationIndex)
{
    chip->SetIndex(denominationIndex);
}

std::map<int32_t, int32_t> ChipStack::Split(double value)
{
    return SplitIntoChips(FloatsOf(denominations.Get()), maxChips, value);
}

// The new chips are spawned under the container; a count of zero or less gives an empty list.
std::vector<ScriptRef<Transform>> ChipStack::Spawn(int32_t count)
{
    std::vector<ScriptRef<Transform>> chips;
    GameKits::SpawnPool* pool = Pool();
    ScriptRef<Transform> prefab = chipPrefab->get_transform();
    for (int32_t i = 0; i < count; ++i)
        chips.push_back(pool->Spawn(prefab.Get(), container.Get()));
    return chips;
}

ScriptCoroutine ChipStack::AmountRoutine(double value)
{
    // The coroutine uses this after being suspended, so it holds a reference to its own stack
    // until it ends.
    ScriptRef<ChipStack> self(this);
    amount = value;
    std::map<int32_t, int32_t> counts = Split(value);
    int64_t sum = 0;
    for (const auto& entry : counts)
        sum += entry.second;
    const int32_t total = int32_t(std::min<int64_t>(maxChips, sum));
    GameKits::SequenceHandle outer = GameKits::NewSequence();
    std::vector<ScriptRef<Transform>> chips;
    int32_t present = 0;
    const int32_t children = container->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        // Active chips are faded out and put first in the list, to be reused before any new one.
        // Inactive children are not part of the pile.
        ScriptRef<Transform> child = container->GetChild(i);
        if (!child->get_gameObject()->get_activeSelf())
            continue;
        ++present;
        if (OrvexEngine::UI::Graphic* graphic = GraphicOf(child.Get()))
            outer->Append(GameKits::TweenAlpha(graphic, 0.0f, 0.05f));
        chips.push_back(child);
    }
    // Only the shortfall is spawned: 5 wanted with 2 present gives 3, and 2 wanted with 5 present
    // gives none.
    for (ScriptRef<Transform>& chip : Spawn(std::clamp(total - present, 0, maxChips)))
        chips.push_back(chip);
    const Vector3 origin = container->get_position();
    size_t used = 0;
    for (size_t p = 0; p < chips.size() && int64_t(p) < total; ++p, ++used)
    {
        Transform* chip = chips[p].Get();
        chip->set_localScale(Vector3(1, 1, 1));
        OrvexEngine::UI::Graphic* graphic = GraphicOf(chip);
        if (graphic != nullptr)
        {
            OrvexEngine::Color colour = graphic->get_color();
            // Starts fully transparent so that the fade to 1 below is visible, also for a reused
            // chip.
            colour.a = 0.0f;
            graphic->set_color(colour);
        }
        chip->set_position(origin);
        const Vector3 target = Jittered(PilePlace(container.Get(), origin, stackOffset, int32_t(p)), targetJitter);
        // Takes the next chip from the lowest index that still has some; the map is ordered, so
        // the first denomination lies at the bottom. Counts of 1 for index 0 and 2 for index 1
        // give looks 0, 1, 1. The counts are used up on the way.
        for (auto& entry : counts)
            if (entry.second > 0)
            {
                ScriptRef<SpriteSetImage> look = chip->GetComponent<SpriteSetImage>();
                if (Object::op_Implicit(look.Get()))
                    SetChipLook(look.Get(), entry.first);
                --entry.second;
                break;
            }
        chip->get_gameObject()->SetActive(true);
        GameKits::SequenceHandle sequence = GameKits::NewSequence();
        sequence->Append(GameKits::TweenMove(chip, target, moveDuration));
        if (graphic != nullptr)
            sequence->Append(GameKits::TweenAlpha(graphic, 1.0f, moveDuration * 0.85f));
        sequence->SetDelay(stagger * float(p) * 0.75f);
        outer->Append(sequence);
    }
    // Chips beyond the wanted total go back to the pool: with 5 present and 3 wanted, numbers 3
    // and 4 are returned.
    if (used < chips.size())
    {
        GameKits::SpawnPool* pool = Pool();
        for (size_t q = used; q < chips.size(); ++q)
            ReturnToPool(pool, chips[q].Get());
    }
    // Tagged with the stack's own transform, whereas FlightRoutine tags its flights with the
    // container.
    outer->SetTarget(get_transform().Get());
    outer->SetId(GameLiterals::Table::kChipSequenceId);
    // Listeners are told when 85 percent of the animation time has passed, so a sequence of 1
    // second reports after 0.85.
    co_yield NewWaitForSeconds(0.85f * outer->Duration(true));
    amountShown.Invoke(value);
    (void)self;
}

void ChipStack::FlyChips(ChipStack* stack, Transform* from, Transform* to, int32_t count, double)
{
    // Both positions are read now, so moving either transform later does not bend the flight.
    // These chips stay in the pile after landing.
    Flight flight{ ScriptRef<ChipStack>(stack), stack->Spawn(count), from->get_position(), to->get_position(), false };
    stack->StartCoroutine(FlightRoutine(std::move(flight)));
}

void ChipStack::FlyChipsAway(ChipStack* stack, Transform* from, Transform* to, int32_t count, double)
{
    // The final true is the difference from FlyChips: each chip returns to the pool when its own
    // sequence completes.
    Flight flight{ ScriptRef<ChipStack>(stack), stack->Spawn(count), from->get_position(), to->get_position(), true };
    stack->StartCoroutine(FlyAwayRoutine(std::move(flight)));
}

void ChipStack::ClearChips(ChipStack* stack)
{
    stack->StartCoroutine(ClearRoutine(ScriptRef<ChipStack>(stack)));
}

void ChipStack::ReturnChips(ChipStack* stack)
{
    Transform* container = stack->container.Get();
    if (!Object::op_Implicit(container))
        return;
    // The flights are stopped before their chips go back, or they would keep moving objects that
    // the pool may already have handed out again.
    GameKits::KillTweensOf(container);
    GameKits::SpawnPool* pool = stack->Pool();
    // Returned chips leave the container, so the walk takes them from a list made first.
    std::vector<ScriptRef<Transform>> chips;
    for (int32_t i = 0; i < container->get_childCount(); ++i)
        if (ScriptRef<Transform> child = container->GetChild(i); child->get_gameObject()->get_activeSelf())
            chips.push_back(child);
    for (const ScriptRef<Transform>& chip : chips)
        ReturnToPool(pool, chip.Get());
}
} // namespace Game

namespace Game
{
void RegisterChipClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // ChipStack is registered last of the four classes, so finding it means that the others exist
    // too and the call can be repeated.
    if (ScriptClassFromName(image, "", "ChipStack") != nullptr)
        return;
    GameKits::RegisterPoolClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* behaviour = OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>();
    const ScriptType floats = ScriptTypeOf(ScriptArrayClassOf(c.single));
    const ScriptType vector2 = ScriptTypeOf(OrvexEngine::ScriptClassOf<Vector2>());

    // SpriteSet comes before SpriteSetImage because the latter's spriteSet field needs this class
    // as its type.
    ScriptClass* set = OrvexEngine::RegisterScriptClassOf<SpriteSet>(image, "", "SpriteSet", behaviour);
    ScriptAddField(set, "sprites", ScriptTypeOf(ScriptArrayClassOf(OrvexEngine::ScriptClassOf<OrvexEngine::Sprite>())), kScriptFieldPublic,
                   ScriptFieldOffset(&SpriteSet::sprites));
    ScriptClass* setImage = OrvexEngine::RegisterScriptClassOf<SpriteSetImage>(image, "", "SpriteSetImage", behaviour);
    ScriptAddField(setImage, "image", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::UI::Image>()), kScriptFieldPublic,
                   ScriptFieldOffset(&SpriteSetImage::image));
    ScriptAddField(setImage, "spriteSet", ScriptTypeOf(set), kScriptFieldPublic, ScriptFieldOffset(&SpriteSetImage::spriteSet));
    ScriptClass* counter = OrvexEngine::RegisterScriptClassOf<ChipCounter>(image, "", "ChipCounter", behaviour);
    ScriptAddField(counter, "denominations", floats, kScriptFieldPublic, ScriptFieldOffset(&ChipCounter::denominations));

    ScriptClass* stack = OrvexEngine::RegisterScriptClassOf<ChipStack>(image, "", "ChipStack", behaviour);
    // Connects the host's constructor and Awake calls to the C++ methods, so the defaults are in
    // place before the denominations are checked.
    ScriptAddVoidMethod<ChipStack, &ChipStack::Construct>(stack, ".ctor");
    ScriptAddVoidMethod<ChipStack, &ChipStack::EnsureDenominations>(stack, "Awake");
    // Typed as a plain Component, so any component on the prefab will do; Spawn uses only its
    // transform.
    ScriptAddField(stack, "chipPrefab", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::Component>()), kScriptFieldPublic,
                   ScriptFieldOffset(&ChipStack::chipPrefab));
    ScriptAddField(stack, "stackOffset", vector2, kScriptFieldPublic, ScriptFieldOffset(&ChipStack::stackOffset));
    ScriptAddField(stack, "container", ScriptTypeOf(OrvexEngine::ScriptClassOf<Transform>()), kScriptFieldPublic, ScriptFieldOffset(&ChipStack::container));
    ScriptAddField(stack, "poolName", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&ChipStack::poolName));
    ScriptAddField(stack, "sourceJitter", vector2, kScriptFieldPublic, ScriptFieldOffset(&ChipStack::sourceJitter));
    ScriptAddField(stack, "targetJitter", vector2, kScriptFieldPublic, ScriptFieldOffset(&ChipStack::targetJitter));
    ScriptAddField(stack, "amount", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&ChipStack::amount));
    ScriptAddField(stack, "maxChips", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&ChipStack::maxChips));
    ScriptAddField(stack, "moveDuration", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&ChipStack::moveDuration));
    ScriptAddField(stack, "stagger", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&ChipStack::stagger));
    ScriptAddField(stack, "denominations", floats, kScriptFieldPublic, ScriptFieldOffset(&ChipStack::denominations));
}
} // namespace Game
