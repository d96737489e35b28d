#include "ServerClient/Legacy/LegacyXml.h"

#include "ServerClient/Legacy/LegacyErrors.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <mutex>

namespace legacyxml_detail
{
std::mutex& SinkLock()
{
    static std::mutex lock;
    return lock;
}
LegacyConsole::Sink& SinkSlot()
{
    static LegacyConsole::Sink sink;
    return sink;
}

// The selected node's value: an attribute's value, a text node's text; nullopt for an element.
std::optional<std::string> ValueOf(const pugi::xpath_node& selected)
{
    if (selected.attribute())
        return std::string(selected.attribute().value());
    const pugi::xml_node node = selected.node();
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        return std::string(node.value());
    return std::nullopt;
}

// First match, or an empty xpath_node when none matches or the path is bad.
pugi::xpath_node SelectFirst(const pugi::xml_node& node, const std::string& path)
{
    if (!node)
        throw LegacyError(LegacyErrorKind::NullValue, "Object reference not set: no node to read '" + path + "'");
    try
    {
        return node.select_node(path.c_str());
    }
    catch (const pugi::xpath_exception&)
    {
        return pugi::xpath_node();
    }
}

struct EntityTables
{
    std::unordered_map<char, std::string> escape;
    std::unordered_map<std::string, std::string> unescape;
};

const EntityTables& Tables()
{
    // Built once: a client construction never refills them while another client parses.
    static const EntityTables tables = [] {
        EntityTables t;
        const std::pair<char, const char*> pairs[] = {{'>', LegacyLiterals::kEntityGt},
                                                      {'<', LegacyLiterals::kEntityLt},
                                                      {'&', LegacyLiterals::kEntityAmp},
                                                      {'\'', LegacyLiterals::kEntityApos},
                                                      {'"', LegacyLiterals::kEntityQuot}};
        for (const auto& [c, entity] : pairs)
        {
            t.escape[c] = entity;
            t.unescape[entity] = std::string(1, c);
        }
        return t;
    }();
    return tables;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}
} // namespace legacyxml_detail

void LegacyConsole::SetSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(legacyxml_detail::SinkLock());
    legacyxml_detail::SinkSlot() = std::move(sink);
}

void LegacyConsole::WriteLine(bool error, const std::string& line)
{
    std::lock_guard<std::mutex> lock(legacyxml_detail::SinkLock());
    if (legacyxml_detail::SinkSlot())
    {
        legacyxml_detail::SinkSlot()(error, line);
        return;
    }
    std::FILE* stream = error ? stderr : stdout;
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

pugi::xml_node LegacyXmlPath::SelectNode(const pugi::xml_node& node, const std::string& path)
{
    return legacyxml_detail::SelectFirst(node, path).node();
}

bool LegacyXmlPath::Has(const pugi::xml_node& node, const std::string& path)
{
    return bool(legacyxml_detail::SelectFirst(node, path));
}

std::vector<pugi::xml_node> LegacyXmlPath::SelectNodes(const pugi::xml_node& node, const std::string& path)
{
    if (!node)
        throw LegacyError(LegacyErrorKind::NullValue, "Object reference not set: no node to read '" + path + "'");
    std::vector<pugi::xml_node> result;
    try
    {
        for (const pugi::xpath_node& selected : node.select_nodes(path.c_str()))
            if (selected.node())
                result.push_back(selected.node());
    }
    catch (const pugi::xpath_exception&)
    {
        result.clear();
    }
    return result;
}

std::string LegacyXmlPath::ReadText(const pugi::xml_node& node, const std::string& path)
{
    const pugi::xpath_node selected = legacyxml_detail::SelectFirst(node, path);
    if (!selected)
        return std::string();
    return legacyxml_detail::ValueOf(selected).value_or(std::string());
}

int32_t LegacyXmlPath::ReadInt(const pugi::xml_node& node, const std::string& path)
{
    const pugi::xpath_node selected = legacyxml_detail::SelectFirst(node, path);
    if (!selected)
        return -1;
    const std::optional<std::string> value = legacyxml_detail::ValueOf(selected);
    if (!value)
        throw LegacyError(LegacyErrorKind::NullValue, "No value to read as an integer at '" + path + "'");
    std::string text = legacyxml_detail::Trim(*value);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    int32_t result = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, result);
    if (begin == end || ec != std::errc() || ptr != end || (begin != text.data() && *begin == '-'))
        throw LegacyError(LegacyErrorKind::Parse, "Input string was not in a correct format: '" + *value + "'");
    return result;
}

bool LegacyXmlPath::ReadBool(const pugi::xml_node& node, const std::string& path)
{
    const pugi::xpath_node selected = legacyxml_detail::SelectFirst(node, path);
    if (!selected)
        return false;
    const std::optional<std::string> value = legacyxml_detail::ValueOf(selected);
    if (!value)
        throw LegacyError(LegacyErrorKind::NullValue, "No value to read as a boolean at '" + path + "'");
    if (*value == LegacyLiterals::kTrue)
        return true;
    std::string lower = *value;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower == LegacyLiterals::kTrueWord;
}

void LegacyVariableReader::Read(LegacyVariables& variables, const pugi::xml_node& node, LegacyChangedNames* changed)
{
    using namespace LegacyLiterals;
    for (const pugi::xml_node& element : LegacyXmlPath::SelectNodes(node, kVariablePath))
    {
        const std::string name = LegacyXmlPath::ReadText(element, kVariableNamePath);
        const std::string type = LegacyXmlPath::ReadText(element, kVariableTypePath);
        const std::string value = LegacyXmlPath::ReadText(element, kVariableValuePath);
        if (changed && !changed->emplace(name, true).second)
            throw LegacyError(LegacyErrorKind::DuplicateKey, "Variable named twice in one message: " + name);
        if (type == kTypeBool)
            variables[name] = value == kTrue;
        else if (type == kTypeNumber)
            variables[name] = LegacyParseNumber(value);
        else if (type == kTypeString)
            variables[name] = value;
        else if (type == kTypeNull)
            variables.erase(name);
    }
}

std::string LegacyEntities::Escape(const std::string& text)
{
    const auto& table = legacyxml_detail::Tables().escape;
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        auto it = table.find(c);
        if (it != table.end())
            out += it->second;
        else
            out += c;
    }
    return out;
}

void LegacyEntities::AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80)
        out += char(code);
    else if (code < 0x800)
    {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    else
    {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

uint32_t LegacyEntities::DecodeHexReference(const std::string& reference)
{
    if (reference.size() < 5)
        throw LegacyError(LegacyErrorKind::Parse, "Character reference too short: " + reference);
    const std::string digits = reference.substr(3, reference.size() - 4);
    uint32_t code = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
    if (ec != std::errc() || ptr != digits.data() + digits.size() || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
        throw LegacyError(LegacyErrorKind::Parse, "Bad character reference: " + reference);
    return code;
}

std::string LegacyEntities::Unescape(const std::string& text)
{
    const auto& table = legacyxml_detail::Tables().unescape;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] != LegacyLiterals::kEntityStart)
        {
            out += text[i++];
            continue;
        }
        const size_t end = text.find(LegacyLiterals::kEntityEnd, i);
        if (end == std::string::npos)
        {
            out.append(text, i, std::string::npos); // unclosed: kept as received
            break;
        }
        const std::string reference = text.substr(i, end - i + 1);
        auto it = table.find(reference);
        if (it != table.end())
            out += it->second;
        else if (reference.size() < 5)
            out += reference; // too short to be a character reference: kept as received
        else
            AppendUtf8(out, DecodeHexReference(reference));
        i = end + 1;
    }
    return out;
}

void LegacyEntities::Initialize()
{
    (void)legacyxml_detail::Tables();
}

std::string LegacyFormatNumber(double value)
{
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

std::string LegacyFormatNumber(float value)
{
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

double LegacyParseNumber(const std::string& text)
{
    const std::string trimmed = legacyxml_detail::Trim(text);
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc() || ptr != end)
        throw LegacyError(LegacyErrorKind::Parse, "Input string was not in a correct number format: '" + text + "'");
    return value;
}

LegacyObjectSerializer& LegacyObjectSerializer::Instance()
{
    static LegacyObjectSerializer instance;
    return instance;
}

std::string LegacyObjectSerializer::EncodeEntities(const std::string& text)
{
    return LegacyEntities::Escape(text);
}

std::string LegacyObjectSerializer::Serialize(const LegacyDataObject& object) const
{
    std::string out;
    ObjectToXml(object, 0, std::string(), out);
    return out;
}

void LegacyObjectSerializer::ObjectToXml(const LegacyDataObject& object, int32_t depth, const std::string& name,
                                         std::string& out)
{
    using namespace LegacyLiterals;
    if (depth == 0)
        out += std::string("<") + kRootElement + ">";
    else
        out += std::string("<") + kObjectElement + " " + kObjectNameAttribute + "='" + EncodeEntities(name) + "'>";
    for (const auto& [key, value] : object.GetKeys())
    {
        const std::string variableOpen =
            std::string("<") + kVariableElement + " " + kNameAttribute + "='" + EncodeEntities(key) + "' " +
            kTypeTagAttribute + "='";
        const std::string variableClose = std::string("</") + kVariableElement + ">";
        if (value.Is<LegacyDataObjectPtr>())
        {
            if (!value.As<LegacyDataObjectPtr>())
                out += variableOpen + kTypeNull + "'>" + variableClose;
            else
            {
                ObjectToXml(*value.As<LegacyDataObjectPtr>(), depth + 1, key, out);
                out += std::string("</") + kObjectElement + ">";
            }
        }
        else if (value.Is<bool>())
            out += variableOpen + kTypeBool + "'>" + (value.As<bool>() ? kTrue : kFalse) + variableClose;
        else if (value.Is<double>())
            out += variableOpen + kTypeNumber + "'>" + LegacyFormatNumber(value.As<double>()) + variableClose;
        else if (value.Is<float>())
            out += variableOpen + kTypeNumber + "'>" + LegacyFormatNumber(value.As<float>()) + variableClose;
        else if (value.Is<int32_t>())
            out += variableOpen + kTypeNumber + "'>" + std::to_string(value.As<int32_t>()) + variableClose;
        else if (value.Is<std::string>())
            out += variableOpen + kTypeString + "'>" + EncodeEntities(value.As<std::string>()) + variableClose;
        else if (value.IsNull())
            out += variableOpen + kTypeNull + "'>" + variableClose;
        // lists and tables have no XML form and are left out
    }
    if (depth == 0)
        out += std::string("</") + kRootElement + ">";
}

void LoadLegacyXml(pugi::xml_document& document, const std::string& text, const char* what)
{
    // The XML library ends a text at a NUL byte, so "<a/>\0garbage" would read as "<a/>"; XML has
    // no NUL character, and a text that holds one is refused whole.
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        throw LegacyError(LegacyErrorKind::Format, std::string(what) + " not well-formed: a NUL byte at offset " + std::to_string(nul));
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed)
        throw LegacyError(LegacyErrorKind::Format, std::string(what) + " not well-formed: " + parsed.description());
}

void LegacyObjectSerializer::XmlToObject(const pugi::xml_node& node, LegacyDataObject& target, int32_t depth)
{
    using namespace LegacyLiterals;
    if (depth > kMaxDepth)
        throw LegacyError(LegacyErrorKind::Format, "Data object nested too deeply");
    for (const pugi::xml_node& child : node.children())
    {
        if (child.type() != pugi::node_element)
            continue;
        const std::string name = child.name();
        if (name == kObjectElement)
        {
            auto nested = std::make_shared<LegacyDataObject>();
            target.Put(std::string(child.attribute(kObjectNameAttribute).value()), nested);
            XmlToObject(child, *nested, depth + 1);
        }
        else if (name == kVariableElement)
        {
            const std::string key = child.attribute(kNameAttribute).value();
            const std::string type = child.attribute(kTypeTagAttribute).value();
            std::string text;
            if (type != kTypeNull && child.first_child())
                text = child.first_child().value();
            LegacyValue value;
            if (type == kTypeBool)
                value = LegacyValue(text == kTrue);
            else if (type == kTypeString)
                value = LegacyValue(text);
            else if (type == kTypeNumber)
                value = LegacyValue(LegacyParseNumber(text));
            target.Put(key, std::move(value));
        }
    }
}

LegacyDataObjectPtr LegacyObjectSerializer::Deserialize(const std::string& text) const
{
    auto object = std::make_shared<LegacyDataObject>();
    try
    {
        pugi::xml_document document;
        LoadLegacyXml(document, text, "XML");
        const pugi::xml_node root = document.first_child();
        if (!root)
            throw LegacyError(LegacyErrorKind::NullValue, "XML text has no root element");
        XmlToObject(root, *object, 0);
    }
    catch (const std::exception& failure)
    {
        // The members read before the failure stay: the caller gets the object as far as it was
        // read (a text the XML library refuses as a whole has none). The line tells it was cut.
        LegacyConsole::WriteLine(false, std::string("Data object not read: ") + failure.what());
    }
    return object;
}
