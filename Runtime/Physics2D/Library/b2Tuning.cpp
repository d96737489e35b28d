/*
 * Provides the library's shared services: the single parameter set, allocation under one memory
 * label, text output, the locked-world error and a timer.
 */
#include "Runtime/Physics2D/Library/b2Tuning.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

b2TuningParameters& b2GetTuningParameters()
{
    // Being local to the function, the set has its defaults even when another file's static
    // initialiser asks for it first.
    static b2TuningParameters parameters;
    return parameters;
}

void* b2Alloc(size_t size)
{
    return AllocateMemory(size, 16, kMemPhysics2D, kAllocateOptionNone, "", 0);
}

void b2Free(void* block)
{
    FreeMemory(block, kMemPhysics2D);
}

void b2Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void b2ReportLocked(const char* operation)
{
    const core::string message = FormatString("%s is not allowed while the 2D world is locked (inside a step, a query or one of their callbacks); nothing was changed.", operation);
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

namespace
{
void ReadClock(int64_t* seconds, int64_t* microseconds)
{
    timespec now;
    // The monotonic clock ignores changes to the system time.
    clock_gettime(CLOCK_MONOTONIC, &now);
    *seconds = now.tv_sec;
    *microseconds = now.tv_nsec / 1000;
}
}

b2Timer::b2Timer()
{
    Reset();
}

void b2Timer::Reset()
{
    ReadClock(&m_startSeconds, &m_startMicroseconds);
}

float b2Timer::GetMilliseconds() const
{
    int64_t seconds, microseconds;
    ReadClock(&seconds, &microseconds);
    // Subtracting before converting to float keeps precision. The microsecond part may be
    // negative: 1 s 999000 to 2 s 1000 gives 1000 - 998 = 2 ms.
    return float(seconds - m_startSeconds) * 1000.0f + float(microseconds - m_startMicroseconds) * 0.001f;
}
