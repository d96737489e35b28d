// PlayerConnection (namespace OrvexEngine.Networking.PlayerConnection): the player's end of the
// connection to an attached development tool. The engine's connection code calls three static
// entry points when a tool connects, disconnects or sends a message; the hidden singleton keeps
// the subscribers of each message type (a GUID) and the connection listeners, and hands each
// message to the subscribers of its type. Main thread.
#pragma once

#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/Object.h"

#include <array>
#include <cstdint>

namespace OrvexEngine
{
// A 128-bit GUID in the runtime's byte order, parsed from its text forms ("D", "N", "B", "P").
struct ScriptGuid
{
    std::array<uint8_t, 16> bytes;

    // FormatException for any other text (null: ArgumentNullException).
    static ScriptGuid Parse(const ScriptString* text);
    friend bool operator==(const ScriptGuid& a, const ScriptGuid& b) { return a.bytes == b.bytes; }
    ScriptRef<ScriptString> ToString() const; // the "D" form, lower case
};

struct MessageEventArgs : ScriptObject
{
    int32_t playerId;
    ScriptRef<ScriptArray> data;
};

using ConnectionChangeEvent = OrvexEvent<int32_t>;
using MessageEvent = OrvexEvent<MessageEventArgs*>;

struct MessageTypeSubscribers : ScriptObject
{
    ScriptRef<ScriptString> messageTypeId;
    int32_t subscriberCount;
    ScriptRef<MessageEvent> messageCallback;

    static ScriptRef<MessageTypeSubscribers> New(ScriptString* messageTypeId);
    ScriptGuid get_MessageTypeId() const { return ScriptGuid::Parse(messageTypeId.Get()); }
};

struct PlayerEditorConnectionEvents : ScriptObject
{
    ScriptRef<ScriptList> messageTypeSubscribers; // of MessageTypeSubscribers
    ScriptRef<ConnectionChangeEvent> connectionEvent;
    ScriptRef<ConnectionChangeEvent> disconnectionEvent;

    static ScriptRef<PlayerEditorConnectionEvents> New();
    // The subscribers of the type, in list order, each with one shared argument object; none:
    // an error is logged and the message dropped.
    void InvokeMessageIdSubscribers(const ScriptGuid& messageId, ScriptArray* data, int32_t playerId);
};

struct PlayerConnection : ScriptableObject
{
    ScriptRef<PlayerEditorConnectionEvents> connectionEvents;
    ScriptRef<ScriptList> connectedPlayers; // of Int32

    // The registered constructor: an empty subscriber registry and player list, then the
    // engine object.
    void Construct();

    // The singleton, made again when it is missing or was destroyed.
    static ScriptRef<PlayerConnection> get_instance();
    static ScriptRef<PlayerConnection> CreateInstance();

    // The engine's entry points.
    static void MessageCallbackInternal(const void* data, uint64_t size, int32_t playerId, ScriptString* messageId);
    static void ConnectedCallbackInternal(int32_t playerId);
    static void DisconnectedCallback(int32_t playerId);
};

void RegisterPlayerConnectionClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
