// The class library's now held still for a test: DateTime::get_Now reads the given date-time
// while the scope lasts, and the device's clock again when it ends, so that what a test sees for
// "today" or "this year" never depends on the day it runs.
#pragma once

#include "ScriptApi/Platform/Notifications.h"

namespace scriptapitest
{
class NowScope
{
public:
    explicit NowScope(OrvexEngine::DateTime now)
    {
        Held() = now;
        OrvexEngine::DateTime::SetNowSource(&Read);
    }
    ~NowScope() { OrvexEngine::DateTime::SetNowSource(nullptr); }
    NowScope(const NowScope&) = delete;
    NowScope& operator=(const NowScope&) = delete;

private:
    static OrvexEngine::DateTime& Held()
    {
        static OrvexEngine::DateTime now{};
        return now;
    }
    static OrvexEngine::DateTime Read() { return Held(); }
};
} // namespace scriptapitest
