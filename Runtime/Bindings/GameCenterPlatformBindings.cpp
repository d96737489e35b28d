// OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard: the social
// platform's calls, converted and handed to the engine's Game Center bridge, which answers
// later through the platform class's named callbacks.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/PlatformLayer/iOS/GameCenter.h"

namespace gamecenterplatform_bindings
{
// Passes social calls from script code on to the engine's bridge and owns the native record behind
// a leaderboard object. Strings, string arrays and booleans are converted on the way in and out,
// while callback objects go through untouched, because the bridge answers them later. A
// leaderboard object keeps its record in its native pointer field: loading scores replaces it,
// Dispose frees it and Loading asks the bridge about it. Two registration functions bind the
// names, one for the platform class and one for leaderboards.
std::vector<core::string> Strings(ScriptArray* array)
{
    std::vector<core::string> out;
    for (size_t i = 0; i < GetScriptingArrayLength(array); ++i)
        out.push_back(ScriptingStringToCore(array->At<ScriptString*>(i)));
    return out;
}

void Internal_Authenticate() { GameCenterAuthenticate(); }
// Booleans cross the script boundary as int32_t: ReturnBool converts results on the way out and
// ArgBool converts arguments on the way in.
int32_t Internal_Authenticated() { return ReturnBool(GameCenterAuthenticated()); }
ScriptString* Internal_UserName() { return ReturnString(GameCenterUserName()); }
ScriptString* Internal_UserID() { return ReturnString(GameCenterUserID()); }
int32_t Internal_Underage() { return ReturnBool(GameCenterUnderage()); }
ScriptObject* Internal_UserImage() { return ReturnRef(GameCenterUserImage()); }
void Internal_LoadFriends(ScriptObject* callback) { GameCenterLoadFriends(callback); }
void Internal_LoadAchievementDescriptions(ScriptObject* callback) { GameCenterLoadAchievementDescriptions(callback); }
void Internal_LoadAchievements(ScriptObject* callback) { GameCenterLoadAchievements(callback); }

void Internal_ReportProgress(ScriptString* identifier, double progress, ScriptObject* callback)
{
    GameCenterReportProgress(ScriptingStringToCore(identifier), progress, callback);
}

void Internal_ReportScore(int64_t score, ScriptString* leaderboard, ScriptObject* callback)
{
    GameCenterReportScore(score, ScriptingStringToCore(leaderboard), callback);
}

void Internal_LoadScores(ScriptString* leaderboard, ScriptObject* callback)
{
    GameCenterLoadScores(ScriptingStringToCore(leaderboard), callback);
}

void Internal_ShowAchievementsUI() { GameCenterShowAchievementsUI(); }
// The null pointer means that no particular leaderboard is asked for;
// Internal_ShowSpecificLeaderboardUI passes the address of an identifier instead.
void Internal_ShowLeaderboardUI() { GameCenterShowLeaderboardUI(nullptr, 2); }

void Internal_LoadUsers(ScriptArray* ids, ScriptObject* callback)
{
    GameCenterLoadUsers(Strings(ids), callback);
}

void Internal_ResetAllAchievements() { GameCenterResetAllAchievements(); }
void Internal_ShowDefaultAchievementBanner(int32_t show) { GameCenterSetShowDefaultAchievementBanner(ArgBool(show)); }

void Internal_ShowSpecificLeaderboardUI(ScriptString* leaderboard, int32_t timeScope)
{
    // The converted string needs a named local because the bridge takes its address. That address
    // is good only until this function returns.
    const core::string id = ScriptingStringToCore(leaderboard);
    GameCenterShowLeaderboardUI(&id, timeScope);
}

// Gives null both for a null object and for one whose field is empty, so callers need a single
// check. The cast is unchecked, so nothing but a GcLeaderboardRecord may be stored in the field of
// a leaderboard object.
GcLeaderboardRecord* RecordOf(ScriptObject* self)
{
    return self ? static_cast<GcLeaderboardRecord*>(GetNativePointerField(self)) : nullptr;
}

// May be called before a load or repeatedly: without a record it does nothing.
void Dispose(ScriptObject* self)
{
    if (GcLeaderboardRecord* record = RecordOf(self))
    {
        delete record;
        // Clearing the field is what makes a second Dispose find nothing, and it keeps Loading
        // from passing on a freed record.
        SetNativePointerField(self, nullptr);
    }
}

void LeaderboardLoadScores(ScriptObject* self, ScriptString* category, int32_t from, int32_t count, ScriptArray* ids,
                           int32_t playerScope, int32_t timeScope, ScriptObject* callback)
{
    if (self == nullptr)
        return;
    // A record left by an earlier load on this object is freed, not leaked; its load (if still
    // running) keeps its own board.
    Dispose(self);
    // The new record starts with a null first member and refers back to the script object that
    // will receive the scores.
    auto* record = new GcLeaderboardRecord{ nullptr, self };
    // The field is set before the load starts, so Loading and Dispose find this record from the
    // moment the bridge knows of it. The bridge takes the player identifiers and the category
    // ahead of the range, unlike the script signature.
    SetNativePointerField(self, record);
    GameCenterLoadLeaderboardScores(record, Strings(ids), ScriptingStringToCore(category), from, count, playerScope, timeScope, callback);
}

// Before the first load and after Dispose the bridge is asked with a null record.
int32_t Loading(ScriptObject* self)
{
    return ReturnBool(GameCenterLeaderboardIsLoading(RecordOf(self)));
}
} // namespace gamecenterplatform_bindings

// Joins the class prefix and the method name as adjacent string literals at compile time, so the
// argument has to be a literal: GC_CALL("Internal_UserID") ends in
// "GameCenterPlatform::Internal_UserID".
#define GC_CALL(Method) "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" Method

void RegisterGameCenterPlatformBindings()
{
    using namespace gamecenterplatform_bindings;
    // Both registration functions make this call, so neither depends on the other having run
    // first.
    RegisterGameCenterScriptClasses();
    static const BindingEntry entries[] = {
        BINDING(GC_CALL("Internal_Authenticate"), Internal_Authenticate),
        BINDING(GC_CALL("Internal_Authenticated"), Internal_Authenticated),
        BINDING(GC_CALL("Internal_UserName"), Internal_UserName),
        BINDING(GC_CALL("Internal_UserID"), Internal_UserID),
        BINDING(GC_CALL("Internal_Underage"), Internal_Underage),
        BINDING(GC_CALL("Internal_UserImage"), Internal_UserImage),
        BINDING(GC_CALL("Internal_LoadFriends"), Internal_LoadFriends),
        BINDING(GC_CALL("Internal_LoadAchievementDescriptions"), Internal_LoadAchievementDescriptions),
        BINDING(GC_CALL("Internal_LoadAchievements"), Internal_LoadAchievements),
        BINDING(GC_CALL("Internal_ReportProgress"), Internal_ReportProgress),
        BINDING(GC_CALL("Internal_ReportScore"), Internal_ReportScore),
        BINDING(GC_CALL("Internal_LoadScores"), Internal_LoadScores),
        BINDING(GC_CALL("Internal_ShowAchievementsUI"), Internal_ShowAchievementsUI),
        BINDING(GC_CALL("Internal_ShowLeaderboardUI"), Internal_ShowLeaderboardUI),
        BINDING(GC_CALL("Internal_LoadUsers"), Internal_LoadUsers),
        BINDING(GC_CALL("Internal_ResetAllAchievements"), Internal_ResetAllAchievements),
        BINDING(GC_CALL("Internal_ShowDefaultAchievementBanner"), Internal_ShowDefaultAchievementBanner),
        BINDING(GC_CALL("Internal_ShowSpecificLeaderboardUI"), Internal_ShowSpecificLeaderboardUI),
    };
    RegisterBindingTable(entries);
}

void RegisterGcLeaderboardBindings()
{
    using namespace gamecenterplatform_bindings;
    RegisterGameCenterScriptClasses();
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores", LeaderboardLoadScores),
        BINDING("OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading", Loading),
        BINDING("OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose", Dispose),
    };
    RegisterBindingTable(entries);
}
#undef GC_CALL
