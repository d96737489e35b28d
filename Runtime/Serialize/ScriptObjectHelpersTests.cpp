/*
 * Checks that a behaviour's script type is asked from the installed loading hooks, and that a
 * newly made script object gets its reset and awake calls in a fixed order.
 */
#include "Runtime/Serialize/ScriptObjectHelpers.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/ScriptLoadingHooks.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// The overrides append to one string, so a single comparison checks both which calls arrived and
// in what order.
class ResetRecorder : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(ResetRecorder, NamedObject)
public:
    explicit ResetRecorder(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}
    void ResetToDefaults() override { m_Calls += "defaults;"; }
    void ResetFromContext() override { m_Calls += "context;"; }
    void AwakeAfterLoad(int32_t mode) override { m_Calls += "awake" + std::to_string(mode) + ";"; }
    std::string m_Calls;
};
ORVEX_DEFINE_OBJECT_CLASS(ResetRecorder)
void RegisterHelperClasses() { RegisterObjectClass<ResetRecorder>("ResetRecorder", 93401); }
ORVEX_TEST_CLASS_REGISTRATION(RegisterHelperClasses);

int32_t ScriptTypeFromHost(Object*) { return 1; }

TEST(ScriptObjectHelpers, ScriptTypeAndNewObjectReset)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    ResetRecorder* object = Object::Produce<ResetRecorder>();
    // This has to run before the hooks are set, because it expects the -1 given without them.
    EXPECT_EQ(-1, GetBehaviourScriptType(*object)) << "no script cache";
    ScriptLoadingHooks hooks;
    hooks.getBehaviourScriptType = &ScriptTypeFromHost;
    SetScriptLoadingHooks(hooks);
    EXPECT_EQ(1, GetBehaviourScriptType(*object));
    // Puts empty hooks back, so the fake script type does not leak into later tests.
    SetScriptLoadingHooks(ScriptLoadingHooks());
    EXPECT_EQ(nullptr, GetRequiredComponentsOfScriptClass(nullptr));

    // The flag decides about the awake call alone: both runs reset to defaults and then from
    // context, and true adds an awake with mode 4.
    ResetAndAwakeNewScriptObject(*object, true);
    EXPECT_EQ("defaults;context;awake4;", object->m_Calls);
    object->m_Calls.clear();
    ResetAndAwakeNewScriptObject(*object, false);
    EXPECT_EQ("defaults;context;", object->m_Calls);
    EXPECT_FALSE(IsListedInSceneObjectSearch(*object)) << "an asset is no scene object";
    Object::DestroyAndFree(object);
}
} // namespace
