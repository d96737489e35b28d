#include "Runtime/Objects/MessageHandler.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace messagehandler_detail
{
dynamic_array<MessageIdentifier*>* s_Declared = nullptr;
int32_t s_MaskedCount = 0;

struct DeclaredCleanup
{
    ~DeclaredCleanup()
    {
        if (s_Declared != nullptr)
            ORVEX_DELETE(s_Declared, kMemPermanent);
        s_Declared = nullptr;
    }
} s_DeclaredCleanup;

bool SameText(const char* a, const char* b) { return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0); }
} // namespace messagehandler_detail

using namespace messagehandler_detail;

dynamic_array<MessageIdentifier*>& GetDeclaredMessages()
{
    if (s_Declared == nullptr)
        s_Declared = ORVEX_NEW(dynamic_array<MessageIdentifier*>, kMemPermanent)(kMemPermanent);
    return *s_Declared;
}

MessageIdentifier::MessageIdentifier(const char* name, int32_t opts, const RuntimeTypeInfo* type, const char* typeName)
    : messageName(name), parameterTypeName(typeName), messageID(-1), parameterType(type), options(opts), parameterClassName(nullptr)
{
    GetDeclaredMessages().push_back(this);
}

MessageIdentifier::MessageIdentifier(const char* name, int32_t opts, const char* className, const char* typeName, bool)
    : messageName(name), parameterTypeName(typeName), messageID(-1), parameterType(nullptr), options(opts), parameterClassName(className)
{
    GetDeclaredMessages().push_back(this);
}

int32_t NumberMessages(dynamic_array<MessageIdentifier*>& messages)
{
    std::map<std::string, MessageIdentifier*> first;
    for (MessageIdentifier* m : messages)
    {
        auto inserted = first.emplace(m->messageName, m);
        if (inserted.second)
            continue;
        const MessageIdentifier* original = inserted.first->second;
        if (original->parameterType != m->parameterType || !SameText(original->parameterTypeName, m->parameterTypeName))
        {
            core::string text = FormatString("There are conflicting definitions of the message: %s. The parameter of one message has to be "
                                             "the same across all definitions of that message.",
                                             m->messageName);
            LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError);
        }
        if (original->options != m->options)
        {
            core::string text = FormatString("There are conflicting options of the message: %s", m->messageName);
            LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError);
        }
        // The first declaration wins.
        m->options = original->options;
        m->parameterType = original->parameterType;
        m->parameterTypeName = original->parameterTypeName;
    }
    std::stable_sort(messages.begin(), messages.end(), [](const MessageIdentifier* a, const MessageIdentifier* b) {
        if (a->IsMasked() != b->IsMasked())
            return a->IsMasked();
        return std::strcmp(a->messageName, b->messageName) < 0;
    });
    int32_t masked = 0;
    for (size_t i = 0; i < messages.size(); ++i)
    {
        messages[i]->messageID = static_cast<int32_t>(i);
        if (messages[i]->IsMasked())
            ++masked;
    }
    // Later declarations of a name share the first one's number.
    for (MessageIdentifier* m : messages)
        m->messageID = first[m->messageName]->messageID;
    return masked;
}

int32_t GetMessageCount() { return static_cast<int32_t>(GetDeclaredMessages().size()); }
const MessageIdentifier* GetMessageByIndex(int32_t index)
{
    auto& list = GetDeclaredMessages();
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[index] : nullptr;
}
int32_t GetMaskedMessageCount() { return s_MaskedCount; }
const MessageIdentifier* FindMessageByName(const char* name)
{
    for (MessageIdentifier* m : GetDeclaredMessages())
        if (std::strcmp(m->messageName, name) == 0)
            return m;
    return nullptr;
}

MessageHandler& GetMessageHandler()
{
    static MessageHandler s_Handler;
    return s_Handler;
}

void MessageHandler::Initialize(TypeRegistry* registry, const RuntimeTypeInfo* rootType)
{
    m_Registry = registry;
    m_Root = rootType;
    auto& declared = GetDeclaredMessages();
    for (MessageIdentifier* m : declared)
        if (m->parameterClassName != nullptr && m->parameterType == nullptr)
            m->parameterType = registry->FindTypeByName(m->parameterClassName);
    s_MaskedCount = NumberMessages(declared);
    assert(s_MaskedCount <= 32 && "masked messages are bits of a 32-bit mask");
    m_MessageCount = static_cast<uint32_t>(declared.size());
    m_ClassCount = rootType != nullptr ? rootType->descendantCount : 0;
}

MessageHandler::ClassEntry& MessageHandler::EntryFor(uint32_t classIndex)
{
    if (m_Classes.size() < m_ClassCount)
        m_Classes.resize_initialized(m_ClassCount);
    ClassEntry& entry = m_Classes[classIndex];
    if (entry.callbacks.size() < m_MessageCount)
    {
        entry.callbacks.resize_initialized(m_MessageCount, nullptr);
        entry.parameterTypes.resize_initialized(m_MessageCount, nullptr);
    }
    return entry;
}

void MessageHandler::RegisterMessageCallback(const RuntimeTypeInfo* classType, const MessageIdentifier& message, MessageCallback callback,
                                             const RuntimeTypeInfo* parameterType)
{
    assert(message.messageID >= 0 && classType->runtimeTypeIndex < m_ClassCount && "handlers register after Initialize");
    ClassEntry& entry = EntryFor(classType->runtimeTypeIndex);
    entry.callbacks[message.messageID] = callback;
    entry.parameterTypes[message.messageID] = parameterType;
}

void MessageHandler::UnregisterMessageCallback(const RuntimeTypeInfo* classType, const MessageIdentifier& message)
{
    if (classType == nullptr || message.messageID < 0 || classType->runtimeTypeIndex >= m_ClassCount ||
        static_cast<uint32_t>(message.messageID) >= m_MessageCount)
        return;
    const uint32_t m = static_cast<uint32_t>(message.messageID);
    const MessageCallback removed = EntryFor(classType->runtimeTypeIndex).callbacks[m];
    if (removed == nullptr)
        return;
    const bool resolved = m_Supported.Size() == static_cast<size_t>(m_ClassCount) * m_MessageCount;
    // Descendants follow their base in the numbering; those still holding the same handler
    // inherited it.
    const uint32_t end = std::min(classType->runtimeTypeIndex + classType->descendantCount, m_ClassCount);
    for (uint32_t c = classType->runtimeTypeIndex; c < end; ++c)
    {
        ClassEntry& entry = EntryFor(c);
        if (entry.callbacks[m] != removed)
            continue;
        entry.callbacks[m] = nullptr;
        entry.parameterTypes[m] = nullptr;
        if (resolved)
            m_Supported.Set(static_cast<size_t>(m) * m_ClassCount + c, entry.generic != nullptr && (message.options & kMessageSendToScripts) != 0);
    }
}

void MessageHandler::SetGenericHandler(const RuntimeTypeInfo* classType, MessageCallback handler, MessageAcceptFunction accept)
{
    ClassEntry& entry = EntryFor(classType->runtimeTypeIndex);
    entry.generic = handler;
    entry.accept = accept;
}

void MessageHandler::ResolveCallbacks()
{
    if (m_ClassCount == 0)
        return;
    for (uint32_t c = 0; c < m_ClassCount; ++c)
        EntryFor(c);
    // Bases are numbered before their descendants, so each class's base is resolved by the
    // time the class is reached: inheriting from it is inheriting from every ancestor.
    for (uint32_t c = 0; c < m_ClassCount; ++c)
    {
        const RuntimeTypeInfo* type = m_Registry->GetRuntimeTypeByIndex(c);
        if (type == nullptr || type->base == nullptr || type->base->runtimeTypeIndex >= m_ClassCount)
            continue;
        ClassEntry& entry = m_Classes[c];
        const ClassEntry& base = m_Classes[type->base->runtimeTypeIndex];
        for (uint32_t m = 0; m < m_MessageCount; ++m)
            if (entry.callbacks[m] == nullptr)
            {
                entry.callbacks[m] = base.callbacks[m];
                entry.parameterTypes[m] = base.parameterTypes[m];
            }
        if (entry.generic == nullptr)
        {
            entry.generic = base.generic;
            entry.accept = base.accept;
        }
    }
    m_Supported.Resize(0);
    m_Supported.Resize(static_cast<size_t>(m_ClassCount) * m_MessageCount, false);
    auto& declared = GetDeclaredMessages();
    for (uint32_t m = 0; m < m_MessageCount; ++m)
    {
        const MessageIdentifier* message = declared[m];
        for (uint32_t c = 0; c < m_ClassCount; ++c)
        {
            ClassEntry& entry = m_Classes[c];
            bool handles = entry.callbacks[m] != nullptr || (entry.generic != nullptr && (message->options & kMessageSendToScripts) != 0);
            if (entry.callbacks[m] != nullptr && entry.parameterTypes[m] != message->parameterType)
            {
                DropMismatchedHandler(*message, c);
                handles = false;
            }
            if (handles)
                m_Supported.Set(static_cast<size_t>(m) * m_ClassCount + c);
        }
    }
}

void MessageHandler::DropMismatchedHandler(const MessageIdentifier& message, uint32_t classIndex)
{
    ClassEntry& entry = m_Classes[classIndex];
    const uint32_t m = static_cast<uint32_t>(message.messageID);
    char buffer[4096];
    FormatSnprintf(buffer, sizeof buffer,
                   "The message: %s in the class with type index: %d uses a parameter type that is different from the "
                   "message's parameter type: %s != %s.",
                   message.messageName, static_cast<int>(classIndex),
                   entry.parameterTypes[m] != nullptr ? entry.parameterTypes[m]->className : "null",
                   message.parameterType != nullptr ? message.parameterType->className : "null");
    LogMessage(buffer, 0, "", __LINE__, kLogModeError);
    entry.callbacks[m] = nullptr;
}

void MessageHandler::CheckParameterTypes()
{
    auto& declared = GetDeclaredMessages();
    const bool resolved = m_Supported.Size() == static_cast<size_t>(m_ClassCount) * m_MessageCount;
    for (uint32_t c = 0; c < m_Classes.size(); ++c)
    {
        ClassEntry& entry = m_Classes[c];
        for (uint32_t m = 0; m < m_MessageCount && m < entry.callbacks.size(); ++m)
        {
            const MessageIdentifier* message = declared[m];
            if (entry.callbacks[m] == nullptr || entry.parameterTypes[m] == message->parameterType)
                continue;
            DropMismatchedHandler(*message, c);
            // As the resolution does: the class no longer handles the message, even with a
            // generic handler.
            if (resolved && c < m_ClassCount)
                m_Supported.Reset(static_cast<size_t>(m) * m_ClassCount + c);
        }
    }
}

void MessageHandler::Cleanup()
{
    m_Classes.clear_dealloc();
    m_Supported.Resize(0);
    m_Disabled.Resize(0);
    m_ClassCount = 0;
    m_MessageCount = 0;
    m_Registry = nullptr;
}

bool MessageHandler::HasMessageCallback(uint32_t classIndex, const MessageIdentifier& message) const
{
    if (classIndex >= m_ClassCount || message.messageID < 0 || static_cast<uint32_t>(message.messageID) >= m_MessageCount)
        return false;
    const size_t bit = static_cast<size_t>(message.messageID) * m_ClassCount + classIndex;
    return bit < m_Supported.Size() && m_Supported.Test(bit);
}

void MessageHandler::SetMessageEnabled(const RuntimeTypeInfo* classType, const MessageIdentifier& message, bool enabled)
{
    const uint32_t classIndex = classType->runtimeTypeIndex;
    if (classIndex >= m_ClassCount || message.messageID < 0 || static_cast<uint32_t>(message.messageID) >= m_MessageCount)
        return;
    const size_t bits = static_cast<size_t>(m_ClassCount) * m_MessageCount;
    if (m_Disabled.Size() != bits)
    {
        if (enabled)
            return;
        m_Disabled.Resize(bits, false);
    }
    m_Disabled.Set(static_cast<size_t>(message.messageID) * m_ClassCount + classIndex, !enabled);
}

bool MessageHandler::IsMessageEnabled(uint32_t classIndex, const MessageIdentifier& message) const
{
    if (message.messageID < 0)
        return true;
    const size_t bit = static_cast<size_t>(message.messageID) * m_ClassCount + classIndex;
    return bit >= m_Disabled.Size() || !m_Disabled.Test(bit);
}

void MessageHandler::HandleMessage(uint32_t classIndex, void* object, int32_t messageIndex, MessageData& data) const
{
    const size_t switchBit = static_cast<size_t>(messageIndex) * m_ClassCount + classIndex;
    if (switchBit < m_Disabled.Size() && m_Disabled.Test(switchBit))
        return;
    const ClassEntry& entry = m_Classes[classIndex];
    if (entry.callbacks[messageIndex] != nullptr)
        entry.callbacks[messageIndex](object, messageIndex, data);
    else if (entry.generic != nullptr)
        entry.generic(object, messageIndex, data);
}

bool MessageHandler::WillHandleMessage(void* object, uint32_t classIndex, const MessageIdentifier& message) const
{
    if (classIndex >= m_Classes.size() || message.messageID < 0)
        return false;
    const ClassEntry& entry = m_Classes[classIndex];
    if (entry.callbacks[message.messageID] != nullptr)
        return true;
    if (entry.generic != nullptr && (message.options & kMessageSendToScripts) != 0)
    {
        MessageData none;
        return entry.accept == nullptr || entry.accept(object, message.messageID, none);
    }
    return false;
}

namespace Messages
{
#define ORVEX_MESSAGE(Identifier, Name, Options, ParameterClass, ParameterTypeName) \
    MessageIdentifier Identifier(Name, Options, ParameterClass, ParameterTypeName, true);
#include "Runtime/Objects/MessageIdentifiers.def"
#undef ORVEX_MESSAGE
} // namespace Messages
