/*
 * Builds the requests sent to the game server and writes and reads the typed parameter objects
 * they carry. Requests created without parameters all point to one shared empty object, so every
 * put helper first passes through Target, which refuses that object and null. On the reading side
 * ReadNumber turns any stored kind into a double, using ParseDecimal for texts, and EnumFromValue
 * narrows that result to an int32.
 */
#include "Game/Network/GameRequest.h"

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Data/ServerErrors.h"

#include <charconv>
#include <cmath>

namespace Game
{
std::shared_ptr<GameRequest> GameRequest::Create(std::optional<std::string> command)
{
    return Create(std::move(command), nullptr);
}

std::shared_ptr<GameRequest> GameRequest::Create(std::optional<std::string> command, TypedObjectRef parameters)
{
    auto request = std::make_shared<GameRequest>();
    request->Command = std::move(command);
    // The request refers to the caller's object instead of copying its contents, so later puts
    // into that object also show in the request.
    request->Parameters = parameters ? std::move(parameters) : SharedEmptyParameters();
    return request;
}

const TypedObjectRef& GameRequest::SharedEmptyParameters()
{
    // Built on the first call and kept for the rest of the run, so its address is stable and
    // Target can recognise it by pointer.
    static const TypedObjectRef shared = TypedObject::NewInstance();
    return shared;
}

namespace RequestParameters
{
namespace
{
TypedObject& Target(TypedObject* target)
{
    // Null is tested first, then identity with the shared object. Emptiness does not matter: a new
    // empty object of the caller's own is accepted.
    if (target == nullptr)
        RaiseNullReferenceError();
    // Every request made without parameters shares this object: a put would reach them all.
    if (target == GameRequest::SharedEmptyParameters().get())
        RaiseInvalidOperationError("The shared empty parameter object of GameRequest is read-only.");
    return *target;
}
} // namespace

TypedObject& WithValue(TypedObject* target, const std::string& key, TypedValue value)
{
    Target(target).PutValue(key, std::move(value));
    // Returning the target lets calls nest, with the address taken again each time:
    // WithInt(&WithText(p, "a", "x"), "b", 1).
    return *target;
}
// Generates one put function per kind; Put is the name of the TypedObject method to call. Type
// must not contain a bare comma, since the preprocessor would split it into two arguments.
#define GAME_PUT_HELPER(Name, Type, Put)                                        \
    TypedObject& Name(TypedObject* target, const std::string& key, Type value) \
    {                                                                           \
        Target(target).Put(key, std::move(value));                              \
        return *target;                                                         \
    }
GAME_PUT_HELPER(WithBool, bool, PutBool)
GAME_PUT_HELPER(WithBoolArray, std::vector<bool>, PutBoolArray)
GAME_PUT_HELPER(WithByte, uint8_t, PutByte)
GAME_PUT_HELPER(WithByteArray, WireBufferRef, PutByteArray)
GAME_PUT_HELPER(WithShort, int16_t, PutShort)
GAME_PUT_HELPER(WithShortArray, std::vector<int16_t>, PutShortArray)
GAME_PUT_HELPER(WithDouble, double, PutDouble)
GAME_PUT_HELPER(WithDoubleArray, std::vector<double>, PutDoubleArray)
GAME_PUT_HELPER(WithFloat, float, PutFloat)
GAME_PUT_HELPER(WithFloatArray, std::vector<float>, PutFloatArray)
GAME_PUT_HELPER(WithInt, int32_t, PutInt)
GAME_PUT_HELPER(WithIntArray, std::vector<int32_t>, PutIntArray)
GAME_PUT_HELPER(WithLong, int64_t, PutLong)
GAME_PUT_HELPER(WithLongArray, std::vector<int64_t>, PutLongArray)
GAME_PUT_HELPER(WithArray, TypedArrayRef, PutArray)
GAME_PUT_HELPER(WithObject, TypedObjectRef, PutObject)
GAME_PUT_HELPER(WithText, std::optional<std::string>, PutText)
GAME_PUT_HELPER(WithTextArray, std::vector<std::string>, PutTextArray)
GAME_PUT_HELPER(WithLongText, std::optional<std::string>, PutLongText)
GAME_PUT_HELPER(WithClass, ClassInstanceRef, PutClassInstance)
#undef GAME_PUT_HELPER

TypedObject& WithNull(TypedObject* target, const std::string& key)
{
    Target(target).PutNull(key);
    return *target;
}

// Trims blanks and one leading plus by hand, because from_chars accepts neither: " +12.5 " is
// parsed as "12.5". Use out only when the result is true, since "12abc" stores 12 before it is
// rejected.
bool ParseDecimal(const std::string& text, double& out)
{
    size_t begin = 0, end = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    if (begin < end && text[begin] == '+')
        ++begin;
    // Empty text, blanks alone and a lone plus all end here.
    if (begin >= end)
        return false;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    const auto result = std::from_chars(first, last, out, std::chars_format::general);
    // The whole remaining text must be consumed, so "1,5" fails at the comma. from_chars ignores
    // the locale, so the decimal point is the same on every machine.
    return result.ec == std::errc() && result.ptr == last;
}

int32_t EnumFromValue(const TypedObject* source, const std::string& key)
{
    // 3.9 becomes 3 and -3.9 becomes -3. A missing key or an unreadable text arrives here as 0 and
    // so gives the enumeration value 0.
    const double value = std::trunc(ReadNumber(source, key));
    // Written as a negated range so that NaN, which fails every comparison, raises too. It must
    // come before the cast, which is undefined for values an int32 cannot hold.
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        RaiseOverflowError("Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(value);
}

int32_t ConvertDoubleToInt32(double value)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const double rounded = std::nearbyint(value);
    // The range is tested after rounding: 2147483647.5 rounds to 2147483648 and raises, while 2.5
    // gives 2 and 3.5 gives 4.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        RaiseOverflowError("Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(rounded);
}

double ReadNumber(const TypedObject* source, const std::string& key)
{
    // Stands outside the try below, so a null source reaches the caller as an error instead of
    // becoming a warning and 0.
    if (source == nullptr)
        RaiseNullReferenceError();
    const TypedValue* stored = source->FindValue(key);
    if (stored == nullptr)
        return 0.0;
    try
    {
        switch (static_cast<TypedValueKind>(stored->Kind()))
        {
        case TypedValueKind::Byte: return double(source->GetByte(key));
        case TypedValueKind::Short: return double(source->GetShort(key));
        case TypedValueKind::Int: return double(source->GetInt(key));
        // A double holds integers exactly only up to 2^53, so a larger long may change:
        // 9007199254740993 reads as 9007199254740992.
        case TypedValueKind::Long: return double(source->GetLong(key));
        case TypedValueKind::Float: return double(source->GetFloat(key));
        case TypedValueKind::Double: return source->GetDouble(key);
        case TypedValueKind::Text:
        case TypedValueKind::LongText:
        {
            const std::optional<std::string> text = source->GetText(key);
            if (!text)
                return 0.0;
            double value = 0.0;
            // Thrown only to reach the catch below, so a text such as "abc" logs one warning and
            // gives 0. A null text gives 0 without a warning.
            if (!ParseDecimal(*text, value))
                throw FormatError("Input string was not in a correct format.");
            return value;
        }
        default: return 0.0;
        }
    }
    catch (...)
    {
        // CurrentFailureMessage rethrows the active exception, so it has to be called inside this
        // handler.
        const std::string message = std::string(GameLiterals::Network::kReadNumberWarning) + CurrentFailureMessage();
        OrvexEngine::Debug::LogWarning(ScriptStringNew(message.c_str()).Get());
        return 0.0;
    }
}

double ReadNumber(const std::any& source, const std::string& key)
{
    if (!source.has_value())
        RaiseNullReferenceError();
    // The pointer form of any_cast gives null on a mismatch instead of throwing, and it matches
    // the exact stored type only. That is why a JsonTypedObject pointer needs its own test below.
    // A stored null pointer passes the cast and raises in the other overload.
    if (const TypedObjectRef* object = std::any_cast<TypedObjectRef>(&source))
        return ReadNumber(object->get(), key);
    if (const auto* json = std::any_cast<std::shared_ptr<JsonTypedObject>>(&source))
        return ReadNumber(json->get(), key);
    RaiseInvalidCastError(std::string("Specified cast is not valid: ") + source.type().name() + " is not a TypedObject.");
}
} // namespace RequestParameters
} // namespace Game
