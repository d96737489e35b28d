// Test helpers. LogCapture captures every log entry while alive and keeps it off the console.
// ConsoleCapture records the text that reaches the console (through the console hook) and
// keeps it off standard output. One ConsoleCapture at a time. LogOnceScope readies once-only
// logging for a test.
#pragma once

#include "Runtime/Core/Logging.h"

#include <mutex>
#include <string>
#include <vector>

struct CapturedLog
{
    std::string message;
    uint32_t mode;
    LogType type;
    std::string stackTrace;
    std::string file;
    int32_t line;
    int32_t errorNumber;
    int32_t instanceID;
};

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<CapturedLog>& Entries() const { return m_Entries; }
    bool Contains(const std::string& text) const; // any message containing text
    size_t Count(const std::string& text) const;  // messages containing text
    void Clear() { m_Entries.clear(); }

private:
    static bool OnLog(const LogEntry& entry, void* self);
    std::vector<CapturedLog> m_Entries;
};

class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    struct Line
    {
        int32_t level;
        std::string text;
    };
    // Copies taken under the lock: other threads may still be printing while a test reads.
    std::vector<Line> Lines() const;
    std::string Text() const; // every captured text, in order
    void Clear();

private:
    static bool OnConsole(int32_t level, const char* format, va_list arguments);
    mutable std::mutex m_Mutex; // console output may come from any thread
    std::vector<Line> m_Lines;
};

// Once-only logging as the player has it: the static initialisation pass has run in this
// process (once; it makes the "LogMessages" set, before which every message is logged), and
// the set is empty when the scope begins and when it ends, so no other test's messages count.
class LogOnceScope
{
public:
    LogOnceScope();
    ~LogOnceScope();
    LogOnceScope(const LogOnceScope&) = delete;
    LogOnceScope& operator=(const LogOnceScope&) = delete;
};
