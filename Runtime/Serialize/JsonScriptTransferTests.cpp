#include "Runtime/Serialize/JsonScriptTransfer.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// Script classes as the engine writes them: trivially initialisable members; initial values
// come from their registered constructors.
struct JsonSample : ScriptObject
{
    // The registered fields point at these members by byte offset, so each member must have the
    // storage its script type code implies: one byte for a boolean, two for a char, three packed
    // floats for the 12-byte Vector3. Changing a member's type here means changing its
    // registration in GetClasses too.
    int32_t m_Int;
    float m_Float;
    ScriptRef<ScriptString> m_Name;
    float m_Position[3];
    uint8_t m_Flag;
    uint16_t m_Char;
    ScriptRef<ScriptArray> m_Numbers;
    ScriptRef<ScriptObject> m_List;
    ScriptRef<ScriptArray> m_Bools;
    ScriptRef<ScriptObject> m_Nested;
    ScriptRef<ScriptArray> m_Items;
    ScriptRef<ScriptObject> m_Target;
    ScriptRef<ScriptArray> m_Names;
};
struct JsonNested : ScriptObject
{
    int32_t a;
    ScriptRef<ScriptString> s;
};
struct JsonEngineObject : ScriptObject
{
    void* m_CachedPtr;
};
// A script class wrapping a native curve, which it owns.
struct JsonCurveWrapper : ScriptObject
{
    // Deleted by the destructor, so it must be null or come from new, and no two wrappers may
    // share one curve.
    AnimationCurve* m_Ptr;
    ~JsonCurveWrapper() { delete m_Ptr; }
};
struct JsonCurveHolder : ScriptObject
{
    ScriptRef<ScriptObject> curve;
    ScriptRef<ScriptArray> curves;
};

// Gives the byte distance of a member from the start of T, including the ScriptObject part it
// derives from. The storage is only aligned bytes: no T is constructed in it, so no constructor or
// destructor runs; only the member's address is formed.
template<class T, class M>
int32_t OffsetOf(M T::*member)
{
    alignas(T) static char storage[sizeof(T)];
    return static_cast<int32_t>(reinterpret_cast<char*>(&(reinterpret_cast<T*>(storage)->*member)) - storage);
}

// Raised by Sample's OnAfterDeserialize. It lives across tests and each successful read of a
// Sample may raise it, so a test that checks it sets it to 0 first.
int s_AfterDeserializeCalls = 0;

// The host's part: command lists from the registered fields (serializable, non-static, in
// declaration order, base classes first), references through a table of instance IDs.
class TestTransferHost : public IScriptTransferHost
{
public:
    // Must be set before FindEngineClass is called; GetClasses does so before it registers
    // anything.
    ScriptImage* engine = nullptr;
    // Raw pointers that keep nothing alive: a test that fills the map holds its own ScriptRef to
    // the object and clears the map before that reference goes away.
    std::map<int32_t, ScriptObject*> objects;
    int builds = 0;

    ScriptClass* FindEngineClass(const char* name) override { return ScriptClassFromName(engine, "OrvexEngine", name); }
    // With no cached list, each run asks BuildCommands again, so the commands follow the tables as
    // they are now, even after an assembly load has rebuilt them.
    const ScriptJsonCommandList* GetCachedCommands(ScriptClass*, int) override { return nullptr; }
    bool BuildCommands(ScriptClass* klass, int kind, const JsonScriptHandlerTable& table, ScriptJsonCommandList& out) override
    {
        ++builds;
        AddClass(klass, kind, table, out);
        return true;
    }
    // A kind that was unregistered stays as a key with a null value, while a kind never registered
    // has no key. The module test relies on that difference.
    std::map<int, const JsonScriptHandlerTable*> kinds;
    void RegisterTransferKind(int kind, const JsonScriptHandlerTable* table) override { kinds[kind] = table; }
    ScriptRef<ScriptObject> ScriptObjectFromInstanceID(int32_t id) override
    {
        // An ID that is not in the map, normally including 0, gives a null reference instead of an
        // error.
        const auto found = objects.find(id);
        return found != objects.end() ? ScriptRef<ScriptObject>(found->second) : ScriptRef<ScriptObject>();
    }
    int32_t InstanceIDFromScriptObject(ScriptObject* object) override
    {
        // A linear search in ascending ID order, so an object stored under two IDs reports the
        // lower one. An object that is not stored gives 0.
        for (const auto& [id, each] : objects)
            if (each == object)
                return id;
        return 0;
    }

private:
    // The name points into the field's own string, so the registered field must outlive the
    // command list. The registered classes are never freed, which guarantees it here.
    static ScriptJsonCommand Command(const ScriptField* field)
    {
        ScriptJsonCommand command;
        command.name = field->name.c_str();
        command.offset = field->offset;
        return command;
    }
    // A class is nested when the table has no row for it and it does not count as an object
    // reference. Vector3 has a row, so it is not nested; Nested has neither, so its fields are
    // added as commands of their own.
    bool IsNested(ScriptClass* klass, const JsonScriptHandlerTable& table) const
    {
        return table.Find(klass) == nullptr &&
               !ScriptClassIsSubclassOf(klass, table.objectReference.klass, false);
    }
    // Appends the commands of one class: the before callback, the fields in their registered
    // order, the after callback. Nested classes recurse through AddNested, so a class must not
    // contain itself through nested fields. The kind is only passed down; the direction comes
    // entirely from the table's handlers.
    void AddClass(ScriptClass* klass, int kind, const JsonScriptHandlerTable& table, ScriptJsonCommandList& out)
    {
        // This one method decides for both callbacks: Sample registers only OnAfterDeserialize and
        // still gets a command for each. Both use the same handler, which can tell them apart by
        // the command's name.
        const bool callbacks = ScriptClassGetMethod(klass, "OnAfterDeserialize", 0) != nullptr;
        if (callbacks)
        {
            ScriptJsonCommand before;
            before.name = "OnBeforeSerialize";
            before.handler = table.serializationCallback;
            out.push_back(before);
        }
        for (const ScriptField* field : klass->fields)
        {
            // Skipping must come before a command is made: m_Skipped is registered at offset 0,
            // where no such field is stored, so a command for it would reach into the object's
            // header.
            if (field->flags & (kScriptFieldStatic | kScriptFieldNotSerialized))
                continue;
            ScriptClass* type = field->type.klass;
            ScriptJsonCommand command = Command(field);
            // An array field is registered with its element class as the type's class, while a
            // list field carries the inflated list class. So int[] yields int32 directly, and the
            // list of int yields it through generic argument 0.
            const bool isArray = field->type.code == kScriptTypeSzArray;
            const bool isList = type->genericDefinition == ScriptGetCorlibClasses().list;
            if (isArray || isList)
            {
                ScriptClass* element = isArray ? type : type->genericArguments[0];
                command.handler = table.arrayWrapper;
                command.isList = isList;
                command.fieldClass = type;
                command.elementClass = element;
                // The order of the three cases matters: a table row wins, then an object
                // reference, and only what is left is nested. The row's metaFlags must travel with
                // its handler, since a bool's kIntegerAsBool is what sets its command apart from
                // that of a byte, whose flags are 0.
                if (const JsonScriptHandlerEntry* entry = table.Find(element))
                {
                    command.arrayHandler = entry->array;
                    command.metaFlags = entry->metaFlags;
                }
                else if (!IsNested(element, table))
                    command.arrayHandler = table.objectReference.array;
                else
                {
                    command.arrayHandler = table.nestedArray;
                    AddNested(command, element, kind, table, out);
                    // AddNested has already appended the command itself, so falling through to the
                    // push below would add it twice.
                    continue;
                }
                out.push_back(command);
                continue;
            }
            command.elementClass = type;
            if (const JsonScriptHandlerEntry* entry = table.Find(type))
            {
                command.handler = entry->field;
                command.metaFlags = entry->metaFlags;
            }
            else if (!IsNested(type, table))
                command.handler = table.objectReference.field;
            else
            {
                command.handler = table.nestedField;
                AddNested(command, type, kind, table, out);
                continue;
            }
            out.push_back(command);
        }
        if (callbacks)
        {
            ScriptJsonCommand after;
            after.name = "OnAfterDeserialize";
            after.handler = table.serializationCallback;
            out.push_back(after);
        }
    }
    // Appends the command, then the nested class's whole list, and records its length so that a
    // run can step over it. For Sample, m_Nested lands at index 10 and a and s at 11 and 12; the
    // size is then 13 and nestedCount is 13 - 10 - 1 = 2. Deeper levels count towards the outer
    // command too.
    void AddNested(ScriptJsonCommand command, ScriptClass* klass, int kind, const JsonScriptHandlerTable& table,
                   ScriptJsonCommandList& out)
    {
        // Kept as an index because the recursion appends to the same array, which may move its
        // storage; a pointer or reference to the command could then be stale.
        const size_t at = out.size();
        out.push_back(command);
        AddClass(klass, kind, table, out);
        out[at].nestedCount = static_cast<uint32_t>(out.size() - at - 1);
    }
};

struct Classes
{
    TestTransferHost host;
    ScriptClass* curveHolder;
    ScriptClass* sample;
    ScriptClass* nested;
    ScriptClass* engineObject;
};

Classes& GetClasses()
{
    // Built on the first call and kept until the process ends, so the images and classes are
    // registered only once however many tests run. Whatever a test changes in the host is
    // therefore seen by the next one.
    static Classes* classes = [] {
        Classes* x = new Classes();
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        x->host.engine = ScriptRegisterImage("OrvexEngine.dll");
        ScriptClass* vector3 = ScriptRegisterValueType(x->host.engine, "OrvexEngine", "Vector3", 12);
        // Value type offsets count from the boxed start, whose header takes 16 bytes, so x, y and
        // z sit at 16, 20 and 24, while in the field itself they are at 0, 4 and 8.
        for (int i = 0; i < 3; ++i)
            ScriptAddField(vector3, i == 0 ? "x" : i == 1 ? "y" : "z", ScriptType{kScriptTypeR4, c.single}, kScriptFieldPublic, 16 + 4 * i);
        x->engineObject = ScriptRegisterClass(x->host.engine, "OrvexEngine", "Object", nullptr, 0);
        ScriptBindNativeClass<JsonEngineObject>(x->engineObject);

        // The name matters: the tables find engine classes by name, and without a row for this
        // class the host would treat a curve field as a nested class.
        ScriptClass* curve = ScriptRegisterClass(x->host.engine, "OrvexEngine", "AnimationCurve", nullptr, 0);
        ScriptBindNativeClass<JsonCurveWrapper>(curve);

        ScriptImage* game = ScriptRegisterImage("JsonConversionTests.dll");
        x->curveHolder = ScriptRegisterClass(game, "Game", "CurveHolder", nullptr, 0);
        ScriptBindNativeClass<JsonCurveHolder>(x->curveHolder);
        ScriptAddField(x->curveHolder, "curve", ScriptType{kScriptTypeClass, curve}, kScriptFieldPublic, OffsetOf(&JsonCurveHolder::curve));
        ScriptAddField(x->curveHolder, "curves", ScriptType{kScriptTypeSzArray, curve}, kScriptFieldPublic,
                       OffsetOf(&JsonCurveHolder::curves));
        x->nested = ScriptRegisterClass(game, "Game", "Nested", nullptr, 0);
        x->nested->typeFlags |= kScriptTypeAttrSerializable;
        ScriptBindNativeClass<JsonNested>(x->nested);
        ScriptAddField(x->nested, "a", ScriptType{kScriptTypeI4, c.int32}, kScriptFieldPublic, OffsetOf(&JsonNested::a));
        ScriptAddField(x->nested, "s", ScriptType{kScriptTypeString, c.string}, kScriptFieldPublic, OffsetOf(&JsonNested::s));
        // 42 differs from zeroed memory, so a test that finds it in a knows that the constructor
        // ran on an instance the conversion created. s stays null and is written as an empty
        // string.
        ScriptAddMethod(x->nested, ".ctor", {}, ScriptType{}, 0, [](void* target, void**) {
            static_cast<JsonNested*>(target)->a = 42;
            return ScriptRef<ScriptObject>();
        });

        x->sample = ScriptRegisterClass(game, "Game", "Sample", nullptr, 0);
        x->sample->typeFlags |= kScriptTypeAttrSerializable;
        ScriptBindNativeClass<JsonSample>(x->sample);
        auto add = [&](const char* name, ScriptTypeCode code, ScriptClass* klass, int32_t offset) {
            ScriptAddField(x->sample, name, ScriptType{code, klass}, kScriptFieldPublic, offset);
        };
        // The order of these calls is the order of the commands and so of the members in the
        // written text; the expected string in ToJsonWritesEveryFieldInOrder depends on it.
        add("m_Int", kScriptTypeI4, c.int32, OffsetOf(&JsonSample::m_Int));
        add("m_Float", kScriptTypeR4, c.single, OffsetOf(&JsonSample::m_Float));
        add("m_Name", kScriptTypeString, c.string, OffsetOf(&JsonSample::m_Name));
        add("m_Position", kScriptTypeValueType, vector3, OffsetOf(&JsonSample::m_Position));
        add("m_Flag", kScriptTypeBoolean, c.boolean, OffsetOf(&JsonSample::m_Flag));
        add("m_Char", kScriptTypeChar, c.charClass, OffsetOf(&JsonSample::m_Char));
        add("m_Numbers", kScriptTypeSzArray, c.int32, OffsetOf(&JsonSample::m_Numbers));
        // Inflating the corlib list gives a class whose genericDefinition is that list, which is
        // what AddClass compares against to recognise a list field.
        add("m_List", kScriptTypeGenericInst, ScriptClassInflate(c.list, {c.int32}), OffsetOf(&JsonSample::m_List));
        add("m_Bools", kScriptTypeSzArray, c.boolean, OffsetOf(&JsonSample::m_Bools));
        add("m_Nested", kScriptTypeClass, x->nested, OffsetOf(&JsonSample::m_Nested));
        add("m_Items", kScriptTypeSzArray, x->nested, OffsetOf(&JsonSample::m_Items));
        add("m_Target", kScriptTypeClass, x->engineObject, OffsetOf(&JsonSample::m_Target));
        add("m_Names", kScriptTypeSzArray, c.string, OffsetOf(&JsonSample::m_Names));
        ScriptAddField(x->sample, "m_Skipped", ScriptType{kScriptTypeI4, c.int32}, kScriptFieldPublic | kScriptFieldNotSerialized, 0);
        ScriptAddMethod(x->sample, ".ctor", {}, ScriptType{}, 0, [](void* target, void**) {
            static_cast<JsonSample*>(target)->m_Int = 3;
            return ScriptRef<ScriptObject>();
        });
        // Having this method at all is what makes the host add callback commands for Sample; the
        // other classes here have none.
        ScriptAddMethod(x->sample, "OnAfterDeserialize", {}, ScriptType{}, 0, [](void*, void**) {
            ++s_AfterDeserializeCalls;
            return ScriptRef<ScriptObject>();
        });
        return x;
    }();
    return *classes;
}
} // namespace

class JsonScriptTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first GetClasses call registers Vector3, Object and AnimationCurve, so they exist by
        // the time initialisation builds the tables from the host's classes.
        SetScriptTransferHost(&GetClasses().host);
        InitializeJsonScriptTransfer();
    }
    void TearDown() override
    {
        // Cleanup hands the host null for both kinds, so the host has to be installed still.
        CleanupJsonScriptTransfer();
        SetScriptTransferHost(nullptr);
    }

    ScriptRef<ScriptObject> NewSample()
    {
        // Creating and initialising are separate steps. The classes without a registered
        // constructor are made with ScriptObjectNew alone elsewhere in these tests.
        ScriptRef<ScriptObject> object = ScriptObjectNew(GetClasses().sample);
        ScriptRuntimeObjectInit(object.Get());
        return object;
    }
    static JsonSample* AsSample(const ScriptRef<ScriptObject>& object) { return static_cast<JsonSample*>(object.Get()); }
    ScriptRef<ScriptObject> FromJson(const std::string& text, std::string* error = nullptr, uint32_t flags = 0)
    {
        // The pointer from data() becomes a string_view that ends at the first null byte, so the
        // test text must not contain one. The error is copied out on success too, which lets
        // callers check that it is empty.
        std::string buffer = text;
        core::string message;
        ScriptRef<ScriptObject> object = JsonToNewScriptObject(buffer.data(), GetClasses().sample, message, flags);
        if (error != nullptr)
            *error = message.c_str();
        return object;
    }
    static std::string ToJson(ScriptObject* object, bool pretty = false)
    {
        // The starting text makes a null object visible: the conversion leaves it alone then, and
        // replaces it whole otherwise.
        core::string text("unchanged");
        ScriptObjectToJson(object, text, pretty, 0);
        return text.c_str();
    }
    // T must be the element's storage type, since At<T> uses it to address the elements: int32_t
    // for int32, uint8_t for boolean.
    template<class T>
    static ScriptRef<ScriptArray> ArrayOf(ScriptClass* element, std::initializer_list<T> values)
    {
        ScriptRef<ScriptArray> array = ScriptArrayNew(element, values.size());
        size_t i = 0;
        for (const T& value : values)
            array->At<T>(i++) = value;
        return array;
    }

};

// The module comes up and goes down with the engine's modules: its initialise entry gives the
// host both tables and rebuilds them at every assembly load; its cleanup entry takes both
// back. The type phase adds nothing.
TEST_F(JsonScriptTransferTest, TheEngineModuleListsBringTheTablesAndTakeThemBack)
{
    TestTransferHost& host = GetClasses().host;
    // SetUp has already brought the module up, so it is taken down first. Clearing the map as well
    // lets an empty map prove that the type phase registered nothing.
    CleanupJsonScriptTransfer();
    host.kinds.clear();
    const auto rebuildsAtAssemblyLoad = [] {
        const CallbackListBase& list = GetGlobalCallbacks().didLoadScriptAssemblies;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            if (list.GetEntry(i).function == reinterpret_cast<CallbackListBase::GenericFunction>(&CreateJsonScriptHandlerTables))
                return true;
        return false;
    };
    EngineCallbacks callbacks;
    RegisterJsonScriptTransferInto(callbacks);
    EXPECT_EQ(callbacks.moduleTypeRegistration.GetCount(), 1u);
    callbacks.moduleTypeRegistration.Invoke();
    EXPECT_TRUE(host.kinds.empty()) << "the type phase does nothing";
    EXPECT_FALSE(IsJsonScriptTransferInitialized());

    callbacks.initializeModules.Invoke();
    EXPECT_TRUE(IsJsonScriptTransferInitialized());
    EXPECT_EQ(host.kinds[kJsonReadTransferKind], &GetJsonReadHandlerTable());
    EXPECT_EQ(host.kinds[kJsonWriteTransferKind], &GetJsonWriteHandlerTable());
    EXPECT_TRUE(rebuildsAtAssemblyLoad());
    ScriptRef<ScriptObject> object = NewSample();
    EXPECT_NE(ToJson(object.Get()), "unchanged");

    callbacks.cleanupModules.Invoke();
    EXPECT_FALSE(IsJsonScriptTransferInitialized());
    // The checks above proved that both keys held a table, so null here means that cleanup really
    // withdrew it, not that the lookup just created an empty entry.
    EXPECT_EQ(host.kinds[kJsonReadTransferKind], nullptr);
    EXPECT_EQ(host.kinds[kJsonWriteTransferKind], nullptr);
    EXPECT_FALSE(rebuildsAtAssemblyLoad());
    // Leaves the module initialised, the state in which TearDown finds it after the other tests.
    InitializeJsonScriptTransfer();
}

TEST_F(JsonScriptTransferTest, ToJsonWritesEveryFieldInOrder)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptRef<ScriptObject> target = ScriptObjectNew(GetClasses().engineObject);
    GetClasses().host.objects = {{1234, target.Get()}};
    ScriptRef<ScriptObject> object = NewSample();
    JsonSample* sample = AsSample(object);
    sample->m_Int = 5;
    sample->m_Float = 1.5f;
    sample->m_Name = ScriptStringNew("hi");
    sample->m_Position[0] = 1;
    sample->m_Position[1] = 2;
    sample->m_Position[2] = 3;
    sample->m_Flag = 1;
    sample->m_Char = 'A';
    sample->m_Numbers = ArrayOf<int32_t>(c.int32, {1, 2});
    sample->m_Bools = ArrayOf<uint8_t>(c.boolean, {1, 0});
    sample->m_Target = target;
    // Only element 0 is filled; the null element 1 is written as an empty string.
    sample->m_Names = ScriptArrayNew(c.string, 2);
    sample->m_Names->At<ScriptRef<ScriptString>>(0) = ScriptStringNew("x");

    EXPECT_EQ(ToJson(object.Get()),
              "{\"m_Int\":5,\"m_Float\":1.5,\"m_Name\":\"hi\",\"m_Position\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},"
              "\"m_Flag\":true,\"m_Char\":65,\"m_Numbers\":[1,2],\"m_List\":[],\"m_Bools\":[true,false],"
              "\"m_Nested\":{\"a\":42,\"s\":\"\"},\"m_Items\":[],\"m_Target\":{\"m_FileID\":1234,\"m_PathID\":0},"
              "\"m_Names\":[\"x\",\"\"]}");
    // Writing gave the null nested class and the null list their new instances.
    ASSERT_TRUE(sample->m_Nested);
    EXPECT_EQ(static_cast<JsonNested*>(sample->m_Nested.Get())->a, 42);
    EXPECT_TRUE(sample->m_List);
    EXPECT_FALSE(sample->m_Items); // a null array stays null
    EXPECT_EQ(ToJson(nullptr), "unchanged");
    // target is released when the test returns, and the map would otherwise keep a dangling
    // pointer to it.
    GetClasses().host.objects.clear();
}

TEST_F(JsonScriptTransferTest, FromEmptyObjectKeepsConstructorValues)
{
    std::string error;
    ScriptRef<ScriptObject> object = FromJson("{}", &error);
    ASSERT_TRUE(object);
    EXPECT_EQ(error, "");
    JsonSample* sample = AsSample(object);
    EXPECT_EQ(sample->m_Int, 3);
    EXPECT_FALSE(sample->m_Name);
    EXPECT_FALSE(sample->m_Numbers);        // null array, member absent: stays null
    ASSERT_TRUE(sample->m_List);            // null list: an empty list
    EXPECT_EQ(static_cast<ScriptList*>(sample->m_List.Get())->m_Size, 0);
    ASSERT_TRUE(sample->m_Nested);          // null nested class: a new instance
    EXPECT_EQ(static_cast<JsonNested*>(sample->m_Nested.Get())->a, 42);
}

TEST_F(JsonScriptTransferTest, MembersConvertIntoTheirFields)
{
    ScriptRef<ScriptObject> target = ScriptObjectNew(GetClasses().engineObject);
    GetClasses().host.objects = {{-20, target.Get()}};
    // Many values deliberately differ in kind from their field: a fraction for an int, a string
    // for a float, a number for a string and for a char. The second item and m_Position leave
    // members out.
    ScriptRef<ScriptObject> object =
        FromJson("{\"m_Int\":2.9,\"m_Float\":\"1e3\",\"m_Name\":7,\"m_Position\":{\"y\":5},\"m_Flag\":true,\"m_Char\":66,"
                 "\"m_Numbers\":[4,5,6],\"m_List\":[7,8],\"m_Bools\":[false,true,true],"
                 "\"m_Nested\":{\"a\":1,\"s\":\"one\"},\"m_Items\":[{\"a\":2},{\"s\":\"three\"}],"
                 "\"m_Target\":{\"m_FileID\":-20,\"m_PathID\":0},\"m_Names\":[\"p\",null]}");
    ASSERT_TRUE(object);
    JsonSample* sample = AsSample(object);
    EXPECT_EQ(sample->m_Int, 2);
    // The string "1e3" gives 1, not 1000: the exponent is not taken into account.
    EXPECT_EQ(sample->m_Float, 1.0f);
    EXPECT_EQ(ScriptStringToUtf8(sample->m_Name.Get()), "7");
    EXPECT_EQ(sample->m_Position[1], 5.0f);
    EXPECT_EQ(sample->m_Flag, 1);
    EXPECT_EQ(sample->m_Char, 'B');
    ASSERT_TRUE(sample->m_Numbers);
    ASSERT_EQ(ScriptArrayLength(sample->m_Numbers.Get()), 3u);
    EXPECT_EQ(sample->m_Numbers->At<int32_t>(2), 6);
    ScriptList* list = static_cast<ScriptList*>(sample->m_List.Get());
    ASSERT_EQ(list->m_Size, 2);
    EXPECT_EQ(list->m_Items->At<int32_t>(1), 8);
    ASSERT_EQ(ScriptArrayLength(sample->m_Bools.Get()), 3u);
    // The first and last of three different one-byte values show that the elements are stored one
    // byte apart.
    EXPECT_EQ(sample->m_Bools->At<uint8_t>(0), 0);
    EXPECT_EQ(sample->m_Bools->At<uint8_t>(2), 1);
    EXPECT_EQ(ScriptStringToUtf8(static_cast<JsonNested*>(sample->m_Nested.Get())->s.Get()), "one");
    ASSERT_EQ(ScriptArrayLength(sample->m_Items.Get()), 2u);
    JsonNested* first = static_cast<JsonNested*>(sample->m_Items->At<ScriptRef<ScriptObject>>(0).Get());
    JsonNested* second = static_cast<JsonNested*>(sample->m_Items->At<ScriptRef<ScriptObject>>(1).Get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->a, 2);
    EXPECT_EQ(second->a, 42); // created, constructor value kept
    EXPECT_EQ(ScriptStringToUtf8(second->s.Get()), "three");
    EXPECT_EQ(sample->m_Target.Get(), target.Get());
    ASSERT_EQ(ScriptArrayLength(sample->m_Names.Get()), 2u);
    // A null element arrives as an empty string, not as a null reference.
    EXPECT_EQ(ScriptStringToUtf8(sample->m_Names->At<ScriptRef<ScriptString>>(1).Get()), "");
    GetClasses().host.objects.clear();
}

TEST_F(JsonScriptTransferTest, ArrayMembersOfTheWrongKind)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool logs;
        int64_t numbers; // -1: still null
        size_t items;
    };
    // Each case names only the member it is about. m_Numbers starts null, so -1 means untouched,
    // and m_Items starts with one element, so 1 means untouched and 0 means emptied. A wrong kind
    // is logged, while null counts as a valid way to empty an array.
    const Case cases[] = {
        {"number for an int array: an empty array", "{\"m_Numbers\":5}", true, 0, 1},
        {"object for a nested array: left as it was", "{\"m_Items\":{}}", true, -1, 1},
        {"null empties both", "{\"m_Numbers\":null,\"m_Items\":null}", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        std::string buffer = c.text;
        core::string error;
        // The reader gets a writable pointer into buffer, so buffer is a copy that outlives it,
        // and Destroy comes before the end of the loop body.
        JsonReadTransfer* reader = JsonReadTransfer::Create(buffer.data(), error, 0);
        ASSERT_NE(reader, nullptr);
        ScriptRef<ScriptObject> object = NewSample();
        JsonSample* sample = AsSample(object);
        sample->m_Items = ScriptArrayNew(GetClasses().nested, 1);
        // Runs on an existing object because JsonToNewScriptObject would start from a new one,
        // whose m_Items is null and could not show whether an old array survives.
        TransferScriptObjectFromJson(*reader, object.Get(), GetClasses().sample);
        JsonReadTransfer::Destroy(reader);
        EXPECT_EQ(log.Count("Unexpected node type."), c.logs ? 1u : 0u);
        EXPECT_EQ(sample->m_Numbers ? static_cast<int64_t>(ScriptArrayLength(sample->m_Numbers.Get())) : -1, c.numbers);
        EXPECT_EQ(ScriptArrayLength(sample->m_Items.Get()), c.items);
    }
}

TEST_F(JsonScriptTransferTest, WrittenTextReadsBackToTheSameText)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptRef<ScriptObject> object = NewSample();
    JsonSample* sample = AsSample(object);
    sample->m_Int = -9;
    sample->m_Float = 0.1f;
    sample->m_Name = ScriptStringNew("h\xc3\xa9");
    sample->m_Bools = ArrayOf<uint8_t>(c.boolean, {1, 1, 0});
    // 0x263A is 9786 and does not fit in one byte, so the round trip fails if a char is cut to its
    // low half.
    sample->m_Char = 0x263A;
    sample->m_Items = ScriptArrayNew(GetClasses().nested, 2); // null elements get new instances
    const std::string text = ToJson(object.Get(), true);
    ScriptRef<ScriptObject> copy = FromJson(text);
    ASSERT_TRUE(copy);
    // The texts are compared, not the objects, because null and empty look alike in JSON: the null
    // m_Numbers is written as [], comes back as an empty array and is written as [] again.
    EXPECT_EQ(ToJson(copy.Get(), true), text);
    // 0.1f is written with the digits of its value widened to double, enough to read back the same
    // float.
    EXPECT_NE(text.find("\"m_Float\": 0.10000000149011612"), std::string::npos);
    ASSERT_TRUE(sample->m_Items->At<ScriptRef<ScriptObject>>(1));
}

TEST_F(JsonScriptTransferTest, TablesFollowTheLoadedAssemblies)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const JsonScriptHandlerTable& read = GetJsonReadHandlerTable();
    ASSERT_NE(read.Find(GetClasses().host.FindEngineClass("Vector3")), nullptr);
    EXPECT_EQ(read.Find(c.boolean)->metaFlags, uint32_t(kIntegerAsBool));
    EXPECT_EQ(read.Find(c.charClass)->metaFlags, uint32_t(kScriptChar));
    EXPECT_EQ(read.Find(c.byte)->metaFlags, 0u);
    EXPECT_EQ(read.entries[0].klass, c.int32); // the table's order
    EXPECT_EQ(read.objectReference.holdsReferences, 1u);

    // An engine class registered later joins the tables when the assemblies load again.
    ScriptClass* color = GetClasses().host.FindEngineClass("Color");
    // Classes stay registered for the whole process, so when the tests are repeated Color already
    // exists and the count no longer applies. On the first run the tables were built in SetUp
    // without it: 13 + 1 + 1 = 15 rows.
    if (color == nullptr)
    {
        EXPECT_EQ(read.entries.size(), 15u); // thirteen system types, Vector3 and AnimationCurve
        color = ScriptRegisterValueType(GetClasses().host.engine, "OrvexEngine", "Color", 16);
    }
    // Stands for an assembly load: the module has put CreateJsonScriptHandlerTables on this list,
    // so the call rebuilds both tables and now finds Color.
    GetGlobalCallbacks().didLoadScriptAssemblies.Invoke();
    EXPECT_NE(GetJsonReadHandlerTable().Find(color), nullptr);
    EXPECT_NE(GetJsonWriteHandlerTable().Find(color), nullptr);
}

TEST_F(JsonScriptTransferTest, RefusedTextAndSkippedCallbacks)
{
    std::string error;
    // Valid JSON with the wrong root and text that does not parse both give a null object, but
    // with different messages.
    EXPECT_FALSE(FromJson("[1]", &error));
    EXPECT_EQ(error, "JSON must represent an object type.");
    EXPECT_FALSE(FromJson("   ", &error));
    EXPECT_EQ(error, "JSON parse error: The document is empty.");

    s_AfterDeserializeCalls = 0;
    ASSERT_TRUE(FromJson("{}"));
    EXPECT_EQ(s_AfterDeserializeCalls, 1);
    // The count stays at 1 although the read succeeds, so the flag leaves out the callback and not
    // the conversion.
    ASSERT_TRUE(FromJson("{}", nullptr, kSkipSerializationCallbacks));
    EXPECT_EQ(s_AfterDeserializeCalls, 1);
    ToJson(NewSample().Get()); // writing never runs OnAfterDeserialize
    EXPECT_EQ(s_AfterDeserializeCalls, 1);
}

TEST_F(JsonScriptTransferTest, WrappedCurvesStartFromAFreshValue)
{
    ScriptClass* holderClass = GetClasses().curveHolder;
    ScriptRef<ScriptObject> holder = ScriptObjectNew(holderClass);
    JsonCurveHolder* curves = static_cast<JsonCurveHolder*>(holder.Get());
    // A null curve field writes the default curve.
    core::string text;
    ScriptObjectToJson(holder.Get(), text, false, 0);
    EXPECT_STREQ(text.c_str(), "{\"curve\":{\"serializedVersion\":\"2\",\"m_Curve\":[],\"m_PreInfinity\":2,"
                               "\"m_PostInfinity\":2,\"m_RotationOrder\":4},\"curves\":[]}");
    // This differs from a null nested class or list, where writing stores the new instance in the
    // field.
    EXPECT_FALSE(curves->curve); // writing does not store a new wrapper

    // Reading replaces the wrapper's value: absent members take the fresh value's.
    curves->curve = ScriptObjectNew(GetClasses().host.FindEngineClass("AnimationCurve"));
    // A reference to the wrapper's pointer, not a copy, so the checks after the read see the curve
    // the wrapper holds then, even if the read swapped it for another.
    AnimationCurve*& native = static_cast<JsonCurveWrapper*>(curves->curve.Get())->m_Ptr;
    native = new AnimationCurve();
    // 1 differs from a fresh curve's 2, and the JSON leaves m_PreInfinity out, so finding 2 after
    // the read proves that the old value was replaced and not merged into.
    native->SetPreInfinity(1);
    std::string json = "{\"curve\":{\"m_Curve\":[{\"time\":1,\"value\":2,\"inSlope\":0,\"outSlope\":0}],"
                       "\"m_PostInfinity\":1},\"curves\":[{},{\"m_PreInfinity\":0}]}";
    core::string error;
    JsonReadTransfer* reader = JsonReadTransfer::Create(json.data(), error, 0);
    ASSERT_NE(reader, nullptr);
    TransferScriptObjectFromJson(*reader, holder.Get(), holderClass);
    JsonReadTransfer::Destroy(reader);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetPreInfinity(), 2);
    EXPECT_EQ(native->GetPostInfinity(), 1);
    ASSERT_EQ(native->GetKeyCount(), 1);
    EXPECT_EQ(native->GetKey(0).value, 2.0f);
    ASSERT_TRUE(curves->curves);
    ASSERT_EQ(ScriptArrayLength(curves->curves.Get()), 2u);
    // The array field was null, so the read made the array, the wrapper and its native curve. The
    // element gives only m_PreInfinity, so 0 comes from the text and the 2 of m_PostInfinity from
    // the fresh curve.
    JsonCurveWrapper* second = static_cast<JsonCurveWrapper*>(curves->curves->At<ScriptRef<ScriptObject>>(1).Get());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->m_Ptr, nullptr);
    EXPECT_EQ(second->m_Ptr->GetPreInfinity(), 0);
    EXPECT_EQ(second->m_Ptr->GetPostInfinity(), 2);
}
