// The process-wide crash-report slots of an unhandled script exception: its type, message and
// stack text, kept so that the native crash report can carry them. Written once on the main
// thread just before the process stops; read by the crash reporter.
#pragma once

#include "Runtime/Core/CoreString.h"

void RecordUnhandledScriptException(const core::string& type, const core::string& message, const core::string& stackTrace);
bool HasUnhandledScriptException();
const char* GetUnhandledScriptExceptionType();
const char* GetUnhandledScriptExceptionMessage();
const char* GetUnhandledScriptExceptionStackTrace();
