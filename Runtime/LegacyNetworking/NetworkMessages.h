// Raising the session's nine engine messages (registered with the engine's message list):
// each goes to every active game object, whose script behaviours receive it by name.
#pragma once

#include "Runtime/Objects/MessageHandler.h"

#include <cstdint>

// With the 32-bit value the message carries.
void RaiseNetworkMessage(const MessageIdentifier& message, int32_t value);
// Without a value ("OnConnectedToServer").
void RaiseNetworkMessage(const MessageIdentifier& message);
