/*
 * Registers the event handler interfaces as script classes by expanding EventHandlers.def: each
 * entry becomes an interface below IEventSystemHandler with one abstract method that takes its
 * record and returns nothing.
 */
#include "UI/EventSystem/EventInterfaces.h"

#include "UI/EventSystem/UIClassRegistration.h"

namespace OrvexEngine::EventSystems
{
void RegisterEventInterfaceClasses()
{
    ScriptClass* base = RegisterInterfaceClass<IEventSystemHandler>("OrvexEngine.EventSystems", "IEventSystemHandler");
// The lookup by name and argument count keeps an operation that the interface already has from
// being added twice. The method has no body, hence the nullptr; the implementing component
// supplies it.
#define ORVEX_UI_EVENT_HANDLER(kind, Interface, Operation, Record, property)                                                        \
    {                                                                                                                               \
        ScriptClass* klass = RegisterInterfaceClass<Interface>("OrvexEngine.EventSystems", #Interface, base);                       \
        if (FindOwnMethod(klass, #Operation, 1) == nullptr)                                                                         \
            ScriptAddMethod(klass, #Operation, { ScriptTypeOf(ScriptClassOf<Record>()) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), \
                            kScriptMethodVirtual | kScriptMethodAbstract, nullptr);                                                 \
    }
#include "UI/EventSystem/EventHandlers.def"
#undef ORVEX_UI_EVENT_HANDLER
}
} // namespace OrvexEngine::EventSystems
