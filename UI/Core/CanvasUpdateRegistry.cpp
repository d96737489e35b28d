/*
 * Holds two queues of canvas elements and runs one pass over them each time the canvases are about
 * to render. Elements enter and leave through the static register calls, which wrap the script
 * object in a CanvasElement and forward to the single instance. PerformUpdate drops dead entries,
 * runs the layout stages, culls the clippers, runs the graphic stages and empties each queue after
 * its stages. Two flags mark which half is running, and the registration methods consult them
 * before touching a queue that is being walked. RegisterCanvasUpdateRegistryClass has to run
 * before the first use of instance(), because the constructor subscribes the method it looks up.
 */
#include "UI/Core/CanvasUpdateRegistry.h"

#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Core/ClipperRegistry.h"
#include "UI/EventSystem/UIText.h"

#include <exception>

namespace OrvexEngine::UI
{
namespace canvasupdateregistry_detail
{
ScriptClass* s_RegistryClass = nullptr;
// Null until RegisterCanvasUpdateRegistryClass runs; the registry's constructor subscribes to the
// will-render event only if it is set by then.
ScriptMethod* s_PerformUpdate = nullptr;

Object* ContextOf(const CanvasElement& element)
{
    ScriptRef<Transform> transform = element.get_transform();
    return transform.Get();
}

std::string NameOf(ScriptObject* element)
{
    if (element == nullptr)
        return "Null";
    if (ScriptClassIsSubclassOf(element->m_Class, ScriptClassOf<Object>(), false))
        return EventSystems::TextOf(element);
    // An element need not be an engine Object, so a plain script object is named by its class
    // instead.
    return ScriptClassGetFullName(element->m_Class);
}

void LogRefused(const char* text, ScriptObject* element)
{
    const std::string message = std::string(text) + " (" + NameOf(element) + ")";
    // The subclass check guards the cast: an element that is not an engine Object is logged
    // without a context.
    Object* context = element != nullptr && ScriptClassIsSubclassOf(element->m_Class, ScriptClassOf<Object>(), false)
                          ? static_cast<Object*>(element)
                          : nullptr;
    Debug::LogError(EventSystems::ToScriptString(message).Get(), context);
}

// Rethrows the captured failure to sort it by type. A script exception is logged as it is, while
// any other failure is wrapped in a new script exception, because Debug::LogException is handed a
// script exception.
void LogRebuildFailure(std::exception_ptr failure, const CanvasElement& element)
{
    ScriptRef<ScriptException> exception;
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const ScriptExceptionError& error)
    {
        exception = error.GetException();
    }
    catch (const std::exception& error)
    {
        exception = ScriptExceptionNew(ScriptGetCorlibClasses().exception, error.what(), nullptr);
    }
    catch (...)
    {
        exception = ScriptExceptionNew(ScriptGetCorlibClasses().exception, "A canvas element failed to rebuild.", nullptr);
    }
    Object* context = nullptr;
    try
    {
        context = ContextOf(element);
    }
    catch (...)
    {
        // An element that cannot name its transform is logged without context.
    }
    Debug::LogException(exception.Get(), context);
}

const char kAddDuringGraphicRebuild[] = "Trying to add an element for graphic rebuild while inside the graphic rebuild loop, which is not supported.";
const char kRemoveDuringRebuild[] = "Trying to remove an element from the rebuild list while inside the rebuild loop, which is not supported.";
} // namespace canvasupdateregistry_detail

using namespace canvasupdateregistry_detail;

// Pairs the object with its ICanvasElement operations, so the queues can call Rebuild and the
// completion callbacks without knowing the concrete class.
CanvasElement::CanvasElement(ScriptObject* element)
    : object(element), ops(EventSystems::InterfaceOpsFor<ICanvasElement>(element))
{
}

CanvasUpdateRegistry& CanvasUpdateRegistry::instance()
{
    // Never freed: the will-render subscription outlives any static destruction order.
    static CanvasUpdateRegistry* registry = new CanvasUpdateRegistry();
    return *registry;
}

CanvasUpdateRegistry::CanvasUpdateRegistry()
{
    // This is the one place that subscribes, and the constructor runs once per process, so a
    // method registered later would not be picked up.
    if (s_PerformUpdate != nullptr)
        Canvas::add_willRenderCanvases(Canvas::WillRenderCanvases::Create(nullptr, s_PerformUpdate).Get());
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(ScriptObject* element)
{
    return instance().InternalRegisterCanvasElementForLayoutRebuild(CanvasElement(element));
}

// Checks no flag, unlike the graphic counterpart. An element added during the layout stages joins
// them at the current stage; one added during the graphic stages waits in the queue for the next
// pass.
bool CanvasUpdateRegistry::InternalRegisterCanvasElementForLayoutRebuild(const CanvasElement& element)
{
    if (m_LayoutRebuildQueue.Contains(element))
        return false;
    return m_LayoutRebuildQueue.AddUnique(element);
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(ScriptObject* element)
{
    return instance().InternalRegisterCanvasElementForGraphicRebuild(CanvasElement(element));
}

bool CanvasUpdateRegistry::InternalRegisterCanvasElementForGraphicRebuild(const CanvasElement& element)
{
    // Tested before the queue is looked at, so during the graphic stages even an element that is
    // already queued gets the logged refusal.
    if (m_PerformingGraphicUpdate)
    {
        LogRefused(kAddDuringGraphicRebuild, element.Get());
        return false;
    }
    return m_GraphicRebuildQueue.AddUnique(element);
}

// Each queue is guarded by its own flag. A call made during the layout stages is therefore refused
// for layout but still takes the element off the graphic queue at once.
void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ScriptObject* element)
{
    const CanvasElement queued(element);
    CanvasUpdateRegistry& registry = instance();
    registry.InternalUnRegisterCanvasElementForLayoutRebuild(queued);
    registry.InternalUnRegisterCanvasElementForGraphicRebuild(queued);
}

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForLayoutRebuild(const CanvasElement& element)
{
    if (m_PerformingLayoutUpdate)
    {
        LogRefused(kRemoveDuringRebuild, element.Get());
        return;
    }
    if (!element)
        ScriptRaiseNullReference();
    // The callback comes before the removal and does not depend on the element being queued.
    element.LayoutComplete();
    m_LayoutRebuildQueue.Remove(element);
}

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForGraphicRebuild(const CanvasElement& element)
{
    if (m_PerformingGraphicUpdate)
    {
        LogRefused(kRemoveDuringRebuild, element.Get());
        return;
    }
    if (!element)
        ScriptRaiseNullReference();
    element.GraphicUpdateComplete();
    m_GraphicRebuildQueue.Remove(element);
}

// Catches what CleanInvalidItems could not: an element destroyed by another element's rebuild in
// the same pass. An engine Object counts as valid while it converts to true; any other script
// object only has to be non-null.
bool CanvasUpdateRegistry::ObjectValidForUpdate(const CanvasElement& element)
{
    if (!element)
        return false;
    ScriptObject* object = element.Get();
    if (ScriptClassIsSubclassOf(object->m_Class, ScriptClassOf<Object>(), false))
        return Object::op_Implicit(static_cast<Object*>(object));
    return true;
}

void CanvasUpdateRegistry::CleanInvalidItems()
{
    // Walks backwards so that RemoveAt does not disturb the indices still to be visited.
    for (int32_t i = m_LayoutRebuildQueue.Count() - 1; i >= 0; --i)
    {
        // A copy, because the element is told it left the queue after its entry is gone.
        const CanvasElement item = m_LayoutRebuildQueue[i];
        if (!item)
        {
            m_LayoutRebuildQueue.RemoveAt(i);
            continue;
        }
        if (item.IsDestroyed())
        {
            m_LayoutRebuildQueue.RemoveAt(i);
            item.LayoutComplete();
        }
    }
    for (int32_t i = m_GraphicRebuildQueue.Count() - 1; i >= 0; --i)
    {
        const CanvasElement item = m_GraphicRebuildQueue[i];
        if (!item)
        {
            m_GraphicRebuildQueue.RemoveAt(i);
            continue;
        }
        if (item.IsDestroyed())
        {
            m_GraphicRebuildQueue.RemoveAt(i);
            item.GraphicUpdateComplete();
        }
    }
}

// Finishes a stage for the whole queue before starting the next, so with elements A and B the
// order is A0, B0, A1, B1.
void CanvasUpdateRegistry::RunStages(IndexedSet<CanvasElement>& queue, CanvasUpdate first, CanvasUpdate last)
{
    for (int32_t stage = int32_t(first); stage <= int32_t(last); ++stage)
    {
        // The count is read again at every step: elements queued meanwhile join from this stage.
        for (int32_t j = 0; j < queue.Count(); ++j)
        {
            // Copied because Rebuild may add to this queue while the element is still needed, for
            // instance to log a failure.
            const CanvasElement element = queue[j];
            try
            {
                if (ObjectValidForUpdate(element))
                    element.Rebuild(CanvasUpdate(stage));
            }
            catch (...)
            {
                // A failure is logged and the loop goes on; the element stays queued and still
                // gets its later stages.
                LogRebuildFailure(std::current_exception(), element);
            }
        }
    }
}

int32_t CanvasUpdateRegistry::ParentCount(Transform* child)
{
    if (Object::CompareObjects(child, nullptr))
        return 0;
    int32_t count = 0;
    // Counts upwards until there is no parent: a transform under a canvas that sits under one root
    // object gives 2.
    for (ScriptRef<Transform> parent = child->get_parent(); !Object::CompareObjects(parent.Get(), nullptr); parent = parent->get_parent())
        ++count;
    return count;
}

int32_t CanvasUpdateRegistry::SortLayoutList(const CanvasElement& x, const CanvasElement& y)
{
    // A negative result puts x first: depth 1 against depth 3 gives -2.
    return ParentCount(x.get_transform().Get()) - ParentCount(y.get_transform().Get());
}

void CanvasUpdateRegistry::PerformUpdate()
{
    CanvasUpdateRegistry& registry = instance();
    registry.CleanInvalidItems();

    // Stays set until the queue has been cleared, so neither a rebuild nor a LayoutComplete
    // callback can remove entries during the walk.
    registry.m_PerformingLayoutUpdate = true;
    // Sorted once, before the stages, so parents are laid out ahead of their descendants; elements
    // that join during the stages are not sorted in by depth.
    registry.m_LayoutRebuildQueue.Sort(&SortLayoutList);
    registry.RunStages(registry.m_LayoutRebuildQueue, CanvasUpdate::Prelayout, CanvasUpdate::PostLayout);
    for (int32_t i = 0; i < registry.m_LayoutRebuildQueue.Count(); ++i)
        registry.m_LayoutRebuildQueue[i].LayoutComplete();
    registry.m_LayoutRebuildQueue.Clear();
    registry.m_PerformingLayoutUpdate = false;

    // Runs with both flags off, after layout has settled, so elements that a clipper queues for
    // graphics are still drawn in this pass.
    ClipperRegistry::instance().Cull();

    registry.m_PerformingGraphicUpdate = true;
    registry.RunStages(registry.m_GraphicRebuildQueue, CanvasUpdate::PreRender, CanvasUpdate::LatePreRender);
    for (int32_t i = 0; i < registry.m_GraphicRebuildQueue.Count(); ++i)
        registry.m_GraphicRebuildQueue[i].GraphicUpdateComplete();
    registry.m_GraphicRebuildQueue.Clear();
    registry.m_PerformingGraphicUpdate = false;
}

void RegisterCanvasUpdateRegistryClass()
{
    s_RegistryClass = RegisterStaticScriptClassOf<CanvasUpdateRegistry>(EventSystems::GetUIScriptImage(), "OrvexEngine.UI", "CanvasUpdateRegistry");
    // An existing script method is reused; otherwise a static one is added that forwards to the
    // native pass and returns an empty reference, its return type being void.
    s_PerformUpdate = FindOwnMethod(s_RegistryClass, "PerformUpdate", 0);
    if (s_PerformUpdate == nullptr)
        s_PerformUpdate = ScriptAddMethod(s_RegistryClass, "PerformUpdate", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass),
                                          kScriptMethodStatic, [](void*, void**) {
                                              CanvasUpdateRegistry::PerformUpdate();
                                              return ScriptRef<ScriptObject>();
                                          });
    EnsureScriptMethod<&CanvasUpdateRegistry::IsRebuildingLayout>(s_RegistryClass, "IsRebuildingLayout", 0);
    EnsureScriptMethod<&CanvasUpdateRegistry::IsRebuildingGraphics>(s_RegistryClass, "IsRebuildingGraphics", 0);
}
} // namespace OrvexEngine::UI
