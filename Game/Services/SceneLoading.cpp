#include "Game/Services/SceneLoading.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Services/UIManager.h"
#include "ScriptApi/Core/Application.h"

namespace Game
{
namespace
{
void EngineLoad(const std::string& sceneName)
{
    OrvexEngine::SceneManager::LoadSceneAsyncNameIndexInternal(ScriptStringNew(sceneName.c_str()).Get(), -1, false, false);
}

SceneLoadCall s_Load = &EngineLoad;
} // namespace

void LoadSceneAsync(const std::string& sceneName)
{
    s_Load(sceneName);
}

void SwitchScene(const std::string& sceneName, int32_t)
{
    UIManager* ui = UIManager::GetInstance();
    ui->CloseAllPanels();
    ui->HideLoading(true);
    LoadSceneAsync(sceneName);
}

void LoadGameKindScene()
{
    LoadSceneAsync(GameLiterals::Services::kGameKindDefaultScene);
}

void LoadEntryScene()
{
    LoadSceneAsync(GameLiterals::Services::kEntryScene);
}

void SetSceneLoadCall(SceneLoadCall call)
{
    s_Load = call != nullptr ? call : &EngineLoad;
}
} // namespace Game
