// DumpFormatter: text helpers of the newer client's debug output: the indenting printer for
// the one-line dumps of typed containers, and the hex dump of a wire buffer. Stateless; any
// thread.
#pragma once

#include <cstdint>
#include <string>

class TypedValue;
class WireBuffer;

namespace DumpFormatter
{
// The structure characters of the one-line dump.
constexpr char kIndentOpen = '{';
constexpr char kIndentClose = '}';
constexpr char kDivider = ';';
constexpr char kNewLine = '\n';
constexpr char kTab = '\t';
constexpr char kDot = '.';
constexpr int32_t HexBytesPerLine = 16;
constexpr int32_t MaxHexDumpLength = 1024;

// The one separator of the log joins, the hex dump's columns and match-expression texts.
constexpr const char* kSeparator = " ";

// Literals of the container dumps: "(int) key: 5" in objects, "(int) 5" in arrays.
constexpr const char* kKindOpen = "(";
constexpr const char* kObjectKindClose = ")";
constexpr const char* kArrayKindClose = ") ";
constexpr const char* kKeyOpen = " ";
constexpr const char* kKeyClose = ": ";
constexpr const char* kArrayValueOpen = "[";
constexpr const char* kArrayValueClose = "]";
constexpr const char* kNullText = "null";

// Breaks a one-line dump into lines: an open character starts a deeper level, a close
// character ends it, a divider starts a new line; the three characters are not copied.
// Unbalanced text raises ServerClientError.
std::string PrettyPrint(const std::string& text);
std::string Indentation(int32_t count);
std::string Repeat(char character, int32_t count);
// The header line and rows of bytesPerLine bytes (hex column, tab, character column); more
// than MaxHexDumpLength bytes are not shown.
std::string HexDump(const WireBuffer& buffer);
std::string HexDump(const WireBuffer& buffer, int32_t bytesPerLine);

// Pieces of the container dumps (used by TypedObject and TypedArray).
void AppendKindLabel(std::string& out, int32_t kind);
void AppendDumpValue(std::string& out, const TypedValue& value, int depth);
}
