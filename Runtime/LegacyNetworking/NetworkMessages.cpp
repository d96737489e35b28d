#include "Runtime/LegacyNetworking/NetworkMessages.h"

#include "Runtime/Objects/GameObjectUtility.h"

void RaiseNetworkMessage(const MessageIdentifier& message, int32_t value)
{
    MessageData data(&BuiltinTypes::Int, value);
    SendMessageToAllActiveGameObjects(message, data);
}

void RaiseNetworkMessage(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageToAllActiveGameObjects(message, data);
}
