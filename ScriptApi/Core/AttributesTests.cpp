// The component attribute queries the engine calls by name.
#include "ScriptApi/Core/Attributes.h"

#include "ScriptApi/Testing/ScriptApiTestSupport.h"

namespace attributestests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// Looks the name up first and returns a class already registered under it as it is, in which case
// parent has no effect. A name therefore stands for one base class and one set of marks, and the
// two tests below keep to different names.
ScriptClass* MarkedClass(const char* name, ScriptClass* parent = nullptr)
{
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    if (ScriptClass* existing = ScriptClassFromName(image, "", name))
        return existing;
    // With no parent given, the class sits right below MonoBehaviour, the position in which
    // GetRequiredComponents hands back the three entries of a lone attribute unchanged.
    return ScriptRegisterClass(image, "", name, parent ? parent : api::ScriptClassOf<api::MonoBehaviour>(), 24);
}

ScriptTypeObject* TypeOf(ScriptClass* klass) { return ScriptClassGetTypeObject(klass); }

void Mark(ScriptClass* klass, ScriptObject* attribute) { ScriptClassAddCustomAttribute(klass, attribute); }

// The element classes of a query's array (null entries as null).
std::vector<ScriptClass*> Types(const ScriptRef<ScriptArray>& array)
{
    // The unmarked case passes a null array and expects an empty vector, so this relies on
    // ScriptArrayLength giving 0 for null. Null entries inside an array must likewise come out of
    // ScriptTypeObjectGetClass as null.
    std::vector<ScriptClass*> out;
    for (size_t i = 0; i < ScriptArrayLength(array.Get()); ++i)
        out.push_back(ScriptTypeObjectGetClass(array->At<ScriptObject*>(i)));
    return out;
}
} // namespace attributestests

using namespace attributestests;

TEST(ScriptApiAttributes, TheFourQueriesReadTheMarksUpTheBaseClasses)
{
    ApiScope scope;
    ScriptClass* transform = api::ScriptClassOf<api::Transform>();
    ScriptClass* camera = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "Camera");
    ScriptClass* texture = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "Texture");

    ScriptClass* a = MarkedClass("SingleA");
    // Both levels carry the mark, so the query for SingleB must pass its own mark and answer
    // SingleA. A walk that stopped at the first mark would answer SingleB.
    ScriptClass* b = MarkedClass("SingleB", a);
    Mark(a, api::SingleComponentOnly::New().Get());
    Mark(b, api::SingleComponentOnly::New().Get());
    ScriptClass* plain = MarkedClass("Unmarked");
    ScriptClass* needsOne = MarkedClass("NeedsOne");
    Mark(needsOne, api::RequiresComponents::New(TypeOf(transform)).Get());
    ScriptClass* needsTwo = MarkedClass("NeedsTwo");
    Mark(needsTwo, api::RequiresComponents::New(TypeOf(transform)).Get());
    // The second attribute leaves its middle entry null. With two attributes the result is a list
    // of named types, so the gap must vanish: Transform, Camera, Texture, not six entries with
    // holes.
    Mark(needsTwo, api::RequiresComponents::New(TypeOf(camera), nullptr, TypeOf(texture)).Get());
    // NeedsBase carries a single attribute but has a marked base, which rules out the unchanged
    // three-entry form. Its own Camera must come before the inherited Transform.
    ScriptClass* needsBase = MarkedClass("NeedsBase", needsOne);
    Mark(needsBase, api::RequiresComponents::New(TypeOf(camera)).Get());
    ScriptClass* ordered = MarkedClass("OrderedBase");
    Mark(ordered, api::DefaultExecutionOrder::New(-100).Get());
    // Carries no order itself, so the expected -100 can come only from the walk to its base.
    ScriptClass* orderedChild = MarkedClass("OrderedChild", ordered);
    ScriptClass* editor = MarkedClass("EditorOnly");
    Mark(editor, api::NewScriptObject<api::EditorScriptMark>().Get());
    ScriptClass* editorChild = MarkedClass("EditorOnlyChild", editor);

    struct SingleCase
    {
        ScriptClass* klass;
        ScriptClass* expected;
    } singles[] = { { b, a }, { a, a }, { plain, nullptr } };
    for (const SingleCase& t : singles)
    {
        SCOPED_TRACE(t.klass->name);
        EXPECT_EQ(ScriptTypeObjectGetClass(api::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf(t.klass))), t.expected);
    }

    struct RequiredCase
    {
        ScriptClass* klass;
        bool none;
        std::vector<ScriptClass*> expected;
    } required[] = {
        { needsOne, false, { transform, nullptr, nullptr } }, // one attribute right below MonoBehaviour: as it is
        { needsTwo, false, { transform, camera, texture } },  // two: the named types in order
        { needsBase, false, { camera, transform } },          // the class's own first, then its base's
        { plain, true, {} },
    };
    for (const RequiredCase& t : required)
    {
        SCOPED_TRACE(t.klass->name);
        ScriptRef<ScriptArray> found = api::AttributeHelperEngine::GetRequiredComponents(TypeOf(t.klass));
        // Checked apart from the types because Types turns both a null array and an empty one into
        // an empty vector, and the unmarked class must give null.
        EXPECT_EQ(!found, t.none);
        EXPECT_EQ(Types(found), t.expected);
    }
    EXPECT_FALSE(api::AttributeHelperEngine::GetRequiredComponents(nullptr));

    struct OrderCase
    {
        ScriptClass* klass;
        int32_t expected;
    } orders[] = { { orderedChild, -100 }, { ordered, -100 }, { plain, 0 } };
    for (const OrderCase& t : orders)
    {
        SCOPED_TRACE(t.klass->name);
        EXPECT_EQ(api::AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeOf(t.klass)), t.expected);
    }
    // Unlike the required-components and editor queries, which answer null and false for a null
    // class, this one must raise.
    EXPECT_EQ(Catch([] { api::AttributeHelperEngine::GetDefaultExecutionOrderFor(nullptr); }).className, "System.NullReferenceException");

    // The mark sits on the base only, so this passes only when the walk leaves the class itself.
    EXPECT_TRUE(api::AttributeHelperEngine::CheckIsEditorScript(TypeOf(editorChild)));
    EXPECT_FALSE(api::AttributeHelperEngine::CheckIsEditorScript(TypeOf(plain)));
    EXPECT_FALSE(api::AttributeHelperEngine::CheckIsEditorScript(nullptr));
}

// Asks two of the queries through functions that take and return ScriptClass pointers instead of
// type objects. HostSingleB has no mark of its own here, so the answer HostSingleA shows that an
// inherited mark is enough.
TEST(ScriptApiAttributes, TheHostAsksThroughTheEngineTable)
{
    ApiScope scope;
    ScriptClass* a = MarkedClass("HostSingleA");
    ScriptClass* b = MarkedClass("HostSingleB", a);
    Mark(a, api::SingleComponentOnly::New().Get());
    ScriptClass* ordered = MarkedClass("HostOrdered");
    Mark(ordered, api::DefaultExecutionOrder::New(25).Get());
    EXPECT_EQ(GetParentTypeDisallowingMultipleInclusion(b), a);
    EXPECT_EQ(GetDefaultExecutionOrderFor(MarkedClass("HostOrderedChild", ordered)), 25);
}
