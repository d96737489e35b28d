// The process's time zone for a test: TZ set to the given rule (a POSIX rule such as "UTC-10",
// ten hours ahead of UTC) while the scope lasts, and put back as it was when the scope ends,
// however the test leaves it, so that what the local clock reads never depends on the machine.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testsupport
{
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const char* zone)
    {
        if (const char* saved = std::getenv("TZ"))
            m_Saved = saved;
        Set(zone);
    }
    ~TimeZoneScope()
    {
        if (m_Saved)
            setenv("TZ", m_Saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

    // Another rule within the same scope.
    void Set(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> m_Saved;
};
} // namespace testsupport
