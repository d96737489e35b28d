/*
 * Raises script exceptions from C++ code and turns a caught failure back into text or a log entry.
 * Most raising functions choose an exception class, from the corlib table or through
 * GameFailureClassNamed, and hand it to RaiseGameFailure; key-not-found and null-reference go
 * straight to the helpers that raise them. The CurrentFailure functions and LogCurrentFailure
 * rethrow the active exception to find its type, so they may only be called while a catch block is
 * handling one: a bare throw with no active exception terminates the program.
 */
#include "Game/Network/GameErrors.h"

#include "Platform/GameKits/Common/KitScripts.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <exception>

namespace Game
{
namespace
{
[[noreturn]] void RaiseGameFailure(ScriptClass* klass, const std::string& message)
{
    // The message is passed as a C string, so anything after an embedded zero byte is lost.
    ScriptRaise(ScriptExceptionNew(klass, message.c_str(), nullptr));
}

} // namespace

void RaiseArgumentError(const std::string& message)
{
    RaiseGameFailure(ScriptGetCorlibClasses().argumentException, message);
}

void RaiseArgumentNullError(const std::string& parameterName)
{
    // Takes the parameter's name, not a full message: "key" gives "Value cannot be null." and, on
    // a second line, "Parameter name: key".
    RaiseGameFailure(ScriptGetCorlibClasses().argumentNullException, "Value cannot be null.\nParameter name: " + parameterName);
}

void RaiseInvalidCastError(const std::string& message)
{
    RaiseGameFailure(ScriptGetCorlibClasses().invalidCastException, message);
}

void RaiseFormatError(const std::string& message)
{
    RaiseGameFailure(ScriptGetCorlibClasses().formatException, message);
}

void RaiseInvalidOperationError(const std::string& message)
{
    RaiseGameFailure(ScriptGetCorlibClasses().invalidOperationException, message);
}

void RaiseKeyNotFoundError(const std::string& key)
{
    GameKits::RaiseKeyNotFound(key);
}

void RaiseNullReferenceError()
{
    ScriptRaiseNullReference();
}

// A corlib exception class of that namespace and name, registered on first use when the corlib
// does not carry it.
static ScriptClass* GameFailureClassNamed(const char* ns, const char* name)
{
    ScriptImage* corlib = ScriptGetCorlib();
    ScriptClass* klass = ScriptClassFromName(corlib, ns, name);
    // The new class gets systemException as its parent and the size of ScriptException, so it has
    // no room for fields of its own, and code that reads m_Message works on it unchanged.
    if (klass == nullptr)
        klass = ScriptRegisterClass(corlib, ns, name, ScriptGetCorlibClasses().systemException, int32_t(sizeof(ScriptException)));
    return klass;
}

void RaiseSerializationError(const std::string& message)
{
    RaiseGameFailure(GameFailureClassNamed("System.Runtime.Serialization", "SerializationException"), message);
}

void RaiseOverflowError(const std::string& message)
{
    RaiseGameFailure(GameFailureClassNamed("System", "OverflowException"), message);
}

void RaiseJsonReaderError(const std::string& message)
{
    // Looked up and registered in the corlib image like the others, despite its Game namespace, so
    // a lookup by name has to use that image.
    RaiseGameFailure(GameFailureClassNamed("Game", "JsonReaderException"), message);
}

void RaiseIndexError()
{
    RaiseGameFailure(ScriptGetCorlibClasses().indexOutOfRangeException, "Index was outside the bounds of the array.");
}

void RaiseNotSupportedError(const std::string& message)
{
    RaiseGameFailure(GameFailureClassNamed("System", "NotSupportedException"), message);
}

void RaiseNotImplementedError(const std::string& message)
{
    RaiseGameFailure(GameFailureClassNamed("System", "NotImplementedException"), message);
}

std::string CurrentFailureMessage()
{
    try
    {
        throw;
    }
    catch (const ScriptExceptionError& error)
    {
        const ScriptException* e = error.GetException().Get();
        // A missing exception object or a missing message gives an empty string, so callers can
        // append the result without a check.
        return e != nullptr && e->m_Message ? ScriptStringToUtf8(e->m_Message.Get()) : std::string();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    catch (...)
    {
        return std::string();
    }
}

std::string CurrentFailureText()
{
    try
    {
        throw;
    }
    catch (const ScriptExceptionError& error)
    {
        const ScriptException* e = error.GetException().Get();
        if (e == nullptr)
            return std::string();
        // A class without a namespace is written by its name alone, with no leading dot. The colon
        // is added only with a message, for example "System.OverflowException: too large" against
        // "System.OverflowException".
        std::string text = e->m_Class->nameSpace.empty() ? e->m_Class->name : e->m_Class->nameSpace + "." + e->m_Class->name;
        if (e->m_Message)
            text += ": " + ScriptStringToUtf8(e->m_Message.Get());
        return text;
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    catch (...)
    {
        return std::string();
    }
}
} // namespace Game

#include "ScriptApi/Core/Logging.h"

namespace Game
{
void LogCurrentFailure()
{
    // Declared outside the try so the reference outlives the handlers, and the single log call at
    // the end serves all three kinds of failure.
    ScriptRef<ScriptException> exception;
    try
    {
        throw;
    }
    catch (const ScriptExceptionError& error)
    {
        exception = error.GetException();
    }
    catch (const std::exception& error)
    {
        // The exception log takes a script exception, so a C++ failure is wrapped in a plain one
        // that carries its what() text.
        exception = ScriptExceptionNew(ScriptGetCorlibClasses().exception, error.what(), nullptr);
    }
    catch (...)
    {
        exception = ScriptExceptionNew(ScriptGetCorlibClasses().exception, "unknown failure", nullptr);
    }
    OrvexEngine::Debug::LogException(exception.Get());
}
} // namespace Game
