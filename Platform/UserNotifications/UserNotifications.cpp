/*
 * Keeps notification state in memory for the process and converts between JSON text and
 * property-list values. A JSON payload is parsed, walked into a tree of shared immutable values
 * and handed to the registered receiver; local notifications are stored as copies or delivered at
 * once. The schedule, the receivers and the availability flag sit in one record behind one mutex.
 * Delivery copies the receivers under that mutex and calls them after it is released.
 */
#include "Platform/UserNotifications/UserNotifications.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstdlib>
#include <limits>
#include <mutex>

namespace usernotifications
{
const char* const kDefaultSoundName = "UILocalNotificationDefaultSoundName";

namespace usernotifications_detail
{
std::shared_ptr<PropertyValue> New(PropertyValue::Kind kind)
{
    auto value = std::make_shared<PropertyValue>();
    value->kind = kind;
    return value;
}

// One mutex guards the other fields, so functions here take it before touching them.
struct State
{
    std::mutex mutex;
    bool classAvailable = true;
    std::vector<LocalNotification> scheduled;
    Receivers receivers;
};

State& GetState()
{
    // Built on the first call, and C++ makes that construction happen once even when threads race
    // to it.
    static State state;
    return state;
}

// Returns a copy so that the callback is invoked with the mutex free; std::mutex is not recursive,
// and a receiver that schedules a notification would otherwise deadlock.
Receivers CurrentReceivers()
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.receivers;
}

// Deeper values are refused: the conversions of the value walk it recursively.
constexpr int kMaxDepth = 64;

Property FromJson(const rapidjson::Value& v, int depth, bool& tooDeep)
{
    // The root has depth 0, so a value at depth 64 is converted and one at 65 sets the flag. The
    // null returned then sits inside the partly built tree, which is why ParseJson tests the flag
    // and drops the whole result.
    if (depth > kMaxDepth)
    {
        tooDeep = true;
        return nullptr;
    }
    if (v.IsObject())
    {
        // Entries keep the document's order, and a repeated key stays as two entries;
        // DictionaryGet then finds the first.
        std::vector<std::pair<Property, Property>> entries;
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it)
            entries.emplace_back(MakeString(std::string(it->name.GetString(), it->name.GetStringLength())), FromJson(it->value, depth + 1, tooDeep));
        return MakeDictionary(std::move(entries));
    }
    if (v.IsArray())
    {
        std::vector<Property> elements;
        for (const auto& e : v.GetArray())
            elements.push_back(FromJson(e, depth + 1, tooDeep));
        return MakeArray(std::move(elements));
    }
    if (v.IsString())
        return MakeString(std::string(v.GetString(), v.GetStringLength()));
    if (v.IsBool())
        return MakeBool(v.GetBool());
    // Integers are tested before general numbers to keep them exact. 5 becomes type 'q', while 5.5
    // and 9223372036854775808, one past the 64-bit signed range, fall through to 'd'.
    if (v.IsInt64())
        return MakeInt64(v.GetInt64());
    if (v.IsNumber())
        return MakeDouble(v.GetDouble());
    return MakeOther();
}
} // namespace usernotifications_detail

using usernotifications_detail::New;

Property MakeString(std::string text)
{
    auto v = New(PropertyValue::kString);
    v->text = std::move(text);
    return v;
}

Property MakeData(std::vector<uint8_t> bytes)
{
    auto v = New(PropertyValue::kData);
    v->bytes = std::move(bytes);
    return v;
}

Property MakeDate(double secondsSinceReferenceDate)
{
    auto v = New(PropertyValue::kDate);
    v->date = secondsSinceReferenceDate;
    return v;
}

// Fills both representations, so readers can take either field whatever the type code. Above 2^53
// the real one may be rounded, while the integer stays exact.
Property MakeNumber(char typeCode, int64_t value)
{
    auto v = New(PropertyValue::kNumber);
    v->numberType = typeCode;
    v->integer = value;
    v->real = double(value);
    return v;
}

Property MakeBool(bool value) { return MakeNumber('c', value ? 1 : 0); }
Property MakeInt32(int32_t value) { return MakeNumber('i', value); }
Property MakeInt64(int64_t value) { return MakeNumber('q', value); }

namespace usernotifications_detail
{
// A floating-point number of the type code; its integer value is the real one truncated,
// held at the 64-bit range (NaN gives 0): a cast of a value outside it is undefined.
Property MakeRealNumber(char type, double value)
{
    auto v = New(PropertyValue::kNumber);
    v->numberType = type;
    v->real = value;
    // 2^63 itself does not fit in int64_t but -2^63 does, hence >= on one side and < on the other.
    // So 1e19 gives the maximum, -1e19 the minimum and -2.7 gives -2.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    v->integer = value != value ? 0
                 : value >= kTwoTo63 ? std::numeric_limits<int64_t>::max()
                 : value < -kTwoTo63 ? std::numeric_limits<int64_t>::min()
                                     : int64_t(value);
    return v;
}
} // namespace usernotifications_detail

Property MakeFloat(float value) { return usernotifications_detail::MakeRealNumber('f', value); }
Property MakeDouble(double value) { return usernotifications_detail::MakeRealNumber('d', value); }

Property MakeArray(std::vector<Property> elements)
{
    auto v = New(PropertyValue::kArray);
    v->elements = std::move(elements);
    return v;
}

Property MakeDictionary(std::vector<std::pair<Property, Property>> entries)
{
    auto v = New(PropertyValue::kDictionary);
    v->entries = std::move(entries);
    return v;
}

Property MakeOther() { return New(PropertyValue::kOther); }

Property DictionaryGet(const Property& dictionary, const std::string& key)
{
    if (!dictionary || dictionary->kind != PropertyValue::kDictionary)
        return nullptr;
    // Linear search in entry order; entries with a null or non-string key are passed over.
    for (const auto& [k, v] : dictionary->entries)
        if (k && k->kind == PropertyValue::kString && k->text == key)
            return v;
    return nullptr;
}

int64_t IntegerValue(const Property& value)
{
    if (!value)
        return 0;
    if (value->kind == PropertyValue::kNumber)
        return value->integer;
    // Parsing stops at the first character that is not part of the number: "12abc" gives 12 and
    // "abc" gives 0. Text beyond the 64-bit range is held at the nearest limit.
    if (value->kind == PropertyValue::kString)
        return std::strtoll(value->text.c_str(), nullptr, 10);
    return 0;
}

bool BoolValue(const Property& value)
{
    if (!value)
        return false;
    // Floating types must be judged by the real value: 0.5 has a truncated integer of 0 yet counts
    // as true.
    if (value->kind == PropertyValue::kNumber)
        return value->numberType == 'f' || value->numberType == 'd' ? value->real != 0 : value->integer != 0;
    if (value->kind == PropertyValue::kString)
    {
        // Leading blanks and then one sign are skipped before a single character decides: " -5" is
        // judged by '5' and is true, while a lone "-" is judged as '0' and is false.
        size_t i = value->text.find_first_not_of(" \t\n");
        if (i == std::string::npos)
            return false;
        char c = value->text[i];
        if (c == '+' || c == '-')
            c = i + 1 < value->text.size() ? value->text[i + 1] : '0';
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

bool Equal(const Property& a, const Property& b)
{
    // Two nulls are equal; a null and a value are not.
    if (!a || !b)
        return !a && !b;
    if (a->kind != b->kind)
        return false;
    switch (a->kind)
    {
    case PropertyValue::kDictionary:
        if (a->entries.size() != b->entries.size())
            return false;
        for (size_t i = 0; i < a->entries.size(); ++i)
            if (!Equal(a->entries[i].first, b->entries[i].first) || !Equal(a->entries[i].second, b->entries[i].second))
                return false;
        return true;
    case PropertyValue::kArray:
        if (a->elements.size() != b->elements.size())
            return false;
        for (size_t i = 0; i < a->elements.size(); ++i)
            if (!Equal(a->elements[i], b->elements[i]))
                return false;
        return true;
    case PropertyValue::kString: return a->text == b->text;
    case PropertyValue::kData: return a->bytes == b->bytes;
    case PropertyValue::kDate: return a->date == b->date;
    case PropertyValue::kNumber:
        // The storage type takes part, so MakeInt32(1) and MakeInt64(1) differ although both hold
        // 1.
        return a->numberType == b->numberType && a->integer == b->integer && a->real == b->real;
    case PropertyValue::kOther: return true;
    }
    return false;
}

Property ParseJson(const std::string& text, std::string* error)
{
    rapidjson::Document document;
    if (const OutsideJsonStatus status = ParseOutsideJson(document, text, "Notification JSON"); !status)
    {
        if (error)
            *error = status.message;
        return nullptr;
    }
    bool tooDeep = false;
    Property value = usernotifications_detail::FromJson(document, 0, tooDeep);
    // Tested before the value is used, because a refused element deep inside still leaves a
    // non-null root.
    if (tooDeep)
    {
        if (error)
            *error = "the value is nested too deeply";
        return nullptr;
    }
    return value;
}

const char* CurrentCalendarIdentifier() { return "gregorian"; }

void SetLocalNotificationClassAvailable(bool available)
{
    auto& s = usernotifications_detail::GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.classAvailable = available;
}

std::shared_ptr<LocalNotification> CreateLocalNotification()
{
    auto& s = usernotifications_detail::GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Creation is the one operation that consults this flag; scheduling and presenting work
    // without it.
    if (!s.classAvailable)
        return nullptr;
    return std::make_shared<LocalNotification>();
}

void ScheduleLocalNotification(const LocalNotification& notification)
{
    auto& s = usernotifications_detail::GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The stored copy has its own text fields but shares the userInfo tree, which is held through
    // a pointer to const.
    s.scheduled.push_back(notification);
}

std::vector<LocalNotification> ScheduledLocalNotifications()
{
    auto& s = usernotifications_detail::GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.scheduled;
}

void CancelAllLocalNotifications()
{
    auto& s = usernotifications_detail::GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.scheduled.clear();
}

void PresentLocalNotificationNow(const LocalNotification& notification)
{
    // Receivers run outside the lock: they may schedule or inject again.
    Receivers r = usernotifications_detail::CurrentReceivers();
    if (r.localNotification)
        r.localNotification(notification);
}

void SetReceivers(Receivers receivers)
{
    auto& s = usernotifications_detail::GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.receivers = std::move(receivers);
}

// True means the text was a JSON object and was passed on, even if no remote receiver is set. On
// failure the reason is written only when error is not null.
bool InjectRemoteNotification(const std::string& json, std::string* error)
{
    Property payload = ParseJson(json, error);
    if (!payload)
        return false;
    if (payload->kind != PropertyValue::kDictionary)
    {
        if (error)
            *error = "the payload is not an object";
        return false;
    }
    InjectRemoteNotification(payload);
    return true;
}

// The payload is forwarded as given; the dictionary check belongs to the JSON overload, which ends
// up here.
void InjectRemoteNotification(const Property& payload)
{
    Receivers r = usernotifications_detail::CurrentReceivers();
    if (r.remoteNotification)
        r.remoteNotification(payload);
}

void InjectDeviceToken(const std::vector<uint8_t>& token)
{
    Receivers r = usernotifications_detail::CurrentReceivers();
    if (r.deviceToken)
        r.deviceToken(token);
}

void InjectRegistrationError(const std::optional<std::string>& description)
{
    Receivers r = usernotifications_detail::CurrentReceivers();
    if (r.registrationError)
        r.registrationError(description);
}

// The three fields are reset under one lock, so no other thread sees a half-reset state. A
// delivery that has already copied the receivers still calls the old ones.
void ResetStandIn()
{
    auto& s = usernotifications_detail::GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.classAvailable = true;
    s.scheduled.clear();
    s.receivers = Receivers();
}
} // namespace usernotifications
