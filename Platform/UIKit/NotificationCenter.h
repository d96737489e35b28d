// The default notification centre of the user-interface stand-in: observers register a block
// for a name (any sender), posts call them in registration order. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace uikit
{
struct Notification
{
    std::string name;
    const void* object = nullptr;
    // Dictionary-style user info of text values, and an opaque one for everything else.
    std::map<std::string, std::string> strings;
    const void* userInfo = nullptr;
};

class NotificationCenter
{
public:
    static NotificationCenter& Default();
    void AddObserver(const void* observer, const std::string& name, std::function<void(const Notification&)> block);
    // Every registration of the observer (all names), or of one name.
    void RemoveObserver(const void* observer);
    void RemoveObserver(const void* observer, const std::string& name);
    void Post(const Notification& notification);
    size_t ObserverCount(const std::string& name) const;
    void ResetForTests() { m_Entries.clear(); }

private:
    struct Entry
    {
        const void* observer;
        std::string name;
        std::function<void(const Notification&)> block;
    };
    std::vector<Entry> m_Entries;
};
} // namespace uikit
