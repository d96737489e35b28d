/*
 * Turns log entries and console output into records a test can read back. Log entries arrive
 * through a listener that gets its capture as the user pointer. The console hook carries no such
 * pointer, so console text finds its capture through a global that the constructor sets and the
 * destructor clears. Both callbacks return false once they have recorded, which keeps the text
 * from being printed.
 */
#include "Runtime/Testing/LogCapture.h"

#include "Runtime/Core/StaticInitialize.h"

#include <cstdio>

namespace logcapture_detail
{
ConsoleCapture* s_ActiveConsoleCapture = nullptr;
// Held while a line is appended and while the active capture changes, so a thread printing as
// the capture goes away either finishes its append first or finds no capture.
std::mutex s_ActiveConsoleCaptureMutex;

// A null pointer becomes an empty string, since building a std::string from null is undefined.
std::string Text(const char* text) { return text != nullptr ? text : ""; }
}

LogCapture::LogCapture() { AddLogListener(&LogCapture::OnLog, this); }
LogCapture::~LogCapture() { RemoveLogListener(&LogCapture::OnLog, this); }

bool LogCapture::OnLog(const LogEntry& entry, void* self)
{
    using logcapture_detail::Text;
    // The texts are copied, so the record does not depend on the entry's pointers after this call.
    // The order must match CapturedLog's fields.
    static_cast<LogCapture*>(self)->m_Entries.push_back({ Text(entry.message), entry.mode, LogTypeForMode(entry.mode), Text(entry.stackTrace),
                                                          Text(entry.file), entry.line, entry.errorNumber, entry.instanceID });
    return false;
}

bool LogCapture::Contains(const std::string& text) const { return Count(text) > 0; }

size_t LogCapture::Count(const std::string& text) const
{
    // Counts entries, not occurrences: "a" in the one message "a b a" gives 1. An empty text
    // matches every entry.
    size_t n = 0;
    for (const CapturedLog& e : m_Entries)
        if (e.message.find(text) != std::string::npos)
            ++n;
    return n;
}

ConsoleCapture::ConsoleCapture()
{
    {
        std::lock_guard<std::mutex> lock(logcapture_detail::s_ActiveConsoleCaptureMutex);
        logcapture_detail::s_ActiveConsoleCapture = this;
    }
    // Hooked last, so the first call already finds the capture.
    SetConsoleHook(&ConsoleCapture::OnConsole);
}

ConsoleCapture::~ConsoleCapture()
{
    // Unhooked first; a call already under way then finds null below and lets its caller print.
    SetConsoleHook(nullptr);
    std::lock_guard<std::mutex> lock(logcapture_detail::s_ActiveConsoleCaptureMutex);
    logcapture_detail::s_ActiveConsoleCapture = nullptr;
}

bool ConsoleCapture::OnConsole(int32_t level, const char* format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // For "%d ms" with 42 the length is 5, and the second pass writes 5 characters plus the
    // terminator. A formatting error (negative length) records an empty line.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
    {
        // From a copy too: with no capture active the caller prints from `arguments` itself.
        va_list again;
        va_copy(again, arguments);
        std::vsnprintf(text.data(), text.size() + 1, format, again);
        va_end(again);
    }
    std::lock_guard<std::mutex> active(logcapture_detail::s_ActiveConsoleCaptureMutex);
    ConsoleCapture* self = logcapture_detail::s_ActiveConsoleCapture;
    if (self == nullptr)
        return true;
    // Taken inside the active-capture lock, never the other way round, so the two cannot deadlock.
    std::lock_guard<std::mutex> lock(self->m_Mutex);
    self->m_Lines.push_back({ level, text });
    return false;
}

std::vector<ConsoleCapture::Line> ConsoleCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Lines;
}

void ConsoleCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Lines.clear();
}

std::string ConsoleCapture::Text() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string all;
    for (const Line& line : m_Lines)
        all += line.text;
    // Nothing is put between pieces: "a" then "b\n" gives "ab\n".
    return all;
}

LogOnceScope::LogOnceScope()
{
    // Initialisers that already ran are skipped, so a second pass changes nothing.
    ExecuteStaticInitializers();
    ClearLogMessageOnceSet();
}

LogOnceScope::~LogOnceScope() { ClearLogMessageOnceSet(); }
