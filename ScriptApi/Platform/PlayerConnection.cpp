/*
 * Carries the engine's connect, disconnect and message calls to the script listeners of one hidden
 * PlayerConnection. The three static entry points reach that object through get_instance, which
 * makes it on first use and again after it was destroyed. A message's id is parsed to a ScriptGuid
 * and compared with the parsed id of the registered entries, so two spellings of one GUID match.
 * The matching entries are then called with one argument object. RegisterPlayerConnectionClasses
 * has to run before any of this, as it gives the classes their constructor and the entry points
 * their names.
 */
#include "ScriptApi/Platform/PlayerConnection.h"

#include "Runtime/Core/StringUtilities.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Web/TextEncoding.h"

#include <string>

namespace OrvexEngine
{
namespace playerconnection_detail
{
const char kNamespace[] = "OrvexEngine.Networking.PlayerConnection";
const char kNoActions[] = "No actions found for messageId: ";
// Hidden, never saved and never unloaded.
constexpr int32_t kInstanceHideFlags = 61;

// Set by CreateInstance. It can go on holding an object whose engine side was destroyed, so a
// plain null test does not tell whether it is usable.
ScriptStatic<PlayerConnection> s_Instance;

[[noreturn]] void RaiseBadGuid()
{
    RaiseScriptException(ScriptGetCorlibClasses().formatException,
                         "Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).");
}
} // namespace playerconnection_detail

using namespace playerconnection_detail;

// Trims spaces and tabs, takes off one pair of brackets, checks the dashes, then decodes 32 hex
// digits in text order and reorders the bytes for storage.
ScriptGuid ScriptGuid::Parse(const ScriptString* text)
{
    if (text == nullptr)
        ScriptRaise(ScriptArgumentNullException("input"));
    std::u16string s(text->Chars(), size_t(text->m_Length));
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.erase(s.begin());
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.pop_back();
    // 38 is the dashed form plus its brackets, which must be of the same kind. Bracketed digits
    // without dashes have length 34 and are refused below.
    if (s.size() == 38 && ((s.front() == u'{' && s.back() == u'}') || (s.front() == u'(' && s.back() == u')')))
        s = s.substr(1, 36);
    std::u16string digits;
    if (s.size() == 36)
    {
        for (size_t i = 0; i < 36; ++i)
        {
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            // Checked both ways: a dash missing from its place and a dash anywhere else are both
            // refused, so exactly 32 characters are left for the digits.
            if (dash != (s[i] == u'-'))
                RaiseBadGuid();
            if (!dash)
                digits.push_back(s[i]);
        }
    }
    else if (s.size() == 32)
        digits = s;
    else
        RaiseBadGuid();
    uint8_t raw[16];
    for (size_t i = 0; i < 16; ++i)
    {
        const int hi = HexDigitOrNone(digits[2 * i]), lo = HexDigitOrNone(digits[2 * i + 1]);
        if (hi < 0 || lo < 0)
            RaiseBadGuid();
        // "8b" gives 8 * 16 + 11 = 139.
        raw[i] = uint8_t(hi * 16 + lo);
    }
    // The runtime keeps the first three groups little-endian.
    ScriptGuid guid{};
    // For 00112233-4455-6677-8899-aabbccddeeff the stored bytes are 33 22 11 00, 55 44, 77 66,
    // then 88 to ff unchanged. The table is its own inverse, so ToString uses the same one; the
    // two must change together.
    const int order[16] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
    for (int i = 0; i < 16; ++i)
        guid.bytes[size_t(i)] = raw[order[i]];
    return guid;
}

ScriptRef<ScriptString> ScriptGuid::ToString() const
{
    static const char kDigits[] = "0123456789abcdef";
    const int order[16] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        // Dashes go before text bytes 4, 6, 8 and 10, which groups the digits 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        const uint8_t b = bytes[size_t(order[i])];
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return ScriptStringNew(text.c_str());
}

// The id is kept as text and not checked here. A null or malformed one raises later, when a
// dispatch parses it, so callers pass a valid GUID.
ScriptRef<MessageTypeSubscribers> MessageTypeSubscribers::New(ScriptString* messageTypeId)
{
    ScriptRef<MessageTypeSubscribers> entry = NewScriptObject<MessageTypeSubscribers>();
    entry->messageTypeId = ScriptRef<ScriptString>(messageTypeId);
    entry->messageCallback = MessageEvent::New();
    return entry;
}

ScriptRef<PlayerEditorConnectionEvents> PlayerEditorConnectionEvents::New()
{
    ScriptRef<PlayerEditorConnectionEvents> events = NewScriptObject<PlayerEditorConnectionEvents>();
    events->messageTypeSubscribers = NewScriptList(ScriptClassOf<MessageTypeSubscribers>());
    events->connectionEvent = ConnectionChangeEvent::New();
    events->disconnectionEvent = ConnectionChangeEvent::New();
    return events;
}

void PlayerEditorConnectionEvents::InvokeMessageIdSubscribers(const ScriptGuid& messageId, ScriptArray* data, int32_t playerId)
{
    // The matches are collected, each with its own reference, before the first handler runs; a
    // handler may then add or remove subscribers without upsetting the loop or freeing an entry
    // still to be called.
    std::vector<ScriptRef<MessageTypeSubscribers>> selected;
    for (size_t i = 0; i < ListCount(messageTypeSubscribers.Get()); ++i)
    {
        auto* entry = static_cast<MessageTypeSubscribers*>(ListAt(messageTypeSubscribers.Get(), i));
        if (entry != nullptr && entry->get_MessageTypeId() == messageId)
            selected.emplace_back(entry);
    }
    if (selected.empty())
    {
        const std::string message = std::string(kNoActions) + ScriptStringToUtf8(messageId.ToString().Get());
        Debug::LogError(ScriptStringNew(message.c_str()).Get());
        return;
    }
    // Shared by the handlers of this message, so a change one makes to it is seen by the next.
    ScriptRef<MessageEventArgs> args = NewScriptObject<MessageEventArgs>();
    args->playerId = playerId;
    args->data = ScriptRef<ScriptArray>(data);
    for (const ScriptRef<MessageTypeSubscribers>& entry : selected)
        entry->messageCallback->Invoke(args.Get());
}

void PlayerConnection::Construct()
{
    // The lists first: however the object is made, it can take subscribers and connections.
    connectionEvents = PlayerEditorConnectionEvents::New();
    connectedPlayers = NewScriptValueList(ScriptGetCorlibClasses().int32);
    ScriptableObject::Construct();
}

// Replaces the held instance without asking whether it is still alive; get_instance is the way to
// reach the current one.
ScriptRef<PlayerConnection> PlayerConnection::CreateInstance()
{
    ScriptRef<PlayerConnection> instance = ScriptableObject::CreateInstance<PlayerConnection>();
    s_Instance.ref = instance;
    instance->set_hideFlags(kInstanceHideFlags);
    return instance;
}

ScriptRef<PlayerConnection> PlayerConnection::get_instance()
{
    // The engine's own test for a live object, false for null and for a destroyed one.
    if (!Object::op_Implicit(s_Instance.ref.Get()))
        return CreateInstance();
    return s_Instance.ref;
}

void PlayerConnection::MessageCallbackInternal(const void* data, uint64_t size, int32_t playerId, ScriptString* messageId)
{
    ScriptRef<ScriptArray> bytes;
    // With size 0 the data pointer is not read and may be null; the handlers get a null array.
    if (size != 0)
    {
        // Lengths are signed on the script side. The test comes before the copy, so an absurd size
        // raises without a byte being read.
        if (size > uint64_t(INT64_MAX))
            RaiseScriptException(EnsureSystemExceptionClass("OverflowException"), "Arithmetic operation resulted in an overflow.");
        bytes = NewByteArray(static_cast<const uint8_t*>(data), size_t(size));
    }
    // Parsed before get_instance, so a bad id raises without making an instance or calling a
    // handler.
    const ScriptGuid guid = ScriptGuid::Parse(messageId);
    get_instance()->connectionEvents->InvokeMessageIdSubscribers(guid, bytes.Get(), playerId);
}

void PlayerConnection::ConnectedCallbackInternal(int32_t playerId)
{
    ScriptRef<PlayerConnection> instance = get_instance();
    // Listed before the listeners run, so a listener that looks finds the new player. An id
    // already in the list is not looked for.
    ValueListAdd(instance->connectedPlayers.Get(), playerId);
    instance->connectionEvents->connectionEvent->Invoke(playerId);
}

// Only the listeners are told; connectedPlayers keeps the id, so it lists the connections made and
// not those still open.
void PlayerConnection::DisconnectedCallback(int32_t playerId)
{
    get_instance()->connectionEvents->disconnectionEvent->Invoke(playerId);
}

void RegisterPlayerConnectionClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    RegisterScriptClassOf<MessageEventArgs>(image, kNamespace, "MessageEventArgs", nullptr);
    RegisterScriptClassOf<MessageTypeSubscribers>(image, kNamespace, "MessageTypeSubscribers", nullptr);
    RegisterScriptClassOf<PlayerEditorConnectionEvents>(image, kNamespace, "PlayerEditorConnectionEvents", nullptr);
    ScriptClass* connection = RegisterScriptClassOf<PlayerConnection>(image, kNamespace, "PlayerConnection", ScriptClassOf<ScriptableObject>());
    EnsureScriptMethod<&PlayerConnection::Construct>(connection, ".ctor", 0);
    const ScriptType voidType = ScriptTypeOf(c.voidClass), int32 = ScriptTypeOf(c.int32);
    // Added by hand, with the raw data pointer declared as IntPtr. The lookup keeps a second
    // registration from adding the method twice.
    if (FindOwnMethod(connection, "MessageCallbackInternal", 4) == nullptr)
        ScriptAddMethod(connection, "MessageCallbackInternal", { ScriptType{ kScriptTypeI, c.intPtr }, ScriptTypeOf(c.uint64), int32, ScriptTypeOf(c.string) },
                        voidType, kScriptMethodStatic, [](void*, void** args) -> ScriptRef<ScriptObject> {
                            // Value arguments arrive as addresses and are read through them; the
                            // string arrives as the object itself.
                            PlayerConnection::MessageCallbackInternal(*static_cast<void**>(args[0]), *static_cast<uint64_t*>(args[1]), *static_cast<int32_t*>(args[2]),
                                                    static_cast<ScriptString*>(args[3]));
                            return nullptr;
                        });
    // The engine looks the entry points up by these names, so they must stay as they are.
    EnsureScriptMethod<&PlayerConnection::ConnectedCallbackInternal>(connection, "ConnectedCallbackInternal", 1);
    EnsureScriptMethod<&PlayerConnection::DisconnectedCallback>(connection, "DisconnectedCallback", 1);
}
} // namespace OrvexEngine
