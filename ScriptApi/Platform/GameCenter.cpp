/*
 * Connects the script-side Game Center platform to the engine's natives in both directions.
 * Requests pass a callback to an internal call, several of them only after an authentication
 * check; answers come in through entry points registered by name, which turn the engine's Gc
 * records into script objects and run the callback. Friends, users and achievement descriptions
 * arrive in steps: a Clear call sizes a cached array, indexed calls fill it, and a Trigger call
 * hands it over. The caches, the local user, two pending callbacks and the leaderboard loads live
 * in s_State, which StaticConstructor fills once the classes are registered.
 */
#include "ScriptApi/Platform/GameCenter.h"

#include "Runtime/Mono/EngineScriptClasses.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptCollections.h"

#include <cstdio>
#include <ctime>
#include <string>

#define ORVEX_GC_NAMESPACE "OrvexEngine.SocialPlatforms.GameCenter"
// Joins adjacent string literals, so the argument has to be a literal too:
// ORVEX_GC_CALL("Internal_UserName()") becomes the full name ending in
// "GameCenterPlatform::Internal_UserName()".
#define ORVEX_GC_CALL(method) "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" method
#define ORVEX_GCL_CALL(method) "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::" method

namespace OrvexEngine
{
namespace gamecenter_detail
{
const char kMustAuthenticate[] = "Must authenticate first";
const char kNoAchievements[] = "AchievementCallbackWrapper: no achievements returned";
const char kNoDescriptions[] = "TriggerAchievementDescriptionCallback: no achievement descriptions returned";
const char kImageIndex[] = "SetAchievementDescriptionImage: index out of bounds";
const char kProfileIndex[] = "GcUserProfileData.StoreAt: index out of bounds";
const char kProfileImageIndex[] = "SetProfileImage: index out of bounds";
const char kProfileImageIgnored[] = "The profile image was not set";
const char kUninitialised[] = "Uninitialized";
// Also serves as a marker: while the local user still has this id, get_localUser takes it as not
// yet filled from the engine.
const char kDefaultId[] = "0";
const char kUnknownId[] = "unknownid";
const char kInvalidId[] = "Invalid";
// The state given to each profile built here, since GcUserProfileData is not read for one.
constexpr int32_t kStateOffline = 3;

// The platform's static state; references held for the process. The arrays and the load list
// exist from the static constructor on, so a completion that arrives before any load answers an
// empty array rather than null.
struct StaticState
{
    // One slot only: a second Authenticate before the first has completed replaces the earlier
    // callback.
    ScriptStatic<ScriptDelegate> authenticateCallback;
    ScriptStatic<ScriptArray> descriptions;
    ScriptStatic<ScriptArray> friends;
    ScriptStatic<ScriptArray> users;
    // Stays set after it has run, unlike authenticateCallback, until another reset request or
    // StaticConstructor replaces it.
    ScriptStatic<ScriptDelegate> resetCallback;
    // Null until get_localUser or RefreshLocalUser first needs it.
    ScriptStatic<LocalUser> localUser;
    // Keeps the load objects referenced while the engine works on them; FinalizeLeaderboardLoad
    // would dispose the native side of one that was collected.
    ScriptStatic<ScriptList> leaderboards;
};
StaticState s_State;

void Log(const char* message)
{
    // The temporary string reference lives until the end of the statement, which covers the call.
    Debug::Log(ScriptStringNew(message).Get());
}

ScriptRef<ScriptString> Text(const char* utf8)
{
    return ScriptStringNew(utf8);
}

ScriptRef<ScriptArray>& Slot(ScriptStatic<ScriptArray>& slot)
{
    return slot.ref;
}

ScriptRef<ScriptArray> EmptyArrayOf(ScriptClass* klass)
{
    // Gives callbacks a zero-length array of the right element type, so their code can loop
    // without testing for null.
    return ScriptArrayNew(klass, 0);
}

template<class T>
ScriptRef<T> Element(ScriptArray* array, size_t index)
{
    // Neither the index nor the class is checked, so callers test the bounds first and name the
    // type the array was made with. An empty slot gives an empty reference.
    return ScriptRef<T>(static_cast<T*>(array->At<ScriptObject*>(index)));
}

void SetElement(ScriptArray* array, size_t index, ScriptObject* value)
{
    // The slot is treated as a ScriptRef, so the assignment takes a reference to the new value and
    // lets go of the old one; storing a raw pointer would do neither.
    array->At<ScriptRef<ScriptObject>>(index) = ScriptRef<ScriptObject>(value);
}

void InvokeWithBool(ScriptDelegate* callback, bool value)
{
    if (callback == nullptr)
        return;
    // A value type goes into the argument list as the address of the value; InvokeWithObject
    // passes the object pointer itself. Mixing up the two forms would make the callee read the
    // wrong memory.
    void* args[] = { &value };
    ScriptDelegateInvoke(callback, args);
}

void InvokeWithObject(ScriptDelegate* callback, ScriptObject* value)
{
    // Requests may be made without a callback, so null simply means that nobody is told.
    if (callback == nullptr)
        return;
    void* args[] = { value };
    ScriptDelegateInvoke(callback, args);
}

// 1970-01-01 00:00:00 plus the seconds, unspecified kind.
DateTime FromUnixSeconds(int32_t seconds)
{
    // The seconds are widened before multiplying: at ten million ticks a second, a 32-bit product
    // would overflow after 214 seconds. Negative seconds give dates before 1970.
    return DateTime::FromTicks(DateTime::FromCalendar(1970, 1, 1, 0, 0, 0).get_Ticks() + int64_t(seconds) * DateTime::kTicksPerSecond);
}

DateTime Now()
{
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes
    // January 2024. The result is marked Local and has whole seconds only, while FromUnixSeconds
    // leaves the kind unspecified.
    return DateTime::FromCalendar(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, DateTimeKind::Local);
}

ScriptRef<UserProfile> ToProfile(const GcUserProfileData& data)
{
    // Built without UserProfile::New, which skips Construct and so avoids creating a blank texture
    // that the record's image would replace at once.
    ScriptRef<UserProfile> profile = NewScriptObject<UserProfile>();
    profile->userName = data.userName;
    profile->id = data.userID;
    // Only exactly 1 makes a friend, whereas the completed and hidden flags of the other records
    // accept any non-zero value.
    profile->isFriend = data.isFriend == 1;
    profile->state = kStateOffline;
    profile->image = data.image;
    return profile;
}

ScriptRef<Achievement> ToAchievement(const GcAchievementData& data)
{
    ScriptRef<Achievement> a = NewScriptObject<Achievement>();
    a->id = data.m_Identifier;
    a->percentCompleted = data.m_PercentCompleted;
    a->completed = data.m_Completed != 0;
    a->hidden = data.m_Hidden != 0;
    // The record carries whole seconds since 1970, so 0 gives 1970-01-01 and not the tick-zero
    // date that Achievement::New sets.
    a->lastReportedDate = FromUnixSeconds(data.m_LastReportedDate);
    return a;
}

ScriptRef<AchievementDescription> ToDescription(const GcAchievementDescriptionData& data)
{
    ScriptRef<AchievementDescription> d = NewScriptObject<AchievementDescription>();
    d->id = data.m_Identifier;
    d->title = data.m_Title;
    d->image = data.m_Image;
    d->achievedDescription = data.m_AchievedDescription;
    d->unachievedDescription = data.m_UnachievedDescription;
    d->hidden = data.m_Hidden != 0;
    d->points = data.m_Points;
    return d;
}

ScriptRef<Score> ToScore(const GcScoreData& data)
{
    ScriptRef<Score> s = NewScriptObject<Score>();
    s->leaderboardID = data.m_Category;
    // Both halves pass through uint32_t, so a low half with its top bit set isn't sign-extended
    // over the high half. With high 1 and low -1 the value is 0x1FFFFFFFF, or 8589934591.
    s->value = int64_t((uint64_t(uint32_t(data.m_ValueHigh)) << 32) | uint32_t(data.m_ValueLow));
    s->userID = data.m_PlayerID;
    s->date = FromUnixSeconds(data.m_Date);
    s->formattedValue = data.m_FormattedValue;
    s->rank = data.m_Rank;
    return s;
}

ScriptRef<ScriptArray> ScoresOf(ScriptArray* records)
{
    // A null record array counts as empty, so callers get an empty array back and not null.
    const size_t count = records != nullptr ? ScriptArrayLength(records) : 0;
    ScriptRef<ScriptArray> scores = ScriptArrayNew(ScriptClassOf<Score>(), count);
    // The source holds the records themselves, side by side; the result holds references to new
    // Score objects.
    for (size_t i = 0; i < count; ++i)
        SetElement(scores.Get(), i, ToScore(records->At<GcScoreData>(i)).Get());
    return scores;
}

// A missing array, or one of another length, becomes a new one of that size with empty slots.
void ResizeProfiles(ScriptStatic<ScriptArray>& slot, int32_t size)
{
    // The sign is tested before the cast, because -1 as a size_t would be an enormous length. Zero
    // and negative sizes both ask for an empty array.
    const size_t wanted = size > 0 ? size_t(size) : 0;
    if (!slot.ref || ScriptArrayLength(slot.ref.Get()) != wanted)
        slot.ref = ScriptArrayNew(ScriptClassOf<UserProfile>(), wanted);
}

void StoreProfileAt(const GcUserProfileData& data, ScriptArray* array, int32_t index)
{
    // The test for a negative index has to come before the cast to size_t. A bad index is logged
    // and the record dropped, where SetAchievementDescription raises instead.
    if (array == nullptr || index < 0 || size_t(index) >= ScriptArrayLength(array))
    {
        Log(kProfileIndex);
        return;
    }
    SetElement(array, size_t(index), ToProfile(data).Get());
}

void SetProfileImage(ScriptArray* array, ScriptObject* texture, int32_t index)
{
    if (array == nullptr || index < 0 || size_t(index) >= ScriptArrayLength(array))
    {
        Log(kProfileImageIndex);
        Log(kProfileImageIgnored);
        return;
    }
    ScriptRef<UserProfile> profile = Element<UserProfile>(array, size_t(index));
    // An empty slot is passed over without a log line, so an image takes effect only after the
    // profile at that index has been stored.
    if (profile)
        profile->image = ScriptRef<ScriptObject>(texture);
}

ScriptRef<ScriptObject> NewBlankImage()
{
    // A 32 x 32 texture through the engine's texture creation, when the engine offers it.
    ScriptClass* textureClass = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "Texture2D");
    // Both the class and the native are looked up before anything is created; if either is
    // missing, the profile just has a null image.
    if (textureClass == nullptr || ScriptResolveInternalCall("OrvexEngine.Texture2D::Internal_Create") == nullptr)
        return nullptr;
    ScriptRef<ScriptObject> texture = ScriptObjectNew(textureClass);
    // The script booleans cross as int32_t, here 1 and 0, and the last argument passes no native
    // texture pointer.
    ORVEX_ICALL("OrvexEngine.Texture2D::Internal_Create(OrvexEngine.Texture2D,System.Int32,System.Int32,OrvexEngine.TextureFormat,System.Boolean,"
                "System.Boolean,System.IntPtr)",
                void(ScriptObject*, int32_t, int32_t, int32_t, int32_t, int32_t, void*))(texture.Get(), 32, 32, 4, 1, 0, nullptr);
    return texture;
}

// A borrowed pointer, good until StaticConstructor puts a new list in its place.
ScriptList* Leaderboards() { return s_State.leaderboards.ref.Get(); }

Leaderboard* PlatformLeaderboard(ScriptObject* board)
{
    if (board == nullptr)
        return nullptr;
    // Script code can pass in an object of another class, so the class is checked before the
    // static_cast; a mismatch raises an invalid cast. Null passes through, and the caller decides
    // what it means.
    if (!ScriptClassIsSubclassOf(board->m_Class, ScriptClassOf<Leaderboard>(), false))
        RaiseInvalidCast(board->m_Class, ScriptClassOf<Leaderboard>());
    return static_cast<Leaderboard*>(board);
}

void FinalizeLeaderboardLoad(ScriptObject* object)
{
    auto* board = static_cast<GcLeaderboard*>(object);
    // A load whose native pointer is null has nothing to give back, so the native Dispose isn't
    // called.
    if (board->m_NativeLeaderboard == nullptr)
        return;
    RunFinalizerCleanup([&] { board->Dispose(); });
}

// ---- Text forms ------------------------------------------------------------------------------------

const char kSeparator[] = " - ";

// The reverse of the Text overload that takes UTF-8. Null becomes an empty string, so the ToString
// methods can join fields that were never set.
std::string Text(ScriptString* text) { return text != nullptr ? ScriptStringToUtf8(text) : std::string(); }

// The runtime's default text of a primitive value.
template<class T>
std::string ValueText(ScriptClass* klass, T value)
{
    // The box reads its bytes through the address of value, so T has to have the size klass
    // expects: an int32_t for the int32 class, an int64_t for int64.
    ScriptRef<ScriptObject> box = ScriptValueBox(klass, &value);
    return Text(ScriptObjectToString(box.Get()).Get());
}
// Spelled with a capital, the way .NET writes booleans.
std::string BoolText(bool value) { return value ? "True" : "False"; }

// Month/day/year hour:minute:second, 24-hour, from the ticks (proleptic Gregorian).
std::string DateText(DateTime date)
{
    // Fractions of a second are dropped here, so the text never rounds up to the next second.
    const int64_t seconds = date.get_Ticks() / DateTime::kTicksPerSecond;
    const int64_t secondOfDay = seconds % 86400;
    // 719162 is the day count from 0001-01-01 to 1970-01-01 and 719468 the one from 0000-03-01, so
    // the line adds 306 days. Starting the year in March puts the leap day at its very end, which
    // keeps the month arithmetic below regular.
    const int64_t days = seconds / 86400 - 719162 + 719468; // from 0000-03-01
    // The Gregorian calendar repeats every 400 years, which is 146097 days.
    const int64_t era = days / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365: one per 1460 days, one given back per
    // century of 36524, and the era's last day handled by 146096. Day 1460 gives 1459 / 365 = 3,
    // so it is still in year 3, as its day 365, and comes out as 29 February of year 4.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months counted from March as 0; five months in a row from there span 153 days. Day 31 gives
    // (155 + 2) / 153 = 1, which is April, and the next line turns it into 31 - 31 + 1 = day 1.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // 0 to 9 are March to December, 10 and 11 are January and February.
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next calendar year. Ticks 0 start at day 306, which gives
    // month index 10, day 1 and year 0 + 1, so the text is 01/01/0001 00:00:00.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char buffer[48];
    // The 64-bit parts are cast to int because %d reads an int.
    std::snprintf(buffer, sizeof(buffer), "%02d/%02d/%04d %02d:%02d:%02d", int(month), int(day), int(year), int(secondOfDay / 3600),
                  int(secondOfDay / 60 % 60), int(secondOfDay % 60));
    return buffer;
}

size_t Length(ScriptArray* array) { return array != nullptr ? ScriptArrayLength(array) : 0; }
} // namespace gamecenter_detail

using namespace gamecenter_detail;

// ---- Data objects -------------------------------------------------------------------------------
void UserProfile::Construct()
{
    // LocalUser::New runs this as well, so a new local user starts with the id "0" that
    // get_localUser looks for.
    userName = Text(kUninitialised);
    id = Text(kDefaultId);
    isFriend = false;
    state = kStateOffline;
    image = NewBlankImage();
}

ScriptRef<UserProfile> UserProfile::New()
{
    ScriptRef<UserProfile> profile = NewScriptObject<UserProfile>();
    profile->Construct();
    return profile;
}

ScriptRef<LocalUser> LocalUser::New()
{
    ScriptRef<LocalUser> user = NewScriptObject<LocalUser>();
    user->Construct();
    // Friends start as an empty array; TriggerFriendsCallbackWrapper later puts the cached one in
    // its place.
    user->friends = EmptyArrayOf(ScriptClassOf<UserProfile>());
    return user;
}

ScriptRef<Achievement> Achievement::New()
{
    ScriptRef<Achievement> a = NewScriptObject<Achievement>();
    a->id = Text(kUnknownId);
    // Tick zero shows as 01/01/0001 00:00:00 in the text form.
    a->lastReportedDate = DateTime::FromTicks(0);
    return a;
}

ScriptRef<Score> Score::New(ScriptString* leaderboardID, int64_t value)
{
    ScriptRef<Score> s = NewScriptObject<Score>();
    s->leaderboardID = ScriptRef<ScriptString>(leaderboardID);
    s->value = value;
    s->userID = Text(kDefaultId);
    // A score made by script gets the device's local time, while scores from the engine carry the
    // date in their record.
    s->date = Now();
    s->formattedValue = Text("");
    s->rank = -1;
    return s;
}

ScriptRef<Leaderboard> Leaderboard::New()
{
    ScriptRef<Leaderboard> b = NewScriptObject<Leaderboard>();
    b->id = Text(kInvalidId);
    b->title = Text(kInvalidId);
    // The range is a start and a count, not a start and an end: 1 and 10 ask for ten scores
    // beginning at 1.
    b->range = ScoreRange{ 1, 10 };
    b->timeScope = 2;
    b->localUserScore = Score::New(Text(kInvalidId).Get(), 0);
    b->scores = EmptyArrayOf(ScriptClassOf<Score>());
    // An empty list means no user filter; LoadScores turns it into null for the native.
    b->userIDs = EmptyArrayOf(ScriptGetCorlibClasses().string);
    return b;
}

// ---- GcLeaderboard ------------------------------------------------------------------------------
ScriptRef<GcLeaderboard> GcLeaderboard::New(Leaderboard* board)
{
    ScriptRef<GcLeaderboard> load = NewScriptObject<GcLeaderboard>();
    // The load holds a reference to the board, so the board is still there when the results
    // arrive, even if the script has dropped it.
    load->m_GenericLeaderboard = ScriptRef<Leaderboard>(board);
    return load;
}

void GcLeaderboard::Internal_LoadScores(ScriptString* category, int32_t from, int32_t count, ScriptArray* userIDs, int32_t playerScope,
                                        int32_t timeScope, ScriptObject* callback)
{
    ORVEX_ICALL(ORVEX_GCL_CALL("Internal_LoadScores(System.String,System.Int32,System.Int32,System.String[],System.Int32,System.Int32,System.Object)"),
                void(ScriptObject*, ScriptString*, int32_t, int32_t, ScriptArray*, int32_t, int32_t, ScriptObject*))(
        this, category, from, count, userIDs, playerScope, timeScope, callback);
}

bool GcLeaderboard::Loading() { return ORVEX_ICALL(ORVEX_GCL_CALL("Loading()"), int32_t(ScriptObject*))(this) != 0; }
void GcLeaderboard::Dispose() { ORVEX_ICALL(ORVEX_GCL_CALL("Dispose()"), void(ScriptObject*))(this); }

void GcLeaderboard::SetScores(ScriptArray* data)
{
    // The engine's results go straight into the board the script holds. A load without a board
    // drops them, and so do the three setters below.
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->scores = ScoresOf(data);
}

void GcLeaderboard::SetLocalScore(GcScoreData data)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->localUserScore = ToScore(data);
}

void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->maxRange = maxRange;
}

void GcLeaderboard::SetTitle(ScriptString* title)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->title = ScriptRef<ScriptString>(title);
}

// ---- The platform --------------------------------------------------------------------------------
ScriptRef<GameCenterPlatform> GameCenterPlatform::New() { return NewScriptObject<GameCenterPlatform>(); }

void GameCenterPlatform::RefreshLocalUser()
{
    // The object is created once and then updated in place, so script code that already holds the
    // local user sees the new values. Its friends array isn't touched.
    if (!s_State.localUser.ref)
        s_State.localUser.ref = LocalUser::New();
    LocalUser* user = s_State.localUser.ref.Get();
    user->authenticated = ORVEX_ICALL(ORVEX_GC_CALL("Internal_Authenticated()"), int32_t())() != 0;
    // The strings and the image come back as raw pointers and are taken over with Adopt.
    user->userName = ScriptRef<ScriptString>::Adopt(ORVEX_ICALL(ORVEX_GC_CALL("Internal_UserName()"), ScriptString*())());
    user->id = ScriptRef<ScriptString>::Adopt(ORVEX_ICALL(ORVEX_GC_CALL("Internal_UserID()"), ScriptString*())());
    user->underage = ORVEX_ICALL(ORVEX_GC_CALL("Internal_Underage()"), int32_t())() != 0;
    user->image = ScriptRef<ScriptObject>::Adopt(ORVEX_ICALL(ORVEX_GC_CALL("Internal_UserImage()"), ScriptObject*())());
}

ScriptRef<LocalUser> GameCenterPlatform::get_localUser()
{
    if (!s_State.localUser.ref)
        s_State.localUser.ref = LocalUser::New();
    LocalUser* user = s_State.localUser.ref.Get();
    // The full refresh runs only when the engine reports a signed-in user and the id is still the
    // initial "0". Once a real id is stored, later calls cost one native query.
    if (ORVEX_ICALL(ORVEX_GC_CALL("Internal_Authenticated()"), int32_t())() != 0 && ScriptStringToUtf8(user->id.Get()) == kDefaultId)
        RefreshLocalUser();
    return s_State.localUser.ref;
}

bool GameCenterPlatform::RequireAuthentication()
{
    // Goes through get_localUser so that a sign-in which has already happened is picked up here.
    // The flag tested is the cached one, not a fresh answer from the engine.
    if (get_localUser()->authenticated)
        return true;
    Log(kMustAuthenticate);
    return false;
}

void GameCenterPlatform::Authenticate(ScriptObject*, ScriptDelegate* callback)
{
    // The native takes no callback, so the delegate waits in s_State for
    // AuthenticateCallbackWrapper. It is stored before the call so that a completion arriving
    // during the call finds it.
    s_State.authenticateCallback.ref = ScriptRef<ScriptDelegate>(callback);
    ORVEX_ICALL(ORVEX_GC_CALL("Internal_Authenticate()"), void())();
}

void GameCenterPlatform::LoadFriends(ScriptObject*, ScriptDelegate* callback)
{
    // Without a signed-in user the callback runs at once, before LoadFriends returns, so callers
    // can't count on it being deferred.
    if (!RequireAuthentication())
        return InvokeWithBool(callback, false);
    // The delegate travels with the request as an object argument, so nothing needs to be kept in
    // s_State and several requests can be under way together.
    ORVEX_ICALL(ORVEX_GC_CALL("Internal_LoadFriends(System.Object)"), void(ScriptObject*))(callback);
}

void GameCenterPlatform::LoadUsers(ScriptArray* userIDs, ScriptDelegate* callback)
{
    // This callback takes an array, so refusal shows as an empty one. The temporary reference
    // keeps that array alive until the callback returns.
    if (!RequireAuthentication())
        return InvokeWithObject(callback, EmptyArrayOf(ScriptClassOf<UserProfile>()).Get());
    ORVEX_ICALL(ORVEX_GC_CALL("Internal_LoadUsers(System.String[],System.Object)"), void(ScriptArray*, ScriptObject*))(userIDs, callback);
}

void GameCenterPlatform::LoadAchievementDescriptions(ScriptDelegate* callback)
{
    if (!RequireAuthentication())
        return InvokeWithObject(callback, EmptyArrayOf(ScriptClassOf<AchievementDescription>()).Get());
    ORVEX_ICALL(ORVEX_GC_CALL("Internal_LoadAchievementDescriptions(System.Object)"), void(ScriptObject*))(callback);
}

void GameCenterPlatform::LoadAchievements(ScriptDelegate* callback)
{
    if (!RequireAuthentication())
        return InvokeWithObject(callback, EmptyArrayOf(ScriptClassOf<Achievement>()).Get());
    ORVEX_ICALL(ORVEX_GC_CALL("Internal_LoadAchievements(System.Object)"), void(ScriptObject*))(callback);
}

void GameCenterPlatform::ReportProgress(ScriptString* id, double progress, ScriptDelegate* callback)
{
    // Refusal answers false, the same value ProgressCallbackWrapper gives for a failed report.
    if (!RequireAuthentication())
        return InvokeWithBool(callback, false);
    ORVEX_ICALL(ORVEX_GC_CALL("Internal_ReportProgress(System.String,System.Double,System.Object)"), void(ScriptString*, double, ScriptObject*))(
        id, progress, callback);
}

void GameCenterPlatform::ReportScore(int64_t score, ScriptString* board, ScriptDelegate* callback)
{
    if (!RequireAuthentication())
        return InvokeWithBool(callback, false);
    ORVEX_ICALL(ORVEX_GC_CALL("Internal_ReportScore(System.Int64,System.String,System.Object)"), void(int64_t, ScriptString*, ScriptObject*))(
        score, board, callback);
}

// This form gives the callback an array of scores; the form that takes a board gives it a boolean
// and fills the board instead.
void GameCenterPlatform::LoadScores(ScriptString* category, ScriptDelegate* callback)
{
    if (!RequireAuthentication())
        return InvokeWithObject(callback, EmptyArrayOf(ScriptClassOf<Score>()).Get());
    ORVEX_ICALL(ORVEX_GC_CALL("Internal_LoadScores(System.String,System.Object)"), void(ScriptString*, ScriptObject*))(category, callback);
}

void GameCenterPlatform::LoadScores(ScriptObject* board, ScriptDelegate* callback)
{
    if (!RequireAuthentication())
        return InvokeWithBool(callback, false);
    // The board is examined only after the authentication check, so a null or foreign board raises
    // nothing while the user is signed out. A foreign class raises an invalid cast, null a null
    // reference.
    Leaderboard* leaderboard = PlatformLeaderboard(board);
    if (leaderboard == nullptr)
        ScriptRaiseNullReference();
    ScriptRef<GcLeaderboard> load = GcLeaderboard::New(leaderboard);
    // Listed before the native starts, so the load is already referenced and GetLoading can find
    // it from the first moment.
    ListAdd(Leaderboards(), load.Get());
    // An empty user list is passed as null, so the native sees one single form of "no filter".
    ScriptArray* filter = leaderboard->userIDs && ScriptArrayLength(leaderboard->userIDs.Get()) > 0 ? leaderboard->userIDs.Get() : nullptr;
    load->Internal_LoadScores(leaderboard->id.Get(), leaderboard->range.from, leaderboard->range.count, filter, leaderboard->userScope,
                              leaderboard->timeScope, callback);
}

bool GameCenterPlatform::GetLoading(ScriptObject* board)
{
    if (!RequireAuthentication())
        return false;
    ScriptList* loads = Leaderboards();
    // Searches in the order the loads were added, and the first one that contains the board
    // answers. The board's class is checked inside the loop, so with no loads listed a foreign
    // object gives false and raises nothing.
    for (size_t i = 0; i < ListCount(loads); ++i)
    {
        auto* load = static_cast<GcLeaderboard*>(ListAt(loads, i));
        if (load->Contains(PlatformLeaderboard(board)))
            return load->Loading();
    }
    return false;
}

void GameCenterPlatform::ShowAchievementsUI()
{
    // There is no callback to tell, so a refusal shows only as the log line from
    // RequireAuthentication.
    if (RequireAuthentication())
        ORVEX_ICALL(ORVEX_GC_CALL("Internal_ShowAchievementsUI()"), void())();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (RequireAuthentication())
        ORVEX_ICALL(ORVEX_GC_CALL("Internal_ShowLeaderboardUI()"), void())();
}

void GameCenterPlatform::ShowLeaderboardUI(ScriptString* leaderboardID, int32_t timeScope)
{
    // Goes straight to the native, without the authentication check of the form that takes no
    // arguments.
    ORVEX_ICALL(ORVEX_GC_CALL("Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)"), void(ScriptString*, int32_t))(leaderboardID, timeScope);
}

void GameCenterPlatform::ResetAllAchievements(ScriptDelegate* callback)
{
    // Stored for the same reason as in Authenticate: the native takes no callback, and
    // TriggerResetAchievementCallback looks for it here.
    s_State.resetCallback.ref = ScriptRef<ScriptDelegate>(callback);
    ORVEX_ICALL(ORVEX_GC_CALL("Internal_ResetAllAchievements()"), void())();
}

void GameCenterPlatform::ShowDefaultAchievementBanner(bool value)
{
    ORVEX_ICALL(ORVEX_GC_CALL("Internal_ShowDefaultAchievementBanner(System.Boolean)"), void(int32_t))(value ? 1 : 0);
}

ScriptRef<Leaderboard> GameCenterPlatform::CreateLeaderboard() { return Leaderboard::New(); }
ScriptRef<Achievement> GameCenterPlatform::CreateAchievement() { return Achievement::New(); }

// ---- Entry points ----------------------------------------------------------------------------------
void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, ScriptString* error)
{
    // Comes first so that the callback already sees the new user and authentication state; it
    // happens even when no callback is waiting.
    RefreshLocalUser();
    ScriptRef<ScriptDelegate> callback = s_State.authenticateCallback.ref;
    if (!callback)
        return;
    // The slot is emptied before the callback runs, while the local reference keeps the delegate
    // alive. A callback that calls Authenticate again can then store a new one without having it
    // wiped afterwards.
    s_State.authenticateCallback.ref.Reset();
    // Only 1 counts as success; any other result reports false along with the error text.
    bool success = result == 1;
    void* args[] = { &success, error };
    ScriptDelegateInvoke(callback.Get(), args);
}

// The start of a friends delivery: this sizes the cache, SetFriends fills each slot,
// SetFriendImage adds pictures to filled slots, and TriggerFriendsCallbackWrapper finishes it.
void GameCenterPlatform::ClearFriends(int32_t size) { ResizeProfiles(s_State.friends, size); }
void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index) { StoreProfileAt(data, s_State.friends.ref.Get(), index); }
void GameCenterPlatform::SetFriendImage(ScriptObject* texture, int32_t index) { SetProfileImage(s_State.friends.ref.Get(), texture, index); }

void GameCenterPlatform::TriggerFriendsCallbackWrapper(ScriptDelegate* callback, int32_t result)
{
    // The local user shares the cached array and gets no copy, so a later SetFriends into the same
    // array shows up there too.
    if (s_State.friends.ref)
        get_localUser()->friends = s_State.friends.ref;
    InvokeWithBool(callback, result == 1);
}

void GameCenterPlatform::ClearUsers(int32_t size) { ResizeProfiles(s_State.users, size); }
void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index) { StoreProfileAt(data, s_State.users.ref.Get(), index); }
void GameCenterPlatform::SetUserImage(ScriptObject* texture, int32_t index) { SetProfileImage(s_State.users.ref.Get(), texture, index); }
// Hands over the cached array itself, including slots that were never filled, which are null.
void GameCenterPlatform::TriggerUsersCallbackWrapper(ScriptDelegate* callback) { InvokeWithObject(callback, s_State.users.ref.Get()); }

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    const size_t wanted = size > 0 ? size_t(size) : 0;
    // The sizing rule of ResizeProfiles with another element class: an array that already has the
    // wanted length is kept, along with its entries.
    if (!s_State.descriptions.ref || ScriptArrayLength(s_State.descriptions.ref.Get()) != wanted)
        s_State.descriptions.ref = ScriptArrayNew(ScriptClassOf<AchievementDescription>(), wanted);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    ScriptArray* cache = s_State.descriptions.ref.Get();
    // Raises a script exception for a bad index, while the image call below only logs one.
    if (cache == nullptr || index < 0 || size_t(index) >= ScriptArrayLength(cache))
        RaiseScriptException(ScriptGetCorlibClasses().indexOutOfRangeException, "Index was outside the bounds of the array.");
    SetElement(cache, size_t(index), ToDescription(data).Get());
}

void GameCenterPlatform::SetAchievementDescriptionImage(ScriptObject* texture, int32_t index)
{
    ScriptArray* cache = s_State.descriptions.ref.Get();
    if (cache == nullptr || index < 0 || size_t(index) >= ScriptArrayLength(cache))
    {
        Log(kImageIndex);
        return;
    }
    // An image for a slot without a description is ignored, so the description has to be set
    // first.
    if (ScriptRef<AchievementDescription> d = Element<AchievementDescription>(cache, size_t(index)))
        d->image = ScriptRef<ScriptObject>(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(ScriptDelegate* callback)
{
    // Without a callback there isn't even a log line. An empty cache is different: it is logged,
    // and the callback still gets the empty array.
    if (callback == nullptr || !s_State.descriptions.ref)
        return;
    if (ScriptArrayLength(s_State.descriptions.ref.Get()) == 0)
        Log(kNoDescriptions);
    InvokeWithObject(callback, s_State.descriptions.ref.Get());
}

void GameCenterPlatform::AchievementCallbackWrapper(ScriptDelegate* callback, ScriptArray* result)
{
    if (callback == nullptr)
        return;
    // A null result is treated as no achievements: the loop doesn't run, so result isn't touched,
    // and the callback receives an empty array.
    const size_t count = result != nullptr ? ScriptArrayLength(result) : 0;
    if (count == 0)
        Log(kNoAchievements);
    ScriptRef<ScriptArray> achievements = ScriptArrayNew(ScriptClassOf<Achievement>(), count);
    for (size_t i = 0; i < count; ++i)
        SetElement(achievements.Get(), i, ToAchievement(result->At<GcAchievementData>(i)).Get());
    InvokeWithObject(callback, achievements.Get());
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(ScriptDelegate* callback, ScriptArray* result)
{
    if (callback == nullptr)
        return;
    // ScoresOf turns a null result into an empty array, so the callback runs in that case too,
    // with no log line of the kind achievements get.
    InvokeWithObject(callback, ScoresOf(result).Get());
}

// Any non-zero value is success in this and the next three wrappers, while the friends and
// authentication wrappers insist on 1: a result of 2 would be true here and false there.
void GameCenterPlatform::ProgressCallbackWrapper(ScriptDelegate* callback, int32_t success) { InvokeWithBool(callback, success != 0); }
void GameCenterPlatform::ScoreCallbackWrapper(ScriptDelegate* callback, int32_t success) { InvokeWithBool(callback, success != 0); }
void GameCenterPlatform::LeaderboardCallbackWrapper(ScriptDelegate* callback, int32_t success) { InvokeWithBool(callback, success != 0); }
void GameCenterPlatform::TriggerResetAchievementCallback(int32_t result) { InvokeWithBool(s_State.resetCallback.ref.Get(), result != 0); }
// Lets the engine push a refresh by name, without an authentication callback being involved.
void GameCenterPlatform::PopulateLocalUser() { RefreshLocalUser(); }
void GameCenterPlatform::SafeSetUserImage(ScriptObject* texture, int32_t index) { SetProfileImage(s_State.users.ref.Get(), texture, index); }

void GameCenterPlatform::StaticConstructor()
{
    s_State.authenticateCallback.ref.Reset();
    // Each array needs its element class, so the classes have to be registered before this runs.
    s_State.descriptions.ref = EmptyArrayOf(ScriptClassOf<AchievementDescription>());
    s_State.friends.ref = EmptyArrayOf(ScriptClassOf<UserProfile>());
    s_State.users.ref = EmptyArrayOf(ScriptClassOf<UserProfile>());
    s_State.resetCallback.ref.Reset();
    // Dropped, not rebuilt; the next get_localUser creates a new one and asks the engine again.
    s_State.localUser.ref.Reset();
    // The list doubles as the mark that this constructor has run: RegisterGameCenterClasses tests
    // it before calling.
    s_State.leaderboards.ref = NewScriptList(ScriptClassOf<GcLeaderboard>());
}

// Puts the state back to its starting point, which also forgets waiting callbacks and listed
// loads.
void GameCenterPlatform::ResetStaticState() { StaticConstructor(); }

// ---- Text forms ------------------------------------------------------------------------------------

ScriptRef<ScriptString> UserProfile::ToString()
{
    // A profile fresh from UserProfile::New reads "0 - Uninitialized - False - 3".
    const std::string text = Text(id.Get()) + kSeparator + Text(userName.Get()) + kSeparator + BoolText(isFriend) + kSeparator +
                             ValueText(ScriptGetCorlibClasses().int32, state);
    return ScriptStringNew(text.c_str());
}

ScriptRef<ScriptString> Achievement::ToString()
{
    const std::string text = Text(id.Get()) + kSeparator + ValueText(ScriptGetCorlibClasses().doubleClass, percentCompleted) + kSeparator +
                             BoolText(completed) + kSeparator + BoolText(hidden) + kSeparator + DateText(lastReportedDate);
    return ScriptStringNew(text.c_str());
}

ScriptRef<ScriptString> AchievementDescription::ToString()
{
    // Points come before the hidden flag here, although the record lists them the other way round.
    const std::string text = Text(id.Get()) + kSeparator + Text(title.Get()) + kSeparator + Text(achievedDescription.Get()) + kSeparator +
                             Text(unachievedDescription.Get()) + kSeparator + ValueText(ScriptGetCorlibClasses().int32, points) + kSeparator +
                             BoolText(hidden);
    return ScriptStringNew(text.c_str());
}

ScriptRef<ScriptString> Score::ToString()
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The raw value is printed, not formattedValue. A score of 5 made by Score::New starts with
    // "Rank: -1 Value: 5" and shows "User: 0".
    const std::string text = "Rank: " + ValueText(c.int32, rank) + " Value: " + ValueText(c.int64, value) + " Leaderboard: " +
                             Text(leaderboardID.Get()) + " User: " + Text(userID.Get()) + " Date: " + DateText(date);
    return ScriptStringNew(text.c_str());
}

ScriptRef<ScriptString> Leaderboard::ToString()
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Scores and user filter appear as counts, not contents, and a missing array counts as 0. The
    // counts are cast to int32_t to fit the int32 box. A new leaderboard shows "Range: 1, 10".
    const std::string text = "Id: " + Text(id.Get()) + " Title: " + Text(title.Get()) + " Loading: " + BoolText(loading) + " Range: " +
                             ValueText(c.int32, range.from) + ", " + ValueText(c.int32, range.count) + " MaxRange: " +
                             ValueText(c.uint32, maxRange) + " Scores: " + ValueText(c.int32, int32_t(Length(scores.Get()))) +
                             " UserScope: " + ValueText(c.int32, userScope) + " TimeScope: " + ValueText(c.int32, timeScope) +
                             " UserFilter: " + ValueText(c.int32, int32_t(Length(userIDs.Get())));
    return ScriptStringNew(text.c_str());
}

void RegisterGameCenterClasses(ScriptImage* image)
{
    const char* ns = ORVEX_GC_NAMESPACE;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    struct FieldRow
    {
        const char* name;
        ScriptClass* type;
        // Counted from the start of the record, and it has to match the position of the same
        // member in the C++ struct, because both sides read the same bytes.
        int32_t offset;
    };
    auto record = [&](ScriptClass* klass, std::initializer_list<FieldRow> fields) {
        // Adds 16 to each offset, the position at which GcLeaderboard's first field is registered
        // below; isFriend at 16 in the record is therefore registered at 32.
        for (const FieldRow& f : fields)
            EnsureScriptField(klass, f.name, ScriptTypeOf(f.type), kScriptFieldPublic, 16 + f.offset);
    };
    // isFriend takes four bytes at 16, and image starts at 24 and not 20 because a pointer is
    // aligned to eight bytes.
    record(RegisterScriptValueTypeOf<GcUserProfileData>(image, ns, "GcUserProfileData"),
           { { "userName", c.string, 0 }, { "userID", c.string, 8 }, { "isFriend", c.int32, 16 }, { "image", c.object, 24 } });
    record(RegisterScriptValueTypeOf<GcAchievementDescriptionData>(image, ns, "GcAchievementDescriptionData"),
           { { "m_Identifier", c.string, 0 }, { "m_Title", c.string, 8 }, { "m_Image", c.object, 16 }, { "m_AchievedDescription", c.string, 24 },
             { "m_UnachievedDescription", c.string, 32 }, { "m_Hidden", c.int32, 40 }, { "m_Points", c.int32, 44 } });
    record(RegisterScriptValueTypeOf<GcAchievementData>(image, ns, "GcAchievementData"),
           { { "m_Identifier", c.string, 0 }, { "m_PercentCompleted", c.doubleClass, 8 }, { "m_Completed", c.int32, 16 }, { "m_Hidden", c.int32, 20 },
             { "m_LastReportedDate", c.int32, 24 } });
    // The score is split into two int32 halves at 8 and 12, which ToScore joins again. The four
    // bytes after m_Date are padding before the next string.
    record(RegisterScriptValueTypeOf<GcScoreData>(image, ns, "GcScoreData"),
           { { "m_Category", c.string, 0 }, { "m_ValueLow", c.int32, 8 }, { "m_ValueHigh", c.int32, 12 }, { "m_Date", c.int32, 16 },
             { "m_FormattedValue", c.string, 24 }, { "m_PlayerID", c.string, 32 }, { "m_Rank", c.int32, 40 } });
    const char* impl = "OrvexEngine.SocialPlatforms.Impl";
    ScriptClass* profile = RegisterScriptClassOf<UserProfile>(image, impl, "UserProfile", nullptr);
    // Takes profile as its parent, so UserProfile has to be registered first; ToString is
    // registered on that parent only.
    RegisterScriptClassOf<LocalUser>(image, impl, "LocalUser", profile);
    EnsureScriptMethod<&UserProfile::ToString>(profile, "ToString", 0);
    EnsureScriptMethod<&Achievement::ToString>(RegisterScriptClassOf<Achievement>(image, impl, "Achievement", nullptr), "ToString", 0);
    EnsureScriptMethod<&AchievementDescription::ToString>(
        RegisterScriptClassOf<AchievementDescription>(image, impl, "AchievementDescription", nullptr), "ToString", 0);
    EnsureScriptMethod<&Score::ToString>(RegisterScriptClassOf<Score>(image, impl, "Score", nullptr), "ToString", 0);
    EnsureScriptMethod<&Leaderboard::ToString>(RegisterScriptClassOf<Leaderboard>(image, impl, "Leaderboard", nullptr), "ToString", 0);

    ScriptClass* board = RegisterScriptClassOf<GcLeaderboard>(image, ns, "GcLeaderboard", nullptr);
    // Gives the native pointer a name and a fixed place on the script side; the finalizer reads
    // the same member to see whether there is anything to dispose.
    EnsureScriptField(board, "m_NativeLeaderboard", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    board->finalizer = &FinalizeLeaderboardLoad;
    // The last argument is the parameter count and, with the name, has to agree with how the
    // engine looks the method up.
    EnsureScriptMethod<&GcLeaderboard::SetScores>(board, "SetScores", 1);
    EnsureScriptMethod<&GcLeaderboard::SetLocalScore>(board, "SetLocalScore", 1);
    EnsureScriptMethod<&GcLeaderboard::SetMaxRange>(board, "SetMaxRange", 1);
    EnsureScriptMethod<&GcLeaderboard::SetTitle>(board, "SetTitle", 1);

    ScriptClass* platform = RegisterScriptClassOf<GameCenterPlatform>(image, ns, "GameCenterPlatform", nullptr);
    // These strings are the engine's only way to the entry points, so a method can be renamed in
    // C++ but not here.
    EnsureScriptMethod<&GameCenterPlatform::AuthenticateCallbackWrapper>(platform, "AuthenticateCallbackWrapper", 2);
    EnsureScriptMethod<&GameCenterPlatform::ClearFriends>(platform, "ClearFriends", 1);
    EnsureScriptMethod<&GameCenterPlatform::SetFriends>(platform, "SetFriends", 2);
    EnsureScriptMethod<&GameCenterPlatform::SetFriendImage>(platform, "SetFriendImage", 2);
    EnsureScriptMethod<&GameCenterPlatform::TriggerFriendsCallbackWrapper>(platform, "TriggerFriendsCallbackWrapper", 2);
    EnsureScriptMethod<&GameCenterPlatform::ClearUsers>(platform, "ClearUsers", 1);
    EnsureScriptMethod<&GameCenterPlatform::SetUser>(platform, "SetUser", 2);
    EnsureScriptMethod<&GameCenterPlatform::SetUserImage>(platform, "SetUserImage", 2);
    EnsureScriptMethod<&GameCenterPlatform::TriggerUsersCallbackWrapper>(platform, "TriggerUsersCallbackWrapper", 1);
    EnsureScriptMethod<&GameCenterPlatform::ClearAchievementDescriptions>(platform, "ClearAchievementDescriptions", 1);
    EnsureScriptMethod<&GameCenterPlatform::SetAchievementDescription>(platform, "SetAchievementDescription", 2);
    EnsureScriptMethod<&GameCenterPlatform::SetAchievementDescriptionImage>(platform, "SetAchievementDescriptionImage", 2);
    EnsureScriptMethod<&GameCenterPlatform::TriggerAchievementDescriptionCallback>(platform, "TriggerAchievementDescriptionCallback", 1);
    EnsureScriptMethod<&GameCenterPlatform::AchievementCallbackWrapper>(platform, "AchievementCallbackWrapper", 2);
    EnsureScriptMethod<&GameCenterPlatform::ScoreLoaderCallbackWrapper>(platform, "ScoreLoaderCallbackWrapper", 2);
    EnsureScriptMethod<&GameCenterPlatform::ProgressCallbackWrapper>(platform, "ProgressCallbackWrapper", 2);
    EnsureScriptMethod<&GameCenterPlatform::ScoreCallbackWrapper>(platform, "ScoreCallbackWrapper", 2);
    EnsureScriptMethod<&GameCenterPlatform::LeaderboardCallbackWrapper>(platform, "LeaderboardCallbackWrapper", 2);
    EnsureScriptMethod<&GameCenterPlatform::TriggerResetAchievementCallback>(platform, "TriggerResetAchievementCallback", 1);
    EnsureScriptMethod<&GameCenterPlatform::PopulateLocalUser>(platform, "PopulateLocalUser", 0);
    EnsureScriptMethod<&GameCenterPlatform::SafeSetUserImage>(platform, "SafeSetUserImage", 2);
    // Nothing in it reads the engine's natives, so it runs once the classes it fills exist.
    if (!s_State.leaderboards.ref)
        GameCenterPlatform::StaticConstructor();
}
} // namespace OrvexEngine
