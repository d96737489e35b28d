/*
 * Copies the type, message and stack text of an unhandled script exception into static character
 * arrays, raises a flag once all three are filled, and hands out plain pointers to those arrays,
 * which stay valid for the life of the process and read as empty strings before anything is
 * recorded.
 */
#include "Runtime/Bindings/UnhandledScriptException.h"

#include <cstring>

namespace unhandledscriptexception_detail
{
// Fixed buffers: the process is about to stop, so nothing here may allocate later or be freed.
constexpr size_t kSlotSize = 4096;
char s_Type[kSlotSize];
char s_Message[kSlotSize];
char s_StackTrace[kSlotSize * 4];
bool s_Recorded = false;

void CopyInto(char* slot, size_t size, const core::string& text)
{
    // Keeps one byte for the terminator: in a 4096-byte slot a text of 5000 bytes is cut to 4095,
    // and a shorter one is copied whole.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(slot, text.c_str(), n);
    slot[n] = '\0';
}
} // namespace unhandledscriptexception_detail

void RecordUnhandledScriptException(const core::string& type, const core::string& message, const core::string& stackTrace)
{
    using namespace unhandledscriptexception_detail;
    CopyInto(s_Type, sizeof(s_Type), type);
    CopyInto(s_Message, sizeof(s_Message), message);
    CopyInto(s_StackTrace, sizeof(s_StackTrace), stackTrace);
    s_Recorded = true;
}

bool HasUnhandledScriptException() { return unhandledscriptexception_detail::s_Recorded; }
const char* GetUnhandledScriptExceptionType() { return unhandledscriptexception_detail::s_Type; }
const char* GetUnhandledScriptExceptionMessage() { return unhandledscriptexception_detail::s_Message; }
const char* GetUnhandledScriptExceptionStackTrace() { return unhandledscriptexception_detail::s_StackTrace; }
