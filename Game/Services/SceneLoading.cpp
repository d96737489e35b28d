/*
 * Loads scenes by name along two paths, the engine's asynchronous load and its plain LoadScene,
 * and one hook replaces both. SwitchScene closes the panels and calls HideLoading before it loads,
 * while LoadEntryScene and LoadGameKindScene load directly. The entry scene follows from the
 * session's game kind, whereas GoToDefaultScene goes to one fixed scene.
 */
#include "Game/Services/SceneLoading.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"

namespace Game
{
namespace
{
void EngineLoad(const std::string& sceneName)
{
    OrvexEngine::SceneManager::LoadSceneAsyncNameIndexInternal(ScriptStringNew(sceneName.c_str()).Get(), -1, false, false);
}

void EngineLoadByNextFrame(const std::string& sceneName)
{
    OrvexEngine::SceneManager::LoadScene(ScriptStringNew(sceneName.c_str()).Get());
}

// Null while the engine's loads run; a test's hook takes both.
SceneLoadCall s_Load = nullptr;
} // namespace

void LoadSceneAsync(const std::string& sceneName)
{
    (s_Load != nullptr ? s_Load : &EngineLoad)(sceneName);
}

void SceneLoader::LoadScene(const std::string& sceneName)
{
    (s_Load != nullptr ? s_Load : &EngineLoadByNextFrame)(sceneName);
}

void SceneLoader::ClosePanels()
{
    UIManager::GetInstance()->CloseAllPanels();
}

void SceneLoader::SwitchScene(const std::string& sceneName, int32_t)
{
    // The panels are closed before the load is requested, so the UI is dealt with while the old
    // scene is still current.
    ClosePanels();
    UIManager::GetInstance()->HideLoading(true);
    LoadScene(sceneName);
}

void SceneLoader::LoadGameKindScene()
{
    LoadSceneAsync(GameLiterals::Services::kGameKindDefaultScene);
}

const char* EntrySceneOf(int32_t gameKind)
{
    namespace L = GameLiterals::Services;
    // Several kinds share a scene: 9 and 19 both give kEntrySceneD, and an unlisted kind such as
    // 11 gives kEntryScene.
    switch (gameKind)
    {
    case 8: return L::kEntrySceneA;
    case 13: return L::kEntrySceneB;
    case 10: return L::kEntrySceneC;
    case 19:
    case 9: return L::kEntrySceneD;
    case 17:
    case 21:
    case 24: return L::kEntrySceneE;
    default: return L::kEntryScene;
    }
}

void SceneLoader::LoadEntryScene()
{
    LoadScene(EntrySceneOf(SessionManager::GetInstance()->GetGameKind()));
}

std::string ActiveSceneText()
{
    // A null name becomes an empty string, so callers can compare the result without a null test.
    const ScriptRef<ScriptString> name = OrvexEngine::SceneManager::GetActiveScene().get_name();
    return name ? ScriptStringToUtf8(name.Get()) : std::string();
}

void SceneLoader::GoToDefaultScene(bool force)
{
    // Already being in the scene makes this a no-op that leaves open panels alone; force reloads
    // it all the same.
    if (!force && ActiveSceneText() == GameLiterals::Services::kEntryScene)
        return;
    SwitchScene(GameLiterals::Services::kEntryScene, 0);
}

void SetSceneLoadCall(SceneLoadCall call)
{
    // Null puts the engine's own loads back.
    s_Load = call;
}

void RegisterSceneLoaderClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // An existing class ends the call here, so a repeated call does not register the class or its
    // messages twice.
    if (ScriptClassFromName(image, "", "SceneLoader") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<SceneLoader>(image, "", "SceneLoader", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    AddPersistentSingletonMessages<SceneLoader>(klass);
}
} // namespace Game
