#include "Runtime/Platform/iOS/PlayerEngineServices.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"

#include <gtest/gtest.h>

namespace playerengineservicestests
{
ScriptClass* OrderedClass(const char* name)
{
    static std::map<std::string, ScriptClass*> made;
    ScriptClass*& klass = made[name];
    if (klass == nullptr)
        klass = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), name);
    return klass;
}
} // namespace playerengineservicestests

using namespace playerengineservicestests;

// The behaviours left at shutdown are torn down in the script host's execution order (equal
// orders in the order they were found), each once; a behaviour a tear-down destroyed is skipped.
TEST(PlayerShutdown, ScriptBehavioursAreTornDownInExecutionOrder)
{
    scripthosttest::ScriptHostScope host;
    MonoBehaviour* late = host.Add(OrderedClass("ShutdownLate"));
    MonoBehaviour* early = host.Add(OrderedClass("ShutdownEarly"));
    MonoBehaviour* middle = host.Add(OrderedClass("ShutdownMiddle"));
    late->GetScriptCache()->SetExecutionOrder(50);
    early->GetScriptCache()->SetExecutionOrder(-50);
    middle->GetScriptCache()->SetExecutionOrder(0);
    const int32_t ids[] = { early->GetInstanceID(), middle->GetInstanceID(), late->GetInstanceID() };
    std::vector<int32_t> ours;
    for (int32_t id : TearDownScriptBehavioursForShutdown())
        if (id == ids[0] || id == ids[1] || id == ids[2])
            ours.push_back(id);
    EXPECT_EQ(ours, (std::vector<int32_t>{ ids[0], ids[1], ids[2] }));
    for (const MonoBehaviour* behaviour : { early, middle, late })
        EXPECT_EQ(behaviour->GetInstance(), nullptr) << "the script instance is released";
}
