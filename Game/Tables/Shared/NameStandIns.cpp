/*
 * Keeps a name's object inactive while its NameStandIns component lists at least one live holder.
 * StandInForName records the holder and hides the name; GiveBackName removes it and shows the name
 * only if the list is then empty. The Component overloads just find the object and pass it on. The
 * class has to be registered before the component is looked up, and destroyed holders are dropped
 * before the list is counted or tested.
 */
#include "Game/Tables/Shared/NameStandIns.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <algorithm>

namespace Game::tableparts
{
namespace
{
namespace api = OrvexEngine;

api::GameObject* ObjectOf(api::Component* name)
{
    return IsAlive(name) ? name->get_gameObject().Get() : nullptr;
}

// A holder that went without giving the place back (destroyed with no disable) no longer holds
// it: otherwise the name would stay hidden for good.
void DropGone(std::vector<int32_t>& holders)
{
    // Holders are kept as ids, so a destroyed one can be checked for without touching the object.
    std::erase_if(holders, [](int32_t id) { return !api::Object::DoesObjectWithInstanceIDExist(id); });
}
} // namespace

void RegisterNameStandInClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Runs on each call below, so a class already registered is left as it is.
    if (ScriptClassFromName(image, "", "NameStandIns") != nullptr)
        return;
    api::RegisterScriptClassOf<NameStandIns>(image, "", "NameStandIns", api::ScriptClassOf<api::MonoBehaviour>());
}

void StandInForName(api::GameObject* name, const api::Object* holder)
{
    if (!IsAlive(name) || !IsAlive(holder))
        return;
    RegisterNameStandInClasses();
    ScriptRef<NameStandIns> count = name->GetComponent<NameStandIns>();
    if (!count)
        count = name->AddComponent<NameStandIns>();
    DropGone(count->holders);
    const int32_t id = holder->GetInstanceID();
    if (std::find(count->holders.begin(), count->holders.end(), id) == count->holders.end())
        count->holders.push_back(id);
    name->SetActive(false);
}

void StandInForName(api::Component* name, const api::Object* holder)
{
    StandInForName(ObjectOf(name), holder);
}

void GiveBackName(api::GameObject* name, const api::Object* holder)
{
    if (!IsAlive(name))
        return;
    RegisterNameStandInClasses();
    if (ScriptRef<NameStandIns> count = name->GetComponent<NameStandIns>())
    {
        // A dead holder is not asked for its id; its entry leaves through DropGone instead.
        if (IsAlive(holder))
            std::erase(count->holders, holder->GetInstanceID());
        DropGone(count->holders);
        // Another holder remains, so the name stays hidden. A name without the component skips
        // this block and is shown.
        if (!count->holders.empty())
            return;
    }
    name->SetActive(true);
}

void GiveBackName(api::Component* name, const api::Object* holder)
{
    GiveBackName(ObjectOf(name), holder);
}

int32_t NameStandInCount(api::GameObject* name)
{
    if (!IsAlive(name))
        return 0;
    RegisterNameStandInClasses();
    ScriptRef<NameStandIns> count = name->GetComponent<NameStandIns>();
    if (!count)
        return 0;
    DropGone(count->holders);
    return int32_t(count->holders.size());
}
} // namespace Game::tableparts
