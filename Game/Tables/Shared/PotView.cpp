// The pot display's move, clearing and registration.
#include "Game/Tables/Shared/PotView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"

namespace Game
{
namespace potview
{
namespace api = OrvexEngine;

// The target in the world: a point of the view's parent's space.
api::Vector3 WorldTarget(PotView& view, api::Vector3 target)
{
    // A view with no live parent sits at the root, where local and world space agree, so the
    // target already is a world point.
    ScriptRef<api::Transform> parent = view.get_transform()->get_parent();
    return IsAlive(parent.Get()) ? parent->TransformPoint(target) : target;
}
} // namespace potview

void PotView::MoveToOnce(int32_t mode, float x, float y, float z)
{
    if (moveRoutine)
        return;
    // The sequence waits once before it clears moveRoutine, so this assignment cannot overwrite
    // that clearing.
    moveRoutine = StartCoroutine(MoveSequence(mode, OrvexEngine::Vector3(x, y, z)));
}

ScriptCoroutine PotView::MoveSequence(int32_t mode, OrvexEngine::Vector3 target)
{
    namespace api = OrvexEngine;
    // The coroutine runs on after this call returns, so it reaches the view through a reference of
    // its own that can be tested after the wait.
    ScriptRef<PotView> self(this);
    if (IsAlive(self->chipHolder.Get()))
    {
        ScriptRef<api::Transform> holder = self->chipHolder->get_transform();
        // The rest position is read once only. A stopped move leaves the holder in mid-flight, and
        // reading again at the next move would take that point for home.
        if (!self->homeKept)
        {
            self->chipHolderHome = holder->get_localPosition();
            self->homeKept = true;
        }
        GameKits::TweenHandle move = GameKits::TweenMove(holder.Get(), potview::WorldTarget(*self, target), kMoveSeconds);
        if (move)
            move->SetEase(TableEase(kTableDefaultEase));
    }
    // The wait runs even without a holder, so moveRoutine stays set for the full second either
    // way.
    co_yield NewWaitForSeconds(kMoveSeconds);
    // The view may have been destroyed during the wait, and then none of its fields may be
    // touched.
    if (!IsAlive(self.Get()))
        co_return;
    if (IsAlive(self->chipHolder.Get()))
    {
        // The tween is ended before the position is set, since a last step still due would move
        // the holder off its rest position again.
        GameKits::KillTweensOf(self->chipHolder->get_transform().Get());
        // Any mode other than kMoveShare is treated as the whole pot.
        if (mode != kMoveShare)
            self->ReturnChips();
        self->chipHolder->get_transform()->set_localPosition(self->chipHolderHome);
    }
    // A handle left set here would make each later MoveToOnce return at once until StopMove ran.
    self->moveRoutine = ScriptRef<api::Coroutine>();
    // The whole pot is the winner's now: its figure leaves the felt with its chips (left there, it
    // read as chips still in play beside the winner's stack that holds them).
    if (mode != kMoveShare)
        self->get_gameObject()->SetActive(false);
}

void PotView::StopMove()
{
    if (moveRoutine)
        StopCoroutine(moveRoutine.Get());
    moveRoutine = ScriptRef<OrvexEngine::Coroutine>();
    // The tween runs apart from the coroutine, so stopping the coroutine alone would let the
    // holder fly on.
    if (IsAlive(chipHolder.Get()))
        GameKits::KillTweensOf(chipHolder->get_transform().Get());
}

void PotView::ReturnChips()
{
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::TryGet(chipPoolName);
    if (pool == nullptr || !IsAlive(chipHolder.Get()))
        return;
    ScriptRef<OrvexEngine::Transform> holder = chipHolder->get_transform();
    for (int32_t i = 0; i < holder->get_childCount(); ++i)
    {
        ScriptRef<OrvexEngine::Transform> child = holder->GetChild(i);
        // A child that this pool does not have out, such as a fixed decoration, is passed over.
        if (pool->IsSpawned(child.Get()))
            pool->Despawn(child.Get());
    }
}

void PotView::Clear(const char* zeroAmount)
{
    potIndex = -1;
    if (!IsAlive(amountText.Get()))
        RaiseNullReferenceError();
    amountText->set_text(ScriptStringNew(zeroAmount).Get());
    if (!IsAlive(chipHolder.Get()))
        RaiseNullReferenceError();
    // With no pool of that name this returns quietly, so the view is still hidden below.
    ReturnChips();
    get_gameObject()->SetActive(false);
}

void CollectPotViews(OrvexEngine::GameObject* parent, const char* amountChild, const char* chipsChild,
                     std::vector<ScriptRef<PotView>>& views)
{
    namespace api = OrvexEngine;
    // Emptied before the parent is checked, so a reused list never keeps another table's views.
    views.clear();
    if (!IsAlive(parent))
        RaiseNullReferenceError();
    RegisterPotViewClass();
    ScriptRef<api::Transform> transform = parent->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        ScriptRef<api::GameObject> child = transform->GetChild(i)->get_gameObject();
        ScriptRef<PotView> view = child->GetComponent<PotView>();
        // Children are looked up only for a view added here; one already present keeps its
        // references. A name that is not found leaves its field empty, which Clear later raises as
        // an error.
        if (!view)
        {
            view = child->AddComponent<PotView>();
            if (ScriptRef<api::Transform> amount = child->get_transform()->Find(ScriptStringNew(amountChild).Get()))
                view->amountText = amount->get_gameObject()->GetComponent<api::UI::Text>();
            if (ScriptRef<api::Transform> chips = child->get_transform()->Find(ScriptStringNew(chipsChild).Get()))
                view->chipHolder = chips->get_gameObject();
        }
        // Applies to views already present too, but a pool name set beforehand stays.
        if (view->chipPoolName.empty())
            view->chipPoolName = GameLiterals::TableControllers::PoolTableCards;
        views.push_back(view);
    }
}

void RegisterPotViewClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // CollectPotViews calls this each time, so a class already registered ends the call here.
    if (ScriptClassFromName(image, "", "PotView") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* view = api::RegisterScriptClassOf<PotView>(image, "", "PotView", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(view, "potIndex", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&PotView::potIndex));
}
} // namespace Game
