// The failures the game code raises, as script exceptions of the runtime's classes (the same
// objects script code would catch): argument, argument-null, invalid-cast, invalid-operation,
// key-not-found, null-reference, format, serialization and the JSON reader's. Main thread.
#pragma once

#include <string>

namespace Game
{
[[noreturn]] void RaiseArgumentError(const std::string& message);
[[noreturn]] void RaiseArgumentNullError(const std::string& parameterName);
[[noreturn]] void RaiseInvalidCastError(const std::string& message);
[[noreturn]] void RaiseInvalidOperationError(const std::string& message);
[[noreturn]] void RaiseKeyNotFoundError(const std::string& key);
[[noreturn]] void RaiseNullReferenceError();
// System.FormatException: a text that is not a number.
[[noreturn]] void RaiseFormatError(const std::string& message);
// System.Runtime.Serialization.SerializationException: a value a copy cannot reproduce.
[[noreturn]] void RaiseSerializationError(const std::string& message);
// System.OverflowException: a number outside the range of the type it is converted to.
[[noreturn]] void RaiseOverflowError(const std::string& message);
// Game.JsonReaderException: the JSON reader's failure for a text that is not JSON (the message
// names the reader, what is wrong and the offset).
[[noreturn]] void RaiseJsonReaderError(const std::string& message);
// System.IndexOutOfRangeException.
[[noreturn]] void RaiseIndexError();
// System.NotSupportedException and System.NotImplementedException.
[[noreturn]] void RaiseNotSupportedError(const std::string& message);
[[noreturn]] void RaiseNotImplementedError(const std::string& message);
// The message of a caught failure: a script exception's text or a C++ exception's what().
std::string CurrentFailureMessage();
// The caught failure's full text form: "Namespace.Class: message" for a script exception, what()
// for a C++ one.
std::string CurrentFailureText();
} // namespace Game

namespace Game
{
// Writes the failure being handled (inside a catch) through the engine's exception log.
void LogCurrentFailure();
} // namespace Game
