#include "Runtime/Testing/LogCapture.h"

#include <cstdio>

namespace logcapture_detail
{
ConsoleCapture* s_ActiveConsoleCapture = nullptr;

std::string Text(const char* text) { return text != nullptr ? text : ""; }
}

LogCapture::LogCapture() { AddLogListener(&LogCapture::OnLog, this); }
LogCapture::~LogCapture() { RemoveLogListener(&LogCapture::OnLog, this); }

bool LogCapture::OnLog(const LogEntry& entry, void* self)
{
    using logcapture_detail::Text;
    static_cast<LogCapture*>(self)->m_Entries.push_back({ Text(entry.message), entry.mode, LogTypeForMode(entry.mode), Text(entry.stackTrace),
                                                          Text(entry.file), entry.line, entry.errorNumber, entry.instanceID });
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

ConsoleCapture::ConsoleCapture()
{
    logcapture_detail::s_ActiveConsoleCapture = this;
    SetConsoleHook(&ConsoleCapture::OnConsole);
}

ConsoleCapture::~ConsoleCapture()
{
    SetConsoleHook(nullptr);
    logcapture_detail::s_ActiveConsoleCapture = nullptr;
}

bool ConsoleCapture::OnConsole(int32_t level, const char* format, va_list arguments)
{
    ConsoleCapture* self = logcapture_detail::s_ActiveConsoleCapture;
    if (self == nullptr)
        return true;
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    std::lock_guard<std::mutex> lock(self->m_Mutex);
    self->m_Lines.push_back({ level, text });
    return false;
}

std::string ConsoleCapture::Text() const
{
    std::string all;
    for (const Line& line : m_Lines)
        all += line.text;
    return all;
}
