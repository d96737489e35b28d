/*
 * SetupCommandLine copies the process arguments into static arrays and then derives the startup
 * flags from them. The lookups scan those copies for an option name after a single dash, ignoring
 * case, so they find nothing until the setup has run. The batch mode flag can be changed later
 * without touching the arguments. A text buffer for copy and paste is kept here too, as a plain
 * string in this process.
 */
#include "Runtime/Core/CommandLine.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StringUtilities.h"

#include <cstring>

namespace commandline_detail
{
int32_t s_Argc = 0;
const char* const* s_Argv = nullptr; // into Arguments(): its own copies

// The copies: a caller's array may go before the process does (a shell started by a test, a
// launch from an argument list built for it).
dynamic_array<core::string>& Arguments()
{
    static dynamic_array<core::string> s_Arguments(kMemString);
    return s_Arguments;
}
dynamic_array<const char*>& ArgumentPointers()
{
    static dynamic_array<const char*> s_Pointers(kMemString);
    return s_Pointers;
}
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
    // A lone "-" counts as a value, but "-5" starts an option and ends the values before it. The
    // argument must not be null.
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
        // The index is cast to StackTraceLogType, so the order here must match that enum. An
        // unknown name changes nothing.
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
    using namespace commandline_detail;
    // A null array or a negative count is treated as an empty command line.
    const int32_t count = argv != nullptr && argc > 0 ? argc : 0;
    dynamic_array<core::string>& arguments = Arguments();
    dynamic_array<const char*>& pointers = ArgumentPointers();
    arguments.clear();
    pointers.clear();
    // All copies are made before any pointer is taken, because a growing array may move its
    // strings and leave earlier pointers dangling.
    for (int32_t i = 0; i < count; ++i)
        arguments.push_back(core::string(argv[i] != nullptr ? argv[i] : "", kMemString));
    // A null entry stays null: the value scan stops at it, as it did at the caller's.
    for (int32_t i = 0; i < count; ++i)
        pointers.push_back(argv[i] != nullptr ? arguments[i].c_str() : nullptr);
    s_Argc = count;
    s_Argv = count > 0 ? pointers.data() : nullptr;
    // Comes last because it looks up options through s_Argc and s_Argv.
    EvaluateStartupOptions();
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
        // Only the first occurrence counts: "-a x y -b z -a w" gives x and y for "a".
        break;
    }
    return values;
}

core::string GetFirstValueForArgument(const char* name)
{
    dynamic_array<core::string> values = GetValuesForArgument(name);
    // An absent option and one without values both give an empty string; HasArgument tells them
    // apart.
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
    // Holds until the next SetupCommandLine, which sets the flag from the arguments again.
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
