#include "Runtime/Core/CommandLine.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StringUtilities.h"

#include <cstring>

namespace commandline_detail
{
int32_t s_Argc = 0;
const char* const* s_Argv = nullptr;
bool s_Batchmode = false;
bool s_Tests = false;
bool s_Automated = false;

core::string& SystemCopyBuffer()
{
    static core::string s_Buffer(kMemString);
    return s_Buffer;
}

bool IsOption(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && CompareStringsNoCase(argument + 1, name) == 0;
}

bool StartsNextOption(const char* argument)
{
    return argument[0] == '-' && argument[1] != '\0';
}

void EvaluateStartupOptions()
{
    s_Batchmode = HasArgument("batchmode");
    s_Tests = HasArgument("runTests") || HasArgument("runEditorTests");
    s_Automated = HasArgument("automated");
    if (HasArgument("stackTraceLogType"))
    {
        const core::string value = GetFirstValueForArgument("stackTraceLogType");
        static const char* const kNames[] = { "None", "ScriptOnly", "Full" };
        for (int i = 0; i < 3; ++i)
        {
            if (value == kNames[i])
            {
                SetStackTraceLogTypeForAll(static_cast<StackTraceLogType>(i));
                break;
            }
        }
    }
}
}

void SetupCommandLine(int32_t argc, const char* const* argv)
{
    commandline_detail::s_Argc = argv != nullptr && argc > 0 ? argc : 0;
    commandline_detail::s_Argv = argv;
    commandline_detail::EvaluateStartupOptions();
}

bool HasArgument(const char* name)
{
    using namespace commandline_detail;
    for (int32_t i = 0; i < s_Argc; ++i)
        if (IsOption(s_Argv[i], name))
            return true;
    return false;
}

dynamic_array<core::string> GetValuesForArgument(const char* name)
{
    using namespace commandline_detail;
    dynamic_array<core::string> values(kMemDynamicArray);
    for (int32_t i = 0; i < s_Argc; ++i)
    {
        if (!IsOption(s_Argv[i], name))
            continue;
        for (int32_t j = i + 1; j < s_Argc && s_Argv[j] != nullptr && !StartsNextOption(s_Argv[j]); ++j)
            values.push_back(core::string(s_Argv[j], kMemString));
        break;
    }
    return values;
}

core::string GetFirstValueForArgument(const char* name)
{
    dynamic_array<core::string> values = GetValuesForArgument(name);
    if (values.empty())
        return core::string(kMemString);
    return values[0];
}

bool IsBatchmode()
{
    return commandline_detail::s_Batchmode;
}

void SetBatchmode(bool batchmode)
{
    commandline_detail::s_Batchmode = batchmode;
}

bool IsInteractiveRun()
{
    using namespace commandline_detail;
    return !s_Batchmode && !s_Tests && !s_Automated;
}

core::string GetSystemCopyBuffer()
{
    return commandline_detail::SystemCopyBuffer();
}

void SetSystemCopyBuffer(const core::string& text)
{
    commandline_detail::SystemCopyBuffer() = text;
}
