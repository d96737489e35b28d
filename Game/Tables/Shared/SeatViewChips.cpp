// The seat's chip throws: the pool by scene, a chip placed on the stack, a chip or a
// denomination chip thrown to a point, and their landing callbacks.
#include "Game/Tables/Shared/SeatView.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Mathf.h"

#include <cmath>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;
namespace Args = GameKits::TableTweenArgs;

namespace seatviewchips
{
// Taken from the class so placed chips and bet chips share one step; the tests fix it at 6.
constexpr float kChipRise = SeatView::kChipRise; // a placed chip's height above the last
constexpr float kThrowSpread = 30.0f;   // a thrown chip starts this far around the stack at most
constexpr float kThrowSeconds = 0.25f;
constexpr float kLandingRise = 8.0f;    // a landed chip's height per chip on the stack

// One of the first three chip looks on the chip's image.
void TakeRandomLook(api::GameObject* chip, api::GameObject* sprites)
{
    // A seat without its chip looks ends the placing with the null-reference error.
    if (!IsAlive(sprites) || !IsAlive(chip))
        ScriptRaiseNullReference();
    // The upper bound of the whole-number range is exclusive, so this draws 0, 1 or 2. The looks
    // object therefore needs at least three children, each with an image.
    const int32_t look = api::Random::Range(0, 3);
    ScriptRef<ui::Image> from = sprites->get_transform()->GetChild(look)->get_gameObject()->GetComponent<ui::Image>();
    chip->GetComponent<ui::Image>()->set_sprite(from->get_sprite().Get());
}

// Slides a chip in its parent's space for the fixed throw time, then has the tween call the named
// method on the seat with the landing data. ThrowChipToPoint and ThrowDenominationChip use it; the
// sequences further down use MoveChip, which takes its own time and ease.
void MoveLocal(api::GameObject* chip, api::Vector3 target, api::GameObject* seat, const char* method, ScriptObject* data)
{
    GameKits::TweenArgs args;
    args.Set(Args::kLocal, GameKits::BoxBool(true).Get());
    args.Set(Args::kPosition, GameKits::BoxVector3(target).Get());
    args.Set(Args::kDuration, GameKits::BoxFloat(kThrowSeconds).Get());
    args.Set(Args::kEase, GameKits::BoxEase(TableEase(21)).Get());
    // The callback is found by name on the seat's object, so the text has to match a method the
    // seat has registered, and that method has to accept the kind of data handed over with it.
    args.Set(Args::kOnComplete, GameKits::BoxText(method).Get());
    args.Set(Args::kOnCompleteTarget, seat);
    args.Set(Args::kOnCompleteArgument, data);
    GameKits::TableTweenMoveTo(chip, args);
}

// Packs what a landing callback needs into one object, since the tween passes a single argument.
// OnChipLanded reads the height and ignores the amount; OnDenominationChipLanded does the reverse,
// which is why each caller passes zero for the one it does not use.
ScriptRef<SeatChipLanding> LandingData(api::GameObject* chip, float height, double amount)
{
    // The registration comes before the allocation because the landing data is itself a script
    // class. Doing it here means a throw does not depend on other code having registered the
    // classes first.
    RegisterSeatViewClasses();
    ScriptRef<SeatChipLanding> data = api::NewScriptObject<SeatChipLanding>();
    data->chip = ScriptRef<api::GameObject>(chip);
    data->height = height;
    data->amount = amount;
    return data;
}

// The landing data's chip (null-reference when it is gone); invalid-cast for data of another kind.
ScriptRef<SeatChipLanding> ReadLanding(ScriptObject* data)
{
    // The cast raises the invalid-cast error for an object of another kind. Null data gets through
    // as an empty reference and is stopped by the next check, along with a chip destroyed during
    // its flight.
    ScriptRef<SeatChipLanding> landing = api::CastResult<SeatChipLanding>(ScriptRef<ScriptObject>(data));
    if (!landing || !IsAlive(landing->chip.Get()))
        ScriptRaiseNullReference();
    return landing;
}
} // namespace seatviewchips
using namespace seatviewchips;

// Yields the same name as the release field of PoolsOfScene in each scene, the empty one of
// SceneTableE included. The two choices are written out separately, so a scene added to one has to
// be added to the other for them to stay equal.
std::string SeatView::ChipPoolName()
{
    const std::string scene = ActiveSceneText();
    if (scene == TCL::SceneTableE)
        return std::string();
    if (scene == TCL::SceneTableA)
        return TCL::PoolChipsA;
    if (scene == TCL::SceneTableB1 || scene == TCL::SceneTableB2)
        return TCL::PoolChipsB;
    if (scene == TCL::SceneTableC)
        return TCL::PoolDealtCards;
    if (scene == TCL::SceneTableD)
        return TCL::PoolChipsD;
    // The rest share this pool: SceneTableB3, SceneTableF and a scene that is no table at all.
    return TCL::PoolTableCards;
}

// Puts a chip straight on the stack with no flight, so no landing callback is involved. The first
// parameter is unused, and the pool is PoolTableCards whatever the scene.
void SeatView::PlaceChip(int32_t, float x, float y, float z)
{
    ScriptRef<api::Transform> stack = chipStack->get_transform();
    // Counted before the new chip joins the stack, so it does not count itself. Hidden children
    // are left out: with two active chips and y 10 the new one sits at 10 + 6 * 2 = 22, even if a
    // returned chip still hangs under the stack.
    const int32_t below = dealsteps::ActiveChildCount(stack.Get());
    ScriptRef<api::Transform> chip = GameKits::PoolRegistry::Get(TCL::PoolTableCards)->Spawn(chipPrefab->get_transform().Get());
    chip->SetParent(stack.Get(), true);
    // Position and scale are set after the parenting, because the parenting keeps the chip's place
    // in the world and so alters its local values.
    chip->set_localPosition(api::Vector3(x, y + kChipRise * float(below), z));
    chip->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    TakeRandomLook(chip->get_gameObject().Get(), chipSprites.Get());
    chip->get_gameObject()->SetActive(true);
}

// Throws a fresh clone of the prefab, not a pooled chip, and leaves its look as the prefab has it.
// The chip flies to the point itself and is lifted to its height on the pile by OnChipLanded.
void SeatView::ThrowChipToPoint(api::GameObject* prefab, float x, float y, float z)
{
    ScriptRef<api::GameObject> chip = api::CastResult<api::GameObject>(ScriptRef<ScriptObject>(api::Object::Instantiate(prefab).Get()));
    ScriptRef<api::Transform> stack = chipStack->get_transform();
    ScriptRef<api::Transform> transform = chip->get_transform();
    transform->SetParent(stack.Get(), true);
    transform->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    // The position was just set to zero, so the start is drawn from -30 to 30 on both axes around
    // the stack's origin.
    const api::Vector3 origin = transform->get_localPosition();
    transform->set_localPosition(api::Vector3(api::Random::Range(origin.x - kThrowSpread, origin.x + kThrowSpread),
                                              api::Random::Range(origin.y - kThrowSpread, origin.y + kThrowSpread), 0.0f));
    transform->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    chip->SetActive(true);
    // The new chip is already a child here and hidden children count too, so the first chip on an
    // empty stack gets 8 and the second 16. PlaceChip differs on both points.
    const float height = kLandingRise * float(stack->get_childCount());
    ScriptRef<SeatChipLanding> data = LandingData(chip.Get(), height, 0.0);
    MoveLocal(chip.Get(), api::Vector3(x, y, z), get_gameObject().Get(), TCL::MethodChipsArrived, data.Get());
}

void SeatView::OnChipLanded(ScriptObject* data)
{
    ScriptRef<SeatChipLanding> landing = ReadLanding(data);
    const std::string scene = ActiveSceneText();
    // In these three scenes the landed chip also moves left by the landing shift; in the others it
    // keeps its x.
    const float shift = scene == TCL::SceneTableB1 || scene == TCL::SceneTableA || scene == TCL::SceneTableD ? -kChipLandingShift : 0.0f;
    ScriptRef<api::Transform> transform = landing->chip->get_transform();
    const api::Vector3 at = transform->get_localPosition();
    // The height is added to where the tween left the chip, so this has to run once per flight; a
    // second call would lift the chip again. The depth is flattened to zero whatever z the throw
    // aimed at.
    transform->set_localPosition(api::Vector3(at.x + shift, at.y + landing->height, 0.0f));
}

// Throws one pooled chip that stands for a whole amount. It starts exactly at the parent's origin,
// without the random spread of the other throws, and the amount travels in the landing data until
// OnDenominationChipLanded writes it on the label.
void SeatView::ThrowDenominationChip(float x, float y, float z, double amount)
{
    ScriptRef<api::Transform> chip = GameKits::PoolRegistry::Get(TCL::PoolDealtCards)->Spawn(denominationChips->get_transform().Get());
    chip->SetParent(denominationParent->get_transform().Get(), true);
    chip->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    chip->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    TakeRandomLook(chip->get_gameObject().Get(), chipSprites.Get());
    chip->get_gameObject()->SetActive(true);
    ScriptRef<SeatChipLanding> data = LandingData(chip->get_gameObject().Get(), 0.0f, amount);
    MoveLocal(chip->get_gameObject().Get(), api::Vector3(x, y, z), get_gameObject().Get(), TCL::MethodDenominationChipLanded, data.Get());
}

void SeatView::OnDenominationChipLanded(ScriptObject* data)
{
    ScriptRef<SeatChipLanding> landing = ReadLanding(data);
    ScriptRef<api::Transform> transform = landing->chip->get_transform();
    const api::Vector3 at = transform->get_localPosition();
    transform->set_localPosition(api::Vector3(at.x, at.y, 0.0f));
    // The chip's first child is the label's node and that node's first child carries the text, so
    // the order of children in the denomination prefab matters.
    ScriptRef<api::Transform> label = transform->GetChild(0);
    label->get_gameObject()->SetActive(true);
    label->GetChild(0)->get_gameObject()->GetComponent<ui::Text>()->set_text(ScriptStringNew(GameUtility::FormatNumber(landing->amount).c_str()).Get());
}
} // namespace Game

namespace Game
{
namespace seatviewsequences
{
// The pools of the bet sequence, the five-chip throw and the release, by the active scene.
struct ScenePools
{
    // Used by BetChipsSequence and PlaceInsuranceChips.
    std::string bet;
    // Used by ThrowFiveChipsSequence; it can differ from the release pool, which is why
    // ReleaseChip asks ChipPoolHolding.
    std::string five;
    std::string release; // empty: destroyed, not pooled
};

// Reads the active scene on each call, so a throw and the later release of its chips look the
// pools up separately. The values in the braces stand in the order bet, five, release.
ScenePools PoolsOfScene()
{
    const std::string scene = ActiveSceneText();
    if (scene == TCL::SceneTableA)
        return { TCL::PoolChipsA, TCL::PoolChipsB, TCL::PoolChipsA };
    if (scene == TCL::SceneTableB1 || scene == TCL::SceneTableB2)
        return { TCL::PoolChipsB, TCL::PoolChipsB, TCL::PoolChipsB };
    if (scene == TCL::SceneTableB3)
        return { TCL::PoolChipsB, TCL::PoolChipsB, TCL::PoolTableCards };
    if (scene == TCL::SceneTableC)
        return { TCL::PoolDealtCards, TCL::PoolDealtCards, TCL::PoolDealtCards };
    if (scene == TCL::SceneTableD)
        return { TCL::PoolChipsD, TCL::PoolChipsD, TCL::PoolChipsD };
    // The empty release name makes ReleaseChip destroy the chip before it looks at any pool.
    if (scene == TCL::SceneTableE)
        return { TCL::PoolTableCards, TCL::PoolChipsB, std::string() };
    return { TCL::PoolTableCards, TCL::PoolChipsB, TCL::PoolTableCards };
}

// The callers subtract this from their target to turn it into a position under the stack: with x
// 100 and a parent at x 40 the chip is sent to x 60. A stack without a parent needs no correction
// and gets zero.
api::Vector3 AnchorPosition(api::GameObject* stack)
{
    ScriptRef<api::Transform> parent = stack->get_transform()->get_parent();
    return parent ? parent->get_localPosition() : api::Vector3(0.0f, 0.0f, 0.0f);
}

// A move in local space to the target; on completion the seat's method with the value.
void MoveChip(api::GameObject* chip, api::Vector3 target, float seconds, int32_t ease, api::GameObject* seat, const char* method,
              ScriptObject* value)
{
    GameKits::TweenArgs args;
    args.Set(Args::kLocal, GameKits::BoxBool(true).Get());
    args.Set(Args::kPosition, GameKits::BoxVector3(target).Get());
    args.Set(Args::kDuration, GameKits::BoxFloat(seconds).Get());
    args.Set(Args::kEase, GameKits::BoxEase(TableEase(ease)).Get());
    args.Set(Args::kOnComplete, GameKits::BoxText(method).Get());
    args.Set(Args::kOnCompleteTarget, seat);
    // The value has to suit the method: MethodChipsArrived is given SeatChipLanding data,
    // MethodChipArrived the chip itself.
    args.Set(Args::kOnCompleteArgument, value);
    GameKits::TableTweenMoveTo(chip, args);
}

// A pooled chip under the stack at its origin, at scale one, with a random look, shown.
ScriptRef<api::GameObject> SpawnStackChip(SeatView& seat, const std::string& poolName)
{
    ScriptRef<api::Transform> chip = GameKits::PoolRegistry::Get(poolName)->Spawn(seat.chipPrefab->get_transform().Get());
    chip->SetParent(seat.chipStack->get_transform().Get(), true);
    chip->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    chip->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    // The look and the switching on are left to the caller, which may first move the chip away
    // from the origin, as BetChipsSequence does.
    return chip->get_gameObject();
}

// The order has to match the counts of ChipBreakdown, since both by-value sequences use one index
// for the two: index 0 is the 100k chip, index 4 the 1k chip.
const char* const kDenominationNames[5] = { TCL::ChildChip100k, TCL::ChildChip50k, TCL::ChildChip10k, TCL::ChildChip5k, TCL::ChildChip1k };
} // namespace seatviewsequences
using namespace seatviewsequences;

// Splits an amount greedily, largest unit first, into counts of 100k, 50k, 10k, 5k and 1k chips.
// Zero gives no chips, and a negative amount gives counts of zero or less, so the loops over them
// throw nothing.
std::array<int32_t, 5> ChipBreakdown(double amount)
{
    std::array<int32_t, 5> counts{};
    const double units[4] = { 100000.0, 50000.0, 10000.0, 5000.0 };
    double rest = amount;
    for (int i = 0; i < 4; ++i)
    {
        // For 167500 the passes leave 67500, 17500, 7500 and 2500, taking one chip each time; the
        // last 2500 is left for the 1k chips.
        counts[size_t(i)] = int32_t(std::trunc(rest / units[i]));
        rest = std::fmod(rest, units[i]);
    }
    // A remainder below 1000 is rounded up to one more 1k chip, so a small bet still shows
    // something. The rounding is not carried upwards: 4999 gives five 1k chips, not one 5k chip.
    counts[4] = int32_t(std::floor(rest / 1000.0)) + (std::fmod(rest, 1000.0) > 0.0 ? 1 : 0);
    return counts;
}

// Picks the bet animation by scene. The amount matters only in SceneTableE, where the chips are
// thrown by value; elsewhere the mode alone decides how many chips fly, zero for the few and any
// other value for five.
void SeatView::MoveChipsTo(int32_t mode, float x, float y, float z, double amount)
{
    const std::string scene = ActiveSceneText();
    // The stack goes back to its home position before chips are thrown at it, because the target
    // is a position under the stack; SceneTableC and SceneTableE leave it where it is.
    if (scene != TCL::SceneTableC && scene != TCL::SceneTableE)
        chipStack->get_transform()->set_localPosition(chipStackHome);
    const api::Vector3 target(x, y, z);
    if (scene == TCL::SceneTableE)
        StartCoroutine(ThrowChipsByValueSequence2(amount, x, y, z));
    else if (scene == TCL::SceneTableF)
        StartCoroutine(BetChipsNewSequence(mode, target));
    else
        StartCoroutine(BetChipsSequence(mode, target));
}

// The chip hangs under the insurance container, so the height counts of the stack and
// ReturnChipsSequence do not see it. Its tween has no completion call, and the amount is unused.
void SeatView::PlaceInsuranceChips(float x, float y, float z, double)
{
    ScriptRef<api::Transform> chip = GameKits::PoolRegistry::Get(PoolsOfScene().bet)->Spawn(chipPrefab->get_transform().Get());
    chip->SetParent(insuranceChipContainer->get_transform().Get(), true);
    chip->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    chip->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    TakeRandomLook(chip->get_gameObject().Get(), chipSprites.Get());
    chip->get_gameObject()->SetActive(true);
    GameKits::TweenLocalMove(chip.Get(), api::Vector3(x, y, z), kThrowSeconds);
}

void SeatView::StartMoveCoroutine(float x, float y, float)
{
    // SceneTableC numbers its seats one higher, so seat 4 there is compared as 3. Seats other than
    // the banker's do nothing.
    const int32_t seat = ActiveSceneText() == TCL::SceneTableC ? seatIndex - 1 : seatIndex;
    if (seat == RoomController4::BankerSeat)
        StartCoroutine(ThrowFiveChipsSequence(x, y));
}

void SeatView::StartTweenCoroutine(float x, float y, float z, float seconds) { StartCoroutine(ThrowChipsTo(x, y, z, seconds)); }

ScriptCoroutine SeatView::ThrowChipsTo(float x, float y, float, float seconds) { return ReturnChipsSequence(x, y, seconds); }

void SeatView::StartValueRoutine(double amount, float x, float y, float) { StartCoroutine(ThrowChipsByValueSequence(amount, x, y)); }

// Clones a template, sends it to a scattered point near the target and hands the chip itself to
// the arrival callback. No pool knows the clone, so its release ends in ReleaseChip's destroy
// branch.
void SeatView::FlingChip(api::GameObject* chipTemplate, float x, float y)
{
    ScriptRef<api::GameObject> chip = api::CastResult<api::GameObject>(ScriptRef<ScriptObject>(api::Object::Instantiate(chipTemplate).Get()));
    ScriptRef<api::Transform> transform = chip->get_transform();
    transform->SetParent(chipStack->get_transform().Get(), true);
    transform->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    transform->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    chip->SetActive(true);
    const api::Vector3 anchor = AnchorPosition(chipStack.Get());
    // Whole numbers from -45 to 44. With x 100 and the anchor at 40 the chip comes down somewhere
    // from 15 to 104 in the stack's space.
    const float rx = float(api::Random::Range(-45, 45));
    const float ry = float(api::Random::Range(-45, 45));
    MoveChip(chip.Get(), api::Vector3(x - anchor.x + rx, y - anchor.y + ry, 0.0f), 0.75f, 14, get_gameObject().Get(), TCL::MethodChipArrived, chip.Get());
}

void SeatView::ReleaseChip(api::GameObject* chip)
{
    const ScenePools pools = PoolsOfScene();
    if (pools.release.empty())
    {
        api::Object::Destroy(chip);
        return;
    }
    api::Transform* at = chip->get_transform().Get();
    // In some scenes the five-chip throw takes its chips from another pool than the release's:
    // such a chip goes back to the pool it came from, or it would stay on the felt where it
    // landed, never taken back, and every throw would leave five more.
    // A chip no pool spawned (a clone the by-value throw made from its denomination template)
    // goes once it has landed: the release's pool refused it with a warning, and it stayed
    // shown on the felt into the next round.
    GameKits::SpawnPool* pool = ChipPoolHolding(at);
    if (pool == nullptr)
    {
        api::Object::Destroy(chip);
        return;
    }
    pool->Despawn(at);
}

GameKits::SpawnPool* SeatView::ChipPoolHolding(api::Transform* chip)
{
    const ScenePools pools = PoolsOfScene();
    // The release pool is asked first, then the two the chips may have been spawned from. A name
    // that appears twice only costs a second look.
    for (const std::string* name : { &pools.release, &pools.five, &pools.bet })
    {
        if (name->empty())
            continue;
        // A table need not have created each of these pools; one that is not registered is passed
        // over.
        GameKits::SpawnPool* pool = GameKits::PoolRegistry::TryGet(*name);
        // A chip already returned still counts as the pool's, so releasing it twice leads back to
        // its pool and not to the destroy branch.
        if (pool != nullptr && (pool->IsSpawned(chip) || pool->IsDespawned(chip)))
            return pool;
    }
    return nullptr;
}

ScriptCoroutine SeatView::ThrowFiveChipsSequence(float x, float y)
{
    // The reference keeps the script object for as long as the routine is suspended. It does not
    // keep the seat alive in the scene, so each pass checks that before touching its parts.
    ScriptRef<SeatView> self(this);
    const std::string pool = PoolsOfScene().five;
    for (int i = 0; i < 5; ++i)
    {
        if (!IsAlive(self.Get()))
            co_return;
        ScriptRef<api::GameObject> chip = SpawnStackChip(*self, pool);
        TakeRandomLook(chip.Get(), self->chipSprites.Get());
        chip->SetActive(true);
        // Read again for each chip, so a table layout that moves between two throws is followed.
        const api::Vector3 anchor = AnchorPosition(self->chipStack.Get());
        const float rx = float(api::Random::Range(-45, 45));
        const float ry = float(api::Random::Range(-45, 45));
        MoveChip(chip.Get(), api::Vector3(x - anchor.x + rx, y - anchor.y + ry, 0.0f), 0.75f, 14, self->get_gameObject().Get(),
                 TCL::MethodChipArrived, chip.Get());
        // The five start within about a tenth of a second, while each flies for 0.75 s, so all are
        // in the air before the first lands.
        co_yield NewWaitForSeconds(0.02f);
    }
}

ScriptCoroutine SeatView::ThrowChipsByValueSequence(double amount, float x, float y)
{
    ScriptRef<SeatView> self(this);
    const std::array<int32_t, 5> counts = ChipBreakdown(amount);
    // Goes from the largest denomination down and throws as many copies of each template as the
    // breakdown asks for.
    for (size_t d = 0; d < counts.size(); ++d)
        for (int32_t n = 0; n < counts[d]; ++n)
        {
            if (!IsAlive(self.Get()))
                co_return;
            ScriptRef<api::Transform> found = self->denominationTemplates->get_transform()->Find(ScriptStringNew(kDenominationNames[d]).Get());
            // A template the table does not have is skipped without a wait, and its share of the
            // amount is not made up with smaller chips.
            if (!found)
                continue;
            self->FlingChip(found->get_gameObject().Get(), x, y);
            co_yield NewWaitForSeconds(0.02f);
        }
}

ScriptCoroutine SeatView::ThrowChipsByValueSequence2(double amount, float a, float b, float c)
{
    ScriptRef<SeatView> self(this);
    const std::array<int32_t, 5> counts = ChipBreakdown(amount);
    for (size_t d = 0; d < counts.size(); ++d)
        for (int32_t n = 0; n < counts[d]; ++n)
        {
            if (!IsAlive(self.Get()))
                co_return;
            ScriptRef<api::Transform> found = self->denominationTemplates->get_transform()->Find(ScriptStringNew(kDenominationNames[d]).Get());
            if (!found)
                continue;
            // These chips pile up: each landing height counts the children already on the stack,
            // so on an empty stack they settle 8, 16, 24 above the point and stay there.
            self->ThrowChipToPoint(found->get_gameObject().Get(), a, b, c);
            co_yield NewWaitForSeconds(0.05f);
        }
    co_yield ScriptRef<ScriptObject>();
}

ScriptCoroutine SeatView::BetChipsSequence(int32_t manyChips, api::Vector3 target)
{
    ScriptRef<SeatView> self(this);
    const int32_t count = manyChips != 0 ? 5 : 2;
    // Counted once and then kept by hand, so the heights are fixed at the throw: on an empty stack
    // with a target y of 30 the chips end at 30, 36, 42. The increment has to come after the
    // landing data is made, or the first would already be raised.
    int32_t shown = dealsteps::ActiveChildCount(chipStack->get_transform().Get());
    const std::string pool = PoolsOfScene().bet;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!IsAlive(self.Get()))
            co_return;
        ScriptRef<api::GameObject> chip = SpawnStackChip(*self, pool);
        chip->get_transform()->set_localPosition(api::Vector3(api::Random::Range(-kThrowSpread, kThrowSpread), api::Random::Range(-kThrowSpread, kThrowSpread), 0.0f));
        TakeRandomLook(chip.Get(), self->chipSprites.Get());
        chip->SetActive(true);
        ScriptRef<SeatChipLanding> data = LandingData(chip.Get(), float(shown) * kChipRise, 0.0);
        ++shown;
        MoveChip(chip.Get(), target, kThrowSeconds, 21, self->get_gameObject().Get(), TCL::MethodChipsArrived, data.Get());
        co_yield NewWaitForSeconds(0.05f);
    }
    co_yield ScriptRef<ScriptObject>();
}

// The bet of SceneTableF: like BetChipsSequence, but with three chips instead of two for the small
// bet, and with clones made under the stack instead of pooled chips.
ScriptCoroutine SeatView::BetChipsNewSequence(int32_t manyChips, api::Vector3 target)
{
    ScriptRef<SeatView> self(this);
    const int32_t count = manyChips != 0 ? 5 : 3;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!IsAlive(self.Get()))
            co_return;
        ScriptRef<api::Transform> stack = self->chipStack->get_transform();
        ScriptRef<api::GameObject> chip =
            api::CastResult<api::GameObject>(ScriptRef<ScriptObject>(api::Object::Instantiate(self->chipPrefab.Get(), stack.Get()).Get()));
        ScriptRef<api::Transform> transform = chip->get_transform();
        transform->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
        const api::Vector3 origin = transform->get_localPosition();
        transform->set_localPosition(api::Vector3(api::Random::Range(origin.x - kThrowSpread, origin.x + kThrowSpread),
                                                  api::Random::Range(origin.y - kThrowSpread, origin.y + kThrowSpread), 0.0f));
        transform->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
        TakeRandomLook(chip.Get(), self->chipSprites.Get());
        chip->SetActive(true);
        // The clone is already a child and hidden children count as well, so the first chip on an
        // empty stack is raised by one step of 6, where BetChipsSequence starts at zero.
        ScriptRef<SeatChipLanding> data = LandingData(chip.Get(), float(stack->get_childCount()) * kChipRise, 0.0);
        MoveChip(chip.Get(), target, kThrowSeconds, 21, self->get_gameObject().Get(), TCL::MethodChipsArrived, data.Get());
        co_yield NewWaitForSeconds(0.05f);
    }
    co_yield ScriptRef<ScriptObject>();
}

ScriptCoroutine SeatView::ReturnChipsSequence(float x, float y, float seconds)
{
    ScriptRef<SeatView> self(this);
    // Runs from the last child to the first, so the chips on top leave before those beneath them.
    for (int32_t i = chipStack->get_transform()->get_childCount() - 1; i >= 0; --i)
    {
        if (!IsAlive(self.Get()))
            co_return;
        ScriptRef<api::Transform> stack = self->chipStack->get_transform();
        // A clone that is destroyed on arrival leaves the stack during the waits, so the index is
        // checked against the current count before it is used.
        if (i >= stack->get_childCount())
            continue;
        ScriptRef<api::GameObject> chip = stack->GetChild(i)->get_gameObject();
        // Chips returned to a pool stay under the stack as hidden children; sending them off again
        // would release them a second time.
        if (!IsAlive(chip.Get()) || !chip->get_activeSelf())
            continue;
        const api::Vector3 anchor = AnchorPosition(self->chipStack.Get());
        const float rx = float(api::Random::Range(-20, 20));
        const float ry = float(api::Random::Range(-20, 20));
        MoveChip(chip.Get(), api::Vector3(x - anchor.x + rx, y - anchor.y + ry, 0.0f), seconds, 13, self->get_gameObject().Get(),
                 TCL::MethodChipArrived, chip.Get());
        co_yield NewWaitForSeconds(0.05f);
    }
    if (!IsAlive(self.Get()))
        co_return;
    // Hidden once the last chip has been sent off, not when it lands. With an empty stack this is
    // reached in the first step, before any wait. The bet label has to exist; the extra node is
    // optional.
    self->betLabel->SetActive(false);
    if (IsAlive(self->extraNode.Get()))
        self->extraNode->SetActive(false);
}
} // namespace Game
