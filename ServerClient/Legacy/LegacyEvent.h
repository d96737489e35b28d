// The older client's events: a LegacyEvent is a type text with a parameter map; its kind
// selects one of 34 handler lists (LegacyEvents.def). Each client holds its own lists
// (LegacyEventHandlers), so two clients never share subscribers. Lists may be changed from
// any thread; a list invokes a snapshot of its callbacks in subscription order.
#pragma once

#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyRoom.h"

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using LegacyChangedNamesPtr = std::shared_ptr<const LegacyChangedNames>;
using LegacyParams = std::map<std::string, std::any>;
using LegacyParamsPtr = std::shared_ptr<LegacyParams>;

enum class LegacyEventKind : int32_t
{
#define LEGACY_EVENT(kind, Name, ...) Name = kind,
#include "ServerClient/Legacy/LegacyEvents.def"
#undef LEGACY_EVENT
};
inline constexpr int32_t kLegacyEventKindCount = 34;

const char* LegacyEventTypeText(LegacyEventKind kind);
int32_t LegacyEventSlot(LegacyEventKind kind);
// The kind of a type text; false when the text names no kind.
bool LegacyEventKindOf(const std::string& type, LegacyEventKind* kind);

class LegacyEvent
{
public:
    explicit LegacyEvent(LegacyEventKind kind, LegacyParamsPtr params = nullptr)
        : m_Type(LegacyEventTypeText(kind)), m_Params(std::move(params))
    {
    }
    LegacyEvent(std::string type, LegacyParamsPtr params) : m_Type(std::move(type)), m_Params(std::move(params)) {}

    const std::string& GetType() const { return m_Type; }
    const LegacyParamsPtr& GetParams() const { return m_Params; }

private:
    std::string m_Type;
    LegacyParamsPtr m_Params;
};

class LegacyHandlerListBase
{
public:
    virtual ~LegacyHandlerListBase() = default;
    virtual size_t Count() const = 0;
};

template <class... Args> class LegacyHandlerList : public LegacyHandlerListBase
{
public:
    using Callback = std::function<void(Args...)>;

    // Returns a token for Remove.
    int32_t Add(Callback callback)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Callbacks.emplace_back(++m_NextToken, std::move(callback));
        return m_NextToken;
    }
    void Remove(int32_t token)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto it = m_Callbacks.begin(); it != m_Callbacks.end(); ++it)
            if (it->first == token)
            {
                m_Callbacks.erase(it);
                return;
            }
    }
    size_t Count() const override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Callbacks.size();
    }
    void Invoke(Args... args) const
    {
        std::vector<std::pair<int32_t, Callback>> snapshot;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            snapshot = m_Callbacks;
        }
        for (const auto& entry : snapshot)
            entry.second(args...);
    }

private:
    mutable std::mutex m_Lock;
    std::vector<std::pair<int32_t, Callback>> m_Callbacks;
    int32_t m_NextToken = 0;
};

template <LegacyEventKind K> struct LegacyEventTraits;
#define LEGACY_EVENT(kind, Name, slot, text, ...)                                                                      \
    template <> struct LegacyEventTraits<LegacyEventKind::Name>                                                        \
    {                                                                                                                  \
        using List = LegacyHandlerList<__VA_ARGS__>;                                                                   \
        static constexpr int32_t kSlot = slot;                                                                         \
    };
#include "ServerClient/Legacy/LegacyEvents.def"
#undef LEGACY_EVENT

// The handler type of each kind: a callback taking the kind's parameters in order.
using LegacyPlainNoticeHandler = LegacyEventTraits<LegacyEventKind::PlainNotice>::List::Callback;
using LegacyBuddyListHandler = LegacyEventTraits<LegacyEventKind::BuddyList>::List::Callback;
using LegacyBuddyListErrorHandler = LegacyEventTraits<LegacyEventKind::BuddyListError>::List::Callback;
using LegacyBuddyUpdateHandler = LegacyEventTraits<LegacyEventKind::BuddyUpdate>::List::Callback;
using LegacyNamedNoticeHandler = LegacyEventTraits<LegacyEventKind::NamedNotice>::List::Callback;
using LegacyIdListHandler = LegacyEventTraits<LegacyEventKind::IdList>::List::Callback;
using LegacyReservedTextHandler = LegacyEventTraits<LegacyEventKind::ReservedText>::List::Callback;
using LegacyReservedEmptyHandler = LegacyEventTraits<LegacyEventKind::ReservedEmpty>::List::Callback;
using LegacyConnectionHandler = LegacyEventTraits<LegacyEventKind::ConnectionResult>::List::Callback;
using LegacyConnectionLostHandler = LegacyEventTraits<LegacyEventKind::ConnectionLost>::List::Callback;
using LegacyErrorNoticeHandler = LegacyEventTraits<LegacyEventKind::ErrorNotice>::List::Callback;
using LegacyDebugMessageHandler = LegacyEventTraits<LegacyEventKind::DebugMessage>::List::Callback;
using LegacyExtensionResponseHandler = LegacyEventTraits<LegacyEventKind::ExtensionResponse>::List::Callback;
using LegacyRoomJoinedHandler = LegacyEventTraits<LegacyEventKind::RoomJoined>::List::Callback;
using LegacyRoomJoinErrorHandler = LegacyEventTraits<LegacyEventKind::RoomJoinError>::List::Callback;
using LegacySignInHandler = LegacyEventTraits<LegacyEventKind::SignInResult>::List::Callback;
using LegacySignedOutHandler = LegacyEventTraits<LegacyEventKind::SignedOut>::List::Callback;
using LegacySenderNoticeHandler = LegacyEventTraits<LegacyEventKind::SenderNotice>::List::Callback;
using LegacyObjectMessageHandler = LegacyEventTraits<LegacyEventKind::ObjectMessage>::List::Callback;
using LegacyPrivateMessageHandler = LegacyEventTraits<LegacyEventKind::PrivateMessage>::List::Callback;
using LegacyRoomMessageHandler = LegacyEventTraits<LegacyEventKind::RoomMessage>::List::Callback;
using LegacyTokenHandler = LegacyEventTraits<LegacyEventKind::Token>::List::Callback;
using LegacyRoomAddedHandler = LegacyEventTraits<LegacyEventKind::RoomAdded>::List::Callback;
using LegacyRoomDeletedHandler = LegacyEventTraits<LegacyEventKind::RoomDeleted>::List::Callback;
using LegacyRoomLeftHandler = LegacyEventTraits<LegacyEventKind::RoomLeft>::List::Callback;
using LegacyRoomListHandler = LegacyEventTraits<LegacyEventKind::RoomList>::List::Callback;
using LegacyRoomVariablesHandler = LegacyEventTraits<LegacyEventKind::RoomVariablesUpdate>::List::Callback;
using LegacyRoundTripHandler = LegacyEventTraits<LegacyEventKind::RoundTripResponse>::List::Callback;
using LegacySwitchedToSpectatorHandler = LegacyEventTraits<LegacyEventKind::SwitchedToSpectator>::List::Callback;
using LegacySwitchedToPlayerHandler = LegacyEventTraits<LegacyEventKind::SwitchedToPlayer>::List::Callback;
using LegacyRoomCountHandler = LegacyEventTraits<LegacyEventKind::RoomCountUpdate>::List::Callback;
using LegacyUserEnteredHandler = LegacyEventTraits<LegacyEventKind::UserEnteredRoom>::List::Callback;
using LegacyUserLeftHandler = LegacyEventTraits<LegacyEventKind::UserLeftRoom>::List::Callback;
using LegacyUserVariablesHandler = LegacyEventTraits<LegacyEventKind::UserVariablesUpdate>::List::Callback;

// One client's handler lists, indexed by slot.
class LegacyEventHandlers
{
public:
    LegacyEventHandlers();

    template <LegacyEventKind K> typename LegacyEventTraits<K>::List& On()
    {
        return static_cast<typename LegacyEventTraits<K>::List&>(*m_Slots[LegacyEventTraits<K>::kSlot]);
    }
    template <LegacyEventKind K> const typename LegacyEventTraits<K>::List& On() const
    {
        return static_cast<const typename LegacyEventTraits<K>::List&>(*m_Slots[LegacyEventTraits<K>::kSlot]);
    }
#define LEGACY_EVENT(kind, Name, ...)                                                                                  \
    LegacyEventTraits<LegacyEventKind::Name>::List& Name() { return On<LegacyEventKind::Name>(); }
#include "ServerClient/Legacy/LegacyEvents.def"
#undef LEGACY_EVENT

    const LegacyHandlerListBase& Slot(int32_t slot) const { return *m_Slots[size_t(slot)]; }

private:
    std::array<std::unique_ptr<LegacyHandlerListBase>, kLegacyEventKindCount> m_Slots;
};
