#include "Runtime/Testing/LogCapture.h"

LogCapture::LogCapture() { AddLogListener(&LogCapture::OnLog, this); }
LogCapture::~LogCapture() { RemoveLogListener(&LogCapture::OnLog, this); }

bool LogCapture::OnLog(const LogEntry& entry, void* self)
{
    static_cast<LogCapture*>(self)->m_Entries.push_back({ entry.message ? entry.message : "", entry.mode, LogTypeForMode(entry.mode) });
    return false;
}

bool LogCapture::Contains(const std::string& text) const { return Count(text) > 0; }

size_t LogCapture::Count(const std::string& text) const
{
    size_t n = 0;
    for (const CapturedLog& e : m_Entries)
        if (e.message.find(text) != std::string::npos)
            ++n;
    return n;
}
