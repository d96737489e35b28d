#include "Content/Scripts/ContentStageSupport.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "ScriptApi/Core/Object.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/Graphics/GraphicRaycaster.h"

ScriptRef<OrvexEngine::GameObject> PrepareStageCanvas(const char* canvasName, const char* stageName)
{
    namespace api = OrvexEngine;
    ScriptRef<api::GameObject> canvas = api::GameObject::Find(ScriptStringNew(canvasName).Get());
    if (api::Object::CompareObjects(canvas.Get(), nullptr))
    {
        ErrorString(FormatString("%s: no canvas named \"%s\"", stageName, canvasName).c_str());
        return ScriptRef<api::GameObject>();
    }
    canvas->AddComponent<api::UI::GraphicRaycaster>();
    // One event system serves every canvas of the scene: a second stage uses the first's.
    if (!api::Object::CompareObjects(api::EventSystems::EventSystem::get_current().Get(), nullptr))
        return canvas;
    ScriptRef<api::GameObject> events = api::GameObject::New(ScriptStringNew("EventSystem").Get());
    events->AddComponent<api::EventSystems::EventSystem>();
    events->AddComponent<api::EventSystems::StandaloneInputModule>();
    return canvas;
}
