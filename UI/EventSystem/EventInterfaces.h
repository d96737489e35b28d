// The event handler interfaces: IEventSystemHandler and the seventeen interfaces below it, one
// operation each (EventHandlers.def). A component takes part in a kind of event by implementing
// its interface: ImplementInterface<IPointerClickHandler, MyButton>(klass) takes the operation
// from MyButton::OnPointerClick. EventHandler<I> is a handler found for interface I. Main thread.
#pragma once

#include "UI/EventSystem/EventData.h"

namespace OrvexEngine::EventSystems
{
struct IEventSystemHandler
{
    struct Ops
    {
        template<class T>
        static void Fill(Ops&)
        {
        }
    };
};

#define ORVEX_UI_EVENT_HANDLER(kind, Interface, Operation, Record, property)                                                 \
    struct Interface                                                                                                         \
    {                                                                                                                        \
        static constexpr int32_t kKind = kind;                                                                               \
        using RecordType = Record;                                                                                           \
        struct Ops                                                                                                           \
        {                                                                                                                    \
            void (*Operation)(ScriptObject* self, Record* eventData);                                                       \
            template<class T>                                                                                                \
            static void Fill(Ops& ops)                                                                                       \
            {                                                                                                                \
                ops.Operation = [](ScriptObject* self, Record* eventData) { static_cast<T*>(self)->Operation(eventData); }; \
            }                                                                                                                \
        };                                                                                                                   \
    };
#include "UI/EventSystem/EventHandlers.def"
#undef ORVEX_UI_EVENT_HANDLER

// A handler of interface I: the component and its operations for I.
template<class I>
struct EventHandler
{
    ScriptObject* object;
    const typename I::Ops* ops;
};

void RegisterEventInterfaceClasses();
} // namespace OrvexEngine::EventSystems
