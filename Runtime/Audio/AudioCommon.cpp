/*
 * Carries the slow halves of the header's inline checks: the report of a failed kit call, which
 * logs at error level and answers false so the inline check can pass that on, and the thread
 * abort, which does not return.
 */
#include "Runtime/Audio/AudioCommon.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cstdlib>

const char* FMODErrorText(FMOD_RESULT result)
{
    return FMOD_ErrorString(result);
}

bool ReportFMODFailure(FMOD_RESULT result, const char* sourcePath, int line, const char* callText)
{
    LogMessage(FormatString("%s(%d) : Error executing %s (%s)", sourcePath, line, callText, FMODErrorText(result)).c_str(), 0, sourcePath,
               line, kLogModeError);
    return false;
}

void AbortOffAudioMainThread(const char* signature)
{
    LogMessage(FormatString("Function %s may only be called from main thread!", signature).c_str(), 0, "", __LINE__, kLogModeError);
    // A broken programming contract: the program stops here.
    std::abort();
}
