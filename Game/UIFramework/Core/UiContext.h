// The screen context of the framework's screens: the scene's MessageHub, whose object also
// carries a LazyComponentsBehaviour holding the screen's model (component A), view (B) and
// controller (C), each found on first use and cached there. Elements send their notifications
// through MessagingBehaviour::Send; receivers take them in ReceiveMessage
// (docs/game-ui-framework.md). Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"

namespace Game
{
// The context's component holder: null for a dead context or one without the holder.
inline ScriptRef<LazyComponentsBehaviour> ContextComponents(MessageHub* context)
{
    if (!IsAlive(context))
        return nullptr;
    return context->GetComponent<LazyComponentsBehaviour>();
}

// The context's model, view and controller as T: null when missing; a component of another type
// raises the invalid-cast error.
template<class T>
ScriptRef<T> ContextModel(MessageHub* context)
{
    ScriptRef<LazyComponentsBehaviour> holder = ContextComponents(context);
    return holder ? holder->ComponentA<T>() : nullptr;
}
template<class T>
ScriptRef<T> ContextView(MessageHub* context)
{
    ScriptRef<LazyComponentsBehaviour> holder = ContextComponents(context);
    return holder ? holder->ComponentB<T>() : nullptr;
}
template<class T>
ScriptRef<T> ContextController(MessageHub* context)
{
    ScriptRef<LazyComponentsBehaviour> holder = ContextComponents(context);
    return holder ? holder->ComponentC<T>() : nullptr;
}
} // namespace Game
