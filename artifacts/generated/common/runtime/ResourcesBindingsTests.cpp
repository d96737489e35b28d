// Resources.Load and the built-in resources through their internal calls.
#include "artifacts/generated/common/runtime/BindingsTestSupport.h"

#include "artifacts/generated/common/runtime/ResourcePaths.h"

using namespace bindingstest;

// Registers one prefab under a mixed-case path and looks it up through the internal call, then
// checks the arguments that raise.
TEST(ResourcesBindings, LoadFindsAPathInAnyLetterCaseAndComponentsOfGameObjects)
{
    BindingsScope host;
    // The path table is shared by the whole process, so it is emptied here and again at the end.
    ClearResourcePaths();
    GameObject* prefab = host.Make("Prefab");
    AddResourcePath("Prefabs/Table", prefab->GetInstanceID());
    auto load = Resolve<ScriptObject*(ScriptString*, ScriptObject*)>("OrvexEngine.Resources::Load(System.String,System.Type)");

    struct Case { const char* path; const char* type; Object* expected; };
    // The rows cover letter case, backslashes, a component in place of the object, a component the
    // prefab lacks and an unknown path.
    const Case cases[] = {
        { "prefabs/table", "GameObject", prefab },
        { "PREFABS\\TABLE", "GameObject", prefab },
        { "Prefabs/Table", "Transform", prefab->FindTransform() }, // a component of the game object
        { "Prefabs/Table", "RectTransform", nullptr },
        { "Prefabs/Chair", "GameObject", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " " + c.type);
        // Adopt takes over the reference that Load returns, so it is released at the end of each
        // round.
        ScriptRef<ScriptObject> found = Adopt(load(ScriptStringNew(c.path).Get(), TypeOf(EngineClass(c.type))));
        EXPECT_EQ(c.expected, OptionalNative(found.Get()));
    }
    // The path is valid text, so the exception comes from the null type alone.
    const Raised r = Catch([&] { Adopt(load(ScriptStringNew("x").Get(), nullptr)); });
    EXPECT_EQ("System.NullReferenceException", r.className);
    EXPECT_EQ("(null)", r.message);
    auto builtin = Resolve<ScriptObject*(ScriptObject*, ScriptString*)>("OrvexEngine.Resources::GetBuiltinResource(System.Type,System.String)");
    // The type is valid here, so the check reached is the one for the empty path.
    EXPECT_EQ("Invalid path", Catch([&] { Adopt(builtin(TypeOf(EngineClass("GameObject")), ScriptStringNew("").Get())); }).message);
    ClearResourcePaths();
}

