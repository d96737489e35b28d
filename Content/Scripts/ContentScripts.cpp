#include "Content/Scripts/ContentScripts.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptHost.h"

namespace contentscripts_detail
{
int32_t s_FramesCounted = 0;

// A behaviour that counts its updates and logs each one: the visible sign that the scene was
// loaded, its script bound and the player loop is running.
struct FrameCounter : ScriptingEngineObject
{
    int32_t frames;

    void Update()
    {
        ++frames;
        ++s_FramesCounted;
        LogString(FormatString("FrameCounter: frame %d", frames).c_str());
    }
};
} // namespace contentscripts_detail

void RegisterContentScriptClasses()
{
    using contentscripts_detail::FrameCounter;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, kFrameCounterNamespace, kFrameCounterClassName) != nullptr)
        return;
    ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
    ScriptClass* klass = ScriptRegisterClass(image, kFrameCounterNamespace, kFrameCounterClassName, monoBehaviour, 0);
    ScriptBindNativeClass<FrameCounter>(klass);
    ScriptAddVoidMethod<FrameCounter, &FrameCounter::Update>(klass, "Update");
}

int32_t GetContentFramesCounted() { return contentscripts_detail::s_FramesCounted; }
