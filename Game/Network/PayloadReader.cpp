/*
 * Turns JSON replies into script objects by walking the fields registered on a script class, and
 * registers the classes meant for it. FromJson parses text and passes the root to FromJsonValue,
 * which creates the object and calls FillPayload. That hands the members it finds to
 * FillPayloadField, which comes back to FillPayload for nested objects and goes through
 * PayloadList for arrays. A depth count travels down this recursion and ends it.
 */
#include "Game/Network/PayloadReader.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <rapidjson/document.h>

#include <limits>
#include <vector>

namespace Game
{
namespace
{
// Bounds the nesting a reply may have: deeper objects are left unread.
constexpr int kPayloadMaxDepth = 32;

// T has to be the C++ type stored at the field's offset, because the cast checks nothing;
// FillPayloadField picks it from the field's type code.
template<class T>
T& PayloadSlot(ScriptObject* object, const ScriptField* field)
{
    return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(object) + field->offset);
}

// Accepts only JSON integers that fit T and leaves out untouched otherwise, so callers can ignore
// the result and the field keeps its default. With T as int32_t, 2147483647 is stored and
// 3000000000 is refused. rapidjson holds 4.0 as a double, so that is refused too.
template<class T>
bool PayloadIntegral(const rapidjson::Value& value, T& out)
{
    if (value.IsInt64())
    {
        const int64_t v = value.GetInt64();
        // The upper bound is compared unsigned because the maximum of a 64-bit unsigned T does not
        // fit int64_t. The v > 0 test keeps negative values out of that comparison, where they
        // would wrap to huge ones.
        if (v < int64_t(std::numeric_limits<T>::min()) || (v > 0 && uint64_t(v) > uint64_t(std::numeric_limits<T>::max())))
            return false;
        out = T(v);
        return true;
    }
    // An integer that gets here is above the int64_t maximum, since rapidjson reports smaller
    // non-negative ones as Int64 too.
    if (value.IsUint64() && value.GetUint64() <= uint64_t(std::numeric_limits<T>::max()))
    {
        out = T(value.GetUint64());
        return true;
    }
    return false;
}

// Declared ahead because the functions that fill lists and fields call back into it.
void FillPayload(ScriptObject* object, ScriptClass* klass, const rapidjson::Value& json, int depth);

// Whether the class is a payload class (PayloadBase or below it).
bool IsPayloadClass(ScriptClass* klass)
{
    // The match is by name along the parent chain, starting at the class itself.
    // SignInReplyPayload derives straight from the object class, so it gives false here.
    for (ScriptClass* k = klass; k != nullptr; k = k->parent)
        if (k->name == "PayloadBase")
            return true;
    return false;
}

// A JSON array into a new array of the element class: numbers (32-bit integers and 64-bit floats),
// texts and payload objects; an element of another type stays at its default (0 or null). Null
// for an element class no payload list has.
ScriptRef<ScriptArray> PayloadList(ScriptClass* element, const rapidjson::Value& json, int depth)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const bool records = element != nullptr && IsPayloadClass(element);
    if (element != c.int32 && element != c.doubleClass && element != c.string && !records)
        return nullptr;
    ScriptRef<ScriptArray> list = ScriptArrayNew(element, json.Size());
    if (!list)
        return nullptr;
    for (rapidjson::SizeType i = 0; i < json.Size(); ++i)
    {
        const rapidjson::Value& item = json[i];
        if (records)
        {
            // A skipped item leaves null at its own index, so later items keep their positions: an
            // object, a 5 and an object give object, null, object.
            if (!item.IsObject() || depth >= kPayloadMaxDepth)
                continue;
            ScriptRef<ScriptObject> record = ScriptObjectNew(element);
            if (!record)
                continue;
            FillPayload(record.Get(), element, item, depth + 1);
            // The slot holds a plain pointer, so Detach hands the reference over to it instead of
            // dropping it when record goes out of scope.
            list->At<ScriptObject*>(i) = record.Detach();
        }
        else if (element == c.int32)
            PayloadIntegral(item, list->At<int32_t>(i));
        else if (element == c.doubleClass)
        {
            if (item.IsNumber())
                list->At<double>(i) = item.GetDouble();
        }
        else if (item.IsString())
            list->At<ScriptObject*>(i) = ScriptStringNewLen(item.GetString(), item.GetStringLength()).Detach();
    }
    return list;
}

void FillPayloadField(ScriptObject* object, const ScriptField* field, const rapidjson::Value& value, int depth)
{
    switch (field->type.code)
    {
    case kScriptTypeBoolean:
        if (value.IsBool())
            PayloadSlot<bool>(object, field) = value.GetBool();
        break;
    case kScriptTypeI4: PayloadIntegral(value, PayloadSlot<int32_t>(object, field)); break;
    case kScriptTypeI8: PayloadIntegral(value, PayloadSlot<int64_t>(object, field)); break;
    case kScriptTypeR4:
        // IsNumber holds for integers as well, so 12 fills a floating-point field as 12.0, while
        // the text "12" does not.
        if (value.IsNumber())
            PayloadSlot<float>(object, field) = float(value.GetDouble());
        break;
    case kScriptTypeR8:
        if (value.IsNumber())
            PayloadSlot<double>(object, field) = value.GetDouble();
        break;
    case kScriptTypeString:
        if (value.IsString())
            PayloadSlot<ScriptRef<ScriptString>>(object, field) = ScriptStringNewLen(value.GetString(), value.GetStringLength());
        break;
    case kScriptTypeClass:
        // The root has depth 0, so nested objects are made at depths 1 to 32, and an object at
        // depth 32 keeps its own class fields unfilled. This bounds the stack a deeply nested
        // reply can use.
        if (value.IsObject() && field->type.klass != nullptr && depth < kPayloadMaxDepth)
        {
            ScriptRef<ScriptObject> nested = ScriptObjectNew(field->type.klass);
            if (nested)
            {
                FillPayload(nested.Get(), field->type.klass, value, depth + 1);
                PayloadSlot<ScriptRef<ScriptObject>>(object, field) = nested;
            }
        }
        break;
    case kScriptTypeSzArray:
        // An array adds no depth of its own: records in it get depth + 1, and numbers or texts are
        // read even at depth 32. When PayloadList gives null, the field is not written.
        if (value.IsArray() && field->type.klass != nullptr)
            if (ScriptRef<ScriptArray> list = PayloadList(field->type.klass->elementClass, value, depth))
                PayloadSlot<ScriptRef<ScriptArray>>(object, field) = list;
        break;
    default:
        break; // other field types are no payload's
    }
}

// The value has to be a JSON object, because FindMember requires one; the callers check IsObject
// first.
void FillPayload(ScriptObject* object, ScriptClass* klass, const rapidjson::Value& json, int depth)
{
    std::vector<ScriptClass*> chain;
    // Parent links run from derived to base, so inserting at the front turns the order round:
    // object class, PayloadBase, TableInfoPayload.
    for (ScriptClass* k = klass; k != nullptr; k = k->parent)
        chain.insert(chain.begin(), k);
    for (ScriptClass* k : chain)
        for (const ScriptField* field : k->fields)
        {
            // A static field has no slot inside the instance, so its offset must not be applied to
            // the object.
            if ((field->flags & kScriptFieldStatic) != 0)
                continue;
            auto member = json.FindMember(field->name.c_str());
            if (member == json.MemberEnd() || member->value.IsNull())
                continue;
            FillPayloadField(object, field, member->value, depth);
        }
}

} // namespace

namespace PayloadReader
{
ScriptRef<ScriptObject> FromJson(const std::string& text, ScriptClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    rapidjson::Document document;
    if (!ReadOutsideJson(document, text, "Payload"))
        return nullptr;
    return FromJsonValue(document, klass);
}

ScriptRef<ScriptObject> FromJsonValue(const rapidjson::Value& json, ScriptClass* klass)
{
    // JSON that parses but has an array, a number or null as its root ends here.
    if (klass == nullptr || !json.IsObject())
        return nullptr;
    ScriptRef<ScriptObject> object = ScriptObjectNew(klass);
    if (object)
        FillPayload(object.Get(), klass, json, 0);
    return object;
}
} // namespace PayloadReader

void RegisterPayloadClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // PayloadBase is the first class registered below, so finding it means an earlier call has
    // run; a repeated call then adds no class or field twice.
    if (ScriptClassFromName(image, "", "PayloadBase") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* base = NewPayloadClass<PayloadBase>(image, "PayloadBase", c.object);
    ScriptClass* session = NewPayloadClass<SessionStartPayload>(image, "SessionStartPayload", base);
    ScriptAddField(session, "sk", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&SessionStartPayload::sk));
    ScriptClass* table = NewPayloadClass<TableInfoPayload>(image, "TableInfoPayload", base);
    ScriptAddField(table, "t", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&TableInfoPayload::t));
    ScriptAddField(table, "name", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&TableInfoPayload::name));
    ScriptAddField(table, "players", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&TableInfoPayload::players));
    ScriptAddField(table, "seats", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&TableInfoPayload::seats));
    ScriptAddField(table, "locked", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&TableInfoPayload::locked));
    ScriptAddField(table, "minBuyIn", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&TableInfoPayload::minBuyIn));
    // Comes after TableInfoPayload because the type of lastTable needs that class. The parent is
    // the object class, as the C++ struct derives directly from ScriptObject.
    ScriptClass* reply = NewPayloadClass<SignInReplyPayload>(image, "SignInReplyPayload", c.object);
    ScriptAddField(reply, "_cmd", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&SignInReplyPayload::_cmd));
    ScriptAddField(reply, "name", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&SignInReplyPayload::name));
    ScriptAddField(reply, "err", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&SignInReplyPayload::err));
    ScriptAddField(reply, "balance", ScriptTypeOf(c.int64), kScriptFieldPublic, ScriptFieldOffset(&SignInReplyPayload::balance));
    ScriptAddField(reply, "lastTable", ScriptTypeOf(table), kScriptFieldPublic, ScriptFieldOffset(&SignInReplyPayload::lastTable));
}
} // namespace Game
