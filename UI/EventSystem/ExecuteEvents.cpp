#include "UI/EventSystem/ExecuteEvents.h"

#include "ScriptApi/Core/Logging.h"
#include "UI/EventSystem/UIClassRegistration.h"

#include <string>

namespace OrvexEngine::EventSystems
{
namespace executeevents_detail
{
#define ORVEX_UI_EVENT_HANDLER(kind, Interface, Operation, Record, property)                 \
    void Execute##Operation(EventHandler<Interface> handler, BaseEventData* eventData)      \
    {                                                                                        \
        handler.ops->Operation(handler.object, ExecuteEvents::ValidateEventData<Record>(eventData)); \
    }
#include "UI/EventSystem/EventHandlers.def"
#undef ORVEX_UI_EVENT_HANDLER

BaseEventData* ValidateEventData(BaseEventData* data, ScriptClass* wanted)
{
    // Null is no record of any type: the handler would only fail on it later.
    if (data == nullptr)
        ScriptRaiseNullReference();
    if (ScriptClassIsSubclassOf(data->m_Class, wanted, false))
        return data;
    const std::string message = "The event data of type " + ScriptClassGetFullName(data->m_Class) + " does not fit an event that expects " +
                                ScriptClassGetFullName(wanted) + ".";
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentException, message.c_str(), nullptr));
}

void LogException(ScriptException* exception, ScriptObject* handler)
{
    Object* context = handler != nullptr && ScriptClassIsSubclassOf(handler->m_Class, ScriptClassOf<Object>(), false)
                          ? static_cast<Object*>(handler)
                          : nullptr;
    Debug::LogException(exception, context);
}

void LogHandlerFailure(std::exception_ptr failure, ScriptObject* handler)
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
        exception = ScriptExceptionNew(ScriptGetCorlibClasses().exception, "An event handler failed.", nullptr);
    }
    LogException(exception.Get(), handler);
}

void LogHandlerTypeMismatch(ScriptClass* expected, ScriptObject* handler)
{
    const std::string message =
        "The handler of type " + ScriptClassGetFullName(handler->m_Class) + " is not a " + ScriptClassGetFullName(expected) + ".";
    ScriptRef<ScriptException> exception = ScriptExceptionNew(ScriptGetCorlibClasses().invalidCastException, message.c_str(), nullptr);
    LogException(exception.Get(), handler);
}

void GetAllComponents(GameObject* go, ScriptList* components) { go->GetComponents<Component>(components); }

bool IsBehaviour(ScriptObject* component) { return ScriptClassIsSubclassOf(component->m_Class, ScriptClassOf<Behaviour>(), false); }
bool IsActiveAndEnabled(ScriptObject* behaviour) { return static_cast<Behaviour*>(behaviour)->get_isActiveAndEnabled(); }
bool IsActiveInHierarchy(GameObject* go) { return !Object::CompareObjects(go, nullptr) && go->get_activeInHierarchy(); }
} // namespace executeevents_detail

#define ORVEX_UI_EVENT_HANDLER(kind, Interface, Operation, Record, property) \
    EventFunction<Interface> ExecuteEvents::get_##property() { return &executeevents_detail::Execute##Operation; }
#include "UI/EventSystem/EventHandlers.def"
#undef ORVEX_UI_EVENT_HANDLER

ObjectPool<ScriptRef<ScriptList>>& ExecuteEvents::s_HandlerListPool()
{
    static auto* pool = new ObjectPool<ScriptRef<ScriptList>>(
        nullptr, [](ScriptRef<ScriptList>& list) { ListClear(list.Get()); },
        [](const void*) { return NewScriptList(ScriptClassOf<IEventSystemHandler>()); });
    return *pool;
}

ScriptList* ExecuteEvents::s_InternalTransformList()
{
    static ScriptStatic<ScriptList> list;
    if (!list.ref)
    {
        list.ref = NewScriptList(ScriptClassOf<Transform>());
        list.ref->m_Items = ScriptArrayNew(ScriptClassOf<Transform>(), 30);
    }
    return list.ref.Get();
}

void ExecuteEvents::GetEventChain(GameObject* root, ScriptList* eventChain)
{
    ListClear(eventChain);
    if (Object::CompareObjects(root, nullptr))
        return;
    for (ScriptRef<Transform> t = root->get_transform(); !Object::CompareObjects(t.Get(), nullptr); t = t->get_parent())
        ListAdd(eventChain, t.Get());
}

void RegisterExecuteEventsClass()
{
    RegisterStaticScriptClassOf<ExecuteEvents>(GetUIScriptImage(), "OrvexEngine.EventSystems", "ExecuteEvents");
}
} // namespace OrvexEngine::EventSystems
