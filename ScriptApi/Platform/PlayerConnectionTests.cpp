// The player connection's three entry points, driven as the engine's connection code calls
// them: connected players, disconnections and messages handed to the subscribers of their type.
#include "ScriptApi/Platform/PlayerConnection.h"
#include "ScriptApi/Web/TextEncoding.h"

#include "Runtime/Mono/PlayerConnectionCallbacks.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <string>
#include <vector>

namespace playerconnectiontests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// A listener object of the game: what its methods received.
struct ToolListenerObject : ScriptObject
{
    // Not owned: it points at a vector local to the test. The listener must not be called once the
    // test has returned, which is why the tests destroy the connection it is attached to.
    std::vector<std::string>* log;
    void OnMessage(api::MessageEventArgs* args)
    {
        const uint8_t* bytes = api::ByteArrayData(args->data.Get());
        const std::string data = args->data ? std::string(bytes, bytes + api::ByteArrayLength(args->data.Get())) : "<null>";
        // The tail of the argument's address stands for its identity: two subscribers that log the
        // same line were given the same object.
        log->push_back("message " + std::to_string(args->playerId) + " " + data + " @" + std::to_string(reinterpret_cast<uintptr_t>(args) % 100000));
    }
    void OnConnected(int32_t id) { log->push_back("connected " + std::to_string(id)); }
    void OnDisconnected(int32_t id) { log->push_back("disconnected " + std::to_string(id)); }
};

// Registers the listener's methods by name, because ListenTo finds them that way. Each test calls
// it before making a listener.
ScriptClass* ToolListenerClass()
{
    ScriptClass* k = api::RegisterScriptClassOf<ToolListenerObject>(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "ToolListener", nullptr);
    api::EnsureScriptMethod<&ToolListenerObject::OnMessage>(k, "OnMessage", 1);
    api::EnsureScriptMethod<&ToolListenerObject::OnConnected>(k, "OnConnected", 1);
    api::EnsureScriptMethod<&ToolListenerObject::OnDisconnected>(k, "OnDisconnected", 1);
    return k;
}

// Attaches a listener as a callback call built for the event's own argument classes. The method
// must be one of those registered in ToolListenerClass and take one argument.
template<class E>
void ListenTo(E* event, ToolListenerObject* listener, const char* method)
{
    event->AddCall(api::CallbackCall::New(api::events_detail::CallbackCallClassFor(event->ArgumentClasses()), listener,
                                          ScriptClassGetMethod(listener->m_Class, method, 1))
                       .Get());
}

// Destroys the hidden instance, so the next use makes a new one.
void DestroyConnection()
{
    // Makes an instance if there is none, so there is always one to destroy.
    ScriptRef<api::PlayerConnection> current = api::PlayerConnection::get_instance();
    // Only the engine's object is destroyed. The script object may still be held, but it no longer
    // counts as alive, so get_instance makes a new one.
    DestroyObjectHighLevel(static_cast<::Object*>(current->get_nativeObject()), true);
}

// The dashed form; kStats is the form without dashes, so both lengths that Parse accepts are
// covered.
const char kChat[] = "8b4d1c2e-5a6f-4e7d-9c0b-1a2b3c4d5e6f";
const char kStats[] = "00112233445566778899aabbccddeeff";
} // namespace playerconnectiontests

using namespace playerconnectiontests;

TEST(ScriptApiPlayerConnection, MessagesReachEverySubscriberOfTheirTypeWithOneArgumentObject)
{
    ApiScope host;
    ToolListenerClass();
    std::vector<std::string> log;
    ScriptRef<ToolListenerObject> listener = api::NewScriptObject<ToolListenerObject>();
    listener->log = &log;
    ScriptRef<api::PlayerConnection> connection = api::PlayerConnection::get_instance();
    ASSERT_TRUE(connection);
    EXPECT_EQ(61, connection->get_hideFlags());
    EXPECT_EQ(connection.Get(), api::PlayerConnection::get_instance().Get()) << "one instance";
    ScriptList* subscribers = connection->connectionEvents->messageTypeSubscribers.Get();
    // Two chat entries with another type between them: the selection must go by id and keep the
    // list's order.
    for (const char* type : { kChat, kStats, kChat })
    {
        ScriptRef<api::MessageTypeSubscribers> entry = api::MessageTypeSubscribers::New(Text(type).Get());
        EXPECT_EQ(0, entry->subscriberCount);
        ListenTo(entry->messageCallback.Get(), listener.Get(), "OnMessage");
        api::ListAdd(subscribers, entry.Get());
    }
    ListenTo(connection->connectionEvents->connectionEvent.Get(), listener.Get(), "OnConnected");
    ListenTo(connection->connectionEvents->disconnectionEvent.Get(), listener.Get(), "OnDisconnected");

    api::PlayerConnection::ConnectedCallbackInternal(7);
    const char hello[] = "hello";
    // The braces and capitals differ from the text the entries were made with; the match is on the
    // parsed bytes. Size 5 leaves out the terminating zero of the array.
    api::PlayerConnection::MessageCallbackInternal(hello, 5, 7, Text("{8B4D1C2E-5A6F-4E7D-9C0B-1A2B3C4D5E6F}").Get());
    api::PlayerConnection::MessageCallbackInternal(nullptr, 0, 7, Text(kStats).Get());
    api::PlayerConnection::DisconnectedCallback(7);
    // One connect, two lines for the chat message, one for the empty stats message and one
    // disconnect.
    ASSERT_EQ(5u, log.size());
    EXPECT_EQ("connected 7", log[0]);
    // A result of 0 means the line starts with this text; the address after the @ differs from run
    // to run.
    EXPECT_EQ(0u, log[1].find("message 7 hello @"));
    EXPECT_EQ(log[1], log[2]) << "both chat entries, the same argument object";
    EXPECT_EQ(0u, log[3].find("message 7 <null> @")) << "no bytes: no array";
    EXPECT_EQ("disconnected 7", log[4]);
    ASSERT_EQ(1u, api::ListCount(connection->connectedPlayers.Get()));
    EXPECT_EQ(7, api::ValueListAt<int32_t>(connection->connectedPlayers.Get(), 0)) << "still listed after the disconnect";

    LogCapture capture;
    // A valid GUID that no entry has: the message is dropped with a logged error and nothing is
    // raised, so the log stays at five lines.
    api::PlayerConnection::MessageCallbackInternal(hello, 5, 7, Text("ffffffff-0000-0000-0000-000000000000").Get());
    EXPECT_TRUE(capture.Contains("No actions found for messageId: ffffffff-0000-0000-0000-000000000000"));
    EXPECT_EQ(5u, log.size());
    // Four characters fit neither accepted length, so Parse raises. Called directly like this, the
    // entry point lets the exception out to its caller.
    EXPECT_EQ("System.FormatException", Catch([&] { api::PlayerConnection::MessageCallbackInternal(hello, 5, 7, Text("chat").Get()); }).className);
    // ~0ull is the largest 64-bit size, above the signed limit; it raises before the six bytes of
    // hello could be read past their end.
    EXPECT_EQ("System.OverflowException", Catch([&] { api::PlayerConnection::MessageCallbackInternal(hello, ~0ull, 7, Text(kChat).Get()); }).className);
    DestroyConnection(); // its listener goes with this test
}

// The engine's connection code finds the three entry points by name in its class table: a tool
// that connects, sends and disconnects reaches the script side's lists and subscribers, and an
// entry point's error is logged there instead of reaching the connection.
TEST(ScriptApiPlayerConnection, TheEnginesConnectionCodeReachesTheEntryPointsByName)
{
    ApiScope host;
    ToolListenerClass();
    std::vector<std::string> log;
    ScriptRef<ToolListenerObject> listener = api::NewScriptObject<ToolListenerObject>();
    listener->log = &log;
    // The instance outlives a test's scope: a new one, with lists of its own, for this test.
    DestroyConnection();
    ScriptRef<api::PlayerConnection> connection = api::PlayerConnection::get_instance();
    ScriptRef<api::MessageTypeSubscribers> entry = api::MessageTypeSubscribers::New(Text(kChat).Get());
    ListenTo(entry->messageCallback.Get(), listener.Get(), "OnMessage");
    api::ListAdd(connection->connectionEvents->messageTypeSubscribers.Get(), entry.Get());
    ListenTo(connection->connectionEvents->connectionEvent.Get(), listener.Get(), "OnConnected");
    ListenTo(connection->connectionEvents->disconnectionEvent.Get(), listener.Get(), "OnDisconnected");

    // From here the calls go through the engine's side, which finds the script methods by name,
    // instead of calling PlayerConnection directly.
    SendPlayerConnectionConnected(12);
    const char greeting[] = "hi there";
    // The engine takes the id as plain characters; 8 is the length of the greeting without its
    // terminating zero.
    SendPlayerConnectionMessage(greeting, 8, 12, kChat);
    SendPlayerConnectionMessage(nullptr, 0, 12, kChat);
    // Starts after the good messages, so the FormatException looked for below can only come from
    // the calls that follow.
    LogCapture capture;
    // Ten characters, so Parse raises. The error ends in the log, and the disconnect on the next
    // line must still get through.
    SendPlayerConnectionMessage(greeting, 8, 12, "not a guid");
    SendPlayerConnectionDisconnected(12);

    // The connect, two messages and the disconnect; the message with the bad id adds no line.
    ASSERT_EQ(4u, log.size());
    EXPECT_EQ("connected 12", log[0]);
    EXPECT_EQ(0u, log[1].find("message 12 hi there @"));
    EXPECT_EQ(0u, log[2].find("message 12 <null> @"));
    EXPECT_EQ("disconnected 12", log[3]) << "the connection goes on after the entry point's error";
    EXPECT_TRUE(capture.Contains("FormatException"));
    ASSERT_EQ(1u, api::ListCount(connection->connectedPlayers.Get()));
    EXPECT_EQ(12, api::ValueListAt<int32_t>(connection->connectedPlayers.Get(), 0));
    DestroyConnection(); // its listener goes with this test
}

// A connection a script makes itself, through ScriptableObject.CreateInstance, is built by the
// class's own constructor: it has its registry and its player list and takes handlers at once.
TEST(ScriptApiPlayerConnection, AnInstanceMadeByTheFactoryHasItsRegistryAndPlayerList)
{
    ApiScope host;
    ToolListenerClass();
    std::vector<std::string> log;
    ScriptRef<ToolListenerObject> listener = api::NewScriptObject<ToolListenerObject>();
    listener->log = &log;
    // The general factory and not PlayerConnection::CreateInstance, so the object is not stored as
    // the singleton and the entry points do not reach it.
    ScriptRef<api::PlayerConnection> made = api::ScriptableObject::CreateInstance<api::PlayerConnection>();
    ASSERT_TRUE(made);
    // Checked with ASSERT because the lines below read through these pointers; a constructor that
    // did not run would leave them null.
    ASSERT_TRUE(made->connectionEvents);
    ASSERT_TRUE(made->connectedPlayers);
    EXPECT_EQ(0u, api::ListCount(made->connectedPlayers.Get()));
    ASSERT_TRUE(made->connectionEvents->messageTypeSubscribers);
    EXPECT_EQ(0u, api::ListCount(made->connectionEvents->messageTypeSubscribers.Get()));

    ScriptRef<api::MessageTypeSubscribers> entry = api::MessageTypeSubscribers::New(Text(kStats).Get());
    ListenTo(entry->messageCallback.Get(), listener.Get(), "OnMessage");
    api::ListAdd(made->connectionEvents->messageTypeSubscribers.Get(), entry.Get());
    ListenTo(made->connectionEvents->connectionEvent.Get(), listener.Get(), "OnConnected");
    // Called on this object's own registry, since MessageCallbackInternal would go to the
    // singleton. The null array stands for a message without bytes.
    made->connectionEvents->InvokeMessageIdSubscribers(api::ScriptGuid::Parse(Text(kStats).Get()), nullptr, 3);
    // Fires the event alone; only ConnectedCallbackInternal also adds the player to a list.
    made->connectionEvents->connectionEvent->Invoke(3);
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(0u, log[0].find("message 3 <null> @"));
    EXPECT_EQ("connected 3", log[1]);
    // Destroyed by hand, because DestroyConnection acts on the singleton and would leave this
    // object alive.
    DestroyObjectHighLevel(static_cast<::Object*>(made->get_nativeObject()), true);
}
