#include "Platform/UIKit/NotificationCenter.h"

#include <algorithm>

namespace uikit
{
NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::AddObserver(const void* observer, const std::string& name, std::function<void(const Notification&)> block)
{
    m_Entries.push_back(Entry{ observer, name, std::move(block) });
}

void NotificationCenter::RemoveObserver(const void* observer)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.observer == observer; }), m_Entries.end());
}

void NotificationCenter::RemoveObserver(const void* observer, const std::string& name)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.observer == observer && e.name == name; }),
                    m_Entries.end());
}

void NotificationCenter::Post(const Notification& notification)
{
    // An observer may remove itself or others while the post goes round.
    std::vector<std::function<void(const Notification&)>> blocks;
    for (const Entry& e : m_Entries)
        if (e.name == notification.name)
            blocks.push_back(e.block);
    for (auto& block : blocks)
        block(notification);
}

size_t NotificationCenter::ObserverCount(const std::string& name) const
{
    return static_cast<size_t>(std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.name == name; }));
}
} // namespace uikit
