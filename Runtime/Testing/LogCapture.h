// Test helper: captures every log entry while alive and keeps it off the console.
#pragma once

#include "Runtime/Core/Logging.h"

#include <string>
#include <vector>

struct CapturedLog
{
    std::string message;
    uint32_t mode;
    LogType type;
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
