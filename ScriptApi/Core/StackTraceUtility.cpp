/*
 * Writes script stack frames as text, joins the traces of nested exceptions and tidies raw runtime
 * traces. The two extract functions take the current frames through CallerFrames, which drops
 * their own frame, and print them with FormatStackTrace. Registration stores the method pointers
 * that CallerFrames compares against, so it has to run before that frame can be recognised. The
 * project folder is shared state behind a mutex; it is stored with forward slashes and cut from
 * file paths by both the formatter and the cleaner.
 */
#include "ScriptApi/Core/StackTraceUtility.h"

#include "Runtime/Core/StringUtilities.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <cstring>
#include <mutex>
#include <string>

namespace OrvexEngine
{
namespace stacktrace_detail
{
// The fixed texts of the traces.
const char* const kNamespaceSeparator = ".";
const char* const kMemberSeparator = ":";
const char* const kOpen = "(";
const char* const kClose = ")";
const char* const kParameterSeparator = ", ";
const char* const kLocationOpener = " (at ";
const char* const kMessageSeparator = ": ";
const char* const kRethrowPrefix = "Rethrow as ";
const char* const kPathFind = "\\";
const char* const kPathReplace = "/";

// Frames of the logging path itself carry no location.
struct NoLocation
{
    const char* className;
    const char* nameSpace;
    const char* method; // null: every method
};
// Matched on exact class and namespace. Application is listed for one method only, so its other
// methods keep their location.
const NoLocation kNoLocation[] = {
    { "Debug", "OrvexEngine", nullptr },
    { "Logger", "OrvexEngine", nullptr },
    { "DebugLogHandler", "OrvexEngine", nullptr },
    { "StackTraceUtility", "OrvexEngine", nullptr },
    { "Application", "OrvexEngine", "CallLogCallback" },
};

// These include the leading "at ", so lines have to be tested before PostprocessStacktrace strips
// that prefix.
const char* const kRuntimeFramePrefixes[] = {
    "at System.Reflection.", "at System.Runtime.", "at System.Threading.", "at System.Delegate", "at System.MulticastDelegate", "at (wrapper",
};

const char* const kUnmanagedFramePrefix = "(wrapper managed-to-native)";
const char* const kEditorStopPrefix = "OrvexEditor.";
const char* const kRuntimeLocationMarker = " [0x";
// The closing colon is the separator FormatStackTrace writes between class and method, so a class
// whose name merely begins with Logger does not match.
const char* const kDropMarkers[] = { "OrvexEngine.StackTraceUtility:", "OrvexEngine.DebugLogHandler:", "OrvexEngine.Logger:" };
const char* const kBracketOpen = "[";
const char* const kBracketClose = "]";
const char* const kCallPrefix = "at ";            // 3 characters
const char* const kOffsetOpener = "[0x";
const char* const kUnknownFileSuffix = " in <filename unknown>:0";
const char* const kLocationMarker = "  in ";      // 5 characters: what the offset leaves before the file

std::mutex s_FolderMutex;
std::string s_ProjectFolder;

// Returns a copy, so callers can work through a whole trace with one consistent folder and without
// holding the lock.
std::string ProjectFolder()
{
    std::lock_guard<std::mutex> lock(s_FolderMutex);
    return s_ProjectFolder;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::strchr(" \t\r\n", text[begin]) != nullptr)
        ++begin;
    while (end > begin && std::strchr(" \t\r\n", text[end - 1]) != nullptr)
        --end;
    return text.substr(begin, end - begin);
}

// compare clamps the range to the text's length, so a text shorter than the prefix compares
// unequal instead of failing.
bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The size test has to come first: for a text shorter than the suffix the unsigned subtraction
    // would wrap.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool HasLocation(const ScriptClass* klass, const ScriptMethod* method)
{
    for (const NoLocation& pair : kNoLocation)
        if (klass->name == pair.className && klass->nameSpace == pair.nameSpace && (pair.method == nullptr || method->name == pair.method))
            return false;
    return true;
}

std::string ToUtf8(const ScriptString* text) { return text ? ScriptStringToUtf8(text) : std::string(); }

// Both are null until RegisterStackTraceClasses runs; CallerFrames then removes nothing.
ScriptMethod* s_ExtractStackTrace = nullptr;
ScriptMethod* s_ExtractStringFromException = nullptr;

// The current frames without the asking function's own (present when the engine called it).
std::vector<ScriptStackFrame> CallerFrames(ScriptMethod* self)
{
    std::vector<ScriptStackFrame> frames = ScriptGetStackFrames(0);
    // Only the front frame is compared, so a caller's frame survives when the function was entered
    // without a script frame of its own. The null test keeps an unregistered self from matching a
    // frame that has no method.
    if (!frames.empty() && frames.front().method != nullptr && frames.front().method == self)
        frames.erase(frames.begin());
    return frames;
}
} // namespace stacktrace_detail

using namespace stacktrace_detail;

// A null folder is stored as an empty text, which turns path shortening off. The conversion
// happens before the lock is taken, so the lock covers just the move.
void StackTraceUtility::SetProjectFolder(ScriptString* folder)
{
    std::string text = ToUtf8(folder);
    ReplaceAll(text, kPathFind, kPathReplace);
    std::lock_guard<std::mutex> lock(s_FolderMutex);
    s_ProjectFolder = std::move(text);
}

ScriptRef<ScriptString> StackTraceUtility::ExtractStackTrace()
{
    return FormatStackTrace(CallerFrames(s_ExtractStackTrace));
}

// Writes one line per frame, such as "Game.Player:Hit(Int32, String) (at Assets/Player.cs:12)".
// Frames without a method or class are left out, and a frame without a file, or one from the
// logging path, ends after the closing bracket.
ScriptRef<ScriptString> StackTraceUtility::FormatStackTrace(const std::vector<ScriptStackFrame>& frames)
{
    std::string out;
    out.reserve(255);
    const std::string folder = ProjectFolder();
    for (const ScriptStackFrame& frame : frames)
    {
        const ScriptMethod* method = frame.method;
        if (method == nullptr || method->klass == nullptr)
            continue;
        const ScriptClass* klass = method->klass;
        if (!klass->nameSpace.empty())
        {
            out += klass->nameSpace;
            out += kNamespaceSeparator;
        }
        out += klass->name;
        out += kMemberSeparator;
        out += method->name;
        out += kOpen;
        for (size_t i = 0; i < method->params.size(); ++i)
        {
            if (i)
                out += kParameterSeparator;
            out += method->params[i].klass ? method->params[i].klass->name : std::string("Object");
        }
        out += kClose;
        if (!frame.file.empty() && HasLocation(klass, method))
        {
            std::string file = frame.file;
            // The prefix test uses a copy with forward slashes because the stored folder has them.
            // With the folder "C:/Proj/", "C:\Proj\Assets\A.cs" becomes "Assets/A.cs". A file
            // outside the folder is printed with its original slashes. The folder is cut exactly
            // as stored, so without its final slash the result would begin with one.
            std::string replaced = file;
            ReplaceAll(replaced, kPathFind, kPathReplace);
            if (!folder.empty() && StartsWith(replaced, folder.c_str()))
                file = replaced.substr(folder.size());
            out += kLocationOpener;
            out += file;
            out += kMemberSeparator;
            out += std::to_string(frame.line);
            out += kClose;
        }
        out += '\n';
    }
    return ScriptStringNew(out.c_str());
}

// Walks from the outer exception to the innermost, putting each trace in front of what has been
// collected. If B wraps A, the result is A's trace, then "Rethrow as B: message", then B's trace,
// which puts the root cause first. The current script stack is added at the end.
void StackTraceUtility::ExtractStringFromExceptionInternal(ScriptObject* exceptionObject, ScriptString** message, ScriptString** stackTrace)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    if (exceptionObject == nullptr)
        ScriptRaise(ScriptExceptionNew(c.argumentException, "ExtractStringFromExceptionInternal called with null exception", nullptr));
    // This test makes the cast below valid, and it reads m_Class, so the null test has to precede
    // it.
    if (!ScriptClassIsSubclassOf(exceptionObject->m_Class, c.exception, false))
        ScriptRaise(ScriptExceptionNew(c.argumentException, "ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception", nullptr));
    auto* exception = static_cast<ScriptException*>(exceptionObject);
    std::string out;
    out.reserve(exception->m_StackTrace ? size_t(exception->m_StackTrace->m_Length) * 2 : 512);
    std::string text, trace;
    for (ScriptException* e = exception; e != nullptr; e = e->m_InnerException.Get())
    {
        const std::string own = ToUtf8(e->m_StackTrace.Get());
        trace = trace.empty() ? own : own + "\n" + trace;
        // Assigned anew in every round, so after the loop text describes the innermost exception,
        // and that becomes the message.
        text = e->m_Class->name;
        const std::string messageText = ToUtf8(e->m_Message.Get());
        // A message of blanks alone counts as missing and leaves just the class name; any other
        // message is added untrimmed.
        if (!Trim(messageText).empty())
            text += kMessageSeparator + messageText;
        // The heading is written only when there is an inner exception, because that inner trace
        // will be placed above it in the next round.
        if (e->m_InnerException)
            trace = kRethrowPrefix + text + "\n" + trace;
    }
    out += trace;
    out += '\n';
    ScriptRef<ScriptString> here = FormatStackTrace(CallerFrames(s_ExtractStringFromException));
    out += ToUtf8(here.Get());
    // Detach gives up the local reference, so the string now belongs to whoever reads the out
    // slot. Callers may pass null for a result they don't need.
    if (message != nullptr)
        *message = ScriptStringNew(text.c_str()).Detach();
    if (stackTrace != nullptr)
        *stackTrace = ScriptStringNew(out.c_str()).Detach();
}

bool StackTraceUtility::IsRuntimeFrameLine(const char* line)
{
    if (line == nullptr)
        return false;
    for (const char* prefix : kRuntimeFramePrefixes)
        if (std::strncmp(line, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

// Works line by line on the raw text, and the order of the steps matters: whole lines are dropped
// while they still have their raw form, and the survivors are then rewritten into the "(at
// file:line)" form. A null input gives an empty string.
ScriptRef<ScriptString> StackTraceUtility::PostprocessStacktrace(ScriptString* oldString, bool stripEngineInternalInformation)
{
    if (oldString == nullptr)
        return ScriptStringNew("");
    const std::string text = ToUtf8(oldString);
    std::vector<std::string> lines;
    for (size_t start = 0;;)
    {
        const size_t end = text.find('\n', start);
        // The piece after the last line feed is stored too, so "a\n" gives "a" and an empty line,
        // which is skipped later. Trim also takes off the carriage return of CRLF input.
        lines.push_back(Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string folder = ProjectFolder();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || StartsWith(line, kUnmanagedFramePrefix))
            continue;
        // Ends the whole output rather than skipping one line: everything below the first editor
        // frame is left out.
        if (stripEngineInternalInformation && StartsWith(line, kEditorStopPrefix))
            break;
        // Collapses a run of runtime frames to its last one. Of three in a row the first two are
        // dropped, and the third is cut at " [0x", losing its offset and file. The final entry has
        // no successor to look at and passes this step unchanged.
        if (stripEngineInternalInformation && i + 1 < lines.size() && IsRuntimeFrameLine(line.c_str()))
        {
            if (IsRuntimeFrameLine(lines[i + 1].c_str()))
                continue;
            const size_t marker = line.find(kRuntimeLocationMarker);
            if (marker != std::string::npos)
                line.resize(marker);
        }
        bool drop = false;
        // Looked for anywhere in the line and regardless of the strip flag, so the logging code's
        // own frames never reach the output.
        for (const char* marker : kDropMarkers)
            drop = drop || line.find(marker) != std::string::npos;
        if (drop || (stripEngineInternalInformation && StartsWith(line, kBracketOpen) && EndsWith(line, kBracketClose)))
            continue;
        if (StartsWith(line, kCallPrefix))
            line.erase(0, std::strlen(kCallPrefix));
        // Removes the instruction offset, brackets included. "Foo () [0x00012] in A.cs:5" becomes
        // "Foo ()  in A.cs:5", and the two spaces left behind are what kLocationMarker looks for
        // further down.
        const size_t offset = line.find(kOffsetOpener);
        if (offset != std::string::npos)
        {
            const size_t close = line.find(kBracketClose, offset);
            if (close != std::string::npos)
                line.erase(offset, close - offset + std::strlen(kBracketClose));
        }
        // Has to happen before the location rewrite, which would otherwise turn the placeholder
        // into a location.
        ReplaceAll(line, kUnknownFileSuffix, "");
        ReplaceAll(line, kPathFind, kPathReplace);
        // The slashes were unified just above so that the stored folder can match. Unlike in
        // FormatStackTrace, it is removed wherever it occurs in the line.
        if (!folder.empty())
            ReplaceAll(line, folder, "");
        ReplaceAll(line, "\\", "/");
        // The last marker is taken, so an earlier "  in " stays as text. "Foo ()  in A.cs:5" ends
        // up as "Foo () (at A.cs:5)", the same shape FormatStackTrace writes.
        const size_t location = line.rfind(kLocationMarker);
        if (location != std::string::npos)
        {
            line.replace(location, std::strlen(kLocationMarker), kLocationOpener);
            line += kClose;
        }
        out += line;
        out += '\n';
    }
    return ScriptStringNew(out.c_str());
}

// Makes the class and its functions callable from script by name, and keeps the two method
// pointers CallerFrames needs.
void RegisterStackTraceClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* utility = RegisterStaticScriptClassOf<StackTraceUtility>(image, "OrvexEngine", "StackTraceUtility");
    EnsureScriptMethod<&StackTraceUtility::SetProjectFolder>(utility, "SetProjectFolder", 1);
    s_ExtractStackTrace = EnsureScriptMethod<&StackTraceUtility::ExtractStackTrace>(utility, "ExtractStackTrace", 0);
    EnsureScriptMethod<&StackTraceUtility::PostprocessStacktrace>(utility, "PostprocessStacktrace", 2);
    s_ExtractStringFromException = FindOwnMethod(utility, "ExtractStringFromExceptionInternal", 3);
    // Added by hand because two parameters are by-reference strings. A method that already exists
    // is reused, so a repeated call adds no duplicate.
    if (s_ExtractStringFromException == nullptr)
        s_ExtractStringFromException = ScriptAddMethod(
            utility, "ExtractStringFromExceptionInternal",
            { ScriptTypeOf(c.object), ScriptType{ kScriptTypeByRef, c.string }, ScriptType{ kScriptTypeByRef, c.string } },
            ScriptTypeOf(c.voidClass), kScriptMethodStatic, [](void*, void** args) {
                // For the by-reference parameters, args holds the address of the caller's string
                // slot, hence the double pointers. The empty reference returned stands for void.
                StackTraceUtility::ExtractStringFromExceptionInternal(static_cast<ScriptObject*>(args[0]), static_cast<ScriptString**>(args[1]),
                                                                      static_cast<ScriptString**>(args[2]));
                return ScriptRef<ScriptObject>();
            });
}
} // namespace OrvexEngine
