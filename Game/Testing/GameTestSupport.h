// Helpers for the game's tests: a running script host with the script API's classes and the
// game's script classes registered, and the managed instance of a behaviour added to a game
// object. One scope per test; the game objects made while it lives go with it.
#pragma once

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"
#include "UI/Core/UICore.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gametest
{
// A script class of the game's assembly, by name (global namespace); null when not registered.
inline ScriptClass* GameClass(const char* name)
{
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", name);
}

// The game's texts replaced, for the test's length, by a table of the given lines (key,text) in
// language 0; the texts and the language before it come back at its end.
struct LoadedTexts
{
    std::shared_ptr<Game::IndexedCollectionBase> before = Game::Localization::CurrentTable;
    int32_t language = Game::Localization::CurrentLanguage;
    explicit LoadedTexts(const std::string& lines)
    {
        auto table = std::make_shared<Game::LocalizationTable>();
        table->LoadText(lines);
        Game::Localization::CurrentTable = table;
        Game::Localization::CurrentLanguage = 0;
    }
    ~LoadedTexts()
    {
        Game::Localization::CurrentTable = before;
        Game::Localization::CurrentLanguage = language;
    }
    LoadedTexts(const LoadedTexts&) = delete;
    LoadedTexts& operator=(const LoadedTexts&) = delete;
};

// The scenes the game asked to load while a SceneLoadsRecorded lived, in order.
inline std::vector<std::string>& RequestedScenes()
{
    static std::vector<std::string> scenes;
    return scenes;
}
inline void RecordRequestedScene(const std::string& name) { RequestedScenes().push_back(name); }

// Scene loads recorded (from none) instead of run while it lives; at its end, however the test
// ended, they run again: left recording, a later test's loads would go nowhere.
struct SceneLoadsRecorded
{
    SceneLoadsRecorded()
    {
        RequestedScenes().clear();
        Game::SetSceneLoadCall(&RecordRequestedScene);
    }
    ~SceneLoadsRecorded() { Game::SetSceneLoadCall(nullptr); }
    SceneLoadsRecorded(const SceneLoadsRecorded&) = delete;
    SceneLoadsRecorded& operator=(const SceneLoadsRecorded&) = delete;
};

// The session's game kind, a value of its configuration record, while it lives: written into the
// record that is set, or into a fresh one when none is; at its end, however the test ended, the
// kind is what it was and a record it made is taken away again.
class SessionGameKind
{
public:
    explicit SessionGameKind(int32_t kind)
        : m_Session(*Game::SessionManager::GetInstance()), m_Made(!m_Session.config),
          m_Record(m_Made ? std::make_shared<Game::SessionConfig>() : m_Session.config), m_Saved(m_Record->gameKind)
    {
        m_Session.config = m_Record;
        m_Record->gameKind = kind;
    }
    ~SessionGameKind()
    {
        m_Record->gameKind = m_Saved;
        if (m_Made && m_Session.config == m_Record)
            m_Session.config.reset();
    }
    SessionGameKind(const SessionGameKind&) = delete;
    SessionGameKind& operator=(const SessionGameKind&) = delete;

private:
    Game::SessionManager& m_Session;
    bool m_Made;
    std::shared_ptr<Game::SessionConfig> m_Record;
    int32_t m_Saved;
};

// While it lives only a server's answer lifts the loading overlay (its own time-out held off),
// for a test that waits on that answer; at its end, however the test ended, the time-out is what
// it was and no popup stays open. The UI manager is kept across the tests: a time-out left held
// would keep a later test's overlay up for good.
class OverlayLiftedByAnswers
{
public:
    OverlayLiftedByAnswers() : m_Ui(*Game::UIManager::GetInstance()), m_Timeout(m_Ui.overlayTimeout) { m_Ui.overlayTimeout = 1e9f; }
    ~OverlayLiftedByAnswers()
    {
        m_Ui.overlayTimeout = m_Timeout;
        m_Ui.ClosePopup();
    }
    OverlayLiftedByAnswers(const OverlayLiftedByAnswers&) = delete;
    OverlayLiftedByAnswers& operator=(const OverlayLiftedByAnswers&) = delete;

private:
    Game::UIManager& m_Ui;
    float m_Timeout;
};

// The loading overlay the game's interface layer gives the UI manager (its first child the busy
// indicator), given to the manager kept across the tests when it has none: whether the overlay
// shows is read off that object, as in the game.
inline void GiveUIManagerALoadingOverlay()
{
    namespace api = OrvexEngine;
    Game::UIManager* ui = Game::UIManager::GetInstance();
    if (api::Object::op_Implicit(ui->loadingOverlay.Get()))
        return;
    ScriptRef<api::GameObject> overlay = api::GameObject::New(ScriptStringNew("Loading").Get());
    ScriptRef<api::GameObject> indicator = api::GameObject::New(ScriptStringNew("Busy").Get());
    indicator->get_transform()->SetParent(overlay->get_transform().Get(), false);
    // Under the manager's object, kept across scene loads with it.
    overlay->get_transform()->SetParent(ui->get_transform().Get(), false);
    overlay->SetActive(false);
    ui->loadingOverlay = overlay;
}
// The game-wide settings' class-wide values (GlobalSettings) as they were when it was made,
// given back by Restore. Replies and screens write them as they would for a player (a balance
// reply's notice, the info lines, the last win); a value a test left would reach every later
// test's screens (the notice a served sit stored made the next room's entry show it, on a test
// table with no notice bubble: a null reference before the room's name was set). The kept
// objects (PersistentObjects) are not values: what a scene unload keeps stays kept.
struct GlobalSettingsState
{
    using G = Game::GlobalSettings;
    int64_t sharedNumber = G::sharedNumber;
    bool inputFlag = G::inputFlag;
    bool signInStarted = G::signInStarted;
    bool sharedFlag = G::sharedFlag;
    double amountLevel1 = G::amountLevel1;
    double amountLevel2 = G::amountLevel2;
    double amountLevel3 = G::amountLevel3;
    std::array<std::string, 8> serverTexts = G::serverTexts;
    std::array<int32_t, 2> offSwitches = G::offSwitches;
    std::array<int32_t, 10> featureSwitches = G::featureSwitches;
    std::string answerText = G::answerText;
    std::optional<std::vector<Game::GameEntry>> entryList = G::entryList;
    int32_t sharedIndex = G::sharedIndex;
    bool versionPanelFlag = G::versionPanelFlag;
    std::string returnScene = G::returnScene;
    std::string roomNoticeText = G::roomNoticeText;
    std::string pageText = G::pageText;
    std::shared_ptr<const rapidjson::Document> versionValue = G::versionValue;
    OrvexEngine::Color dimColour = G::dimColour;
    double jackpot = G::jackpot;
    std::string nextScene = G::nextScene;
    double accountValueA = G::accountValueA;
    double accountValueB = G::accountValueB;
    double accountValueC = G::accountValueC;
    std::vector<std::string> infoPairs = G::infoPairs;
    double lastWinAmount = G::lastWinAmount;
    int32_t boardStage = G::boardStage;
    bool leaveAfterStandUp = G::leaveAfterStandUp;
    double lastBetAmount = G::lastBetAmount;
    std::string avatarBaseUrl = G::avatarBaseUrl;

    void Restore() const
    {
        G::sharedNumber = sharedNumber;
        G::inputFlag = inputFlag;
        G::signInStarted = signInStarted;
        G::sharedFlag = sharedFlag;
        G::amountLevel1 = amountLevel1;
        G::amountLevel2 = amountLevel2;
        G::amountLevel3 = amountLevel3;
        G::serverTexts = serverTexts;
        G::offSwitches = offSwitches;
        G::featureSwitches = featureSwitches;
        G::answerText = answerText;
        G::entryList = entryList;
        G::sharedIndex = sharedIndex;
        G::versionPanelFlag = versionPanelFlag;
        G::returnScene = returnScene;
        G::roomNoticeText = roomNoticeText;
        G::pageText = pageText;
        G::versionValue = versionValue;
        G::dimColour = dimColour;
        G::jackpot = jackpot;
        G::nextScene = nextScene;
        G::accountValueA = accountValueA;
        G::accountValueB = accountValueB;
        G::accountValueC = accountValueC;
        G::infoPairs = infoPairs;
        G::lastWinAmount = lastWinAmount;
        G::boardStage = boardStage;
        G::leaveAfterStandUp = leaveAfterStandUp;
        G::lastBetAmount = lastBetAmount;
        G::avatarBaseUrl = avatarBaseUrl;
    }
};

// The room the game has chosen and the selections and flags around it (NetworkEvents) as they
// were when it was made, given back by Restore. The lobby, the room creation form and the rooms
// write them as they would for a player (the chosen room's settings stay until the next choice);
// a choice a test left would be the room every later test's screens open on (the creation
// form's answer left its room's limits, and a later room's restore showed them where the test
// had no room chosen). The older client's attachment (its handlers, the joined room and the
// room lists it fills) is not a choice: the session's own tear-down owns it.
struct RoomChoiceState
{
    Game::NetworkEvents& events = *Game::NetworkEvents::GetInstance();
    std::shared_ptr<Game::RoomSettings> settings = events.Settings;
    bool settingsFromLobby = events.SettingsFromLobby;
    std::shared_ptr<Game::Room1Snapshot> pendingSnapshot = events.PendingSnapshot;
    std::shared_ptr<Game::RoomInfo> roomInfo = events.RoomInfo;
    std::string roomCaption = events.RoomCaption;
    std::shared_ptr<Game::TableRecord> currentRoom = events.currentRoom;
    std::shared_ptr<Game::TableRecord0> idSelection = events.IdSelection;
    std::shared_ptr<Game::TableRecord1> nameSelection = events.NameSelection;
    int32_t selectedId = events.SelectedId;
    std::string selectedName = events.SelectedName;
    int32_t reserved1 = events.Reserved1;
    int32_t reserved2 = events.Reserved2;
    bool reserved3 = events.Reserved3;
    bool replyFlag = events.ReplyFlag;
    bool leaving = events.Leaving;
    bool customRoomEntry = events.customRoomEntry;
    bool entryFlag = events.entryFlag;
    bool skipBuyInPanel = events.skipBuyInPanel;
    bool fitSeats = events.fitSeats;
    bool topUpOff = events.topUpOff;

    void Restore() const
    {
        events.Settings = settings;
        events.SettingsFromLobby = settingsFromLobby;
        events.PendingSnapshot = pendingSnapshot;
        events.RoomInfo = roomInfo;
        events.RoomCaption = roomCaption;
        events.currentRoom = currentRoom;
        events.IdSelection = idSelection;
        events.NameSelection = nameSelection;
        events.SelectedId = selectedId;
        events.SelectedName = selectedName;
        events.Reserved1 = reserved1;
        events.Reserved2 = reserved2;
        events.Reserved3 = reserved3;
        events.ReplyFlag = replyFlag;
        events.Leaving = leaving;
        events.customRoomEntry = customRoomEntry;
        events.entryFlag = entryFlag;
        events.skipBuyInPanel = skipBuyInPanel;
        events.fitSeats = fitSeats;
        events.topUpOff = topUpOff;
    }
};

// The players the game knows (PlayerRegistry) as they were when it was made, given back by
// Restore: the local player's record (the same object, with its values), the other players and
// the start-up texts. A sign-in, a seat or a test table names the local player and seats him as
// for a player; left behind, a later test's seat of the same name was the local player's (a
// table screen told an onlooker "ann" that the next hand comes, as only a seated player is).
struct PlayersState
{
    Game::PlayerRegistry& registry = *Game::PlayerRegistry::GetInstance();
    std::shared_ptr<Game::LocalPlayerInfo> localPlayer = registry.localPlayer;
    Game::LocalPlayerInfo localValues = *registry.localPlayer;
    bool hasLocalPlayer = registry.hasLocalPlayer;
    std::string startupText1 = registry.startupText1;
    std::string startupText2 = registry.startupText2;
    std::string startupText3 = registry.startupText3;
    std::string startupText4 = registry.startupText4;
    std::map<std::string, std::shared_ptr<Game::PlayerInfo>> players = registry.players;

    void Restore() const
    {
        registry.localPlayer = localPlayer;
        *registry.localPlayer = localValues;
        registry.hasLocalPlayer = hasLocalPlayer;
        registry.startupText1 = startupText1;
        registry.startupText2 = startupText2;
        registry.startupText3 = startupText3;
        registry.startupText4 = startupText4;
        registry.players = players;
    }
};

class GameScope : public scriptapitest::ApiScope
{
public:
    GameScope()
    {
        // The rows' labels are canvas texts: the UI library's classes come before the game's.
        OrvexEngine::UI::RegisterUILibraryClasses();
        RegisterGameScriptClasses();
        GiveUIManagerALoadingOverlay();
        m_Before = SceneGameObjects();
        m_Language = Game::Localization::CurrentLanguage;
        m_Table = Game::Localization::CurrentTable;
        m_Tables = Game::Localization::Registry();
        m_SessionConfig = Game::SessionManager::GetInstance()->config;
    }

    // What a test made through the script API (GameObject::New, Instantiate) has no owner in
    // a test, where no scene unload ends it: left alive, its behaviours would go on updating
    // and its graphics stay queued for the next canvas update, in a later test's frames. What a
    // scene unload keeps (the game's singletons kept across loads, engine objects with hide
    // flags) stays.
    ~GameScope()
    {
        // The display language is class-wide: a language a test chose would turn every later
        // test's lookups to another table column (often an empty one).
        Game::Localization::CurrentLanguage = m_Language;
        // So is the table the lookups read: a screen that loads it as it wakes (the sign-in's)
        // where the test's content has none leaves an empty table, and every later test's
        // lookups then log a missing row where, with no table, they give the placeholder.
        // A test that cleared the table before its scope ended (one it set before the scope
        // began) keeps it cleared: putting its table back would hand it to every later test.
        if (Game::Localization::CurrentTable)
            Game::Localization::CurrentTable = m_Table;
        Game::Localization::Registry() = m_Tables;
        const std::vector<int32_t> now = SceneGameObjects();
        // A root takes its hierarchy with it; children made under older objects are theirs.
        for (int32_t id : now)
        {
            if (std::binary_search(m_Before.begin(), m_Before.end(), id))
                continue;
            auto* go = dynamic_pptr_cast<::GameObject>(Object::IDToPointer(id));
            Transform* transform = go != nullptr ? go->FindTransform() : nullptr;
            if (go == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
                continue;
            RuntimeSceneManager& scenes = GetRuntimeSceneManager();
            if (transform != nullptr && scenes.FindSceneOfRoot(*transform) == &scenes.GetDontDestroyOnLoadScene())
                continue;
            DestroyObjectHighLevel(go, true);
        }
        // The tween runner is class-wide too: a tween a test left running would go on moving
        // (and be counted) in a later test's frames.
        GameKits::KillAllTweens();
        // Last: the objects' tear-down (a room's OnDestroy) may write them too.
        m_Settings.Restore();
        m_Choice.Restore();
        m_Players.Restore();
        // The session's configuration record is kept across the tests as across a run: a test
        // that took it away (to see a getter fail without it) would leave every later scene
        // that reads the game kind as it starts failing on the missing record.
        Game::SessionManager::GetInstance()->config = m_SessionConfig;
    }

    // A canvas text holding the text, as a label reference (no game object: the rows only read it).
    static ScriptRef<OrvexEngine::UI::Text> Label(const char* text)
    {
        ScriptRef<OrvexEngine::UI::Text> label = OrvexEngine::NewScriptObject<OrvexEngine::UI::Text>();
        label->m_Text = ScriptStringNew(text);
        return label;
    }

    // A new game object with a behaviour of the class; its script instance as T.
    template<class T>
    T* AddScript(ScriptClass* klass, bool active = true, ::GameObject** outGameObject = nullptr)
    {
        ::MonoBehaviour* behaviour = Add(klass, active, outGameObject);
        return static_cast<T*>(behaviour->GetInstance());
    }

private:
    // The instance IDs of the game objects made at run time with no hide flags, sorted.
    static std::vector<int32_t> SceneGameObjects()
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(::GameObject::GetTypeStatic(), found);
        std::vector<int32_t> ids;
        for (Object* object : found)
            if (!object->IsPersistent() && object->GetHideFlags() == 0)
                ids.push_back(object->GetInstanceID());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::vector<int32_t> m_Before;
    int32_t m_Language = 0;
    std::shared_ptr<Game::IndexedCollectionBase> m_Table;
    std::map<std::string, std::shared_ptr<Game::IndexedCollectionBase>> m_Tables;
    GlobalSettingsState m_Settings;
    RoomChoiceState m_Choice;
    PlayersState m_Players;
    std::shared_ptr<Game::SessionConfig> m_SessionConfig;
};

// While alive, a loaded scene of that name is the active scene (the lobby's scenes decide what
// a room join means).
class ActiveSceneNamed
{
public:
    explicit ActiveSceneNamed(const char* name)
    {
        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        m_Previous = scenes.GetActiveScene();
        const std::string path = std::string("Assets/") + name + ".orvex";
        m_Scene = scenes.CreateSceneForLoading(path.c_str(), "", SceneGUID(), 0);
        m_Scene->SetLoadingState(OrvexScene::kLoaded);
        scenes.SetActiveScene(m_Scene);
    }
    ~ActiveSceneNamed()
    {
        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        if (m_Previous != nullptr)
            scenes.SetActiveScene(m_Previous);
        else
            scenes.ClearActiveScene();
        scenes.UnloadScene(m_Scene);
    }

private:
    OrvexScene* m_Previous = nullptr;
    OrvexScene* m_Scene = nullptr;
};

using scriptapitest::Text;
using scriptapitest::Utf8;
} // namespace gametest
