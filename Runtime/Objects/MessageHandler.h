// Engine messages: named notifications a game object delivers to its components. Each
// message is one process-wide MessageIdentifier; classes register handlers with the
// MessageHandler, which numbers the messages (masked ones first, then by name), inherits
// handlers down the class tree and keeps a class x message bit table so that delivery skips
// non-handlers in constant time. Built at start-up on the main thread, read-only after.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/DynamicBitSet.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"

#include <cstdint>

enum MessageOptions : int32_t
{
    kMessageSendToScripts = 0x1,
    kMessageOption4 = 0x4,
    kMessageMasked = 0x8,
};

class MessageIdentifier
{
public:
    // parameterTypeName: the script-side type of a plain integer parameter (or null).
    MessageIdentifier(const char* name, int32_t options = kMessageSendToScripts, const RuntimeTypeInfo* parameterType = nullptr,
                      const char* parameterTypeName = nullptr);
    // The parameter's type named by class: resolved by exact name when the registry is set
    // up (for classes that live in libraries above this one).
    MessageIdentifier(const char* name, int32_t options, const char* parameterClassName, const char* parameterTypeName, bool byName);

    const char* messageName;
    const char* parameterTypeName;
    int32_t messageID; // -1 until the registry is initialised
    const RuntimeTypeInfo* parameterType;
    int32_t options;
    const char* parameterClassName; // null: parameterType is given directly

    bool IsMasked() const { return (options & kMessageMasked) != 0; }
    // The bit of a masked message in the supported-message mask.
    uint32_t GetMaskBit() const { return IsMasked() ? (1u << messageID) : 0u; }
};

// The data a message carries: the parameter's type record and the value or pointer.
struct MessageData
{
    const RuntimeTypeInfo* type = nullptr;
    intptr_t data = 0;

    MessageData() = default;
    MessageData(const RuntimeTypeInfo* t, intptr_t d) : type(t), data(d) {}
    template<class T>
    T* GetPointer() const { return reinterpret_cast<T*>(data); }
};

typedef void (*MessageCallback)(void* receiver, int32_t messageIndex, MessageData& data);
typedef bool (*MessageAcceptFunction)(void* receiver, int32_t messageIndex, MessageData& data);

class MessageHandler
{
public:
    MessageHandler() = default;
    ~MessageHandler() { Cleanup(); }

    void Initialize(TypeRegistry* registry, const RuntimeTypeInfo* rootType);
    void RegisterMessageCallback(const RuntimeTypeInfo* classType, const MessageIdentifier& message, MessageCallback callback,
                                 const RuntimeTypeInfo* parameterType);
    // Takes the class's handler of the message away again, also from the descendants that
    // inherited it; they then handle it as if it had never been registered (a class clean-up).
    void UnregisterMessageCallback(const RuntimeTypeInfo* classType, const MessageIdentifier& message);
    void SetGenericHandler(const RuntimeTypeInfo* classType, MessageCallback handler, MessageAcceptFunction accept);
    // Gives each class its ancestors' handlers and builds the table of who handles what. A
    // handler registered with a parameter type other than its message's is logged, as an error
    // with the message's text, and dropped here, so no message reaches a handler that reads its
    // argument as another type.
    void ResolveCallbacks();
    // The message table's parameter-type check, run by the graphics start-up: a handler still in
    // the table with a parameter type other than its message's (one registered since the last
    // resolution) is logged and dropped as the resolution does. A handler a resolution dropped is
    // gone from the table, so each is reported once.
    void CheckParameterTypes();
    void Cleanup();

    bool HasMessageCallback(uint32_t classIndex, const MessageIdentifier& message) const;
    // Delivers to the class's handler unless the (class, message) switch is off.
    void HandleMessage(uint32_t classIndex, void* object, int32_t messageIndex, MessageData& data) const;
    // The per-(class, message) switch: while off, the exact class's handler of the message is
    // skipped (a derived class has its own switch). Every switch starts on; a caller turns one
    // off around an operation whose notifications that class must not react to, and back on.
    void SetMessageEnabled(const RuntimeTypeInfo* classType, const MessageIdentifier& message, bool enabled);
    bool IsMessageEnabled(uint32_t classIndex, const MessageIdentifier& message) const;
    bool WillHandleMessage(void* object, uint32_t classIndex, const MessageIdentifier& message) const;
    bool IsInitialized() const { return m_Registry != nullptr; }

private:
    struct ClassEntry
    {
        dynamic_array<MessageCallback> callbacks;
        dynamic_array<const RuntimeTypeInfo*> parameterTypes;
        MessageCallback generic = nullptr;
        MessageAcceptFunction accept = nullptr;
    };
    ClassEntry& EntryFor(uint32_t classIndex);
    // Logs the handler's parameter-type mismatch and takes the handler out of the class's entry.
    void DropMismatchedHandler(const MessageIdentifier& message, uint32_t classIndex);

    TypeRegistry* m_Registry = nullptr;
    const RuntimeTypeInfo* m_Root = nullptr;
    dynamic_array<ClassEntry> m_Classes{ kMemBaseObject };
    DynamicBitSet m_Supported{ kMemBaseObject };
    DynamicBitSet m_Disabled{ kMemBaseObject }; // same indexing as m_Supported; empty until a switch goes off
    uint32_t m_ClassCount = 0;
    uint32_t m_MessageCount = 0;
};

MessageHandler& GetMessageHandler();

// Numbers a list of declarations: checks that declarations of one name agree (logging the
// conflicts; the first declaration wins), sorts masked messages first and then by name,
// and stores each one's index. Returns the number of masked messages.
int32_t NumberMessages(dynamic_array<MessageIdentifier*>& messages);

// The declared messages (every MessageIdentifier of the process, in declaration order
// until the registry numbers them).
dynamic_array<MessageIdentifier*>& GetDeclaredMessages();
int32_t GetMessageCount();
const MessageIdentifier* GetMessageByIndex(int32_t index);
int32_t GetMaskedMessageCount();
const MessageIdentifier* FindMessageByName(const char* name);

// The engine's declared messages.
namespace Messages
{
#define ORVEX_MESSAGE(Identifier, Name, Options, ParameterClass, ParameterTypeName) extern MessageIdentifier Identifier;
#include "Runtime/Objects/MessageIdentifiers.def"
#undef ORVEX_MESSAGE
} // namespace Messages
