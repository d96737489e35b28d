/*
 * Reads numbers out of loosely typed server values and prints legacy data objects as indented
 * text. Both number readers branch on the stored type and send plain text through one shared
 * parser, so a malformed text gives one warning and 0 whichever container held it. The printer
 * calls itself for nested objects and takes a value's type name and text from two small helpers.
 * Nothing is kept between calls.
 */
#include "Game/Network/TypedDataHelpers.h"

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Data/ServerErrors.h"

namespace Game
{
namespace TypedDataHelpers
{
namespace
{
void TypedDataWarning(const std::string& message)
{
    const std::string line = std::string(GameLiterals::Network::kTypedDataWarning) + message;
    OrvexEngine::Debug::LogWarning(ScriptStringNew(line.c_str()).Get());
}

// A text as a number; a text that is no number is one warning and 0.
double TypedDataTextNumber(const std::optional<std::string>& text)
{
    // An absent text is 0 without a warning; only text that is present and fails to parse, such as
    // "abc", is reported.
    if (!text)
        return 0.0;
    double value = 0.0;
    if (RequestParameters::ParseDecimal(*text, value))
        return value;
    TypedDataWarning("Input string was not in a correct format.");
    return 0.0;
}

const char* LegacyValueTypeName(const LegacyValue& value)
{
    // Indexed by the variant's active alternative, so the order must match LegacyValue's own: an
    // int32_t sits at index 2 and gives Int32. A new alternative needs its name in the same place,
    // or the lookup gives a wrong name or reads past the end.
    static const char* const names[] = { "Null", "Boolean", "Int32", "Single", "Double", "String", "LegacyDataObject", "List", "Table" };
    return names[value.value.index()];
}

std::string LegacyValuePlainText(const LegacyValue& value)
{
    struct Visitor
    {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        // std::to_string writes six decimals for float and double, so 2.5 prints as 2.500000.
        std::string operator()(float v) const { return std::to_string(v); }
        std::string operator()(double v) const { return std::to_string(v); }
        std::string operator()(const std::string& v) const { return v; }
        // PrintLegacyObject expands a non-null nested object itself, so from there only a null
        // pointer gets this bare name.
        std::string operator()(const LegacyDataObjectPtr&) const { return "LegacyDataObject"; }
        std::string operator()(const LegacyListPtr& v) const { return "List(" + std::to_string(v ? v->size() : 0) + ")"; }
        std::string operator()(const LegacyTablePtr& v) const { return "Table(" + std::to_string(v ? v->size() : 0) + ")"; }
    };
    return std::visit(Visitor{}, value.value);
}
} // namespace

std::string PrintLegacyObject(const LegacyDataObject* object, int32_t depth)
{
    if (object == nullptr)
        return std::string();
    // A negative depth is clamped to 0 first, because converted to size_t it would ask for an
    // enormous string.
    const std::string indent(size_t(std::max(depth, 0)), '\t');
    std::string out;
    for (const auto& [key, value] : object->GetKeys())
    {
        const auto* nested = std::get_if<LegacyDataObjectPtr>(&value.value);
        // The nested text starts on a new line and already ends with one, so the newline added
        // below leaves a blank line after each non-empty nested object.
        const std::string shown = nested != nullptr && *nested ? "\n" + PrintLegacyObject(nested->get(), depth + 1) : LegacyValuePlainText(value);
        out += indent + LegacyValueTypeName(value) + " " + key + " = " + shown + "\n";
    }
    return out;
}

double ReadLegacyNumber(const LegacyDataObject& object, const std::string& key)
{
    const LegacyValue value = object.Get(key);
    if (value.IsNull())
        RaiseNullReferenceError();
    if (const auto* text = std::get_if<std::string>(&value.value))
        return TypedDataTextNumber(*text);
    // The data object keeps its numbers as the reader typed them; each is read as a 64-bit float.
    if (const auto* number = std::get_if<double>(&value.value))
        return *number;
    if (const auto* number = std::get_if<int32_t>(&value.value))
        return double(*number);
    if (const auto* number = std::get_if<float>(&value.value))
        return double(*number);
    // Booleans, nested objects, lists and tables end here as a silent 0, unlike a text that fails
    // to parse.
    return 0.0;
}

double ReadArrayNumber(const TypedArray* array, int32_t index)
{
    if (array == nullptr || index < 0 || index >= array->Size())
        return 0.0;
    try
    {
        switch (static_cast<TypedValueKind>(array->GetValueAt(index).Kind()))
        {
        case TypedValueKind::Byte: return double(array->GetByte(index));
        case TypedValueKind::Short: return double(array->GetShort(index));
        case TypedValueKind::Int: return double(array->GetInt(index));
        case TypedValueKind::Long: return double(array->GetLong(index));
        case TypedValueKind::Float: return double(array->GetFloat(index));
        case TypedValueKind::Double: return array->GetDouble(index);
        case TypedValueKind::Text: return TypedDataTextNumber(array->GetText(index));
        // A long text, like every other kind, is no number here.
        default: return 0.0;
        }
    }
    catch (...)
    {
        // The message belongs to the exception being handled, so it has to be read inside this
        // handler.
        TypedDataWarning(CurrentFailureMessage());
        return 0.0;
    }
}
} // namespace TypedDataHelpers
} // namespace Game
