/*
 * Keeps one settings object alive per object name, maps numbered configuration values to their
 * switches, answers questions about the game kind and room mode, and leads the interface back to
 * the saved return scene. The settings are static, so the lookups need no instance; only Awake
 * works on a particular object. RegisterGlobalSettingsClasses makes both behaviours known to the
 * script runtime.
 */
#include "Game/UIFramework/Core/GlobalSettings.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"

#include <algorithm>

namespace Game
{
namespace lit = GameLiterals::UIFramework;
namespace api = OrvexEngine;

std::unordered_map<std::string, ScriptRef<api::Object>>& GlobalSettings::PersistentObjects()
{
    // Never freed: the references must not be released while the process exits.
    static auto* objects = new std::unordered_map<std::string, ScriptRef<api::Object>>();
    return *objects;
}

// Returns a reference, so the caller reads or sets the switch in place. Value 3 is
// featureSwitches[2], value 11 is offSwitches[0], and 0 or 12 raises.
int32_t& GlobalSettings::ConfigSwitch(int32_t n)
{
    if (n >= 1 && n <= 10)
        return featureSwitches[size_t(n - 1)];
    if (n == 11)
        return offSwitches[0];
    api::RaiseScriptException(ScriptGetCorlibClasses().argumentOutOfRangeException, "There are eleven configuration values, 1 to 11.");
}

void GlobalSettings::Awake()
{
    ScriptRef<api::GameObject> go = get_gameObject();
    api::Object::DontDestroyOnLoad(go.Get());
    const std::string name = ScriptStringToUtf8(go->get_name().Get());
    auto& objects = PersistentObjects();
    auto kept = objects.find(name);
    // A kept object that has been destroyed since no longer holds its name: otherwise every later
    // settings object of that name would be destroyed and none would be left.
    if (kept != objects.end() && api::Object::op_Implicit(kept->second.Get()))
    {
        const std::string line = lit::kDuplicateSettingsFirst + name + lit::kDuplicateSettingsSecond;
        api::Debug::LogWarning(ScriptStringNew(line.c_str()).Get());
        // The map is left untouched here, so the object kept first stays the one for this name.
        api::Object::DestroyImmediate(go.Get());
        return;
    }
    // Adds a new name or replaces the entry of a destroyed object; the stored reference also keeps
    // the script object held.
    objects[name] = ScriptRef<api::Object>(go.Get());
}

bool GlobalSettings::IsSpecialGameKind()
{
    const int32_t kind = SessionManager::GetInstance()->GetGameKind();
    return std::find(std::begin(lit::kSpecialGameKinds), std::end(lit::kSpecialGameKinds), kind) != std::end(lit::kSpecialGameKinds);
}

bool GlobalSettings::IsRoomMode11Or12()
{
    return LobbyController::RoomMode == lit::kRoomModeA || LobbyController::RoomMode == lit::kRoomModeB;
}

void SceneReturn::ReturnToScene()
{
    UIManager* manager = UIManager::GetInstance();
    // The interface is closed before the unload, since assets still in use by open panels would
    // not count as unused.
    manager->CloseAllPanels();
    manager->HideSecondaryObject(true);
    manager->ClosePopup();
    api::Resources::UnloadUnusedAssets();
    CollectScriptGarbage();
    LoadReturnScene();
}

void SceneReturn::LoadReturnScene()
{
    // Built once, on the first call, from the list of known names.
    static const std::unordered_map<std::string, int32_t> scenes = [] {
        std::unordered_map<std::string, int32_t> table;
        int32_t index = 0;
        for (const char* name : lit::kReturnSceneNames)
            table.emplace(name, index++);
        return table;
    }();
    const std::string& target = GlobalSettings::returnScene;
    // An empty or unknown name leaves the current scene in place; when called from ReturnToScene,
    // the panels have been closed by then all the same.
    if (!target.empty() && scenes.count(target) != 0)
        LoadSceneAsync(target);
}

void RegisterGlobalSettingsClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The two classes are registered together, so finding the first means a repeated call has
    // nothing left to do.
    if (ScriptClassFromName(image, "", "GlobalSettings") != nullptr)
        return;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    ScriptClass* settings = api::RegisterScriptClassOf<GlobalSettings>(image, "", "GlobalSettings", behaviour);
    ScriptAddVoidMethod<GlobalSettings, &GlobalSettings::Awake>(settings, "Awake");
    api::AddScriptMethod<&GlobalSettings::IsGameKindSupported>(settings, "IsGameKindSupported");
    api::AddScriptMethod<&GlobalSettings::IsSpecialGameKind>(settings, "IsSpecialGameKind");
    api::AddScriptMethod<&GlobalSettings::IsRoomMode11Or12>(settings, "IsRoomMode11Or12");
    ScriptClass* sceneReturn = api::RegisterScriptClassOf<SceneReturn>(image, "", "SceneReturn", behaviour);
    api::AddScriptMethod<&SceneReturn::ReturnToScene>(sceneReturn, "ReturnToScene");
    api::AddScriptMethod<&SceneReturn::LoadReturnScene>(sceneReturn, "LoadReturnScene");
}
} // namespace Game
