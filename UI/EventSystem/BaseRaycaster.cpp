/*
 * Keeps the process-wide list of enabled raycasters and ties membership to the component's enable
 * and disable messages. OnEnable adds the raycaster and OnDisable takes it out;
 * EventSystem::RaycastAll walks the list through GetRaycasters, so a raycaster is asked for hits
 * there only while it is listed. The registration function declares the class to scripts as
 * abstract and binds both messages by name.
 */
#include "UI/EventSystem/BaseRaycaster.h"

#include "ScriptApi/Rendering/Camera.h"
#include "UI/EventSystem/UIText.h"

#include <algorithm>

namespace OrvexEngine::EventSystems
{
namespace baseraycaster_detail
{
// Made at first use and never freed, like every process-wide list of script references.
std::vector<ScriptRef<BaseRaycaster>>& Raycasters()
{
    static auto* raycasters = new std::vector<ScriptRef<BaseRaycaster>>();
    return *raycasters;
}
} // namespace baseraycaster_detail

using namespace baseraycaster_detail;

void RaycasterManager::AddRaycaster(BaseRaycaster* baseRaycaster)
{
    auto& list = Raycasters();
    // A raycaster that is already listed keeps its place, so it is cast once per walk rather than
    // twice.
    for (const ScriptRef<BaseRaycaster>& r : list)
        if (r.Get() == baseRaycaster)
            return;
    list.push_back(ScriptRef<BaseRaycaster>(baseRaycaster));
}

void RaycasterManager::RemoveRaycasters(BaseRaycaster* baseRaycaster)
{
    auto& list = Raycasters();
    // One match is enough, because AddRaycaster refuses duplicates. A raycaster that is not listed
    // leaves the list as it is.
    const auto found = std::find_if(list.begin(), list.end(), [&](const ScriptRef<BaseRaycaster>& r) { return r.Get() == baseRaycaster; });
    if (found != list.end())
        list.erase(found);
}

const std::vector<ScriptRef<BaseRaycaster>>& RaycasterManager::GetRaycasters() { return Raycasters(); }

void BaseRaycaster::OnEnable()
{
    UIBehaviour::OnEnable();
    RaycasterManager::AddRaycaster(this);
}

void BaseRaycaster::OnDisable()
{
    RaycasterManager::RemoveRaycasters(this);
    UIBehaviour::OnDisable();
}

ScriptRef<ScriptString> BaseRaycaster::ToString()
{
    ScriptRef<GameObject> go = GameObjectOf(this);
    // The camera and both priorities go through the ops table, so a subclass's own values are
    // printed; one that keeps the defaults shows -2147483648.
    ScriptRef<Camera> camera = get_eventCamera();
    std::string text = "Name: " + TextOf(go.Get()) + "\n";
    text += "eventCamera: " + TextOf(camera.Get()) + "\n";
    text += "sortOrderPriority: " + TextOf(get_sortOrderPriority()) + "\n";
    text += "renderOrderPriority: " + TextOf(get_renderOrderPriority());
    return ToScriptString(text);
}

void RegisterBaseRaycasterClass()
{
    ScriptClass* klass = RegisterAbstractUIClass<BaseRaycaster>("OrvexEngine.EventSystems", "BaseRaycaster", ScriptClassOf<UIBehaviour>());
    AddMessage<BaseRaycaster, &BaseRaycaster::OnEnable>(klass, "OnEnable");
    AddMessage<BaseRaycaster, &BaseRaycaster::OnDisable>(klass, "OnDisable");
    EnsureScriptMethod<&BaseRaycaster::ToString>(klass, "ToString", 0);
}
} // namespace OrvexEngine::EventSystems
