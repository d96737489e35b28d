#include "ServerClient/Legacy/LegacyEvent.h"

#include <unordered_map>

namespace legacyevent_detail
{
struct KindInfo
{
    const char* text;
    int32_t slot;
};
constexpr KindInfo kKinds[kLegacyEventKindCount] = {
#define LEGACY_EVENT(kind, Name, slot, text, ...) {text, slot},
#include "ServerClient/Legacy/LegacyEvents.def"
#undef LEGACY_EVENT
};
} // namespace legacyevent_detail

const char* LegacyEventTypeText(LegacyEventKind kind)
{
    return legacyevent_detail::kKinds[int32_t(kind)].text;
}

int32_t LegacyEventSlot(LegacyEventKind kind)
{
    return legacyevent_detail::kKinds[int32_t(kind)].slot;
}

bool LegacyEventKindOf(const std::string& type, LegacyEventKind* kind)
{
    // Built once for the process, on first use (thread-safe static initialisation).
    static const std::unordered_map<std::string, LegacyEventKind> table = [] {
        std::unordered_map<std::string, LegacyEventKind> t;
        for (int32_t i = 0; i < kLegacyEventKindCount; ++i)
            t.emplace(legacyevent_detail::kKinds[i].text, LegacyEventKind(i));
        return t;
    }();
    auto it = table.find(type);
    if (it == table.end())
        return false;
    *kind = it->second;
    return true;
}

LegacyEventHandlers::LegacyEventHandlers()
{
#define LEGACY_EVENT(kind, Name, slot, text, ...)                                                                      \
    m_Slots[slot] = std::make_unique<LegacyEventTraits<LegacyEventKind::Name>::List>();
#include "ServerClient/Legacy/LegacyEvents.def"
#undef LEGACY_EVENT
}
