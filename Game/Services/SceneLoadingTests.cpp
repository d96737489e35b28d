// The scene loader's entry scenes by game kind and its switch to the default entry scene.
#include "Game/Services/SceneLoading.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NextFrameScenes.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/SceneManager/SceneManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace sceneloadingtests
{
using namespace Game;
namespace L = GameLiterals::Services;

std::vector<std::string> s_Loads;

struct LoadRecorder
{
    gametest::GameScope scope;
    LoadRecorder()
    {
        s_Loads.clear();
        SetSceneLoadCall(+[](const std::string& name) { s_Loads.push_back(name); });
    }
    ~LoadRecorder()
    {
        SetSceneLoadCall(nullptr);
    }
};

TEST(SceneLoader, EachGameKindReturnsToItsEntryScene)
{
    LoadRecorder f;
    struct Case
    {
        int32_t kind;
        const char* scene;
    };
    const Case cases[] = {{8, L::kEntrySceneA}, {13, L::kEntrySceneB}, {10, L::kEntrySceneC}, {19, L::kEntrySceneD}, {9, L::kEntrySceneD},
                          {17, L::kEntrySceneE}, {21, L::kEntrySceneE}, {24, L::kEntrySceneE}, {0, L::kEntryScene},  {12, L::kEntryScene},
                          {-1, L::kEntryScene}};
    for (const Case& c : cases)
    {
        s_Loads.clear();
        const gametest::SessionGameKind kind(c.kind);
        SceneLoader::GetInstance()->LoadEntryScene();
        EXPECT_EQ(s_Loads, std::vector<std::string>{c.scene}) << "kind " << c.kind;
    }
    const std::set<std::string> distinct = {L::kEntryScene, L::kEntrySceneA, L::kEntrySceneB, L::kEntrySceneC, L::kEntrySceneD, L::kEntrySceneE};
    EXPECT_EQ(distinct.size(), 6u);
}

// The kind is the configuration record's, as the program's start gives it: a record of its own
// replaces the kind with it, and with no record at all the return fails with the null reference
// and loads nothing.
TEST(SceneLoader, TheGameKindIsTheSessionConfigurationRecords)
{
    LoadRecorder f;
    SessionManager* session = SessionManager::GetInstance();
    const std::shared_ptr<SessionConfig> saved = session->config;
    auto record = std::make_shared<SessionConfig>();
    record->gameKind = 13;
    session->config = record;
    SceneLoader::GetInstance()->LoadEntryScene();
    session->config.reset();
    const bindingstest::Raised raised = bindingstest::Catch([] { SceneLoader::GetInstance()->LoadEntryScene(); });
    session->config = saved;
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(s_Loads, (std::vector<std::string>{L::kEntrySceneB}));
}

// The scene loader's loads replace the loaded scenes and complete on the next frame: the scene is
// the active one once that frame has run, whatever the loading thread was doing.
TEST(SceneLoader, ItsLoadsCompleteOnTheNextFrame)
{
    gametest::GameScope scope;
    const gametest::SessionGameKind kind(0);
    gametest::NextFrameScenes scenes({"Lobby", L::kEntryScene, "Table"});
    struct Case
    {
        const char* name;
        std::function<void()> load;
        std::string scene;
    };
    const Case cases[] = {
        {"LoadScene", [] { SceneLoader::LoadScene("Table"); }, "Table"},
        {"SwitchScene", [] { SceneLoader::GetInstance()->SwitchScene("Lobby", 0); }, "Lobby"},
        {"LoadEntryScene", [] { SceneLoader::GetInstance()->LoadEntryScene(); }, L::kEntryScene},
        {"GoToDefaultScene", [] { SceneLoader::GetInstance()->GoToDefaultScene(true); }, L::kEntryScene},
    };
    // No unload step runs here to end the scene loaded before: without an active scene the
    // loaded one becomes the active one.
    for (const Case& c : cases)
        EXPECT_EQ(scenes.AfterNextFrame(c.load), c.scene) << c.name;
}

TEST(SceneLoader, GoToDefaultSceneStaysInItUnlessForced)
{
    LoadRecorder f;
    gametest::ActiveSceneNamed scene(L::kEntryScene);
    UIManager* ui = UIManager::GetInstance();
    ui->ShowLoading(true, true);
    SceneLoader::GetInstance()->GoToDefaultScene(false);
    EXPECT_TRUE(s_Loads.empty());
    EXPECT_TRUE(ui->IsLoadingShown());
    SceneLoader::GetInstance()->GoToDefaultScene(true);
    EXPECT_EQ(s_Loads, std::vector<std::string>{L::kEntryScene});
    EXPECT_FALSE(ui->IsLoadingShown()) << "the switch hides the overlay";
    s_Loads.clear();
    gametest::ActiveSceneNamed lobby("Lobby");
    SceneLoader::GetInstance()->GoToDefaultScene(false);
    EXPECT_EQ(s_Loads, std::vector<std::string>{L::kEntryScene});
}

// One scene loader serves every caller: the lookup keeps it on its own object, kept across scene
// loads, and hands the same one back after it has switched scenes.
TEST(SceneLoader, OneInstanceIsKeptAcrossSceneChanges)
{
    LoadRecorder f;
    SceneLoader* loader = SceneLoader::GetInstance();
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(SceneLoader::HasInstance());
    auto* behaviour = static_cast<::MonoBehaviour*>(loader->get_nativeObject());
    ASSERT_NE(behaviour, nullptr);
    ::GameObject* go = behaviour->GetGameObjectPtr();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(std::string(go->GetName()), "[SceneLoader Singleton]");
    EXPECT_EQ(GetRuntimeSceneManager().FindSceneOfRoot(*go->QueryComponent<Transform>()), &GetRuntimeSceneManager().GetDontDestroyOnLoadScene());
    gametest::ActiveSceneNamed lobby("Lobby");
    loader->GoToDefaultScene(false);
    SceneLoader::GetInstance()->LoadEntryScene();
    EXPECT_EQ(s_Loads.size(), 2u);
    EXPECT_EQ(SceneLoader::GetInstance(), loader);
}
} // namespace sceneloadingtests
