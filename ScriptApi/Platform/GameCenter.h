// The Game Center social platform of the script API (namespace
// OrvexEngine.SocialPlatforms.GameCenter): the caller's operations (authentication, friends and
// other players, achievements and their descriptions, scores and leaderboards, the system
// screens), the static entry points the engine's Game Center layer calls back by name with its
// plain records, the platform's data objects those records become, and GcLeaderboard, one per
// leaderboard score load. Loaded arrays live in static state until their load completes. Main
// thread (the engine delivers its queued calls there).
#pragma once

#include "ScriptApi/Core/MarshalRefusal.h"
#include "ScriptApi/Platform/Notifications.h"

#include <cstdint>

namespace OrvexEngine
{
// The engine's records, in its layout.
struct GcUserProfileData
{
    ScriptRef<ScriptString> userName;
    ScriptRef<ScriptString> userID;
    int32_t isFriend;
    ScriptRef<ScriptObject> image;

    static constexpr MarshalRefusal kMarshalRefusal{ "image", "GcUserProfileData" };
};
struct GcAchievementDescriptionData
{
    ScriptRef<ScriptString> m_Identifier;
    ScriptRef<ScriptString> m_Title;
    ScriptRef<ScriptObject> m_Image;
    ScriptRef<ScriptString> m_AchievedDescription;
    ScriptRef<ScriptString> m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;

    static constexpr MarshalRefusal kMarshalRefusal{ "m_Image", "GcAchievementDescriptionData" };
};
struct GcAchievementData
{
    ScriptRef<ScriptString> m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
};
struct GcScoreData
{
    ScriptRef<ScriptString> m_Category;
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    ScriptRef<ScriptString> m_FormattedValue;
    ScriptRef<ScriptString> m_PlayerID;
    int32_t m_Rank;
};

// The data objects' text forms join their values with " - " (the score and the leaderboard label
// each value); numbers and flags take the runtime's default text, enumerations their number,
// dates month/day/year hour:minute:second.
struct UserProfile : ScriptObject
{
    ScriptRef<ScriptString> userName;
    ScriptRef<ScriptString> id;
    bool isFriend;
    int32_t state;
    ScriptRef<ScriptObject> image;

    static ScriptRef<UserProfile> New();
    void Construct();
    ScriptRef<ScriptString> ToString();
};

struct LocalUser : UserProfile
{
    ScriptRef<ScriptArray> friends; // of UserProfile
    bool authenticated;
    bool underage;

    static ScriptRef<LocalUser> New();
};

struct Achievement : ScriptObject
{
    bool completed;
    bool hidden;
    DateTime lastReportedDate;
    ScriptRef<ScriptString> id;
    double percentCompleted;

    static ScriptRef<Achievement> New();
    ScriptRef<ScriptString> ToString();
};

struct AchievementDescription : ScriptObject
{
    ScriptRef<ScriptString> title;
    ScriptRef<ScriptObject> image;
    ScriptRef<ScriptString> achievedDescription;
    ScriptRef<ScriptString> unachievedDescription;
    bool hidden;
    int32_t points;
    ScriptRef<ScriptString> id;

    ScriptRef<ScriptString> ToString();
};

struct Score : ScriptObject
{
    DateTime date;
    ScriptRef<ScriptString> formattedValue;
    ScriptRef<ScriptString> userID;
    int32_t rank;
    ScriptRef<ScriptString> leaderboardID;
    int64_t value;

    static ScriptRef<Score> New(ScriptString* leaderboardID, int64_t value);
    ScriptRef<ScriptString> ToString();
};

struct ScoreRange
{
    int32_t from;
    int32_t count;
};

struct Leaderboard : ScriptObject
{
    bool loading;
    ScriptRef<Score> localUserScore;
    uint32_t maxRange;
    ScriptRef<ScriptArray> scores; // of Score
    ScriptRef<ScriptString> title;
    ScriptRef<ScriptArray> userIDs; // of String
    ScriptRef<ScriptString> id;
    int32_t userScope;
    ScoreRange range;
    int32_t timeScope;

    static ScriptRef<Leaderboard> New();
    ScriptRef<ScriptString> ToString();
};

struct GcLeaderboard : ScriptObject
{
    void* m_NativeLeaderboard;
    ScriptRef<Leaderboard> m_GenericLeaderboard;

    static constexpr MarshalRefusal kMarshalRefusal{ "m_GenericLeaderboard", "GcLeaderboard" };

    static ScriptRef<GcLeaderboard> New(Leaderboard* board);
    bool Contains(const Leaderboard* board) const { return m_GenericLeaderboard.Get() == board; }
    void Internal_LoadScores(ScriptString* category, int32_t from, int32_t count, ScriptArray* userIDs, int32_t playerScope, int32_t timeScope,
                             ScriptObject* callback);
    bool Loading();
    void Dispose();
    // The engine's entry points.
    void SetScores(ScriptArray* data);
    void SetLocalScore(GcScoreData data);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(ScriptString* title);
};

struct GameCenterPlatform : ScriptObject
{
    static ScriptRef<GameCenterPlatform> New();

    // Caller's operations (the instances hold no state). Callbacks are delegates: (bool),
    // (bool, string) or (array).
    static ScriptRef<LocalUser> get_localUser();
    // The callback takes (success, error text) or success alone; the one stored is answered once.
    void Authenticate(ScriptObject* user, ScriptDelegate* callback);
    void LoadFriends(ScriptObject* user, ScriptDelegate* callback);
    void LoadUsers(ScriptArray* userIDs, ScriptDelegate* callback);
    void LoadAchievementDescriptions(ScriptDelegate* callback);
    void LoadAchievements(ScriptDelegate* callback);
    void ReportProgress(ScriptString* id, double progress, ScriptDelegate* callback);
    void ReportScore(int64_t score, ScriptString* board, ScriptDelegate* callback);
    void LoadScores(ScriptString* category, ScriptDelegate* callback);
    void LoadScores(ScriptObject* board, ScriptDelegate* callback);
    bool GetLoading(ScriptObject* board);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    static void ShowLeaderboardUI(ScriptString* leaderboardID, int32_t timeScope);
    static void ResetAllAchievements(ScriptDelegate* callback);
    static void ShowDefaultAchievementBanner(bool value);
    ScriptRef<Leaderboard> CreateLeaderboard();
    ScriptRef<Achievement> CreateAchievement();
    static bool RequireAuthentication();

    // The engine's entry points (its outcomes arrive as 32-bit integers, 1 for success).
    static void AuthenticateCallbackWrapper(int32_t result, ScriptString* error);
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetFriendImage(ScriptObject* texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(ScriptDelegate* callback, int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetUserImage(ScriptObject* texture, int32_t index);
    static void TriggerUsersCallbackWrapper(ScriptDelegate* callback);
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(ScriptObject* texture, int32_t index);
    static void TriggerAchievementDescriptionCallback(ScriptDelegate* callback);
    static void AchievementCallbackWrapper(ScriptDelegate* callback, ScriptArray* result);
    static void ScoreLoaderCallbackWrapper(ScriptDelegate* callback, ScriptArray* result);
    static void ProgressCallbackWrapper(ScriptDelegate* callback, int32_t success);
    static void ScoreCallbackWrapper(ScriptDelegate* callback, int32_t success);
    static void LeaderboardCallbackWrapper(ScriptDelegate* callback, int32_t success);
    static void TriggerResetAchievementCallback(int32_t result);
    // The class table's names for the local-user refresh and the guarded profile-image setter.
    static void PopulateLocalUser();
    static void SafeSetUserImage(ScriptObject* texture, int32_t index);

    static void RefreshLocalUser();
    // The static constructor: no callbacks and no local user yet, empty description, friend and
    // user arrays, an empty list of leaderboard loads.
    static void StaticConstructor();
    // Back to the static constructor's state (tests; a new script domain).
    static void ResetStaticState();
};

void RegisterGameCenterClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
