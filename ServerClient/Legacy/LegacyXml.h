// XML helpers of the older client: path-based readers over parsed documents (XPath 1.0; path
// errors are swallowed into defaults), the reader of room and user variables, entity escaping
// and unescaping, the data object's XML form, and the console hook through which the client's
// standard-output and standard-error lines go. Numbers are read and written in the C locale.
// Stateless apart from the console hook; any thread.
#pragma once

#include "ServerClient/Legacy/LegacyDataObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace pugi
{
class xml_document;
class xml_node;
}

// A variable of a room or a user: text, 64-bit float or bool.
using LegacyVariable = std::variant<std::string, double, bool>;
using LegacyVariables = std::unordered_map<std::string, LegacyVariable>;
// Names met by one variables message (name to true).
using LegacyChangedNames = std::map<std::string, bool>;

// Where the client's console lines go: standard output (error false) or standard error.
// Tests replace the sink; set it before any client thread runs.
namespace LegacyConsole
{
using Sink = std::function<void(bool error, const std::string& line)>;
void SetSink(Sink sink); // empty: the real streams
void WriteLine(bool error, const std::string& line);
} // namespace LegacyConsole

namespace LegacyXmlPath
{
// First / every matching node in document order; none or a bad path: null / empty.
pugi::xml_node SelectNode(const pugi::xml_node& node, const std::string& path);
std::vector<pugi::xml_node> SelectNodes(const pugi::xml_node& node, const std::string& path);
// Whether anything (an element, an attribute, a text node) matches; a bad path: false.
bool Has(const pugi::xml_node& node, const std::string& path);
// The value of the first match (an attribute's value, a text node's text); none or a bad
// path: the empty text. A null node raises null-value.
std::string ReadText(const pugi::xml_node& node, const std::string& path);
// Decimal int32 with optional sign and surrounding spaces; none or a bad path: -1; a value that
// is no integer raises parse; an element match (no value) raises null-value.
int32_t ReadInt(const pugi::xml_node& node, const std::string& path);
// True for the true marker, or the true word in any letter case; none or a bad path: false.
bool ReadBool(const pugi::xml_node& node, const std::string& path);
} // namespace LegacyXmlPath

namespace LegacyVariableReader
{
// Reads the variable elements below node into variables; names go into changed when given
// (a repeated name raises duplicate-key). A failure ends the read; earlier elements stay.
void Read(LegacyVariables& variables, const pugi::xml_node& node, LegacyChangedNames* changed = nullptr);
} // namespace LegacyVariableReader

namespace LegacyEntities
{
// The five XML specials become entity texts; everything else is copied unchanged.
std::string Escape(const std::string& text);
// Decodes entity references once: named ones from the table, others as hexadecimal
// references (three leading characters, hex digits, the end character). A hex part that does
// not parse raises parse; an unclosed or too short reference is kept as received.
std::string Unescape(const std::string& text);
// The character code of a hexadecimal reference ("&#x41;" gives 0x41); raises parse.
uint32_t DecodeHexReference(const std::string& reference);
// Builds the tables; they are built once for the process, so calling this again is harmless.
void Initialize();
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, uint32_t code);
} // namespace LegacyEntities

// Numbers in the C locale: the shortest text that reads back to the same value.
std::string LegacyFormatNumber(double value);
std::string LegacyFormatNumber(float value);
// Parses a 64-bit float in the C locale (exponent allowed); raises parse.
double LegacyParseNumber(const std::string& text);

// Parses an XML text of the older protocol into document; raises the format error, named after
// what, for a text that is not well formed or holds a NUL byte.
void LoadLegacyXml(pugi::xml_document& document, const std::string& text, const char* what);

class LegacyObjectSerializer
{
public:
    static LegacyObjectSerializer& Instance();

    std::string Serialize(const LegacyDataObject& object) const;
    // Never raises: a failure writes one standard-output line and gives the object as filled up
    // to the fault (members read before it are kept; a text that is not well-formed gives none).
    LegacyDataObjectPtr Deserialize(const std::string& text) const;
    static std::string EncodeEntities(const std::string& text);
    // Fills target from the object and variable elements below node; raises on bad numbers or
    // duplicate names, and beyond kMaxDepth nested objects.
    static void XmlToObject(const pugi::xml_node& node, LegacyDataObject& target, int32_t depth);

    static constexpr int32_t kMaxDepth = 64;

private:
    static void ObjectToXml(const LegacyDataObject& object, int32_t depth, const std::string& name, std::string& out);
};
