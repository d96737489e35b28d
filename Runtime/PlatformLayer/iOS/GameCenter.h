// The engine's bridge to the social platform (Platform/GameKit): the local player's sign-in,
// players and friends with their photos, achievements, scores, leaderboards and the platform's
// screens. Results reach the script side by calling static methods of GameCenterPlatform by
// name, either at once in the platform's completion ("direct"; the platform runs completions
// on the main thread) or through a queue the player loop empties one entry per frame on the
// main thread (DeliverNextGameCenterCallback).
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gamekit
{
struct Leaderboard;
class ViewController;
class AuthenticationViewController;
class GameCenterViewController;
} // namespace gamekit

#define GAMECENTER_NAMESPACE "OrvexEngine.SocialPlatforms.GameCenter"

// ---- Records handed to the script side (value types; strings and images are managed) --------
struct GcUserProfileData
{
    ScriptRef<ScriptString> userName;
    ScriptRef<ScriptString> userID;
    int32_t isFriend;
    ScriptRef<ScriptObject> image;
};

struct GcAchievementDescriptionData
{
    ScriptRef<ScriptString> identifier;
    ScriptRef<ScriptString> title;
    ScriptRef<ScriptObject> image;
    ScriptRef<ScriptString> achievedDescription;
    ScriptRef<ScriptString> unachievedDescription;
    int32_t hidden;
    int32_t points;
};

struct GcAchievementData
{
    ScriptRef<ScriptString> identifier;
    double percentComplete;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};

struct GcScoreData
{
    ScriptRef<ScriptString> category;
    int32_t valueLow;  // the 64-bit score, low half first
    int32_t valueHigh;
    int32_t date;
    ScriptRef<ScriptString> formattedValue;
    ScriptRef<ScriptString> playerID;
    int32_t rank;
};

// The native side of a script GcLeaderboard: the platform's board and the owning script object.
struct GcLeaderboardRecord
{
    std::shared_ptr<gamekit::Leaderboard> leaderboard;
    ScriptObject* owner; // not held: the owner holds the record
};

// Registers GameCenterPlatform, GcLeaderboard (record address in its first field, +16) and the
// record value types in the engine image when the game's assembly has not brought them.
void RegisterGameCenterScriptClasses();
ScriptClass* GetGameCenterPlatformClass();
ScriptClass* GetGameCenterRecordClass(const char* name); // "GcScoreData", ...

// ---- Callback queue --------------------------------------------------------------------------
// Delivers the oldest queued callback, if any; at most one per call. Main thread, once a frame.
void DeliverNextGameCenterCallback();
size_t GameCenterQueuedCallbackCount();
// Drops every queued callback and the bridge's caches (tests and shutdown).
void ResetGameCenterBridge();

// ---- Operations behind the internal calls ----------------------------------------------------
// Signs in: with the newer handler when the platform has it (a sign-in screen it hands over is
// presented and takes the player's focus until it goes), else with the older call.
void GameCenterAuthenticate();
// The shell's presentation of a platform screen on the application's root view controller
// (the presenter marks the screen presented and dismisses it when it goes). Without one the
// screen counts as presented on nothing.
void SetGameCenterScreenPresenter(void (*present)(const std::shared_ptr<gamekit::ViewController>& screen));
bool GameCenterSignInScreenPresented();
// The sign-in screen waiting for the player's answer, or null.
std::shared_ptr<gamekit::AuthenticationViewController> GetGameCenterSignInScreen();
bool GameCenterAuthenticated();
core::string GameCenterUserName();
core::string GameCenterUserID();
bool GameCenterUnderage();
// The local player's photo as a texture once signed in, else a new 76 x 76 blank one.
ScriptRef<ScriptObject> GameCenterUserImage();
void GameCenterLoadFriends(ScriptObject* callback);
void GameCenterLoadUsers(const std::vector<core::string>& ids, ScriptObject* callback);

void GameCenterLoadAchievementDescriptions(ScriptObject* callback);
void GameCenterLoadAchievements(ScriptObject* callback);
void GameCenterReportProgress(const core::string& identifier, double progress, ScriptObject* callback);
void GameCenterResetAllAchievements();
void GameCenterSetShowDefaultAchievementBanner(bool show);
bool GameCenterShowDefaultAchievementBanner();
void GameCenterReportScore(int64_t score, const core::string& leaderboard, ScriptObject* callback);
void GameCenterLoadScores(const core::string& leaderboard, ScriptObject* callback);

// The platform's screens, presented like the sign-in screen: a shown screen takes the player's
// focus until the player is done with it (its Done), which dismisses it. One at a time.
void GameCenterShowAchievementsUI();
// Without a leaderboard the screen shows them all and the time scope is not applied.
void GameCenterShowLeaderboardUI(const core::string* leaderboard, int32_t timeScope);
// The screen shown now, or null.
std::shared_ptr<gamekit::GameCenterViewController> GetGameCenterScreen();

// Makes the record's board (for the given players when ids are given), sets its range and scopes
// and loads its scores, answering through the GcLeaderboard object's methods and the queue.
void GameCenterLoadLeaderboardScores(GcLeaderboardRecord* record, const std::vector<core::string>& ids,
                                     const core::string& category, int32_t from, int32_t count,
                                     int32_t playerScope, int32_t timeScope, ScriptObject* callback);
bool GameCenterLeaderboardIsLoading(const GcLeaderboardRecord* record);
