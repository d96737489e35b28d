/*
 * Turns values into display text and back for numbers, hexadecimal colours, dates and JSON
 * replies, and adds hierarchy clean-up and a blocking page read. The free functions in the inner
 * namespace do the byte, calendar and transfer work, and the GameUtility methods are built on
 * them. Colours pass through hexadecimal text in both directions, so HexToColor, HexToInt and
 * PackedColorToHex must agree on six digits behind a one-character prefix. Bad input ends in one
 * of two ways: number, colour and JSON readers raise a script error, while ParseDate and
 * ReadUrlHead return a fallback value.
 */
#include "Game/Helpers/GameUtility.h"

#include "Game/Helpers/GameUtilityLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Literals/ViewerLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/UIManager.h"
#include "Platform/ScriptRuntime/ScriptNumbers.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Input.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <vector>

namespace Game
{
namespace gameutility
{
namespace lit = GameLiterals::GameUtility;
namespace api = OrvexEngine;

// Ticks from 0001-01-01 to 1970-01-01: 719162 days of 864000000000 ticks. Tick counts become
// relative to 1970 by subtracting this, so earlier times turn negative and need rounding towards
// the past.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
constexpr int64_t kTicksPerDay = 864000000000LL;

const std::regex& StripPattern()
{
    // Built once: a regular expression costs far more to compile than to run.
    static const std::regex pattern(lit::kNumberStripPattern, std::regex::ECMAScript);
    return pattern;
}

// The text is handed over as a C string, so a zero character inside it ends the logged message
// there. The temporary script string lives until the call has returned.
void LogPlain(const std::string& text)
{
    api::Debug::Log(ScriptStringNew(text.c_str()).Get());
}

void LogError(const std::string& text)
{
    api::Debug::LogError(ScriptStringNew(text.c_str()).Get());
}

// The byte length of the UTF-8 character starting at text[at] (1 for a stray byte).
size_t CharacterBytes(const std::string& text, size_t at)
{
    size_t end = at + 1;
    // Bytes of the form 10xxxxxx continue a character. The size check stops the loop at the end of
    // the text, so a character cut off there yields only the bytes present.
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

// Counts the bytes that are not UTF-8 continuation bytes, which is one per character: "é" has two
// bytes and counts once.
size_t CharacterCount(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// Reads the two digits at byte offset at. The length check comes first, so a short text raises the
// out-of-range error rather than a format error: with five digits, red and green are read and blue
// at offset 4 raises, because 5 < 6.
int32_t HexByte(const std::string& text, size_t at)
{
    if (text.size() < at + 2)
        api::RaiseScriptException(ScriptGetCorlibClasses().argumentOutOfRangeException,
                                  "Index and length must refer to a location within the string.");
    int32_t value = 0;
    switch (ScriptParseInt32(std::string_view(text).substr(at, 2), kScriptStyleHexNumber, value))
    {
    case ScriptParseStatus::kOk:
        return value;
    case ScriptParseStatus::kOverflow:
        RaiseOverflowError("Value was either too large or too small for an Int32.");
    default:
        RaiseFormatError("Could not find any recognizable digits.");
    }
}

// Proleptic Gregorian calendar of a day count since 1970-01-01.
void CivilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day)
{
    // Moves day 0 to 0000-03-01. With years starting in March the leap day is the last day of the
    // year, so month lengths need no leap case. Day 0 traced: 719468 gives era 4, day of era
    // 135080, year of era 369, day of year 306, mp 10, hence 1970-01-01.
    days += 719468;
    // An era is 400 years, or 146097 days. The subtraction for negative values makes the division
    // round down, which keeps doe within 0 to 146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // Takes out the leap days counted so far, so that dividing by 365 gives the year within the
    // era, 0 to 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0. The factor 153/5 reproduces the 31 and 30 day pattern, since
    // five months from March hold 153 days.
    const int64_t mp = (5 * doy + 2) / 153;
    day = int32_t(doy - (153 * mp + 2) / 5 + 1);
    month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    year = int32_t(yoe + era * 400 + (month <= 2));
}

void CalendarOf(api::DateTime time, int32_t& year, int32_t& month, int32_t& day)
{
    const int64_t ticks = time.get_Ticks() - kUnixEpochTicks;
    // Integer division truncates towards zero, so negative ticks are rounded away from it by hand.
    // One tick before 1970 gives day -1, which is 1969-12-31, and not day 0.
    const int64_t days = ticks >= 0 ? ticks / kTicksPerDay : -((-ticks + kTicksPerDay - 1) / kTicksPerDay);
    CivilFromDays(days, year, month, day);
}

// "2026-12-20 11:30:00": the date-time's own calendar reading.
std::string DateText(api::DateTime time)
{
    int32_t year, month, day;
    CalendarOf(time, year, month, day);
    const int64_t ticks = time.get_Ticks() - kUnixEpochTicks;
    // Second of the day. The remainder keeps the sign of the ticks, so a time before 1970 is
    // lifted by a day: -1 becomes 86399, shown as 23:59:59.
    int64_t second = (ticks / api::DateTime::kTicksPerSecond) % 86400;
    if (second < 0)
        second += 86400;
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, int(second / 3600), int(second / 60 % 60),
                  int(second % 60));
    return buffer;
}

// One field of an exact date parse: `width` digits (or 1-2 digits for a single-letter field).
bool ReadField(const std::string& text, size_t& at, size_t letters, int32_t& value)
{
    // A single letter takes one or two digits, longer fields exactly as many as they have letters.
    // "M" reads both "5" and "12", while "MM" refuses "5-". The position advances past digits read
    // even when the field then fails.
    const size_t least = letters == 1 ? 1 : letters;
    const size_t most = letters == 1 ? 2 : letters;
    size_t taken = 0;
    value = 0;
    while (taken < most && at < text.size() && text[at] >= '0' && text[at] <= '9')
    {
        value = value * 10 + (text[at++] - '0');
        ++taken;
    }
    return taken >= least;
}

// Walks the format and the text side by side: a run of equal field letters consumes digits,
// anything else must match one character of the text. The parameter out is written only on success
// and error only on failure, so callers look at the result first.
bool ParseExact(const std::string& text, const std::string& format, api::DateTime& out, std::string& error)
{
    // Fields the format does not name keep these values, so "yyyy-MM-dd" gives midnight of that
    // day.
    int32_t year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    size_t at = 0;
    for (size_t f = 0; f < format.size();)
    {
        const char letter = format[f];
        size_t letters = 1;
        while (f + letters < format.size() && format[f + letters] == letter)
            ++letters;
        int32_t* field = nullptr;
        switch (letter)
        {
        case 'y': field = &year; break;
        case 'M': field = &month; break;
        case 'd': field = &day; break;
        case 'H': field = &hour; break;
        case 'm': field = &minute; break;
        case 's': field = &second; break;
        default: break;
        }
        if (field != nullptr && letters <= (letter == 'y' ? 4u : 2u))
        {
            if (!ReadField(text, at, letter == 'y' && letters < 4 ? letters : letters, *field))
            {
                error = "String was not recognized as a valid DateTime.";
                return false;
            }
            f += letters;
            continue;
        }
        if (at >= text.size() || text[at] != letter)
        {
            error = "String was not recognized as a valid DateTime.";
            return false;
        }
        ++at;
        ++f;
    }
    // Text left over after the format is used up is a mismatch: "2026-12-20 11:30" does not fit
    // "yyyy-MM-dd".
    if (at != text.size())
    {
        error = "String was not recognized as a valid DateTime.";
        return false;
    }
    // February is listed with 29 days, and the leap test below removes the 29th in other years:
    // 2024-02-29 passes, 2025-02-29 is refused. The month range is tested before the table is
    // indexed, so that order must stay.
    static const int32_t kMonthDays[] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || (month == 2 && day == 29 && !leap)
        || hour > 23 || minute > 59 || second > 59)
    {
        error = "The DateTime represented by the string is out of range.";
        return false;
    }
    out = api::DateTime::FromCalendar(year, month, day, hour, minute, second);
    return true;
}

// libcurl's write callback, called for each piece of the body that arrives. Returning a count
// other than the bytes offered makes libcurl stop the transfer, and that is how reading ends once
// 320 bytes are held.
size_t CollectHead(char* data, size_t size, size_t count, void* user)
{
    std::string& body = *static_cast<std::string*>(user);
    const size_t bytes = size * count;
    // 80 characters are at most 320 UTF-8 bytes: the rest of the page is not needed.
    if (body.size() < 320)
        body.append(data, std::min(bytes, 320 - body.size()));
    return body.size() >= 320 ? 0 : bytes;
}
} // namespace gameutility

std::string GameUtility::FormatNumber(double value)
{
    return ScriptFormatDouble(value, GameLiterals::GameUtility::kNumberFormat);
}

std::string GameUtility::FormatAmount(double value)
{
    return ScriptFormatDouble(value, GameLiterals::GameUtility::kAmountFormat);
}

// TryParseNumber does the reading; this only turns its empty result into the format error.
double GameUtility::ParseNumber(const std::string& text)
{
    const std::optional<double> value = TryParseNumber(text);
    if (!value)
        RaiseFormatError("Input string was not in a correct format.");
    return *value;
}

std::optional<double> GameUtility::TryParseNumber(const std::string& text)
{
    // The display characters go first, because the number parser would refuse them.
    const std::string plain = std::regex_replace(text, gameutility::StripPattern(), "");
    double value = 0.0;
    if (!ScriptTryParseDouble(plain, kScriptStyleFloat | kScriptStyleThousands, value))
        return std::nullopt;
    return value;
}

std::string GameUtility::TruncateText(const std::string& text, int maxLength)
{
    // The limit of ten is separate from maxLength: with maxLength 8, a text of ten characters
    // stays whole and one of eleven becomes eight characters and the suffix.
    if (gameutility::CharacterCount(text) <= 10)
        return text;
    size_t at = 0;
    for (int kept = 0; kept < maxLength && at < text.size(); ++kept)
        at += gameutility::CharacterBytes(text, at);
    return text.substr(0, at) + GameLiterals::GameUtility::kTruncateSuffix;
}

std::string GameUtility::CapitalizeFirst(const std::string& text)
{
    if (text.empty())
        RaiseArgumentError(GameLiterals::GameUtility::kEmptyTextMessage);
    // The first character, not the first byte: a name may start with a letter outside ASCII.
    int32_t at = 0;
    UChar32 first = 0;
    // Reads one code point and moves at behind it; an ill-formed sequence gives a negative value.
    U8_NEXT(text.data(), at, int32_t(text.size()), first);
    if (first < 0)
        return text; // not UTF-8: nothing to upper-case
    char upper[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(upper, length, u_toupper(first)); // a valid code point fits the buffer
    // The rest is taken from the old character's end, since the upper-case form may have another
    // byte length: "ı" has two bytes, its capital "I" one.
    return std::string(upper, size_t(length)) + text.substr(size_t(at));
}

// The result is a byte offset, not a character count, which matters for text outside ASCII.
int GameUtility::IndexOfNth(const std::string& text, const std::string& value, int n)
{
    if (n <= 0)
        RaiseArgumentError(GameLiterals::GameUtility::kOccurrenceMessage);
    size_t at = text.find(value);
    // The search resumes one byte after the last match, so overlapping matches count: the second
    // "aa" in "aaa" is at 1.
    for (int k = 2; k <= n && at != std::string::npos; ++k)
        at = text.find(value, at + 1);
    return at == std::string::npos ? -1 : int(at);
}

std::string GameUtility::GetMd5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i)
    {
        std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
        hex += pair;
    }
    // The 16 bytes of an MD5 digest already give 32 digits; the zeros are added only to a shorter
    // result.
    if (hex.size() < 32)
        hex.insert(0, 32 - hex.size(), '0');
    return hex;
}

std::string GameUtility::ToBase64Text(const std::string& text)
{
    // Four characters for each started group of three bytes, plus one for the terminating zero
    // EVP_EncodeBlock writes: 4 bytes need 8 + 1. The returned count leaves that zero out.
    std::vector<unsigned char> out(4 * ((text.size() + 2) / 3) + 1);
    const int written = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(written));
}

std::string GameUtility::ReadJsonCommand(const std::string& json)
{
    // Text that is not JSON raises the reader's failure: the caller decides (most let it end the
    // handling of the reply, which the engine logs). JSON that is no object has no command.
    rapidjson::Document document;
    const OutsideJsonStatus status = ParseOutsideJson(document, json, "Viewer command");
    if (!status)
        RaiseJsonReaderError(status.message);
    return ReadJsonCommand(document);
}

// The type checks come before the accesses, because rapidjson requires an object for FindMember
// and a string for GetString. A command that is null or a number therefore reads as an empty text.
std::string GameUtility::ReadJsonCommand(const rapidjson::Value& root)
{
    if (!root.IsObject())
        return std::string();
    const auto member = root.FindMember(GameLiterals::Viewer::kJsonCommandKey);
    if (member == root.MemberEnd() || !member->value.IsString())
        return std::string();
    // Passing the length keeps zero characters that the JSON string may contain.
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

OrvexEngine::Color GameUtility::HexToColor(const std::string& text)
{
    // Whatever stands first in a seven-character text is dropped without a check. Digits after the
    // sixth are ignored. "FF8000" gives 255, 128 and 0, so about 1, 0.502 and 0.
    const std::string digits = text.size() == 7 ? text.substr(1) : text;
    const int32_t r = gameutility::HexByte(digits, 0);
    const int32_t g = gameutility::HexByte(digits, 2);
    const int32_t b = gameutility::HexByte(digits, 4);
    return OrvexEngine::Color(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
}

// Alpha is not written, so it is lost on the way through text.
std::string GameUtility::PackedColorToHex(OrvexEngine::Color32 colour)
{
    char digits[8];
    std::snprintf(digits, sizeof(digits), "%02X%02X%02X", colour.r, colour.g, colour.b);
    return GameLiterals::GameUtility::kHexColorPrefix + std::string(digits);
}

// Red ends up in the highest of the three bytes: "FF8000" gives 16744448, which is 255 * 65536 +
// 128 * 256.
int32_t GameUtility::HexToInt(const std::string& text)
{
    const std::string digits = text.size() == 7 ? text.substr(1) : text;
    int32_t value = 0;
    switch (ScriptParseInt32(digits, kScriptStyleHexNumber, value))
    {
    case ScriptParseStatus::kOk:
        return value;
    case ScriptParseStatus::kOverflow:
        RaiseOverflowError("Value was either too large or too small for an Int32.");
    default:
        RaiseFormatError("Could not find any recognizable digits.");
    }
}

// Expects 0 to 0xFFFFFF. Padding to six digits makes the text seven characters with the prefix,
// the length at which HexToColor drops it: 255 becomes "0000FF", pure blue.
OrvexEngine::Color GameUtility::IntToColor(int32_t value)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%06X", uint32_t(value));
    return HexToColor(GameLiterals::GameUtility::kHexColorPrefix + std::string(digits));
}

int32_t GameUtility::ColorToInt(OrvexEngine::Color colour)
{
    // Clamping keeps the product within 0 to 255, so the cast to a byte cannot overflow. The
    // fraction is cut off: 0.5 gives 127.
    auto channel = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    OrvexEngine::Color32 packed;
    packed.r = channel(colour.r);
    packed.g = channel(colour.g);
    packed.b = channel(colour.b);
    packed.a = channel(colour.a);
    return HexToInt(PackedColorToHex(packed));
}

double GameUtility::ToUnixSeconds(OrvexEngine::DateTime time)
{
    const int64_t ticks = time.ToUniversalTime().get_Ticks() - gameutility::kUnixEpochTicks;
    // Rounds down also before 1970: 1.5 seconds earlier gives -2, not -1.
    return std::floor(double(ticks) / double(OrvexEngine::DateTime::kTicksPerSecond));
}

// The day changes at midnight universal time, not local midnight: second 86399 is day 0 and second
// 86400 is day 1.
int32_t GameUtility::ToUnixDay(OrvexEngine::DateTime time)
{
    return int32_t(ToUnixSeconds(time) / 86400.0);
}

OrvexEngine::DateTime GameUtility::FromUnixSeconds(double seconds)
{
    // Rounds to the nearest tick, so fractions of a second survive: 1.5 adds 15000000 ticks.
    const int64_t ticks = gameutility::kUnixEpochTicks + int64_t(std::llround(seconds * double(OrvexEngine::DateTime::kTicksPerSecond)));
    return OrvexEngine::DateTime::FromTicks(ticks);
}

OrvexEngine::DateTime GameUtility::ParseDate(const std::string& text, const std::string& format)
{
    namespace lit = GameLiterals::GameUtility;
    OrvexEngine::DateTime parsed{};
    std::string error;
    if (gameutility::ParseExact(text, format, parsed, error))
        return parsed;
    gameutility::LogError(lit::kDateParseLog1 + text + lit::kNameStrip + format + lit::kDateParseLog3 + error);
    // The caller sees no failure: the fallback looks like any parsed date, and only the log tells
    // them apart.
    return OrvexEngine::DateTime::FromCalendar(lit::kDateFallbackYear, lit::kDateFallbackMonth, lit::kDateFallbackDay, 0, 0, 0);
}

// Compares each value's own calendar reading without converting it to universal time, so both
// should be of the same kind.
bool GameUtility::IsSameDay(OrvexEngine::DateTime a, OrvexEngine::DateTime b)
{
    namespace lit = GameLiterals::GameUtility;
    int32_t ay, am, ad, by, bm, bd;
    gameutility::CalendarOf(a, ay, am, ad);
    gameutility::CalendarOf(b, by, bm, bd);
    gameutility::LogPlain(lit::kSameDayLog1);
    gameutility::LogPlain(lit::kSameDayLog2 + gameutility::DateText(a) + lit::kSameDayLog3 + gameutility::DateText(b));
    gameutility::LogPlain(lit::kSameDayLog4 + std::to_string(ay) + lit::kSameDayLog5 + std::to_string(am) + lit::kSameDayLog6 + std::to_string(ad));
    return ay == by && am == bm && ad == bd;
}

int32_t GameUtility::ScreenShapeOf(int32_t width, int32_t height)
{
    // The casts keep the division from being a whole-number one. 1080 x 1920 is 0.5625 and gives
    // 1, 640 x 960 is about 0.67 and gives 0, 1536 x 2048 is 0.75 and gives 2.
    const float ratio = float(width) / float(height);
    if (ratio >= 0.74f)
        return 2;
    return ratio <= 0.57f ? 1 : 0;
}

int32_t GameUtility::GetScreenShape()
{
    return ScreenShapeOf(OrvexEngine::Screen::get_width(), OrvexEngine::Screen::get_height());
}

std::string GameUtility::GetHierarchyPath(OrvexEngine::Component* component)
{
    if (!OrvexEngine::Object::op_Implicit(component))
        return std::string();
    ScriptRef<OrvexEngine::Transform> transform = component->get_transform();
    ScriptRef<OrvexEngine::Transform> parent = transform->get_parent();
    // Recurses up to the root, whose missing parent ends the chain with an empty prefix. Names are
    // therefore joined from the root down, each behind a separator, so the path also starts with
    // one.
    const std::string prefix = OrvexEngine::Object::op_Implicit(parent.Get()) ? GetHierarchyPath(parent.Get()) : std::string();
    ScriptRef<OrvexEngine::GameObject> object = component->get_gameObject();
    return prefix + GameLiterals::GameUtility::kPathSeparator + ScriptStringToUtf8(object->get_name().Get());
}

void GameUtility::DestroyChildrenDetached(OrvexEngine::Transform* parent)
{
    // The children are gathered before detaching, because afterwards the parent no longer lists
    // them.
    std::vector<ScriptRef<OrvexEngine::GameObject>> children;
    const int32_t count = parent->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        children.push_back(parent->GetChild(i)->get_gameObject());
    parent->DetachChildren();
    for (const ScriptRef<OrvexEngine::GameObject>& child : children)
        DestroyObject(child.Get());
}

void GameUtility::DestroyChildren(OrvexEngine::GameObject* parent)
{
    ScriptRef<OrvexEngine::Transform> transform = parent->get_transform();
    for (int32_t i = transform->get_childCount() - 1; i >= 0; --i)
        OrvexEngine::Object::Destroy(transform->GetChild(i)->get_gameObject().Get());
    // Destruction waits for the end of the frame, so detaching is what makes the parent childless
    // at once for code that runs later in this frame.
    transform->DetachChildren();
}

void GameUtility::DestroyObject(OrvexEngine::Object* object)
{
    OrvexEngine::Object::Destroy(object);
}

bool GameUtility::HasInternetConnection()
{
    const std::string text = ReadUrlHead(ConnectivityUrl());
    return !text.empty() && text.find(GameLiterals::GameUtility::kConnectivityMarker) != std::string::npos;
}

std::string GameUtility::ConnectivityUrl()
{
    return connectivityUrl.empty() ? std::string(GameLiterals::GameUtility::kConnectivityUrl) : connectivityUrl;
}

std::string GameUtility::ReadUrlHead(const std::string& url)
{
    namespace lit = GameLiterals::GameUtility;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return std::string();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Limits the transfer to web addresses; libcurl refuses other schemes such as file.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which could disturb other threads of the
    // process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, lit::kUrlHeadConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, lit::kUrlHeadTotalSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &gameutility::CollectHead);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // The status must be read before the handle is released. It stays 0 when no response came,
    // which the range check below rejects. Redirects are not followed by default, so a 3xx answer
    // also gives an empty text.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // The body is cut short on purpose once enough arrived: that ends the transfer with a write error.
    if ((result != CURLE_OK && result != CURLE_WRITE_ERROR) || status < 200 || status > 298)
        return std::string();
    // 80 characters, zero characters where the body was shorter.
    std::string head;
    // Copies whole characters, so none is split. A successful read always returns 80 characters,
    // even for an empty page, which is how it differs from the empty text of a failure.
    size_t at = 0;
    for (int kept = 0; kept < 80; ++kept)
    {
        if (at < body.size())
        {
            const size_t bytes = gameutility::CharacterBytes(body, at);
            head.append(body, at, bytes);
            at += bytes;
        }
        else
            head += '\0';
    }
    return head;
}

bool GameUtility::IsUiCounterSet()
{
    if (!UIManager::HasInstance())
        return false;
    UIManager* manager = UIManager::GetInstance();
    if (manager->screenCounter == 0)
        return false;
    // The counter is reduced to 1, not cleared: 5 becomes 1, and further calls keep returning true
    // until other code sets it to 0.
    manager->screenCounter = 1;
    return true;
}

const std::map<std::string, int32_t>& GameUtility::ChoiceNamesA()
{
    namespace lit = GameLiterals::GameUtility;
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::map<std::string, int32_t> names = { { lit::kChoiceName0, 0 }, { lit::kChoiceName1, 1 } };
    return names;
}

const std::map<std::string, int32_t>& GameUtility::ChoiceNamesB()
{
    namespace lit = GameLiterals::GameUtility;
    static const std::map<std::string, int32_t> names = { { lit::kChoiceName0, 0 }, { lit::kChoiceName1, 1 }, { lit::kChoiceName2, 2 } };
    return names;
}

std::string GameUtility::GetClientTag()
{
    return GameLiterals::SignIn::kClientTagText;
}
} // namespace Game
