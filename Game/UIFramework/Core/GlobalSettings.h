// GlobalSettings: the game-wide settings as class-wide values, read and written by the screens
// elsewhere (the start-up checks, the session poll, the lobby, the record board); its behaviour
// keeps one persistent object per object name across scene loads and destroys later ones of the
// same name. It also answers three questions about the current game kind and room mode.
// SceneReturn tears the interface down and goes back to the saved return scene. Which switch
// each configuration value sets, and how the session poll's entries become the game entry list,
// is in docs/game-ui-framework.md. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"

#include <rapidjson/fwd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Game
{
// One entry of the game entry list: the session poll's entry (key, value, position) read as the
// game's code, its status and its order.
struct GameEntry
{
    std::string code;
    std::string status;
    std::string order;
};

struct GlobalSettings : OrvexEngine::MonoBehaviour
{
    // ---- Class-wide values, in declaration order, with their initial values ----
    // Object name -> the kept object (a destroyed one counts as absent).
    static std::unordered_map<std::string, ScriptRef<OrvexEngine::Object>>& PersistentObjects();
    static inline int64_t sharedNumber = 0;
    // The input flag (false on this platform): views skip their keyboard-navigation set-up when
    // it is set.
    static inline bool inputFlag = false;
    static inline bool signInStarted = false;
    static inline bool sharedFlag = true;
    static inline double amountLevel1 = 100.0;
    static inline double amountLevel2 = 500.0;
    static inline double amountLevel3 = 1000.0;
    static inline std::array<std::string, 8> serverTexts{};
    // Off by default (the eleventh configuration value sets the first).
    static inline std::array<int32_t, 2> offSwitches{ 0, 0 };
    // On by default: screens enable a feature (a game, a record board's tab) while its switch is
    // 1. Configuration values 1 to 10 set them in order.
    static inline std::array<int32_t, 10> featureSwitches{ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    static inline std::string answerText;
    static inline std::optional<std::vector<GameEntry>> entryList; // none until the poll fills it
    static inline int32_t sharedIndex = 0;
    static inline bool versionPanelFlag = false;
    static inline std::string returnScene;
    static inline std::string roomNoticeText;
    static inline std::string pageText;
    // The version answer's shared value object; none until an answer carries one.
    static inline std::shared_ptr<const rapidjson::Document> versionValue;
    static inline OrvexEngine::Color dimColour{ 0.435f, 0.435f, 0.435f, 0.9f };
    // The jackpot the lobby counts its label to; the scene the loading scene goes on to; the
    // balance reply's three values; the account's labels, then its values.
    static inline double jackpot = 0.0;
    static inline std::string nextScene;
    static inline double accountValueA = 0.0;
    static inline double accountValueB = 0.0;
    static inline double accountValueC = 0.0;
    static inline std::vector<std::string> infoPairs;
    // The older-client tables: the balance the table's balance text shows, and the board's stage
    // the board-card animation reads (0 flop, 1 turn card, 2 river card, 3 a snapshot's board).
    static inline double lastWinAmount = 0.0;
    static inline int32_t boardStage = 0;
    // The banker table's: the local player asked to leave once he stands up, his last bet, and
    // the address every avatar picture's name is appended to.
    static inline bool leaveAfterStandUp = false;
    static inline double lastBetAmount = 0.0;
    static inline std::string avatarBaseUrl;

    // The switch configuration value n (1 to 11) sets; raises the argument-out-of-range error for
    // any other n.
    static int32_t& ConfigSwitch(int32_t n);

    // Keeps the object across scene loads; a second live object of a kept name is destroyed at
    // once with a warning.
    void Awake();

    static bool IsGameKindSupported() { return true; }
    // The session's game kind is 17, 21 or 24.
    static bool IsSpecialGameKind();
    // The lobby's room mode is 11 or 12.
    static bool IsRoomMode11Or12();
};

struct SceneReturn : OrvexEngine::MonoBehaviour
{
    // Closes all panels, hides the secondary object and the pop-up, unloads unused assets, runs a
    // full collection, then LoadReturnScene.
    static void ReturnToScene();
    // Starts loading returnScene when it is one of the known return scenes; otherwise nothing.
    static void LoadReturnScene();
};

void RegisterGlobalSettingsClasses();
} // namespace Game
