/*
 * Checks internal-call registration, name lookups and the class tables against a script host that
 * each test raises with ScriptHostScope. The callback lists, the thunks and the registered classes
 * are shared by the whole process and outlast a single test. The tests therefore compare counts
 * before and after a step, or ask what is registered at that moment, rather than assume an empty
 * start. Where log output matters, a LogCapture is made just before the lookups under test.
 */
#include "Runtime/Mono/ScriptingClassTables.h"

#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace scripthosttest;

namespace scriptingclasstablestests
{
// The host's classes and the player loop's they stand on (Behaviour among them).
void RegisterScriptHostTestClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterMonoTypes();
}

// The callbacks are plain function pointers without user data, so the count has to live outside
// the test body.
int s_Builds = 0;
void CountingBuild() { ++s_Builds; }
// Does nothing, but gives the clear list a real function to hold; a null one would be skipped.
void CountingClear() {}
} // namespace scriptingclasstablestests

using namespace scriptingclasstablestests;
ORVEX_TEST_CLASS_REGISTRATION(RegisterScriptHostTestClasses);

TEST(ScriptingClassTables, RegisteringABuildFunctionTwiceKeepsOneEntry)
{
    ScriptHostScope host;
    ScriptingClassCallbackLists& lists = GetScriptingClassCallbackLists();
    // Taken once the host is up, so entries made by the host or by earlier tests do not affect the
    // comparison.
    const uint32_t before = lists.build.GetCount();
    RegisterScriptingClassCallbacks(&CountingBuild, &CountingClear);
    RegisterScriptingClassCallbacks(&CountingBuild, &CountingClear);
    // The second registration finds both functions already listed: a list of 3 grows to 4, not to
    // 5.
    EXPECT_EQ(before + 1, lists.build.GetCount());
    // Reset here so that only the calls made by the load below are counted. A doubled entry would
    // show up as 2.
    s_Builds = 0;
    host.Manager().AwakeAfterLoad(0);
    EXPECT_EQ(1, s_Builds) << "every script domain load builds each table once";
}

// The script domain's end clears every registered table; the next load builds them again, and
// the animation table's first use after the end builds a fresh one.
TEST(ScriptingClassTables, TheDomainsEndClearsTheTablesAndTheNextLoadBuildsThemAgain)
{
    {
        // The inner block ends this host, and with it the script domain, before the checks that
        // follow.
        ScriptHostScope host;
        host.Manager().AwakeAfterLoad(0);
        EXPECT_TRUE(HasEngineScriptClassTable());
        (void)GetAnimationScriptClassTable();
    }
    // HasEngineScriptClassTable is used because the getter would build the missing table itself
    // and hide the clear.
    EXPECT_FALSE(HasEngineScriptClassTable()) << "the domain's end cleared the engine's table";
    ScriptHostScope host;
    host.Manager().AwakeAfterLoad(0);
    EXPECT_TRUE(HasEngineScriptClassTable());
    // The getter call in the first block already registered the animation pair. Whether the table
    // was rebuilt by the load or is built by the next call, the count must stay the same.
    const uint32_t clears = GetScriptingClassCallbackLists().clear.GetCount();
    (void)GetAnimationScriptClassTable();
    EXPECT_EQ(clears, GetScriptingClassCallbackLists().clear.GetCount()) << "the pair stays in the lists once";
}

TEST(ScriptingClassTables, InternalCallsResolveByTheNameWithoutParameters)
{
    // Only the address matters; it stands for a native function and is not called. It is static
    // because the registration outlives this test.
    static int animatorState;
    RegisterInternalCall("OrvexEngine.Animator::GetCurrentAnimatorStateInfo", &animatorState);
    // The first case is found once its parameter list is cut off, the second matches as given, and
    // the third is registered in neither form.
    struct Case { const char* name; const void* expected; };
    const Case cases[] = {
        { "OrvexEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)", &animatorState },
        { "OrvexEngine.Animator::GetCurrentAnimatorStateInfo", &animatorState },
        { "OrvexEngine.Animator::GetNextAnimatorStateInfo(System.Int32)", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, ResolveInternalCall(c.name));
    }
    // The host's own calls are entered when the runtime starts.
    ScriptHostScope host;
    // Nothing in this test registers these two names, so finding them shows that the host's start
    // did. One is asked for with a parameter list, the other without.
    EXPECT_NE(nullptr, ResolveInternalCall("OrvexEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)"));
    EXPECT_NE(nullptr, ResolveInternalCall("OrvexEngine.MonoBehaviour::get_useGUILayout"));
}

namespace scriptingclasstablestests
{
// The address of s_LateCall serves as the registered function, and s_LateThunkRuns counts how
// often the thunk ran.
int s_LateCall = 0, s_LateThunkRuns = 0;
// May run repeatedly: registering the same name again replaces the entry with the same address.
void LateThunk()
{
    ++s_LateThunkRuns;
    RegisterInternalCall("OrvexEngine.ScriptingClassTablesProbe::LateCall", &s_LateCall);
}
} // namespace scriptingclasstablestests

// The player starts the script runtime before its object model initialises the classes, and the
// host's behaviour class adds its calls (coroutines, invokes) from its class initialisation: a
// thunk added once the runtime has entered the calls must still enter its own, or every script's
// StartCoroutine fails with a missing method.
TEST(ScriptingClassTables, AThunkAddedAfterTheRuntimeStartedEntersItsCallsAtOnce)
{
    // The host has to come first. Before the calls are entered, adding the thunk would only queue
    // it, and the count below would stay 0.
    ScriptHostScope host;
    s_LateThunkRuns = 0;
    AddInternalCallRegistrationThunk(&LateThunk);
    EXPECT_EQ(1, s_LateThunkRuns);
    EXPECT_EQ(&s_LateCall, ResolveInternalCall("OrvexEngine.ScriptingClassTablesProbe::LateCall"));
    // The next start enters it again with all the others.
    RegisterAllInternalCalls();
    // One run came from adding the thunk and one from RegisterAllInternalCalls, which still finds
    // it in the vector.
    EXPECT_EQ(2, s_LateThunkRuns);
}

TEST(ScriptingClassTables, OptionalRowsThatAreAbsentStayNullSilently)
{
    ScriptHostScope host;
    LogCapture log;
    // Called directly so that every lookup runs while the log is captured; the getter does no
    // lookups when a table already exists. The reference is taken afterwards because a rebuild
    // frees the previous table.
    BuildEngineScriptClassTable();
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    EXPECT_TRUE(log.Entries().empty()) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    EXPECT_EQ(nullptr, table.AndroidJNIHelper);
    // Present only when a test of this program registered it.
    EXPECT_EQ(ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "WWW"), table.WWW);
    EXPECT_NE(nullptr, table.MonoBehaviour);
    EXPECT_NE(nullptr, table.SetupCoroutine_InvokeMoveNext);
    // The count is the struct's size divided by the size of a pointer, as each .def row declares
    // one pointer. Adding or removing a row means changing this number.
    EXPECT_EQ(161, int(kEngineScriptClassTableRowCount));
}

TEST(ScriptingClassTables, MissingRequiredRowsLogTheirLookup)
{
    ScriptHostScope host;
    LogCapture log;
    EXPECT_EQ(nullptr, FindRequiredScriptingClass("OrvexEngine.dll", "OrvexEngine", "NoSuchClass"));
    EXPECT_TRUE(log.Contains("Unable to find type [OrvexEngine.dll]OrvexEngine.NoSuchClass"));
    // MonoBehaviour itself exists, so this lookup fails at the method and not at the class.
    EXPECT_EQ(nullptr, FindRequiredScriptingMethod("OrvexEngine.dll", "OrvexEngine", "MonoBehaviour", "NoSuchMethod"));
    EXPECT_TRUE(log.Contains("Unable to find method NoSuchMethod in [OrvexEngine.dll]OrvexEngine.MonoBehaviour"));
}

TEST(ScriptingClassTables, NestedClassesAreFoundPartByPart)
{
    ScriptHostScope host;
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    ScriptClass* outer = ScriptClassFromName(image, "Game", "TableView");
    // Registered classes stay for the life of the process, so a repeated run in the same process
    // uses the existing ones.
    if (outer == nullptr)
    {
        outer = ScriptRegisterClass(image, "Game", "TableView", nullptr, 16);
        // Nested classes are registered without a namespace and with their enclosing class as the
        // last argument, so they are reached through that class.
        ScriptClass* cell = ScriptRegisterClass(image, nullptr, "Cell", nullptr, 16, outer);
        ScriptRegisterClass(image, nullptr, "Badge", nullptr, 16, cell);
    }
    struct Case { const char* name; bool found; };
    // "TableView/Cell/Badge" needs three lookups, one per part. "Cell" alone is not found because
    // it belongs to TableView and not directly to the "Game" namespace.
    const Case cases[] = { { "TableView", true }, { "TableView/Cell", true }, { "TableView/Cell/Badge", true },
                           { "TableView/Missing", false }, { "TableView/Cell/Missing", false }, { "Cell", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptClass* klass = FindScriptingClass("Assembly-CSharp.dll", "Game", c.name);
        EXPECT_EQ(c.found, klass != nullptr);
        // For a nested name the result must be the last part: "TableView/Cell/Badge" has to give
        // "Badge", not one of the classes enclosing it.
        if (klass && std::strchr(c.name, '/'))
        {
            EXPECT_EQ(std::string(std::strrchr(c.name, '/') + 1), klass->name);
        }
    }
}

TEST(ScriptingClassTables, TheAnimationTableIsBuiltOnFirstUseFromWhatIsRegistered)
{
    ScriptHostScope host;
    // Drops any table that already exists. Otherwise the getter below would return it without a
    // single lookup, and the captured log would stay empty.
    ClearAnimationScriptClassTable();
    ScriptImage* engine = GetEngineScriptImage();
    // The classes stay registered for the tests after this one: each with the base the
    // animation tests' stand-ins give it, so that a state machine behaviour made later still
    // derives from ScriptableObject whichever test registered the class first.
    auto ensure = [engine](const char* nameSpace, const char* name, ScriptClass* parent, int32_t size) {
        // An existing class is returned as it is; the parent and size arguments count only for a
        // new registration.
        if (ScriptClass* existing = ScriptClassFromName(engine, nameSpace, name))
            return existing;
        return ScriptRegisterClass(engine, nameSpace, name, parent, size);
    };
    const char* const kDirector = "OrvexEngine.Experimental.Director";
    ScriptClass* behaviour = ensure("OrvexEngine", "StateMachineBehaviour", ScriptClassFromName(engine, "OrvexEngine", "ScriptableObject"), 24);
    ScriptClass* playable = ensure(kDirector, "Playable", nullptr, 32);
    // The inner call runs first, so AnimationPlayable exists before the class that derives from it
    // is registered.
    ScriptClass* clipPlayable = ensure(kDirector, "AnimationClipPlayable", ensure(kDirector, "AnimationPlayable", playable, 32), 32);
    LogCapture log;
    const AnimationScriptClassTable& table = GetAnimationScriptClassTable();
    EXPECT_EQ(behaviour, table.StateMachineBehaviour);
    EXPECT_EQ(clipPlayable, table.AnimationClipPlayable);
    // Every row in order: a missing class is null, and only the optional rows 1-4 miss silently.
    struct Row
    {
        // Holds the field's address rather than its value, so that both its position in the table
        // and its content can be checked.
        ScriptClass* const* slot;
        const char* nameSpace;
        const char* name;
        // True for a required row, whose absence has to be logged.
        bool logged;
    };
    const char* const kEngine = "OrvexEngine";
    const char* const kPlayables = "OrvexEngine.Experimental.Director";
    const Row rows[] = {
        { &table.AnimationEvent, kEngine, "AnimationEvent", true },
        { &table.AnimationState, kEngine, "AnimationState", false },
        { &table.Animator, kEngine, "Animator", false },
        { &table.AnimatorClipInfo, kEngine, "AnimatorClipInfo", false },
        { &table.AnimatorControllerParameter, kEngine, "AnimatorControllerParameter", false },
        { &table.AnimatorStateInfo, kEngine, "AnimatorStateInfo", true },
        { &table.AnimatorTransitionInfo, kEngine, "AnimatorTransitionInfo", true },
        { &table.AnimationClipPlayable, kPlayables, "AnimationClipPlayable", true },
        { &table.AnimationLayerMixerPlayable, kPlayables, "AnimationLayerMixerPlayable", true },
        { &table.AnimationMixerPlayable, kPlayables, "AnimationMixerPlayable", true },
        { &table.AnimationOffsetPlayable, kPlayables, "AnimationOffsetPlayable", true },
        { &table.AnimationPlayable, kPlayables, "AnimationPlayable", true },
        { &table.AnimatorControllerPlayable, kPlayables, "AnimatorControllerPlayable", true },
        { &table.HumanBone, kEngine, "HumanBone", true },
        { &table.SharedBetweenAnimatorsAttribute, kEngine, "SharedBetweenAnimatorsAttribute", true },
        { &table.SkeletonBone, kEngine, "SkeletonBone", true },
        { &table.StateMachineBehaviour, kEngine, "StateMachineBehaviour", true },
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == 17, "every row");
    for (size_t i = 0; i < 17; ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // Views the table as an array of 17 handles. AnimatorStateInfo is row 5, for example, and
        // must lie 40 bytes from the start, with 8 bytes to a handle.
        EXPECT_EQ(reinterpret_cast<ScriptClass* const*>(&table) + i, row.slot) << "the table's order";
        ScriptClass* registered = ScriptClassFromName(engine, row.nameSpace, row.name);
        // Covers both outcomes: a registered class must be the same handle, and an absent one must
        // be null on both sides.
        EXPECT_EQ(registered, *row.slot);
        const std::string message = std::string("Unable to find type [OrvexEngine.dll]") + row.nameSpace + "." + row.name;
        // Counts whole messages because a substring search would mislead: the text for
        // "OrvexEngine.Animator" is also the beginning of the one for
        // "OrvexEngine.AnimatorStateInfo".
        size_t exact = 0;
        for (const CapturedLog& entry : log.Entries())
            exact += entry.message == message ? 1u : 0u;
        // Exactly one message is expected when a required class is absent, and none when the class
        // is registered or its row is optional.
        EXPECT_EQ(exact, registered == nullptr && row.logged ? 1u : 0u);
    }
    EXPECT_EQ(&table, &GetAnimationScriptClassTable()) << "built once";
    // A new script domain runs the build list again, which now holds the table's build.
    const size_t builds = GetScriptingClassCallbackLists().build.GetCount();
    // The table exists by now, so this call must leave the build list as it was.
    GetAnimationScriptClassTable();
    EXPECT_EQ(builds, GetScriptingClassCallbackLists().build.GetCount());
    // Looks for the build function itself, since an unchanged count alone would not show that it
    // was ever registered.
    bool listed = false;
    for (uint32_t i = 0; i < GetScriptingClassCallbackLists().build.GetCount(); ++i)
        listed = listed || GetScriptingClassCallbackLists().build.GetEntry(i).function ==
                               reinterpret_cast<CallbackListBase::GenericFunction>(&BuildAnimationScriptClassTable);
    EXPECT_TRUE(listed);
}

TEST(ScriptingClassTables, AClipInfoBecomesItsClipsInstanceIDAndWeight)
{
    ScriptHostScope host;
    // Game objects can stand in for clips because the conversion asks only whether the ID still
    // resolves to an object.
    GameObject* clip = CreateGameObject("Clip", nullptr);
    GameObject* deleted = CreateGameObject("Deleted", nullptr);
    // Read before the object is destroyed, as it cannot be asked for its ID afterwards.
    const int32_t deletedID = deleted->GetInstanceID();
    DestroyObjectHighLevel(deleted, true);
    struct Case
    {
        int32_t clip;
        float weight;
        int32_t expectedID;
    };
    // A live object keeps its ID, while ID 0 and the ID of a destroyed object both become 0. The
    // weights differ so that a mixed-up value would show.
    const Case kCases[] = { { clip->GetInstanceID(), 0.25f, clip->GetInstanceID() }, { 0, 1.0f, 0 }, { deletedID, 0.5f, 0 } };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.clip);
        const ScriptingAnimatorClipInfo managed = AnimatorClipInfoToScripting(NativeAnimatorClipInfo{ c.clip, c.weight });
        EXPECT_EQ(c.expectedID, managed.clipInstanceID);
        EXPECT_EQ(c.weight, managed.weight); // kept for a deleted clip too
    }
    DestroyObjectHighLevel(clip, true);
}
