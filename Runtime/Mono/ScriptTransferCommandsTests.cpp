/*
 * Checks the command lists built for a set of fake managed classes. Get registers those classes
 * once, MakeBackend supplies a handler table of empty functions, and Build runs the class walk
 * from depth 0. Describe then turns each command into a short "name:kind" string, so a test can
 * compare a whole list, order included, in one expectation. The classes are shared by the tests,
 * so a change to one of them can alter several expected lists.
 */
#include "Runtime/Mono/ScriptTransferCommands.h"

#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scripttransfercommandstest
{
// Distinct execute functions, so a command's kind is visible from its function.
void ExecInt(const void*, TransferCommandContext&) {}
void ExecFloat(const void*, TransferCommandContext&) {}
void ExecString(const void*, TransferCommandContext&) {}
void ExecByte(const void*, TransferCommandContext&) {}
void ExecStyle(const void*, TransferCommandContext&) {}
// The array functions show up as the elementTransfer of an array command; its execute function is
// ExecArrayField.
void ExecIntArray(const void*, TransferCommandContext&) {}
void ExecReference(const void*, TransferCommandContext&) {}
void ExecReferenceArray(const void*, TransferCommandContext&) {}
void ExecNested(const void*, TransferCommandContext&) {}
void ExecNestedArray(const void*, TransferCommandContext&) {}
void ExecArrayField(const void*, TransferCommandContext&) {}
void ExecCallback(const void*, TransferCommandContext&) {}

// Each class isolates one rule of the builder, or a small group of them. The pointers are filled
// in by Get and stay the same for the whole run.
struct Classes
{
    ScriptImage* game;
    ScriptClass* style;        // stands for a row with object references
    ScriptClass* filtered;     // the field-filter class
    ScriptClass* filteredPrivate;
    ScriptClass* base;
    ScriptClass* derived;
    ScriptClass* kinds;        // delegate, dictionary, list, 2-D array, jagged array
    ScriptClass* node;         // Game::Node with a public array of itself
    ScriptClass* treeHolder;   // behaviour holding Node[]
    ScriptClass* selfHolder;   // serializable class with a field of its own type
    ScriptClass* numbers;      // serializable struct of numbers
    ScriptClass* abstractData;
    ScriptClass* enums;        // a 64-bit and a byte enumeration field
    ScriptClass* mixed;        // int, Object reference, style, nested numbers
    ScriptClass* receiver;       // serializable class with the serialization callbacks
    ScriptClass* receiverHolder; // behaviour with the callbacks, its base too, holding receivers
};

// Offsets count the 16-byte object header, so the first field of a plain class or struct sits at
// 16. The behaviours here start at 24.
ScriptField* AddField(ScriptClass* klass, const char* name, ScriptClass* type, uint32_t flags, int32_t offset)
{
    return ScriptAddField(klass, name, ScriptTypeOf(type), flags, offset);
}

const uint32_t kPublic = kScriptFieldPublic;
const uint32_t kPrivate = kScriptFieldPrivate;

// The static initializer runs on the first call, and later calls return the same classes.
// Registration order matters inside it: a class must exist before a field or a derived class can
// name it.
Classes& Get()
{
    static Classes t = [] {
        Classes x{};
        scripthosttest::Classes();
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptImage* engine = GetEngineScriptImage();
        ScriptClass* monoBehaviour = ScriptClassFromName(engine, "OrvexEngine", "MonoBehaviour");
        ScriptClass* engineObject = ScriptClassFromName(engine, "OrvexEngine", "Object");
        ScriptClass* serializeField = ScriptClassFromName(engine, "OrvexEngine", "SerializeField");
        ScriptClass* serializePrivate = ScriptClassFromName(engine, "OrvexEngine", "SerializePrivateVariables");
        x.game = ScriptRegisterImage("Assembly-CSharp.dll");
        // Derives from the core object class and not from the engine's Object, so it is found
        // through its own table row and not through the reference fallback.
        x.style = ScriptRegisterClass(engine, "OrvexEngine", "SerStyleStandIn", c.object, 16);

        // Gives a class seven int fields that differ only in access, attribute or flags. With a
        // plain class publicInt and markedInt pass; privateInt needs the class attribute; the
        // static, read-only, not-serialized and constant fields are refused in both cases.
        auto filterFields = [&](ScriptClass* k) {
            AddField(k, "publicInt", c.int32, kPublic, 24);
            AddField(k, "privateInt", c.int32, kPrivate, 28);
            ScriptField* marked = AddField(k, "markedInt", c.int32, kPrivate, 32);
            marked->attributes.push_back(serializeField);
            static int32_t staticStorage = 0;
            ScriptAddStaticField(k, "staticInt", ScriptTypeOf(c.int32), kPublic, &staticStorage);
            AddField(k, "readOnlyInt", c.int32, kPublic | kScriptFieldInitOnly, 36);
            AddField(k, "skippedInt", c.int32, kPublic | kScriptFieldNotSerialized, 40);
            ScriptAddStaticField(k, "constantInt", ScriptTypeOf(c.int32), kPublic | kScriptFieldLiteral, &staticStorage);
        };
        x.filtered = ScriptRegisterClass(x.game, "", "SerFiltered", monoBehaviour, 48);
        filterFields(x.filtered);
        // Has the same fields as the class above, so any difference between the two lists comes
        // from the class attribute alone.
        x.filteredPrivate = ScriptRegisterClass(x.game, "", "SerFilteredPrivate", monoBehaviour, 48);
        x.filteredPrivate->attributes.push_back(serializePrivate);
        filterFields(x.filteredPrivate);

        x.base = ScriptRegisterClass(x.game, "", "SerBase", monoBehaviour, 32);
        AddField(x.base, "baseValue", c.int32, kPublic, 24);
        x.derived = ScriptRegisterClass(x.game, "", "SerDerived", x.base, 40);
        AddField(x.derived, "derivedValue", c.single, kPublic, 32);

        ScriptClass* callback = ScriptRegisterClass(x.game, "", "SerCallback", c.multicastDelegate, 16);
        // All six fields are public, so access does not decide here. Only the list of ints has a
        // form the builder can turn into a command.
        x.kinds = ScriptRegisterClass(x.game, "", "SerKinds", monoBehaviour, 80);
        AddField(x.kinds, "callback", callback, kPublic, 24);
        AddField(x.kinds, "table", ScriptClassInflate(c.dictionary, { c.string, c.int32 }), kPublic, 32);
        AddField(x.kinds, "numbers", ScriptClassInflate(c.list, { c.int32 }), kPublic, 40);
        // Static because the field's type keeps a pointer to it after this initializer returns. It
        // is filled in by hand as a rank 2 array, which the builder does not treat as an array
        // field.
        static ScriptClass grid;
        grid.name = "Int32[,]";
        grid.elementClass = c.int32;
        grid.rank = 2;
        grid.typeCode = kScriptTypeArray;
        ScriptAddField(x.kinds, "grid", ScriptType{ kScriptTypeArray, &grid }, kPublic, 48);
        // The element class is int[], which has no handler row and is neither a value type nor a
        // class, so no command results.
        AddField(x.kinds, "jagged", ScriptArrayClassOf(ScriptArrayClassOf(c.int32)), kPublic, 56);
        AddField(x.kinds, "anything", c.object, kPublic, 64);

        x.node = ScriptRegisterClass(x.game, "Game", "Node", c.object, 32);
        x.node->typeFlags |= kScriptTypeAttrSerializable;
        // The field's class is Node[] and not Node, so the own-type test lets it through and the
        // walk goes deeper until the depth limit refuses it.
        AddField(x.node, "children", ScriptArrayClassOf(x.node), kPublic, 16);
        AddField(x.node, "label", c.string, kPublic, 24);
        x.treeHolder = ScriptRegisterClass(x.game, "", "SerTreeHolder", monoBehaviour, 32);
        AddField(x.treeHolder, "roots", ScriptArrayClassOf(x.node), kPublic, 24);

        x.selfHolder = ScriptRegisterClass(x.game, "", "SerSelfHolder", c.object, 32);
        x.selfHolder->typeFlags |= kScriptTypeAttrSerializable;
        // Here the field has exactly its declaring class, so it is refused at once and without a
        // depth warning.
        AddField(x.selfHolder, "next", x.selfHolder, kPublic, 16);
        AddField(x.selfHolder, "value", c.int32, kPublic, 24);

        // Two 4-byte fields make a size of 8, while their offsets are 16 and 20 because the header
        // is counted for structs as well.
        x.numbers = ScriptRegisterValueType(x.game, "", "SerNumbers", 8);
        x.numbers->typeFlags |= kScriptTypeAttrSerializable;
        AddField(x.numbers, "a", c.int32, kPublic, 16);
        AddField(x.numbers, "b", c.single, kPublic, 20);

        x.abstractData = ScriptRegisterClass(x.game, "", "SerAbstractData", c.object, 24);
        // The serializable flag is set on purpose: the class is then refused for being abstract,
        // not for lacking the flag.
        x.abstractData->typeFlags |= kScriptTypeAttrSerializable | kScriptTypeAttrAbstract;
        AddField(x.abstractData, "value", c.int32, kPublic, 16);

        ScriptClass* wide = ScriptRegisterValueType(x.game, "", "SerWideEnum", 8);
        wide->isEnum = true;
        // The builder reads the first instance field to learn the underlying type. An int64 here
        // makes the enumeration unsupported, while the byte below maps to the byte row.
        AddField(wide, "value__", c.int64, kPublic, 16);
        ScriptClass* narrow = ScriptRegisterValueType(x.game, "", "SerNarrowEnum", 1);
        narrow->isEnum = true;
        AddField(narrow, "value__", c.byte, kPublic, 16);
        x.enums = ScriptRegisterClass(x.game, "", "SerEnums", monoBehaviour, 40);
        AddField(x.enums, "wide", wide, kPublic, 24);
        AddField(x.enums, "narrow", narrow, kPublic, 32);

        ScriptClass* target = ScriptRegisterClass(x.game, "", "SerTarget", monoBehaviour, 24);
        // Combines a plain value, references, a nested struct and arrays. Seven fields give eight
        // commands: pair adds two nested ones and abstractData adds none.
        x.mixed = ScriptRegisterClass(x.game, "", "SerMixed", monoBehaviour, 80);
        AddField(x.mixed, "count", c.int32, kPublic, 24);
        AddField(x.mixed, "target", target, kPublic, 32);
        AddField(x.mixed, "style", x.style, kPublic, 40);
        AddField(x.mixed, "pair", x.numbers, kPublic, 48);
        AddField(x.mixed, "targets", ScriptArrayClassOf(engineObject), kPublic, 56);
        AddField(x.mixed, "values", ScriptArrayClassOf(c.int32), kPublic, 64);
        AddField(x.mixed, "abstractData", x.abstractData, kPublic, 72);

        ScriptClass* receiverInterface = ScriptClassFromName(engine, "OrvexEngine", "ISerializationCallbackReceiver");
        receiverInterface->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
        ScriptType voidType = ScriptTypeOf(c.voidClass);
        auto noop = [](void*, void**) { return ScriptRef<ScriptObject>(); };
        // The methods are added only if the interface lacks them, so an interface that already has
        // them does not get duplicates.
        for (const char* name : { "OnBeforeSerialize", "OnAfterDeserialize" })
            if (ScriptClassGetMethod(receiverInterface, name, 0) == nullptr)
                ScriptAddMethod(receiverInterface, name, {}, voidType, kScriptMethodVirtual | kScriptMethodAbstract, noop);
        // Adds the interface and own versions of both methods, which is what makes the builder
        // emit callback commands for the class.
        auto implement = [&](ScriptClass* k) {
            k->interfaces.push_back(receiverInterface);
            ScriptAddMethod(k, "OnBeforeSerialize", {}, voidType, kScriptMethodVirtual, noop);
            ScriptAddMethod(k, "OnAfterDeserialize", {}, voidType, kScriptMethodVirtual, noop);
        };
        x.receiver = ScriptRegisterValueType(x.game, "", "SerReceiver", 4);
        x.receiver->typeFlags |= kScriptTypeAttrSerializable;
        implement(x.receiver);
        AddField(x.receiver, "value", c.int32, kPublic, 16);
        ScriptClass* receiverBase = ScriptRegisterClass(x.game, "", "SerReceiverBase", monoBehaviour, 32);
        // The base implements the callbacks too, so the tests can show that a base pass adds no
        // second pair.
        implement(receiverBase);
        AddField(receiverBase, "baseValue", c.int32, kPublic, 24);
        x.receiverHolder = ScriptRegisterClass(x.game, "", "SerReceiverHolder", receiverBase, 48);
        implement(x.receiverHolder);
        AddField(x.receiverHolder, "one", x.receiver, kPublic, 32);
        AddField(x.receiverHolder, "many", ScriptArrayClassOf(x.receiver), kPublic, 40);
        // The table found no callback methods before they were added.
        BuildEngineScriptClassTable();
        return x;
    }();
    return t;
}

// Only the int row has an array function, so an array of floats, strings or bytes would get no
// command with this table. The last value of a row says whether it can hold references: it is 1
// for the style and reference rows and 0 for the rest.
ScriptingTransferBackend MakeBackend()
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptingTransferBackend backend;
    backend.handlers.push_back({ c.int32, ExecInt, ExecIntArray, 0, 0 });
    backend.handlers.push_back({ c.single, ExecFloat, nullptr, 0, 0 });
    backend.handlers.push_back({ c.string, ExecString, nullptr, 0, 0 });
    backend.handlers.push_back({ c.byte, ExecByte, nullptr, 0, 0 });
    // This call also makes sure that the engine class table has been built before its Object entry
    // is read for the reference row below.
    backend.handlers.push_back({ Get().style, ExecStyle, nullptr, 0, 1 });
    backend.executeCallback = ExecCallback;
    backend.executeArrayField = ExecArrayField;
    backend.nestedObject = { nullptr, ExecNested, ExecNestedArray, 0, 0 };
    backend.reference = { GetEngineScriptClassTable().Object, ExecReference, ExecReferenceArray, 0, 1 };
    return backend;
}

// "name:kind" per command, the kind named after its execute function.
std::vector<std::string> Describe(const TransferCommandList& list)
{
    struct Name
    {
        TransferCommandFunction function;
        const char* name;
    };
    // Functions missing from this table come out as "?". The element functions are left out
    // because they are not used as a command's own execute function.
    static const Name names[] = {
        { ExecInt, "int" }, { ExecFloat, "float" }, { ExecString, "string" }, { ExecByte, "byte" }, { ExecStyle, "style" },
        { ExecReference, "ref" }, { ExecNested, "nested" }, { ExecArrayField, "array" }, { ExecCallback, "callback" },
    };
    std::vector<std::string> out;
    for (const TransferCommand& command : list.commands)
    {
        std::string kind = "?";
        for (const Name& n : names)
            if (n.function == command.execute)
                kind = n.name;
        // A callback command holds the other union member, so its field name must not be read; it
        // gets the fixed name "cb" instead.
        out.push_back((command.execute == ExecCallback ? std::string("cb") : std::string(command.Field().fieldName)) + ":" + kind);
    }
    return out;
}

// Starts a root walk: depth 0, no parent field and not a base pass. The backend is static, so it
// is built once and outlives the returned lists.
TransferCommandList Build(ScriptClass* klass, TransferCommandListKey key = kStreamedWriteTransferKey)
{
    static ScriptingTransferBackend backend = MakeBackend();
    TransferCommandList list;
    CommandBuildContext context{ klass, klass, &GetEngineScriptClassTable(), 0, key, &backend };
    BuildTransferCommandsForClass(context, list, false, nullptr);
    return list;
}

class ScriptTransferCommands : public ::testing::Test
{
protected:
    // The host member is constructed before SetUp runs, so the classes are first registered with
    // the script host in place.
    void SetUp() override { Get(); }
    scripthosttest::ScriptHostScope host;
};

TEST_F(ScriptTransferCommands, FieldsAreChosenByAttributesInDeclarationOrder)
{
    struct Case
    {
        const char* label;
        ScriptClass* klass;
        std::vector<std::string> expected;
    };
    // The third case has one field in each of two classes, so its order shows that the base class
    // is walked before the derived one.
    const Case cases[] = {
        { "plain class", Get().filtered, { "publicInt:int", "markedInt:int" } },
        { "serialize private variables", Get().filteredPrivate, { "publicInt:int", "privateInt:int", "markedInt:int" } },
        { "base fields first", Get().derived, { "baseValue:int", "derivedValue:float" } },
        { "unsupported kinds", Get().kinds, { "numbers:array" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Describe(Build(c.klass)), c.expected);
    }
}

TEST_F(ScriptTransferCommands, CommandPayloadDescribesTheField)
{
    TransferCommandList list = Build(Get().mixed);
    ASSERT_EQ(Describe(list), (std::vector<std::string>{ "count:int", "target:ref", "style:style", "pair:nested", "a:int", "b:float",
                                                         "targets:array", "values:array" }));
    // The offset is the registered 24, header included, with nothing subtracted.
    const ScriptFieldInfo& count = list.commands[0].Field();
    EXPECT_EQ(count.fieldOffset, 24);
    EXPECT_EQ(count.typeKind, int32_t(kScriptTypeI4));
    EXPECT_STREQ(count.className, "Int32");

    // Two sub-commands, a and b, follow pair at indexes 4 and 5, which puts targets at index 6.
    // For a field that is not an array, elementClass is simply the field's own class.
    const ScriptFieldInfo& pair = list.commands[3].Field();
    EXPECT_EQ(pair.subCommandCount, 2);
    EXPECT_EQ(pair.isValueType, 1);
    EXPECT_EQ(pair.elementClass, Get().numbers);

    const ScriptFieldInfo& targets = list.commands[6].Field();
    // The element class is Object itself, so this also shows that the reference row serves the
    // class and not only those derived from it.
    EXPECT_EQ(targets.elementTransfer, &ExecReferenceArray);
    EXPECT_EQ(targets.elementClass, GetEngineScriptClassTable().Object);
    const ScriptFieldInfo& values = list.commands[7].Field();
    EXPECT_EQ(values.elementTransfer, &ExecIntArray);
    EXPECT_EQ(values.elementKind, int32_t(kScriptTypeI4));
}

TEST_F(ScriptTransferCommands, ReferencesOnlyListsKeepFieldsThatCanHoldReferences)
{
    // The nested struct disappears altogether: both of its numbers are dropped, its list is empty,
    // and so its head command is not written. The int array goes because the int row holds no
    // references.
    EXPECT_EQ(Describe(Build(Get().mixed, kReferenceRemapReferencesOnlyKey)),
              (std::vector<std::string>{ "target:ref", "style:style", "targets:array" }));
    // The plain remap key keeps everything.
    EXPECT_EQ(Build(Get().mixed, kReferenceRemapTransferKey).commands.size(), 8u);
}

TEST_F(ScriptTransferCommands, NestedClassesOfTheirOwnTypeStopAtTheDepthLimit)
{
    LogCapture log;
    TransferCommandList list = Build(Get().treeHolder);
    EXPECT_EQ(list.depthWarningReported, 1);
    ASSERT_EQ(log.Count("Serialization depth limit"), 1u);
    const CapturedLog& entry = log.Entries().back();
    EXPECT_EQ(entry.mode, uint32_t(kLogModeScriptingWarning));
    // The text names 7, the limit of 8 minus one, while the hierarchy below numbers the refused
    // field 8.
    EXPECT_NE(entry.message.find("Serialization depth limit 7 exceeded at 'Game::Node.children'"), std::string::npos);
    // The heading with its line break is 25 characters long, so the remainder starts at the first
    // numbered line.
    const std::string hierarchy = entry.message.substr(entry.message.find("Serialization hierarchy:\n") + 25);
    std::string expected;
    // The holder's field is at depth 0 and each Node level adds one, so children appears eight
    // times, from the refused one at 8 up to the first at 1.
    for (int i = 8; i >= 1; --i)
        expected += std::to_string(i) + ": Game::Node.children\n";
    expected += "0: SerTreeHolder.roots\n";
    EXPECT_EQ(hierarchy, expected);

    // roots, then per level an array command and a label; the refused level keeps only its label.
    size_t arrays = 0, labels = 0;
    for (const std::string& d : Describe(list))
    {
        arrays += d.find(":array") != std::string::npos;
        labels += d == "label:string";
    }
    // Depth 0 gives the roots array and depths 1 to 7 one children array each, which makes 8.
    // Labels exist at depths 1 to 8, also 8, because a string is still accepted at the limit.
    EXPECT_EQ(arrays, 8u);
    EXPECT_EQ(labels, 8u);

    // The reported flag set by the caller keeps a second list quiet.
    log.Clear();
    static ScriptingTransferBackend backend = MakeBackend();
    TransferCommandList quiet;
    quiet.depthWarningReported = 1;
    CommandBuildContext context{ Get().treeHolder, Get().treeHolder, &GetEngineScriptClassTable(), 0, kStreamedWriteTransferKey, &backend };
    BuildTransferCommandsForClass(context, quiet, false, nullptr);
    EXPECT_EQ(log.Count("Serialization depth limit"), 0u);
    // The equal size shows that the flag silences the message without changing where the walk is
    // cut.
    EXPECT_EQ(quiet.commands.size(), list.commands.size());
}

TEST_F(ScriptTransferCommands, NestedObjectsNeedASerializableGameClass)
{
    ScriptClass* holder = ScriptRegisterClass(Get().game, "", "SerNestHolder", GetEngineScriptClassTable().MonoBehaviour, 48);
    // Registered classes outlive a single test, so the fields are added only while the class has
    // none. Adding them again would double the commands.
    if (holder->fields.empty())
    {
        AddField(holder, "self", Get().selfHolder, kPublic, 24);
        AddField(holder, "abstractData", Get().abstractData, kPublic, 32);
        ScriptClass* corlibStruct = ScriptClassFromName(ScriptGetCorlib(), "System", "DateTime");
        // The field is added only if the core library image has the type. The expected list is the
        // same either way, since core-library structs are not expanded.
        if (corlibStruct != nullptr)
            AddField(holder, "when", corlibStruct, kPublic, 40);
    }
    // The field of the class's own type inside it is refused; abstract and core-library types are skipped.
    EXPECT_EQ(Describe(Build(holder)), (std::vector<std::string>{ "self:nested", "value:int" }));
}

TEST_F(ScriptTransferCommands, EnumerationsTransferAsTheirUnderlyingType)
{
    LogCapture log;
    // The 64-bit field leaves no command behind, and the walk carries on with the next field
    // instead of stopping.
    EXPECT_EQ(Describe(Build(Get().enums)), (std::vector<std::string>{ "narrow:byte" }));
    ASSERT_EQ(log.Count("Unsupported enum type"), 1u);
    EXPECT_EQ(log.Entries().back().message, "Unsupported enum type 'SerWideEnum' used for field 'wide' in class 'SerEnums'");
    EXPECT_EQ(log.Entries().back().mode, uint32_t(kLogModeError));
}

TEST_F(ScriptTransferCommands, CallbackCommandsFrameEachObjectsOwnList)
{
    // Index 0 and index 10 frame the holder, 3 and 5 the single receiver, 7 and 9 the array's
    // element class. The inherited baseValue comes right after the opening callback, with no extra
    // pair for the base class.
    const std::vector<std::string> expected = { "cb:callback", "baseValue:int", "one:nested", "cb:callback", "value:int",
                                                "cb:callback", "many:array", "cb:callback", "value:int", "cb:callback", "cb:callback" };
    TransferCommandList full = Build(Get().receiverHolder);
    ASSERT_EQ(Describe(full), expected);
    struct Case
    {
        size_t index;
        uint8_t before, after;
        ScriptClass* implementer;
    };
    const Case cases[] = {
        { 0, 1, 0, Get().receiverHolder }, { 3, 1, 0, Get().receiver }, { 5, 0, 1, Get().receiver },
        { 7, 1, 0, Get().receiver },       { 9, 0, 1, Get().receiver }, { 10, 0, 1, Get().receiverHolder },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        const ScriptCallbackInfo& callback = full.commands[c.index].Callback();
        EXPECT_EQ(callback.before, c.before);
        EXPECT_EQ(callback.after, c.after);
        ASSERT_NE(callback.method, nullptr);
        // The holder and its base both implement the methods. The command must carry the holder's
        // version, since the method is resolved on an instance of the most derived class.
        EXPECT_EQ(callback.method->klass, c.implementer);
    }
    // The three are the before callback, the value and the after callback. For the array the same
    // three describe one element, whatever the length of the array.
    EXPECT_EQ(full.commands[2].Field().subCommandCount, 3);
    EXPECT_EQ(full.commands[6].Field().subCommandCount, 3);
    EXPECT_EQ(full.commands[6].Field().elementTransfer, &ExecNestedArray);
    EXPECT_STREQ(full.commands[6].Field().elementClassName, "SerReceiver");

    // A references-only list keeps the callbacks, so the nested receivers stay, without their ints.
    EXPECT_EQ(Describe(Build(Get().receiverHolder, kReferenceRemapReferencesOnlyKey)),
              (std::vector<std::string>{ "cb:callback", "one:nested", "cb:callback", "cb:callback", "many:array", "cb:callback",
                                         "cb:callback", "cb:callback" }));
}

// A class that names the receiver interface but implements neither method gets no callback
// commands: the runtime answers the interface's own (abstract) method for it, which has no
// body of the class's to run.
TEST_F(ScriptTransferCommands, AReceiverWithoutItsOwnMethodsGetsNoCallbackCommands)
{
    ScriptClass* receiverInterface = GetEngineScriptClassTable().ISerializationCallbackReceiver;
    ASSERT_NE(receiverInterface, nullptr);
    ScriptClass* declared = ScriptRegisterClass(Get().game, "", "SerReceiverInName", GetEngineScriptClassTable().MonoBehaviour, 32);
    // As with the other class registered inside a test, this keeps a repeated run from adding the
    // interface and the field twice.
    if (declared->fields.empty())
    {
        declared->interfaces.push_back(receiverInterface);
        AddField(declared, "value", ScriptGetCorlibClasses().int32, kPublic, 24);
    }
    // The ordinary field is still there, so the missing methods cost the class its callback
    // commands and nothing else.
    EXPECT_EQ(Describe(Build(declared)), (std::vector<std::string>{ "value:int" }));
}

TEST_F(ScriptTransferCommands, FieldPathsNameTheNamespaceWhenThereIsOne)
{
    // Index 1 is label, because children was added to Node first. The second check uses a class
    // with an empty namespace, where the "::" must be left out as well.
    EXPECT_STREQ(FormatFieldPath(Get().node->fields[1]).c_str(), "Game::Node.label");
    EXPECT_STREQ(FormatFieldPath(Get().treeHolder->fields[0]).c_str(), "SerTreeHolder.roots");
}

TEST(ScriptTransferCommandKeys, VariantSitsInTheHighByte)
{
    // The key is 7 + 1 * 256 = 263: the low byte gives back the back end and the high byte the
    // variant. The plain key 7 has variant 0, so the two differ although they name the same back
    // end.
    EXPECT_EQ(GetTransferBackendKey(kReferenceRemapReferencesOnlyKey), kReferenceRemapTransferKey);
    EXPECT_TRUE(IsReferencesOnlyKey(kReferenceRemapReferencesOnlyKey));
    EXPECT_FALSE(IsReferencesOnlyKey(kReferenceRemapTransferKey));
    EXPECT_NE(kReferenceRemapReferencesOnlyKey, TransferCommandListKey(kReferenceRemapTransferKey));
}
} // namespace scripttransfercommandstest
