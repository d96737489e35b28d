/*
 * Turns a request to lay out a rect into a rebuild of the topmost rect that affects it.
 * MarkLayoutForRebuild climbs to that root, and MarkLayoutRootForRebuild queues a pooled rebuilder
 * for it unless an equal one is waiting. When Rebuild runs, it walks the tree four times: sizes
 * are computed from the children up and applied from the parents down, first horizontally, then
 * vertically. LayoutComplete returns a queued rebuilder to the pool, while
 * ForceRebuildLayoutImmediate does the whole round itself. RegisterLayoutClasses has to run before
 * the pool is first used, because the pool's creation also subscribes to the engine's reapply
 * event.
 */
#include "UI/Layout/LayoutRebuilder.h"

#include "ScriptApi/Core/GameObject.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/EventSystem/UIText.h"
#include "UI/Layout/LayoutUtility.h"

namespace OrvexEngine::UI
{
namespace layoutrebuilder_detail
{
// Set by RegisterLayoutClasses and read once, when the pool is made. If it is still null then, the
// reapply subscription is skipped for the rest of the process.
ScriptClass* s_RebuilderClass = nullptr;

// A rect at the top has no parent, so null is turned away before m_Class is read. A plain
// Transform gives false too and ends a climb or a walk.
bool IsRectTransform(Transform* transform)
{
    return !Object::CompareObjects(transform, nullptr) && ScriptClassIsSubclassOf(transform->m_Class, ScriptClassOf<RectTransform>(), false);
}
} // namespace layoutrebuilder_detail

using namespace layoutrebuilder_detail;

ScriptRef<LayoutRebuilder> LayoutRebuilder::New() { return NewScriptObject<LayoutRebuilder>(); }

EventSystems::ObjectPool<ScriptRef<LayoutRebuilder>>& LayoutRebuilder::s_Rebuilders()
{
    // Made once with the class's other state; the subscription lives as long as the process.
    static auto* pool = [] {
        // Clearing on release keeps an idle rebuilder in the pool from holding on to its last
        // target.
        auto* made = new EventSystems::ObjectPool<ScriptRef<LayoutRebuilder>>(nullptr, [](ScriptRef<LayoutRebuilder>& rebuilder) {
            rebuilder->Clear();
        });
        if (ScriptMethod* reapply = s_RebuilderClass != nullptr ? FindOwnMethod(s_RebuilderClass, "ReapplyDrivenProperties", 1) : nullptr)
            RectTransform::add_reapplyDrivenProperties(RectTransform::ReapplyDrivenProperties::Create(nullptr, reapply).Get());
        return made;
    }();
    return *pool;
}

// The controller must not be null, as its hash is read at once; both callers in this class check
// first.
void LayoutRebuilder::Initialize(RectTransform* controller)
{
    m_ToRebuild = ScriptRef<RectTransform>(controller);
    m_CachedHashFromTransform = controller->GetHashCode();
}

// The cached hash stays: a rebuilder still in a queue must be found there again.
void LayoutRebuilder::Clear() { m_ToRebuild.Reset(); }

// Rebuilders are equal when their hashes are: the target's hash, taken when initialised.
bool LayoutRebuilder::CanvasElementEquals(ScriptObject* other)
{
    // The class is checked before the cast below, so null or another kind of canvas element is
    // simply unequal.
    if (other == nullptr || !ScriptClassIsSubclassOf(other->m_Class, ScriptClassOf<LayoutRebuilder>(), false))
        return false;
    return m_CachedHashFromTransform == static_cast<LayoutRebuilder*>(other)->m_CachedHashFromTransform;
}

ScriptRef<ScriptString> LayoutRebuilder::ToString()
{
    std::string text = "(Layout Rebuilder for) ";
    // A cleared rebuilder has no target and yields just the prefix.
    if (RectTransform* target = m_ToRebuild.Get())
        text += ScriptStringToUtf8(target->ToString().Get());
    return EventSystems::ToScriptString(text);
}

void LayoutRebuilder::EnabledComponentsOf(RectTransform* rect, ScriptClass* interfaceClass, ScriptList* components)
{
    // Emptied first, so a caller can use one list for several rects, as the climb in
    // MarkLayoutForRebuild does.
    ListClear(components);
    EventSystems::PooledList all(EventSystems::ListPool<Component>::s_ListPool());
    rect->get_gameObject()->GetComponents<Component>(all.Get());
    for (size_t i = 0; i < all.Count(); ++i)
    {
        ScriptObject* component = all.At(i);
        if (component == nullptr || !ScriptClassIsSubclassOf(component->m_Class, interfaceClass, true))
            continue;
        // Disabled behaviours do not count; other components always do.
        if (ScriptClassIsSubclassOf(component->m_Class, ScriptClassOf<Behaviour>(), false) &&
            !static_cast<Behaviour*>(component)->get_isActiveAndEnabled())
            continue;
        ListAdd(components, component);
    }
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect)
{
    if (Object::CompareObjects(rect, nullptr))
        return;
    EventSystems::PooledList components(EventSystems::ListPool<Component>::s_ListPool());
    ScriptRef<RectTransform> layoutRoot(rect);
    // Climbs as long as the direct parent has an enabled layout group. With a label in a row group
    // in a column group in a plain panel, the root is the column. A parent without a group stops
    // the climb even if a group sits further up, since that group does not place this rect.
    for (;;)
    {
        ScriptRef<Transform> parent = layoutRoot->get_parent();
        if (!IsRectTransform(parent.Get()))
            break;
        auto* parentRect = static_cast<RectTransform*>(parent.Get());
        EnabledComponentsOf(parentRect, ScriptClassOf<ILayoutGroup>(), components.Get());
        if (components.Count() == 0)
            break;
        layoutRoot = ScriptRef<RectTransform>(parentRect);
    }
    // After at least one step up, the root is known to have an enabled group, so this check is
    // needed just when the climb never left the rect.
    if (layoutRoot.Get() == rect)
    {
        // Nothing above lays it out: only its own controllers would.
        EnabledComponentsOf(rect, ScriptClassOf<ILayoutController>(), components.Get());
        if (components.Count() == 0)
            return;
    }
    MarkLayoutRootForRebuild(layoutRoot.Get());
}

void LayoutRebuilder::MarkLayoutRootForRebuild(RectTransform* controller)
{
    if (Object::CompareObjects(controller, nullptr))
        return;
    // Taken from the pool even when it turns out to be a duplicate, because the registry needs an
    // element to compare. Once queued it is not released here: LayoutComplete does that.
    ScriptRef<LayoutRebuilder> rebuilder = s_Rebuilders().Get();
    rebuilder->Initialize(controller);
    // Already queued for this root: the queued one does the work.
    if (!CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(rebuilder.Get()))
        s_Rebuilders().Release(rebuilder);
}

// Goes from parents to children, since a group sets the sizes of its children and their own
// controllers then divide up what they were given.
void LayoutRebuilder::PerformLayoutControl(RectTransform* rect, bool horizontal)
{
    if (Object::CompareObjects(rect, nullptr))
        return;
    EventSystems::PooledList controllers(EventSystems::ListPool<Component>::s_ListPool());
    EnabledComponentsOf(rect, ScriptClassOf<ILayoutController>(), controllers.Get());
    // A rect without an enabled controller ends the walk: deeper controllers are their own roots.
    if (controllers.Count() == 0)
        return;
    // Self-sizing controllers first, then the groups that place children.
    for (int32_t pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < controllers.Count(); ++i)
        {
            ScriptObject* controller = controllers.At(i);
            // The first pass takes the self controllers and the second the rest, so a rect that
            // sizes itself has its final size before its group shares that out.
            const bool self = ScriptClassIsSubclassOf(controller->m_Class, ScriptClassOf<ILayoutSelfController>(), true);
            if (self != (pass == 0))
                continue;
            const ILayoutController::Ops* ops = EventSystems::InterfaceOpsFor<ILayoutController>(controller);
            if (ops == nullptr)
                continue;
            if (horizontal)
                ops->SetLayoutHorizontal(controller);
            else
                ops->SetLayoutVertical(controller);
        }
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        ScriptRef<Transform> child = rect->GetChild(i);
        if (IsRectTransform(child.Get()))
            PerformLayoutControl(static_cast<RectTransform*>(child.Get()), horizontal);
    }
}

// Children come before their parent, because a group adds up the inputs its children have just
// computed.
void LayoutRebuilder::PerformLayoutCalculation(RectTransform* rect, bool horizontal)
{
    if (Object::CompareObjects(rect, nullptr))
        return;
    EventSystems::PooledList elements(EventSystems::ListPool<Component>::s_ListPool());
    EnabledComponentsOf(rect, ScriptClassOf<ILayoutElement>(), elements.Get());
    if (elements.Count() == 0)
    {
        // A disabled group still has its children's inputs computed.
        EventSystems::PooledList all(EventSystems::ListPool<Component>::s_ListPool());
        rect->get_gameObject()->GetComponents<Component>(all.Get());
        bool anyGroup = false;
        // Looks at all components, enabled or not, unlike the list above. With no group at all the
        // branch ends here; with a disabled one the walk goes on into the children and the loop at
        // the end has nothing to do.
        for (size_t i = 0; i < all.Count() && !anyGroup; ++i)
            anyGroup = all.At(i) != nullptr && ScriptClassIsSubclassOf(all.At(i)->m_Class, ScriptClassOf<ILayoutGroup>(), true);
        if (!anyGroup)
            return;
    }
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        ScriptRef<Transform> child = rect->GetChild(i);
        if (IsRectTransform(child.Get()))
            PerformLayoutCalculation(static_cast<RectTransform*>(child.Get()), horizontal);
    }
    for (size_t i = 0; i < elements.Count(); ++i)
    {
        ScriptObject* element = elements.At(i);
        const ILayoutElement::Ops* ops = EventSystems::InterfaceOpsFor<ILayoutElement>(element);
        if (ops == nullptr)
            continue;
        if (horizontal)
            ops->CalculateLayoutInputHorizontal(element);
        else
            ops->CalculateLayoutInputVertical(element);
    }
}

// Other stages of the canvas update are ignored. The horizontal pair must be finished before the
// vertical one starts, because a height can depend on the width just given: wrapped text, for
// example, needs more lines in a narrower rect.
void LayoutRebuilder::Rebuild(CanvasUpdate executing)
{
    if (executing != CanvasUpdate::Layout)
        return;
    PerformLayoutCalculation(m_ToRebuild.Get(), true);
    PerformLayoutControl(m_ToRebuild.Get(), true);
    PerformLayoutCalculation(m_ToRebuild.Get(), false);
    PerformLayoutControl(m_ToRebuild.Get(), false);
}

// Starts at the given rect and does not climb, so groups above it are not laid out. A rebuild
// already queued for the same rect stays queued.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot)
{
    if (Object::CompareObjects(layoutRoot, nullptr))
        return;
    ScriptRef<LayoutRebuilder> rebuilder = s_Rebuilders().Get();
    rebuilder->Initialize(layoutRoot);
    // Rebuild calls into the layout code of the components, which may throw; the rebuilder goes
    // back to the pool on that path too before the exception travels on.
    try
    {
        rebuilder->Rebuild(CanvasUpdate::Layout);
    }
    catch (...)
    {
        s_Rebuilders().Release(rebuilder);
        throw;
    }
    s_Rebuilders().Release(rebuilder);
}

// Reached through the subscription made with the pool. It just marks, so the layout follows in a
// later canvas update and not inside the engine's call.
void LayoutRebuilder::ReapplyDrivenProperties(RectTransform* driven) { MarkLayoutForRebuild(driven); }

// The counterpart of the Get in MarkLayoutRootForRebuild. Releasing clears the target, so the
// rebuilder must not be run after this.
void LayoutRebuilder::LayoutComplete() { s_Rebuilders().Release(ScriptRef<LayoutRebuilder>(this)); }

void RegisterLayoutClasses()
{
    const char* ns = "OrvexEngine.UI";
    // Registered before ILayoutGroup, which names it as its base; that is why a search for
    // controllers finds the groups as well.
    ScriptClass* controller = EventSystems::RegisterInterfaceClass<ILayoutController>(ns, "ILayoutController");
    EventSystems::RegisterInterfaceClass<ILayoutGroup>(ns, "ILayoutGroup", controller);
    ScriptClass* rebuilder = RegisterScriptClassOf<LayoutRebuilder>(EventSystems::GetUIScriptImage(), ns, "LayoutRebuilder", nullptr);
    // Must be stored before anything asks for the pool, which reads it one single time.
    s_RebuilderClass = rebuilder;
    EventSystems::AddUIField(rebuilder, "m_ToRebuild", &LayoutRebuilder::m_ToRebuild, EventSystems::FieldStorage::kNotSerialized,
                             ScriptTypeOf(ScriptClassOf<RectTransform>()));
    EventSystems::AddUIField(rebuilder, "m_CachedHashFromTransform", &LayoutRebuilder::m_CachedHashFromTransform,
                             EventSystems::FieldStorage::kNotSerialized);
    EventSystems::ImplementInterface<ICanvasElement, LayoutRebuilder>(rebuilder);
    EnsureScriptMethod<&LayoutRebuilder::MarkLayoutForRebuild>(rebuilder, "MarkLayoutForRebuild", 1);
    EnsureScriptMethod<&LayoutRebuilder::ForceRebuildLayoutImmediate>(rebuilder, "ForceRebuildLayoutImmediate", 1);
    // The name and the parameter count of 1 must match the lookup in s_Rebuilders, or driven rects
    // would no longer be marked when the engine asks.
    EnsureScriptMethod<&LayoutRebuilder::ReapplyDrivenProperties>(rebuilder, "ReapplyDrivenProperties", 1);
    EnsureScriptMethod<&LayoutRebuilder::ToString>(rebuilder, "ToString", 0);
}
} // namespace OrvexEngine::UI
