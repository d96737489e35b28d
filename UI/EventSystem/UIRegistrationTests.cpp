// The native classes this test program's scenes use, registered with the object model once (the
// player registers the same at start-up), and the checks of the UI's own script classes.
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Settings/Settings.h"
#include "UI/Testing/UITestSupport.h"

namespace uiregistrationtests
{
void RegisterUITestClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterMonoTypes();
    RegisterSettingsClasses();
}
} // namespace uiregistrationtests

using uiregistrationtests::RegisterUITestClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterUITestClasses);

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

namespace uiregistrationtests
{
namespace api = OrvexEngine;
namespace es = OrvexEngine::EventSystems;

::MonoBehaviour* NativeOf(api::Component* component) { return static_cast<::MonoBehaviour*>(GetNativeObjectOfWrapper(component)); }
} // namespace uiregistrationtests

// Stored data written by older versions of the components, whose fields had other names, loads
// into the current fields.
TEST(UIRegistration, DataStoredUnderTheFormerFieldNamesLoads)
{
    using namespace uiregistrationtests;
    uitest::UIScope scope;
    // Made once, outside the cases, because the first case stores a reference to it and later
    // expects the loaded component to lead back to this same object.
    ScriptRef<api::GameObject> selectable = scope.MakeObject("Selectable");
    struct Case
    {
        const char* current;
        const char* former;
        std::function<ScriptRef<api::Component>(api::GameObject*)> write; // adds the component with a non-default value
        std::function<bool(api::Component*)> loaded;                      // the value arrived
    };
    // Each case pairs a writer with a check of the same value. The loop stores the written
    // component, relabels the field with its former name and loads the result into a fresh
    // component.
    const Case cases[] = {
        { "m_FirstSelected", "m_Selected",
          [&](api::GameObject* go) {
              ScriptRef<es::EventSystem> system = go->AddComponent<es::EventSystem>();
              system->set_firstSelectedGameObject(selectable.Get());
              return ScriptRef<api::Component>(system.Get());
          },
          [&](api::Component* c) { return static_cast<es::EventSystem*>(c)->get_firstSelectedGameObject().Get() == selectable.Get(); } },
        { "m_ForceModuleActive", "m_AllowActivationOnMobileDevice",
          [](api::GameObject* go) {
              ScriptRef<es::StandaloneInputModule> module = go->AddComponent<es::StandaloneInputModule>();
              module->set_forceModuleActive(true);
              return ScriptRef<api::Component>(module.Get());
          },
          [](api::Component* c) { return static_cast<es::StandaloneInputModule*>(c)->get_forceModuleActive(); } },
        { "m_ForceModuleActive", "m_AllowActivationOnStandalone",
          [](api::GameObject* go) {
              // This case shares its current field name with the one before but has another former
              // name and module class, so both old names must lead to m_ForceModuleActive.
              ScriptRef<es::TouchInputModule> module = go->AddComponent<es::TouchInputModule>();
              module->set_forceModuleActive(true);
              return ScriptRef<api::Component>(module.Get());
          },
          [](api::Component* c) { return static_cast<es::TouchInputModule*>(c)->get_forceModuleActive(); } },
        { "m_Delegates", "delegates",
          [](api::GameObject* go) {
              ScriptRef<es::EventTrigger> trigger = go->AddComponent<es::EventTrigger>();
              ScriptRef<es::EventTriggerEntry> entry = es::EventTriggerEntry::New();
              entry->eventID = es::EventTriggerType::Drop;
              api::ListAdd(trigger->get_triggers().Get(), entry.Get());
              return ScriptRef<api::Component>(trigger.Get());
          },
          [](api::Component* c) {
              // Reads the field directly and tests for null and the count before taking element 0,
              // so a list that did not load fails the case instead of being indexed.
              ScriptList* entries = static_cast<es::EventTrigger*>(c)->m_Delegates.Get();
              return entries != nullptr && api::ListCount(entries) == 1 &&
                     static_cast<es::EventTriggerEntry*>(api::ListAt(entries, 0))->eventID == es::EventTriggerType::Drop;
          } },
    };
    LogCapture quiet; // modules without an event system say so
    for (const Case& c : cases)
    {
        // Names the case in failure messages, since all cases run through the same assertions.
        SCOPED_TRACE(c.former);
        ScriptRef<api::Component> source = c.write(scope.MakeObject("Source").Get());
        TypeTree tree;
        // The tree describes the bytes written below, so both must come from the same object with
        // the same flag; the read at the end passes that flag too.
        GenerateTypeTree(*NativeOf(source.Get()), tree, kSkipOwnerReference);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*NativeOf(source.Get()), data, kSkipOwnerReference));
        size_t renamed = 0;
        // Only the name in the tree changes. The bytes, types and field order stay as written,
        // which makes the data look as if it had been stored under the former name.
        for (size_t i = 0; i < tree.Nodes().size(); ++i)
        {
            TypeTreeNode& node = tree.NodeAt(i);
            if (std::strcmp(tree.GetString(node.m_NameStrOffset), c.current) == 0)
            {
                tree.SetNodeString(node.m_NameStrOffset, c.former);
                ++renamed;
            }
        }
        // With 0 matches the data would still carry the current name and load without using the
        // rename at all; with 2 or more, some other field would have been relabelled too. A
        // failure here ends the whole test, not just this case.
        ASSERT_EQ(1u, renamed);

        ScriptRef<api::GameObject> target = scope.MakeObject("Target");
        // The class is taken from the source object, so the loop needs no knowledge of the
        // component types. The new component sits on its own game object and shares nothing with
        // the source.
        ScriptRef<api::Component> loaded = target->AddComponent(ScriptClassGetTypeObject(source->m_Class));
        // Without this check a default that already equals the expected value would let the case
        // pass even if nothing had loaded.
        ASSERT_FALSE(c.loaded(loaded.Get())) << "a new component starts from the default";
        MemoryCacheReader reader(data);
        // The reader gets the relabelled tree and the full range of bytes, from 0 to data.size(),
        // so the field can only arrive through its registered former name.
        ReadObjectSafe(*NativeOf(loaded.Get()), tree, reader, 0, data.size(), kSkipOwnerReference);
        // Not fatal, unlike the checks above, so one rename that fails to load does not hide the
        // results of the remaining cases.
        EXPECT_TRUE(c.loaded(loaded.Get()));
    }
}
