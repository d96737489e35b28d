/*
 * Converts user information between platform property values and script objects, recursing through
 * dictionaries and lists in both directions. It also supplies native bodies for the core library's
 * Hashtable, ArrayList and DateTime where these lack their methods; the conversions make sure of
 * that before they create or call such objects. Script collections are used through methods looked
 * up by name, while arrays and generic lists are read from their native storage. Unsupported
 * types, non-string keys and too deep nesting raise one and the same argument error. Values that
 * convert to null are left out of the result.
 */
#include "Runtime/PlatformLayer/iOS/NotificationUserInfo.h"

#include "Runtime/Mono/ScriptingBridge.h"

#include <cstring>
#include <ctime>
#include <vector>

namespace notificationuserinfo_detail
{
using usernotifications::Property;
using usernotifications::PropertyValue;

const char* const kInvalidType = "Invalid key/value type.";

[[noreturn]] void RaiseInvalidType()
{
    // The message is passed as an argument, not as the format, so a percent sign in it would have
    // no effect.
    RaiseArgumentException("%s", kInvalidType);
}

// A script dictionary may hold itself: nesting past this depth is refused instead of running
// the conversion until the stack is gone.
constexpr int kMaxNesting = 64;
// Counted per thread, so conversions on different threads do not use up each other's depth.
thread_local int t_Nesting = 0;
// One guard lives in each active conversion call. A nested dictionary costs two levels, one in the
// value function and one in the dictionary function; a list costs one. With the outer dictionary
// at level 1, the 31st dictionary nested inside it sits at level 63 and its plain values at 64,
// which still passes; one more dictionary raises.
struct NestingGuard
{
    NestingGuard()
    {
        if (++t_Nesting > kMaxNesting)
        {
            // An object whose constructor throws never runs its destructor, so the level is given
            // back here; otherwise each refusal would shrink the limit for later conversions on
            // this thread.
            --t_Nesting;
            RaiseInvalidType();
        }
    }
    ~NestingGuard() { --t_Nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// ---- The core library's collections, as the conversions use them ----------------------------------
struct EntryList
{
    // Entries stay in the order they were added, and enumeration follows that order.
    std::vector<std::pair<ScriptRef<ScriptObject>, ScriptRef<ScriptObject>>> entries;
};
// The native layout of a Hashtable object. Casting to it is valid only for objects whose class
// InstallHashtable has bound.
struct ScriptHashtable : ScriptObject
{
    EntryList* table; // made on first use; freed with the object
    ~ScriptHashtable() { delete table; }
};
// The enumerators of both collections: the collection and the position in it.
struct ScriptCollectionEnumerator : ScriptObject
{
    ScriptRef<ScriptObject> owner;
    // Runs from -1 up to the element count; the count itself means that the enumeration has
    // finished.
    int32_t index; // -1 before the first MoveNext
};
struct ItemList
{
    std::vector<ScriptRef<ScriptObject>> items;
};
struct ScriptArrayList : ScriptObject
{
    ItemList* list;
    ~ScriptArrayList() { delete list; }
};

// Top two bits of a date's value: its kind (0 unspecified, 1 UTC, 2 local); the rest the ticks.
constexpr uint64_t kTicksMask = 0x3fffffffffffffffull;
// This is kind 1 shifted into the top two bits, so ToUniversal can mark a tick count as UTC with a
// plain or.
constexpr uint64_t kKindUtc = 0x4000000000000000ull;
constexpr int kKindShift = 62;

ScriptClass* Corlib(const char* nameSpace, const char* name)
{
    return ScriptClassFromName(ScriptGetCorlib(), nameSpace, name);
}

// These build the signature types for ScriptAddMethod from the runtime's core classes.
ScriptType ObjectType() { return ScriptType{ kScriptTypeObject, ScriptGetCorlibClasses().object }; }
ScriptType IntType() { return ScriptType{ kScriptTypeI4, ScriptGetCorlibClasses().int32 }; }
ScriptType LongType() { return ScriptType{ kScriptTypeI8, ScriptGetCorlibClasses().int64 }; }
ScriptType BoolType() { return ScriptType{ kScriptTypeBoolean, ScriptGetCorlibClasses().boolean }; }
ScriptType VoidType() { return ScriptType{ kScriptTypeVoid, ScriptGetCorlibClasses().voidClass }; }

ScriptRef<ScriptObject> BoxInt(int32_t v) { return ScriptValueBox(ScriptGetCorlibClasses().int32, &v); }
ScriptRef<ScriptObject> BoxLong(int64_t v) { return ScriptValueBox(ScriptGetCorlibClasses().int64, &v); }
ScriptRef<ScriptObject> BoxBool(bool v)
{
    // A boolean is boxed from one explicit byte, matching the readers below, which unbox it as
    // uint8_t.
    uint8_t b = v ? 1 : 0;
    return ScriptValueBox(ScriptGetCorlibClasses().boolean, &b);
}

// Strings compare by content, and boxed values of the same class by their bytes: two boxed int32
// of 5 are equal, an int32 5 and an int64 5 are not. Other objects match by identity alone.
// Comparing bytes also means that the doubles 0.0 and -0.0 are different keys.
bool KeysEqual(ScriptObject* a, ScriptObject* b)
{
    if (a == b)
        return true;
    const ScriptClass* stringClass = ScriptGetCorlibClasses().string;
    if (a && b && a->m_Class == stringClass && b->m_Class == stringClass)
        return ScriptStringToUtf8(static_cast<ScriptString*>(a)) == ScriptStringToUtf8(static_cast<ScriptString*>(b));
    if (a && b && a->m_Class == b->m_Class && a->m_Class->isValueType)
        return std::memcmp(ScriptObjectUnbox(a), ScriptObjectUnbox(b), size_t(ScriptClassValueSize(a->m_Class))) == 0;
    return false;
}

// Creates the entries on first access, which is why the constructors installed below do nothing.
// The test relies on the pointer being null in a new object.
EntryList& Table(void* self)
{
    auto* h = static_cast<ScriptHashtable*>(self);
    if (h->table == nullptr)
        h->table = new EntryList();
    return *h->table;
}

ItemList& Items(void* self)
{
    auto* l = static_cast<ScriptArrayList*>(self);
    if (l->list == nullptr)
        l->list = new ItemList();
    return *l->list;
}

// The enumerator class of a collection, with MoveNext and Reset, and the collection's
// GetEnumerator; count answers the collection's size. The caller adds the element accessors.
ScriptClass* InstallCollectionEnumerator(ScriptClass* collection, const char* name, size_t (*count)(ScriptObject* owner))
{
    ScriptClass* enumerator = ScriptRegisterClass(ScriptGetCorlib(), "System.Collections", name, nullptr,
                                                  int32_t(sizeof(ScriptCollectionEnumerator)), collection);
    ScriptBindNativeClass<ScriptCollectionEnumerator>(enumerator);
    enumerator->interfaces.push_back(ScriptGetCorlibClasses().ienumerator);
    ScriptAddMethod(enumerator, "MoveNext", {}, BoolType(), kScriptMethodVirtual, [count](void* self, void**) {
        auto* e = static_cast<ScriptCollectionEnumerator*>(self);
        // The size is read again on each step, so the enumerator follows the collection as it is
        // now.
        const size_t size = count(e->owner.Get());
        // The position may reach the size but not pass it. With two elements it goes -1, 0, 1, 2
        // and answers true, true, false; further calls stay at 2 and answer false. From -1 the
        // test always holds, since 0 is never above the size, so the cast in the answer never sees
        // a negative position.
        if (size_t(e->index + 1) <= size)
            ++e->index;
        return BoxBool(size_t(e->index) < size);
    });
    ScriptAddMethod(enumerator, "Reset", {}, VoidType(), kScriptMethodVirtual, [](void* self, void**) {
        static_cast<ScriptCollectionEnumerator*>(self)->index = -1;
        return ScriptRef<ScriptObject>();
    });
    // Each call makes a separate enumerator, so two loops over one collection do not disturb each
    // other.
    ScriptAddMethod(collection, "GetEnumerator", {}, ScriptTypeOf(enumerator), kScriptMethodVirtual, [enumerator](void* self, void**) {
        ScriptRef<ScriptObject> e = ScriptObjectNew(enumerator);
        auto* en = static_cast<ScriptCollectionEnumerator*>(e.Get());
        en->owner = ScriptRef<ScriptObject>(static_cast<ScriptObject*>(self));
        en->index = -1;
        return e;
    });
    return enumerator;
}

// The enumerator's position, which must be on an element of a collection of this size.
size_t CurrentIndex(void* self, size_t size)
{
    const int32_t index = static_cast<ScriptCollectionEnumerator*>(self)->index;
    if (index < 0 || size_t(index) >= size)
        RaiseInvalidOperationException("Enumeration has either not started or has already finished.");
    return size_t(index);
}

void InstallHashtable(ScriptClass* hashtable)
{
    ScriptBindNativeClass<ScriptHashtable>(hashtable);
    ScriptAddMethod(hashtable, ".ctor", {}, VoidType(), 0, [](void*, void**) { return ScriptRef<ScriptObject>(); });
    // Object arguments arrive as the pointers themselves. A null key and a key equal to a stored
    // one both raise and leave the table unchanged; a null value is accepted. The search is
    // linear, so filling a large table takes quadratic time.
    ScriptAddMethod(hashtable, "Add", { ObjectType(), ObjectType() }, VoidType(), kScriptMethodVirtual, [](void* self, void** args) {
        auto* key = static_cast<ScriptObject*>(args[0]);
        if (key == nullptr)
            ScriptRaise(ScriptArgumentNullException("key"));
        EntryList& t = Table(self);
        for (auto& e : t.entries)
            if (KeysEqual(e.first.Get(), key))
                RaiseArgumentException("Item has already been added.");
        t.entries.emplace_back(ScriptRef<ScriptObject>(key), ScriptRef<ScriptObject>(static_cast<ScriptObject*>(args[1])));
        return ScriptRef<ScriptObject>();
    });
    ScriptAddMethod(hashtable, "get_Count", {}, IntType(), kScriptMethodVirtual,
                    [](void* self, void**) { return BoxInt(int32_t(Table(self).entries.size())); });
    // A missing key gives null, the same answer as a key stored with a null value.
    ScriptAddMethod(hashtable, "get_Item", { ObjectType() }, ObjectType(), kScriptMethodVirtual, [](void* self, void** args) {
        for (auto& e : Table(self).entries)
            if (KeysEqual(e.first.Get(), static_cast<ScriptObject*>(args[0])))
                return e.second;
        return ScriptRef<ScriptObject>();
    });

    ScriptClass* enumerator = InstallCollectionEnumerator(hashtable, "HashtableEnumerator",
                                                          [](ScriptObject* owner) { return Table(owner).entries.size(); });
    // Shared by the accessors below. The pointer leads into the vector and holds only until the
    // table changes, so each accessor copies the reference out at once.
    auto entry = [](void* self) -> const std::pair<ScriptRef<ScriptObject>, ScriptRef<ScriptObject>>* {
        EntryList& t = Table(static_cast<ScriptCollectionEnumerator*>(self)->owner.Get());
        return &t.entries[CurrentIndex(self, t.entries.size())];
    };
    ScriptAddMethod(enumerator, "get_Key", {}, ObjectType(), kScriptMethodVirtual, [entry](void* self, void**) { return entry(self)->first; });
    ScriptAddMethod(enumerator, "get_Value", {}, ObjectType(), kScriptMethodVirtual, [entry](void* self, void**) { return entry(self)->second; });
    ScriptAddMethod(enumerator, "get_Current", {}, ObjectType(), kScriptMethodVirtual, [entry](void* self, void**) { return entry(self)->first; });
}

void InstallArrayList(ScriptClass* arrayList)
{
    ScriptBindNativeClass<ScriptArrayList>(arrayList);
    ScriptAddMethod(arrayList, ".ctor", {}, VoidType(), 0, [](void*, void**) { return ScriptRef<ScriptObject>(); });
    ScriptAddMethod(arrayList, "Add", { ObjectType() }, IntType(), kScriptMethodVirtual, [](void* self, void** args) {
        ItemList& l = Items(self);
        l.items.emplace_back(static_cast<ScriptObject*>(args[0]));
        // Answers the position of the new element: 0 for the first one added.
        return BoxInt(int32_t(l.items.size() - 1));
    });
    ScriptAddMethod(arrayList, "get_Count", {}, IntType(), kScriptMethodVirtual,
                    [](void* self, void**) { return BoxInt(int32_t(Items(self).items.size())); });
    ScriptAddMethod(arrayList, "get_Item", { IntType() }, ObjectType(), kScriptMethodVirtual, [](void* self, void** args) {
        // Unlike object arguments, an integer argument arrives as the address of its value.
        const int32_t i = *static_cast<int32_t*>(args[0]);
        ItemList& l = Items(self);
        if (i < 0 || size_t(i) >= l.items.size())
            RaiseScriptingExceptionByName("System", "ArgumentOutOfRangeException", "Index is less than zero or not below the count.");
        return l.items[size_t(i)];
    });

    ScriptClass* enumerator = InstallCollectionEnumerator(arrayList, "ArrayListEnumerator",
                                                          [](ScriptObject* owner) { return Items(owner).items.size(); });
    ScriptAddMethod(enumerator, "get_Current", {}, ObjectType(), kScriptMethodVirtual, [](void* self, void**) {
        ItemList& l = Items(static_cast<ScriptCollectionEnumerator*>(self)->owner.Get());
        return l.items[CurrentIndex(self, l.items.size())];
    });
}

// The local zone's offset from UTC at a moment, in seconds.
int64_t LocalOffsetSeconds(int64_t unixSeconds)
{
    time_t t = time_t(unixSeconds);
    tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

constexpr int64_t kUnixEpochTicks = 621355968000000000LL; // 1970-01-01 in script ticks

// A UTC value passes unchanged; unspecified dates are treated like local ones. For an offset of
// 7200 seconds, 14:00 becomes 12:00 with the UTC mark.
uint64_t ToUniversal(uint64_t value)
{
    if ((value >> kKindShift) == 1)
        return value;
    // The kind bits must go before the arithmetic, or they would count as an enormous number of
    // ticks.
    const int64_t ticks = int64_t(value & kTicksMask);
    const int64_t offset = LocalOffsetSeconds((ticks - kUnixEpochTicks) / kTicksPerSecond);
    return uint64_t(ticks - offset * kTicksPerSecond) | kKindUtc;
}

void InstallDateTime(ScriptClass* dateTime)
{
    // Value-type methods receive the value's address as their target.
    ScriptAddMethod(dateTime, ".ctor", { LongType() }, VoidType(), 0, [](void* self, void** args) {
        *static_cast<uint64_t*>(self) = uint64_t(*static_cast<int64_t*>(args[0])) & kTicksMask;
        return ScriptRef<ScriptObject>();
    });
    ScriptAddMethod(dateTime, ".ctor", { LongType(), IntType() }, VoidType(), 0, [](void* self, void** args) {
        // Two bits are kept, which is the room above the ticks: 1 gives the UTC mark, and 5 would
        // also give 1.
        const uint64_t kind = uint64_t(*static_cast<int32_t*>(args[1]) & 3);
        *static_cast<uint64_t*>(self) = (uint64_t(*static_cast<int64_t*>(args[0])) & kTicksMask) | (kind << kKindShift);
        return ScriptRef<ScriptObject>();
    });
    ScriptAddMethod(dateTime, "get_Ticks", {}, LongType(), 0,
                    [](void* self, void**) { return BoxLong(int64_t(*static_cast<uint64_t*>(self) & kTicksMask)); });
    ScriptAddMethod(dateTime, "get_Kind", {}, IntType(), 0,
                    [](void* self, void**) { return BoxInt(int32_t(*static_cast<uint64_t*>(self) >> kKindShift)); });
    // Answers a new boxed date; the value it is called on is not modified.
    ScriptAddMethod(dateTime, "ToUniversalTime", {}, ScriptTypeOf(dateTime), 0, [dateTime](void* self, void**) {
        uint64_t value = ToUniversal(*static_cast<uint64_t*>(self));
        return ScriptValueBox(dateTime, &value);
    });
}

ScriptClass* DateTimeClass() { return Corlib("System", "DateTime"); }

// Calls a method found by one of its names on the object's class; a raised exception goes on.
ScriptRef<ScriptObject> CallNamed(ScriptObject* target, std::initializer_list<const char*> names, int paramCount, void** args,
                                  bool* found = nullptr)
{
    for (const char* name : names)
        if (ScriptMethod* m = ScriptClassGetMethod(target->m_Class, name, paramCount))
        {
            if (found)
                *found = true;
            ScriptRef<ScriptException> exception;
            ScriptRef<ScriptObject> result = ScriptRuntimeInvoke(m, target, args, &exception);
            // The invocation hands a script exception back through its argument; raising it here
            // keeps the conversion from going on with a result that does not exist.
            if (exception)
                ScriptRaise(exception);
            return result;
        }
    if (found)
        *found = false;
    else
        RaiseInvalidType();
    return ScriptRef<ScriptObject>();
}

bool IsByteBox(const ScriptObject* o)
{
    return o != nullptr && o->m_Class == ScriptGetCorlibClasses().byte;
}

// Elements of a native array or list, as objects (value elements boxed).
std::vector<ScriptRef<ScriptObject>> NativeElements(ScriptArray* items, ScriptClass* elementClass, size_t count)
{
    std::vector<ScriptRef<ScriptObject>> out;
    if (items == nullptr || elementClass == nullptr)
        return out;
    const size_t size = size_t(ScriptClassElementSize(elementClass));
    for (size_t i = 0; i < count && i < ScriptArrayLength(items); ++i)
    {
        void* address = ScriptArrayElementAddress(items, size, i);
        // Value elements lie in the array itself and need a box; reference elements are stored as
        // pointers, which may be null.
        if (elementClass->isValueType)
            out.push_back(ScriptValueBox(elementClass, address));
        else
            out.emplace_back(*static_cast<ScriptObject**>(address));
    }
    return out;
}

// As data, each element must be a boxed byte, and a single exception raises. As an array, elements
// convert one by one and nulls disappear, so { 1, null, 2 } becomes { 1, 2 } and later positions
// shift.
Property ElementsToPlatform(const std::vector<ScriptRef<ScriptObject>>& elements, bool asData)
{
    if (asData)
    {
        std::vector<uint8_t> bytes;
        for (const auto& e : elements)
        {
            if (!IsByteBox(e.Get()))
                RaiseInvalidType();
            bytes.push_back(*static_cast<uint8_t*>(ScriptObjectUnbox(e.Get())));
        }
        return usernotifications::MakeData(std::move(bytes));
    }
    std::vector<Property> converted;
    for (const auto& e : elements)
        if (Property p = ConvertToPlatformValue(e.Get()))
            converted.push_back(std::move(p));
    return usernotifications::MakeArray(std::move(converted));
}

// Enumerates a script list through GetEnumerator / MoveNext / get_Current.
std::vector<ScriptRef<ScriptObject>> Enumerate(ScriptObject* list)
{
    std::vector<ScriptRef<ScriptObject>> out;
    ScriptRef<ScriptObject> enumerator =
        CallNamed(list, { "GetEnumerator", "System.Collections.Generic.IEnumerable`1.GetEnumerator" }, 0, nullptr);
    if (!enumerator)
        RaiseInvalidType();
    for (;;)
    {
        ScriptRef<ScriptObject> more = CallNamed(enumerator.Get(), { "MoveNext" }, 0, nullptr);
        if (!more || *static_cast<uint8_t*>(ScriptObjectUnbox(more.Get())) == 0)
            break;
        out.push_back(CallNamed(enumerator.Get(), { "get_Current" }, 0, nullptr));
    }
    return out;
}

// The first element decides the form: a byte in front makes the list data. { byte 1, byte 2 }
// becomes two bytes, and { byte 1, int 2 } raises. { int 2, byte 1 } raises as well, because a
// single byte has no conversion of its own.
Property ListToPlatform(ScriptObject* list)
{
    bool hasCount = false;
    ScriptRef<ScriptObject> count =
        CallNamed(list, { "get_Count", "System.Collections.Generic.ICollection`1.get_Count" }, 0, nullptr, &hasCount);
    bool asData = false;
    // Element 0 is fetched only when the count says it exists, since an empty list could raise on
    // it. An empty list therefore becomes an empty array, never data.
    if (hasCount && count && *static_cast<int32_t*>(ScriptObjectUnbox(count.Get())) > 0)
    {
        int32_t zero = 0;
        void* args[] = { &zero };
        bool hasItem = false;
        ScriptRef<ScriptObject> first =
            CallNamed(list, { "get_Item", "System.Collections.Generic.IList`1.get_Item" }, 1, args, &hasItem);
        asData = hasItem && IsByteBox(first.Get());
    }
    return ElementsToPlatform(Enumerate(list), asData);
}

bool ImplementsCorlibInterface(const ScriptObject* o, const char* nameSpace, const char* name)
{
    // A core library without the interface counts as not implementing it.
    ScriptClass* iface = Corlib(nameSpace, name);
    return iface != nullptr && ScriptClassIsSubclassOf(o->m_Class, iface, true);
}
} // namespace notificationuserinfo_detail

using namespace notificationuserinfo_detail;

// One characteristic method per class serves as the mark. A class that already has it, from its
// own library or from an earlier call, is left alone, so calling this repeatedly adds nothing
// twice.
void EnsureUserInfoScriptTypes()
{
    if (ScriptClass* hashtable = Corlib("System.Collections", "Hashtable"); hashtable && !ScriptClassGetMethod(hashtable, "Add", 2))
        InstallHashtable(hashtable);
    if (ScriptClass* arrayList = Corlib("System.Collections", "ArrayList"); arrayList && !ScriptClassGetMethod(arrayList, "Add", 1))
        InstallArrayList(arrayList);
    if (ScriptClass* dateTime = DateTimeClass(); dateTime && !ScriptClassGetMethod(dateTime, "get_Ticks", 0))
        InstallDateTime(dateTime);
}

ScriptRef<ScriptObject> NewScriptDate(int64_t ticks)
{
    EnsureUserInfoScriptTypes();
    ScriptClass* dateTime = DateTimeClass();
    ScriptMethod* ctor = ScriptClassGetMethod(dateTime, ".ctor", 2);
    // The constructor of a value type writes to the address it is given, so it runs on this local,
    // which is boxed afterwards.
    uint64_t value = 0;
    int32_t kind = 1; // UTC
    void* args[] = { &ticks, &kind };
    ScriptRef<ScriptException> exception;
    ScriptRuntimeInvoke(ctor, &value, args, &exception);
    if (exception)
        ScriptRaise(exception);
    return ScriptValueBox(dateTime, &value);
}

// Goes through the script methods: ToUniversalTime shifts the date unless it is already UTC, then
// get_Ticks strips the kind bits from the result. The argument must be a boxed DateTime, as it is
// unboxed without a test.
int64_t ScriptDateUniversalTicks(ScriptObject* dateBox)
{
    EnsureUserInfoScriptTypes();
    ScriptClass* dateTime = DateTimeClass();
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> universal =
        ScriptRuntimeInvoke(ScriptClassGetMethod(dateTime, "ToUniversalTime", 0), ScriptObjectUnbox(dateBox), nullptr, &exception);
    if (exception)
        ScriptRaise(exception);
    ScriptRef<ScriptObject> ticks =
        ScriptRuntimeInvoke(ScriptClassGetMethod(dateTime, "get_Ticks", 0), ScriptObjectUnbox(universal.Get()), nullptr, &exception);
    if (exception)
        ScriptRaise(exception);
    return *static_cast<int64_t*>(ScriptObjectUnbox(ticks.Get()));
}

// A null property raises, as does a kind without a script counterpart. A null result means a
// number whose type letter is not listed below; the callers in this code skip such an element or
// entry.
ScriptRef<ScriptObject> ConvertToScriptValue(const usernotifications::Property& value)
{
    NestingGuard nesting;
    if (!value)
        RaiseInvalidType();
    EnsureUserInfoScriptTypes();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    switch (value->kind)
    {
    case PropertyValue::kDictionary: return ConvertToScriptDictionary(value);
    case PropertyValue::kArray:
    {
        ScriptRef<ScriptObject> list = ScriptObjectNew(Corlib("System.Collections", "ArrayList"));
        for (const Property& element : value->elements)
        {
            ScriptRef<ScriptObject> converted = ConvertToScriptValue(element);
            if (!converted)
                continue;
            void* args[] = { converted.Get() };
            CallNamed(list.Get(), { "Add" }, 1, args);
        }
        return list;
    }
    case PropertyValue::kString: return ScriptRef<ScriptObject>(NewScriptingString(value->text.c_str()));
    // Data becomes an ArrayList of boxed bytes, which ListToPlatform recognises by its first
    // element and turns back into data. Empty data is the exception: it comes back as an empty
    // array.
    case PropertyValue::kData:
    {
        ScriptRef<ScriptObject> list = ScriptObjectNew(Corlib("System.Collections", "ArrayList"));
        for (uint8_t b : value->bytes)
        {
            ScriptRef<ScriptObject> boxed = ScriptValueBox(c.byte, &b);
            void* args[] = { boxed.Get() };
            CallNamed(list.Get(), { "Add" }, 1, args);
        }
        return list;
    }
    case PropertyValue::kDate:
        // Truncated toward zero, as the conversion of the seconds to whole ticks is.
        return NewScriptDate(int64_t(value->date * double(kTicksPerSecond)) + kReferenceDateTicks);
    case PropertyValue::kNumber:
        // The letter tells which field holds the number: 'd' and 'f' read real, the others
        // integer. The letter also picks the width of the box, so 'i' gives an int32 and 'q' an
        // int64.
        switch (value->numberType)
        {
        case 'c': return BoxBool(value->integer != 0);
        case 'd': return ScriptValueBox(c.doubleClass, &value->real);
        case 'f':
        {
            float f = float(value->real);
            return ScriptValueBox(c.single, &f);
        }
        case 'i': return BoxInt(int32_t(value->integer));
        case 'q': return BoxLong(value->integer);
        default: return ScriptRef<ScriptObject>();
        }
    case PropertyValue::kOther: break;
    }
    RaiseInvalidType();
}

// Null raises here, although the opposite direction accepts it. A key that is not a string raises
// too and abandons the whole conversion, whereas an entry whose value converts to null is merely
// left out.
ScriptRef<ScriptObject> ConvertToScriptDictionary(const usernotifications::Property& dictionary)
{
    NestingGuard nesting;
    EnsureUserInfoScriptTypes();
    ScriptRef<ScriptObject> table = ScriptObjectNew(Corlib("System.Collections", "Hashtable"));
    if (!dictionary || dictionary->kind != PropertyValue::kDictionary)
        RaiseInvalidType();
    for (const auto& [key, entryValue] : dictionary->entries)
    {
        if (!key || key->kind != PropertyValue::kString)
            RaiseInvalidType();
        ScriptRef<ScriptObject> converted = ConvertToScriptValue(entryValue);
        if (!converted)
            continue;
        ScriptRef<ScriptString> keyString = NewScriptingString(key->text.c_str());
        void* args[] = { keyString.Get(), converted.Get() };
        CallNamed(table.Get(), { "Add" }, 2, args);
    }
    return table;
}

// Null gives a null property, which the collections drop. The tests run from containers to single
// values, and a class that implements both collection interfaces is taken as a dictionary. A type
// that matches no test, such as a single byte, raises.
usernotifications::Property ConvertToPlatformValue(ScriptObject* object)
{
    NestingGuard nesting;
    if (object == nullptr)
        return nullptr;
    EnsureUserInfoScriptTypes();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = object->m_Class;
    if (ImplementsCorlibInterface(object, "System.Collections", "IDictionary"))
        return ConvertToPlatformDictionary(object);
    if (ImplementsCorlibInterface(object, "System.Collections", "IList"))
        return ListToPlatform(object);
    // The runtime's own arrays and generic lists keep their elements natively.
    if (klass->elementClass != nullptr)
    {
        auto* array = static_cast<ScriptArray*>(object);
        // An array's declared element class settles the form, so byte[] becomes data and object[]
        // holding bytes raises. An empty byte[] becomes an empty array.
        return ElementsToPlatform(NativeElements(array, klass->elementClass, ScriptArrayLength(array)),
                                  ScriptArrayLength(array) > 0 && klass->elementClass == c.byte);
    }
    if (klass->genericDefinition == c.list && klass->genericArguments.size() == 1)
    {
        auto* list = static_cast<ScriptList*>(object);
        ScriptClass* element = klass->genericArguments[0];
        // A negative size would wrap to a huge count in the cast, so it is read as 0.
        const size_t count = list->m_Size > 0 ? size_t(list->m_Size) : 0;
        return ElementsToPlatform(NativeElements(list->m_Items.Get(), element, count), count > 0 && element == c.byte);
    }
    if (klass == c.string)
        return usernotifications::MakeString(ScriptStringToUtf8(static_cast<ScriptString*>(object)));
    if (klass == DateTimeClass())
    {
        const int64_t ticks = ScriptDateUniversalTicks(object);
        // The subtraction stays in integers. Ticks of present dates exceed 6.2e17, while a double
        // holds whole numbers exactly only up to about 9.0e15, so converting first would lose the
        // low ticks.
        return usernotifications::MakeDate(double(ticks - kReferenceDateTicks) / double(kTicksPerSecond));
    }
    // Null for reference types; the branches below read it only after the class has matched one of
    // the value types.
    void* v = klass->isValueType ? ScriptObjectUnbox(object) : nullptr;
    if (klass == c.int32)
        return usernotifications::MakeInt32(*static_cast<int32_t*>(v));
    if (klass == c.int64)
        return usernotifications::MakeInt64(*static_cast<int64_t*>(v));
    if (klass == c.single)
        return usernotifications::MakeFloat(*static_cast<float*>(v));
    if (klass == c.doubleClass)
        return usernotifications::MakeDouble(*static_cast<double*>(v));
    if (klass == c.boolean)
        return usernotifications::MakeBool(*static_cast<uint8_t*>(v) != 0);
    RaiseInvalidType();
}

// Works with a class that offers GetEnumerator and an enumerator with MoveNext, a key and a value,
// so it does not depend on the Hashtable layout. Null gives a null property, which is how
// SetUserInfo clears the stored information.
usernotifications::Property ConvertToPlatformDictionary(ScriptObject* object)
{
    NestingGuard nesting;
    if (object == nullptr)
        return nullptr;
    EnsureUserInfoScriptTypes();
    ScriptRef<ScriptObject> enumerator = CallNamed(object, { "GetEnumerator" }, 0, nullptr);
    if (!enumerator)
        RaiseInvalidType();
    std::vector<std::pair<Property, Property>> entries;
    for (;;)
    {
        ScriptRef<ScriptObject> more = CallNamed(enumerator.Get(), { "MoveNext" }, 0, nullptr);
        if (!more || *static_cast<uint8_t*>(ScriptObjectUnbox(more.Get())) == 0)
            break;
        ScriptRef<ScriptObject> key =
            CallNamed(enumerator.Get(), { "get_Key", "System.Collections.IDictionaryEnumerator.get_Key" }, 0, nullptr);
        // The key is tested before the value is fetched, and the cast to ScriptString below
        // depends on this test.
        if (!key || key->m_Class != ScriptGetCorlibClasses().string)
            RaiseInvalidType();
        ScriptRef<ScriptObject> value =
            CallNamed(enumerator.Get(), { "get_Value", "System.Collections.IDictionaryEnumerator.get_Value" }, 0, nullptr);
        Property converted = ConvertToPlatformValue(value.Get());
        // Drops entries with a null value: { "a": 1, "b": null } arrives as { "a": 1 }.
        if (!converted)
            continue;
        entries.emplace_back(usernotifications::MakeString(ScriptStringToUtf8(static_cast<ScriptString*>(key.Get()))), std::move(converted));
    }
    return usernotifications::MakeDictionary(std::move(entries));
}
