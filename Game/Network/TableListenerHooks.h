// The hooks of a table's network component that listens for the server's replies, a lost
// connection and users leaving rooms: TableListenerHooks<T, reply, lost, left>() gives the
// ConnectedHooks that add the three handlers (each calling T's member) and remove the same ones.
// Main thread.
#pragma once

#include "Game/Network/ConnectedBehaviour.h"
#include "Game/Network/ConnectionManager.h"

#include <string>

namespace Game
{
namespace tablelistenerhooks
{
// The three handlers' keys (target: the component; method: one of these).
struct ListenerKeys
{
    char reply, lost, left;
};
inline const ListenerKeys kListenerKeys{};

template<class T, auto Reply, auto Lost, auto Left>
void Subscribe(ConnectedBehaviour& self, ConnectionManager& m)
{
    T* target = static_cast<T*>(&self);
    m.ExtensionResponse.Add(ExtensionResponseEvent::Make(target, &kListenerKeys.reply, [target](std::string command, RoomRef, ParametersRef data, int64_t) {
        (target->*Reply)(command, data);
    }));
    m.ConnectionLost.Add(ConnectionLostEvent::Make(target, &kListenerKeys.lost, [target](std::string reason) { (target->*Lost)(reason); }));
    m.UserExitRoom.Add(UserExitRoomEvent::Make(target, &kListenerKeys.left, [target](int32_t room, std::string user, bool isMe) {
        (target->*Left)(room, user, isMe);
    }));
}

inline void Unsubscribe(ConnectedBehaviour& self, ConnectionManager& m)
{
    m.ExtensionResponse.Remove(ExtensionResponseEvent::Make(&self, &kListenerKeys.reply, nullptr));
    m.ConnectionLost.Remove(ConnectionLostEvent::Make(&self, &kListenerKeys.lost, nullptr));
    m.UserExitRoom.Remove(UserExitRoomEvent::Make(&self, &kListenerKeys.left, nullptr));
}
} // namespace tablelistenerhooks

template<class T, auto Reply, auto Lost, auto Left>
ConnectedHooks TableListenerHooks()
{
    return ConnectedHooks{ &tablelistenerhooks::Subscribe<T, Reply, Lost, Left>, &tablelistenerhooks::Unsubscribe };
}
} // namespace Game
