// JsonUtility through its internal calls: argument checks and a round trip of a plain class.
#include "Runtime/Bindings/BindingsTestSupport.h"

using namespace bindingstest;

namespace jsonutilitybindingstests
{
// A plain serializable class: an int, a float and a string.
struct Settings : ScriptObject
{
    // The offsets registered below must match this layout: level at 16, volume at 20 and the
    // reference at 24.
    int32_t level;
    float volume;
    ScriptRef<ScriptString> name;
};

ScriptClass* SettingsClass()
{
    // Registered by the first call and reused by later tests, since a static local is initialised
    // only once.
    static ScriptClass* klass = [] {
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        // The instance size is taken from the native struct, so that a new object has room for all
        // three fields.
        ScriptClass* k = ScriptRegisterClass(image, "Game", "JsonSettings", nullptr, int32_t(sizeof(Settings)));
        ScriptBindNativeClass<Settings>(k);
        k->typeFlags |= kScriptTypeAttrSerializable;
        // The test writes these fields through the struct and the serializer finds them by offset;
        // a wrong offset would make the two disagree.
        ScriptAddField(k, "level", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);
        ScriptAddField(k, "volume", ScriptTypeOf(c.single), kScriptFieldPublic, 20);
        ScriptAddField(k, "name", ScriptTypeOf(c.string), kScriptFieldPublic, 24);
        return k;
    }();
    return klass;
}

// A scriptable object of the game with one serialized field after the native pointer.
struct Asset : ScriptingEngineObject
{
    // Lies at offset 24, behind the native pointer that the base keeps at 16.
    int32_t count;
};

ScriptClass* AssetClass()
{
    static ScriptClass* klass = [] {
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        // With ScriptableObject as its parent the class counts as an engine class, so ToJson must
        // go on to look at its native type.
        ScriptClass* k = ScriptRegisterClass(image, "Game", "JsonAsset", EngineClass("ScriptableObject"), int32_t(sizeof(Asset)));
        ScriptAddField(k, "count", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, 24);
        return k;
    }();
    return klass;
}

// The pretty-print flag crosses as a 32-bit integer, as other booleans do.
typedef ScriptString* ToJsonCall(ScriptObject*, int32_t);
typedef ScriptObject* FromJsonCall(ScriptString*, ScriptObject*);
} // namespace jsonutilitybindingstests

using namespace jsonutilitybindingstests;

TEST(JsonUtilityBindings, RoundTripOfAPlainClass)
{
    BindingsScope host;
    auto toJson = Resolve<ToJsonCall>("OrvexEngine.JsonUtility::ToJson(System.Object,System.Boolean)");
    auto fromJson = Resolve<FromJsonCall>("OrvexEngine.JsonUtility::FromJson(System.String,System.Type)");
    ScriptRef<ScriptObject> original = ScriptObjectNew(SettingsClass());
    Settings* s = static_cast<Settings*>(original.Get());
    s->level = 7;
    s->volume = 0.5f;
    // The quotation marks have to be escaped in the text and restored on reading, or the round
    // trip fails.
    s->name = ScriptStringNew("Ann \"the\" player");

    const std::string text = AdoptString(toJson(original.Get(), 0));
    // Looks for one piece only, so the test does not depend on the order of the fields.
    EXPECT_NE(std::string::npos, text.find("\"level\":7")) << text;
    ScriptRef<ScriptObject> copy = Adopt(fromJson(ScriptStringNew(text.c_str()).Get(), TypeOf(SettingsClass())));
    ASSERT_TRUE(copy);
    const Settings* c = static_cast<const Settings*>(copy.Get());
    EXPECT_EQ(SettingsClass(), copy->GetClass());
    EXPECT_EQ(7, c->level);
    // One half is exact in binary, so exact equality is fair after the trip through text.
    EXPECT_EQ(0.5f, c->volume);
    EXPECT_EQ("Ann \"the\" player", ScriptStringToUtf8(c->name.Get()));

    // Scripts pass the engine-type test: a scriptable object converts.
    auto create = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
    ScriptRef<ScriptObject> asset = Adopt(create(TypeOf(AssetClass())));
    ASSERT_TRUE(asset);
    static_cast<Asset*>(asset.Get())->count = 3;
    // The expectation sits inside Catch, so that an unexpected exception is reported below with
    // its message.
    const Raised scriptable = Catch([&] { EXPECT_NE(std::string::npos, AdoptString(toJson(asset.Get(), 0)).find("\"count\":3")); });
    EXPECT_FALSE(scriptable.raised) << scriptable.message;
    // The native object behind the asset is destroyed explicitly, while the host is still alive.
    DestroyObjectHighLevel(OptionalNative(asset.Get()), true);

    const std::string pretty = AdoptString(toJson(original.Get(), 1));
    // The pretty form is told by its line breaks alone; the exact layout is left open.
    EXPECT_NE(std::string::npos, pretty.find('\n'));
    // A null object gives an empty string, not a null one.
    EXPECT_EQ("", AdoptString(toJson(nullptr, 0)));
}

TEST(JsonUtilityBindings, ArgumentFaultsBecomeManagedExceptions)
{
    BindingsScope host;
    auto toJson = Resolve<ToJsonCall>("OrvexEngine.JsonUtility::ToJson(System.Object,System.Boolean)");
    auto fromJson = Resolve<FromJsonCall>("OrvexEngine.JsonUtility::FromJson(System.String,System.Type)");
    GameObject* go = host.Make("Engine");

    // A game object derives from the engine's Object and is no script, so it fails both parts of
    // the type test.
    const Raised engineType = Catch([&] { AdoptString(toJson(Managed(go), 0)); });
    EXPECT_EQ("System.ArgumentException", engineType.className);
    EXPECT_EQ("JsonUtility.ToJson does not support engine types.", engineType.message);

    // An empty text gives null before the type is looked at.
    EXPECT_EQ(nullptr, fromJson(ScriptStringNew("").Get(), nullptr));
    EXPECT_EQ(nullptr, fromJson(nullptr, nullptr));

    struct Case { const char* text; ScriptObject* type; const char* className; const char* message; };
    // Has no fields, hence a size of 16, the offset at which the first field would begin.
    ScriptClass* abstractClass = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "JsonAbstract", nullptr, 16);
    abstractClass->typeFlags |= kScriptTypeAttrAbstract;
    // The text "{}" is not empty, so these cases get past the early return and reach the type
    // checks. The last one has a usable type and fails in the parser, as its value is cut off.
    const Case cases[] = {
        { "{}", nullptr, "System.ArgumentNullException", nullptr },
        { "{}", TypeOf(EngineClass("GameObject")), "System.ArgumentException", "Cannot deserialize JSON to new instances of type 'GameObject.'" },
        { "{}", TypeOf(abstractClass), "System.ArgumentException", "Cannot deserialize JSON to new instances of type 'JsonAbstract.'" },
        { "{\"level\": ", TypeOf(SettingsClass()), "System.ArgumentException", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Adopt releases the object should a call return one instead of raising.
        const Raised r = Catch([&] { Adopt(fromJson(ScriptStringNew(c.text).Get(), c.type)); });
        EXPECT_EQ(c.className, r.className);
        if (c.message != nullptr)
        {
            EXPECT_EQ(c.message, r.message);
        }
        else
        {
            EXPECT_FALSE(r.message.empty()); // the parser's own text
        }
    }
}
