/*
 * Checks adding components from script types, required components, lookup by script, tags from
 * script strings and delayed destruction, all against a running script host. Each test opens a
 * ScriptHostScope before it touches a class or an object. The extra script classes are registered
 * once and kept in function statics, so they outlast a single test. Whatever a test changes in
 * shared tables or manager slots it therefore puts back itself before it ends.
 */
#include "Runtime/Mono/ScriptComponentHelpers.h"

#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialize/ScriptObjectHelpers.h"

#include <gtest/gtest.h>

using namespace scripthosttest;

namespace scriptcomponenthelperstests
{
struct HelperClasses
{
    ScriptClass* single;    // carries SingleComponentOnly
    ScriptClass* singleSub; // derives from it
    ScriptClass* abstractOne;
};

// Registers the classes on the first call only. That call needs a running host, since it looks up
// the attribute class in the engine image, so callers open their ScriptHostScope first.
HelperClasses& Helpers()
{
    static HelperClasses h = [] {
        HelperClasses x{};
        ScriptClass* disallow = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "SingleComponentOnly");
        x.single = RegisterBehaviourClass(Classes(), "Single");
        // Only Single carries the attribute itself. SingleSub is registered without it and must be
        // refused because of its base class.
        x.single->attributes.push_back(disallow);
        AddRecordingMethod(x.single, "Awake");
        x.singleSub = RegisterBehaviourClass(Classes(), "SingleSub", x.single);
        x.abstractOne = RegisterBehaviourClass(Classes(), "AbstractOne");
        x.abstractOne->typeFlags |= kScriptTypeAttrAbstract;
        return x;
    }();
    return h;
}

// Reads the message from the script exception that the C++ error carries, as UTF-8 text that
// compares with a plain literal.
std::string MessageOf(const ScriptExceptionError& error)
{
    return ScriptStringToUtf8(error.GetException()->m_Message.Get());
}
} // namespace scriptcomponenthelperstests

using namespace scriptcomponenthelperstests;

TEST(ScriptComponentHelpers, AddingFromAScriptTypeFollowsTheScriptRules)
{
    ScriptHostScope host;
    HelperClasses& h = Helpers();
    GameObject* go = CreateGameObject("Holder", "Transform", nullptr);
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    LogCapture log;
    struct Case { ScriptClass* klass; bool added; const char* message; uint32_t mode; };
    // The order matters, because the cases run on one game object: the first Single is added and
    // stays, and the second Single and SingleSub are then refused because of it. Coroutine is a
    // known script class without a native type, so it gets as far as the name lookup.
    const Case cases[] = {
        { table.MonoBehaviour, false, "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.",
          kLogModeError },
        { ScriptGetCorlibClasses().int32, false, "AddComponent asking for invalid type", kLogModeScriptingWarning },
        { table.Coroutine, false, "AddComponent asking for \"Coroutine\" which is not a Orvex engine type.", kLogModeScriptingWarning },
        { h.single, true, nullptr, 0 },
        { h.single, false, "Can't add 'Single' to Holder because a 'Single' is already added to the game object!", kLogModeLog },
        { h.singleSub, false, "Can't add 'SingleSub' to Holder because a 'Single' is already added to the game object!", kLogModeLog },
        { h.abstractOne, false, "Can't add script behaviour AbstractOne. The script class can't be abstract!", kLogModeLog },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.klass->name);
        // Each case must find its message among its own entries; without this, a text logged by an
        // earlier case could satisfy it.
        log.Clear();
        Component* component = AddComponentFromScript(*go, ScriptClassGetTypeObject(c.klass));
        EXPECT_EQ(c.added, component != nullptr);
        if (c.message)
        {
            EXPECT_TRUE(log.Contains(c.message)) << (log.Entries().empty() ? "nothing logged" : log.Entries()[0].message);
            for (const CapturedLog& entry : log.Entries())
                if (entry.message.find(c.message) != std::string::npos)
                {
                    EXPECT_EQ(go->GetInstanceID(), entry.instanceID) << "the message names the game object asked";
                    // Only these three flags are compared, so an entry may carry others. Refusals
                    // by AddComponentFromScript itself are errors or warnings, while those that
                    // come back from AddComponent are plain log messages.
                    EXPECT_EQ(c.mode, entry.mode & (kLogModeError | kLogModeLog | kLogModeScriptingWarning));
                }
        }
        if (component)
        {
            MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(component);
            ASSERT_NE(nullptr, behaviour);
            EXPECT_EQ(c.klass, behaviour->GetClass());
            EXPECT_NE(0, behaviour->GetScriptReference()) << "bound through a script asset made for the class";
            // The add itself must have run Awake, exactly once, since no frame has passed.
            EXPECT_EQ(1u, CountOf(behaviour, "Awake"));
        }
    }
    // The forbidding class is a base of the present behaviour's class: the longer message.
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    // Reverses the order of the table above: the derived class is present and its base is asked
    // for. The present class and the one carrying the attribute now differ, so the message names
    // both.
    ASSERT_NE(nullptr, AddComponentFromScript(*other, ScriptClassGetTypeObject(h.singleSub)));
    log.Clear();
    EXPECT_EQ(nullptr, AddComponentFromScript(*other, ScriptClassGetTypeObject(h.single)));
    EXPECT_TRUE(log.Contains(
        "Can't add 'Single' to Other because a 'SingleSub' is already added to the game object!\nA GameObject can only contain one 'Single' component."));
    DestroyObjectHighLevel(go, true);
    DestroyObjectHighLevel(other, true);
}

// The loader's helper answers what the engine assembly's attribute helper says a class requires,
// and adding the class from a script brings the required behaviour along.
TEST(ScriptComponentHelpers, RequiredComponentsComeFromTheAttributeHelper)
{
    ScriptHostScope host;
    // Static, so that running the test again in one process doesn't register the classes twice.
    static ScriptClass* partner = RegisterBehaviourClass(Classes(), "Partner");
    static ScriptClass* needy = RegisterBehaviourClass(Classes(), "NeedsPartner");
    placeholders_detail::RequiredComponents()[needy] = { partner };
    // AddComponentFromScript makes a script asset only for the class it is asked for, not for the
    // ones that class requires, so Partner gets its asset here.
    if (FindMonoScriptForClass(host.Manager().GetScriptIDs(), partner) == nullptr)
        CreateMonoScriptForClass(partner);

    // The call hands over a reference, which Adopt releases at the end of the test.
    ScriptRef<ScriptArray> types = ScriptRef<ScriptArray>::Adopt(static_cast<ScriptArray*>(GetRequiredComponentsOfScriptClass(needy)));
    ASSERT_TRUE(types) << "the host answers the loader's helper";
    ASSERT_EQ(1u, ScriptArrayLength(types.Get()));
    EXPECT_EQ(partner, ScriptTypeObjectGetClass(types->At<ScriptObject*>(0)));
    // No requirements are reported as null, not as an empty array.
    EXPECT_EQ(nullptr, GetRequiredComponentsOfScriptClass(partner)) << "a class that requires nothing";

    GameObject* go = CreateGameObject("Needy", "Transform", nullptr);
    ASSERT_NE(nullptr, AddComponentFromScript(*go, ScriptClassGetTypeObject(needy)));
    std::vector<std::string> classes;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&go->GetComponentAtIndex(i)))
            classes.push_back(behaviour->GetClass() ? behaviour->GetClass()->name : "");
    // Partner stands first: a required component is added before the one that needs it.
    EXPECT_EQ((std::vector<std::string>{ "Partner", "NeedsPartner" }), classes);
    // The map is shared by the whole process, so an entry left here would change later tests.
    placeholders_detail::RequiredComponents().clear();
    DestroyObjectHighLevel(go, true);
}

TEST(ScriptComponentHelpers, FindComponentOfTypeOrScriptMatchesTheScriptClassAndItsDerivedClasses)
{
    ScriptHostScope host;
    HelperClasses& h = Helpers();
    GameObject* go = nullptr;
    // Stands before the SingleSub behaviour, so the lookups below must pass over it when its class
    // doesn't fit, and must return it when just any Behaviour is asked for.
    MonoBehaviour* plain = host.Add(Classes().plain, true, &go);
    Component* sub = AddComponentFromScript(*go, ScriptClassGetTypeObject(h.singleSub));
    ASSERT_NE(nullptr, sub);
    MonoManager& manager = host.Manager();
    // Adding SingleSub makes an asset for that class only, so the one for its base may have to be
    // made here. An existing one is used again.
    MonoScript* singleScript = FindMonoScriptForClass(manager.GetScriptIDs(), h.single);
    if (singleScript == nullptr)
        singleScript = CreateMonoScriptForClass(h.single);
    EXPECT_EQ(sub, FindComponentOfTypeOrScript(*go, MonoBehaviour::GetTypeStatic(), singleScript));
    // Null although two script behaviours are present: without a script there is no class to
    // match.
    EXPECT_EQ(nullptr, FindComponentOfTypeOrScript(*go, MonoBehaviour::GetTypeStatic(), nullptr));
    EXPECT_EQ(go->FindTransform(), FindComponentOfTypeOrScript(*go, Transform::GetTypeStatic(), nullptr));
    EXPECT_EQ(plain, FindComponentOfTypeOrScript(*go, Behaviour::GetTypeStatic(), nullptr));
}

TEST(ScriptComponentHelpers, TagsFromScriptStrings)
{
    ScriptHostScope host;
    // Stays null when a tag manager already exists, so the end of the test removes only one it
    // installed itself.
    TagManager* made = nullptr;
    if (GetTagManagerPtr() == nullptr)
    {
        made = Object::Produce<TagManager>();
        made->ResetToDefaults();
        SetGameManager(kTagManagerSlot, made);
    }
    // Compared with the manager's own answer, so the test doesn't depend on the tag's number.
    EXPECT_EQ(GetTagManager().StringToTag(core::string("Untagged")), ScriptStringToTag(ScriptStringNew("Untagged").Get()));
    struct Case { const char* name; const char* className; const char* message; };
    const Case cases[] = {
        { nullptr, "NullReferenceException", "Tag: tag name is null." },
        { "NoSuchTag", "OrvexException", "Tag: NoSuchTag is not defined." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        try
        {
            // The temporary reference lives until the whole statement ends, so the string outlasts
            // the call.
            ScriptStringToTag(c.name ? ScriptStringNew(c.name).Get() : nullptr);
            ADD_FAILURE() << "no exception";
        }
        catch (const ScriptExceptionError& error)
        {
            EXPECT_EQ(c.className, error.GetException()->m_Class->name);
            EXPECT_EQ(c.message, MessageOf(error));
        }
    }
    if (made != nullptr)
    {
        // The slot is emptied before the object is freed, so it never points to freed memory.
        SetGameManager(kTagManagerSlot, nullptr);
        Object::DestroyAndFree(made);
    }
}

TEST(ScriptComponentHelpers, DelayedDestructionWaitsForItsTime)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    // Kept because b may not be used once the object is gone; the ID can still be looked up and
    // then gives null.
    const int32_t id = b->GetInstanceID();
    DestroyObjectDelayed(b, 0.3f);
    // Two frames of 0.125 s make 0.25 s, short of the 0.3 s delay. The next two bring it to 0.5 s,
    // by which time the object must be gone.
    host.Frames(2, 0.125);
    EXPECT_NE(nullptr, Object::IDToPointer(id));
    host.Frames(2, 0.125);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}
