// The registry as script-side wrappers meet it, and the shared conversions.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Animation/Director/PlayableHandle.h"

using namespace bindingstest;

// Each name is checked twice: it must resolve, and it must give the same address as a direct
// lookup of the name cut at its first parenthesis. So the test fails when a binding is gone, and
// also when the parameter list leads to another function than the bare name does.
TEST(EngineBindings, EveryClassRegistersItsCallsByFullName)
{
    BindingsScope host;
    // One name per class, each as a wrapper resolves it: with its parameter list, which falls
    // back to the bare name the binding registered.
    const char* const names[] = {
        "OrvexEngine.Object::Destroy(OrvexEngine.Object,System.Single)",
        "OrvexEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",
        "OrvexEngine.Component::get_transform()",
        "OrvexEngine.ScriptableObject::CreateInstance(System.String)",
        "OrvexEngine.Transform::GetChild(System.Int32)",
        "OrvexEngine.RectTransform::INTERNAL_get_rect(OrvexEngine.Rect&)",
        "OrvexEngine.DebugLogHandler::Internal_Log(OrvexEngine.LogType,System.String,OrvexEngine.Object)",
        "OrvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,System.String,System.String)",
        "OrvexEngine.PlayerPrefs::TrySetSetString(System.String,System.String)",
        "OrvexEngine.Resources::Load(System.String,System.Type)",
        "OrvexEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,System.Boolean,System.Boolean)",
        "OrvexEngine.Input::GetKeyInt(OrvexEngine.KeyCode)",
        "OrvexEngine.Screen::get_width()",
        "OrvexEngine.TouchScreenKeyboard::get_text()",
        "OrvexEngine.Time::get_deltaTime()",
        "OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)",
        "OrvexEngine.Mathf::PerlinNoise(System.Single,System.Single)",
        "OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)",
        "OrvexEngine.AnimationCurve::Evaluate(System.Single)",
        "OrvexEngine.Gradient::Init()",
        "OrvexEngine.RectOffset::get_left()",
        "OrvexEngine.JsonUtility::FromJson(System.String,System.Type)",
        "OrvexEngine.Experimental.Director.PlayableHandle::INTERNAL_CALL_IsValidInternal(OrvexEngine.Experimental.Director.PlayableHandle&)",
    };
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_NE(nullptr, ResolveInternalCall(name));
        // Keeps the characters before the parenthesis, so "OrvexEngine.Time::get_deltaTime()"
        // becomes "OrvexEngine.Time::get_deltaTime". Each name in the table therefore needs its
        // parameter list, even an empty one.
        const std::string bare(name, std::string(name).find('('));
        EXPECT_EQ(ResolveInternalCall(name), ScriptLookupInternalCall(bare.c_str()));
    }
    // A known class with an unknown method must give null. This shows that the lookup compares the
    // whole name and that the non-null checks above can fail.
    EXPECT_EQ(nullptr, ResolveInternalCall("OrvexEngine.Transform::NoSuchCall(System.Int32)"));

    // Registering again (a second start-up) adds no second set of thunks.
    const size_t thunks = GetInternalCallRegistrationThunkCount();
    RegisterEngineBindings();
    EXPECT_EQ(thunks, GetInternalCallRegistrationThunkCount());
}

// Goes there and back: from the engine object to its managed object, then from that to the native
// pointer, which must be the one it started from. A wrapper of the right class that is tied to a
// different object fails the second check.
TEST(EngineBindings, EngineObjectsGetManagedObjectsOfTheirClasses)
{
    BindingsScope host;
    GameObject* go = host.Make("Wrapped");
    struct Case { Object* object; const char* className; };
    const Case cases[] = { { go, "GameObject" }, { go->FindTransform(), "Transform" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        ScriptObject* managed = Managed(c.object);
        // An ASSERT, since the next line reads the class through this pointer.
        ASSERT_NE(nullptr, managed);
        EXPECT_EQ(EngineClass(c.className), managed->GetClass());
        EXPECT_EQ(c.object, OptionalNative(managed));
    }
}

// Fills a list with 4, 5, 6 over items arrays of different lengths. Four slots are enough, so the
// array stays and its last slot still holds 99; three slots fit exactly; with no array set, one of
// length 3 must appear. The size must be 3 in every row.
TEST(BindingsCommon, ValueListsKeepOrReplaceTheirItems)
{
    BindingsScope host;
    ScriptClass* int32 = ScriptGetCorlibClasses().int32;
    ScriptClass* listClass = ScriptClassInflate(ScriptGetCorlibClasses().list, { int32 });
    const int32_t values[3] = { 4, 5, 6 };
    // The untouched value is compared only when the expected length is above 3, so the 0 in the
    // last two rows is never read.
    struct Case { size_t itemsLength; size_t expectedLength; int32_t untouched; };
    const Case cases[] = { { 4, 4, 99 }, { 3, 3, 0 }, { 0, 3, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.itemsLength);
        ScriptRef<ScriptObject> object = ScriptObjectNew(listClass);
        ScriptList* list = static_cast<ScriptList*>(object.Get());
        // Length 0 leaves the items field as the new object has it, instead of storing an array of
        // no elements.
        if (c.itemsLength != 0)
        {
            list->m_Items = ScriptArrayNew(int32, c.itemsLength);
            for (size_t i = 0; i < c.itemsLength; ++i)
                list->m_Items->At<int32_t>(i) = 99;
        }
        FillScriptingList(list, int32, values, 3);
        EXPECT_EQ(3, list->m_Size);
        // One fill counts as one change to the list, however many values it writes.
        EXPECT_EQ(1, list->m_Version);
        // An ASSERT, because the element reads below rely on the array being this long.
        ASSERT_EQ(c.expectedLength, ScriptArrayLength(list->m_Items.Get()));
        EXPECT_EQ(6, list->m_Items->At<int32_t>(2));
        if (c.expectedLength > 3)
        {
            EXPECT_EQ(c.untouched, list->m_Items->At<int32_t>(3)); // past the count: old contents
        }

        dynamic_array<int32_t> view = ScriptingListView<int32_t>(list);
        ASSERT_EQ(3u, view.size());
        // The view must point at the list's own elements, so it is usable only as long as that
        // items array is.
        EXPECT_EQ(reinterpret_cast<int32_t*>(list->m_Items->Elements()), view.data()); // no copy
    }
    // A null list gives an empty view and does not raise.
    EXPECT_EQ(0u, ScriptingListView<int32_t>(nullptr).size());
}

// A list whose size disagrees with its items array is viewed only as far as the array goes.
TEST(BindingsCommon, ListViewsStayInsideTheItems)
{
    BindingsScope host;
    ScriptClass* int32 = ScriptGetCorlibClasses().int32;
    ScriptClass* listClass = ScriptClassInflate(ScriptGetCorlibClasses().list, { int32 });
    struct Case { int32_t size; size_t itemsLength; size_t expected; };
    // Size 2 of 4 gives 2, and size 9 is cut to the 4 elements that exist. Size -1 gives 0, where
    // a plain conversion to size_t would give a huge count. Size 3 without an items array gives 0
    // as well.
    const Case cases[] = { { 2, 4, 2 }, { 9, 4, 4 }, { -1, 4, 0 }, { 3, 0, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        ScriptRef<ScriptObject> object = ScriptObjectNew(listClass);
        ScriptList* list = static_cast<ScriptList*>(object.Get());
        if (c.itemsLength != 0)
            list->m_Items = ScriptArrayNew(int32, c.itemsLength);
        list->m_Size = c.size;
        const dynamic_array<int32_t> view = ScriptingListView<int32_t>(list);
        EXPECT_EQ(c.expected, view.size());
    }
}

// The two rows with a null node show the order: version 0 raises ArgumentException before the node
// matters, while version 1 gets past that check and raises ArgumentNullException. A version that
// differs from the node's, 2 against 3, raises InvalidOperationException.
TEST(BindingsCommon, PlayableHandlesAreCheckedInOrder)
{
    HandleSlot node;
    node.version = 3;
    // A null class name means that no exception is expected. A null message means that the text is
    // not compared, only the class.
    struct Case { ScriptPlayableHandle handle; const char* className; const char* message; };
    const Case cases[] = {
        { { &node, 3 }, nullptr, nullptr },
        { { &node, 0 }, "System.ArgumentException",
          "The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method" },
        { { nullptr, 0 }, "System.ArgumentException", nullptr }, // version 0 before the node is looked at
        { { &node, 2 }, "System.InvalidOperationException", "The playable passed as an argument is invalid. It may have been deleted." },
        { { nullptr, 1 }, "System.ArgumentNullException", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handle.version);
        const Raised r = Catch([&] { ValidatePlayableHandleArgument(&c.handle, false); });
        EXPECT_EQ(c.className != nullptr, r.raised);
        if (c.className != nullptr)
        {
            EXPECT_EQ(c.className, r.className);
        }
        if (c.message != nullptr)
        {
            EXPECT_EQ(c.message, r.message);
        }
        // Both functions must agree: a handle is valid exactly where the validation does not
        // raise. This call is outside Catch and also gets the null nodes, so it has to answer
        // without raising.
        EXPECT_EQ(c.className == nullptr, IsPlayableHandleValid(c.handle));
    }
}

// The RectOffset object is made without a native record. It must be treated just as a null object
// is, and the caller's text must become the exception's message word for word.
TEST(BindingsCommon, HandleClassesWithoutTheirRecordRaiseTheirText)
{
    BindingsScope host;
    ScriptRef<ScriptObject> object = ScriptObjectNew(EngineClass("RectOffset"));
    struct Case { ScriptObject* object; const char* text; };
    const Case cases[] = { { object.Get(), "GetRef" }, { nullptr, "GetRef" }, { object.Get(), "WWW class has already been disposed." } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The pointee type plays no part here, since each row must raise before a pointer is
        // returned.
        const Raised r = Catch([&] { RequireNativePointer<int>(c.object, c.text); });
        EXPECT_EQ("System.NullReferenceException", r.className);
        EXPECT_EQ(c.text, r.message);
    }
}
