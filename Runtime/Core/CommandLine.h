// The process's command-line arguments, and the engine's own start-up options read from them
// (batch mode, test runs, automated runs, the stack-trace option of the log). Options are
// matched case-insensitively, their values exactly. Written once at start-up on the main
// thread, read from anywhere after. The same unit keeps the process-wide system copy buffer.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

// Stores copies of the arguments (the caller's array may go after the call; index 0 is the
// program path and is searched like any other) and evaluates the start-up options.
void SetupCommandLine(int32_t argc, const char* const* argv);

// True when some argument is "-" followed by name.
bool HasArgument(const char* name);
// The arguments after the first "-"name, up to the next argument that starts with '-' and
// has at least one more character (a lone "-" is a value).
dynamic_array<core::string> GetValuesForArgument(const char* name);
// The first of those values, or the empty string.
core::string GetFirstValueForArgument(const char* name);

bool IsBatchmode();
void SetBatchmode(bool batchmode);
// None of batch mode, tests and automated is set.
bool IsInteractiveRun();

core::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const core::string& text);
