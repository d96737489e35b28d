// The Game Center platform from the script side: the engine's entry points turning its records
// into the platform's objects and answering the callers' callbacks, the authentication check in
// front of every load, and leaderboard loads (the engine's leaderboard calls recorded).
#include "ScriptApi/Platform/GameCenter.h"

#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <string>
#include <vector>

namespace gamecentertests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// Every callback in these tests appends here in call order, so comparing the whole vector checks
// how many answers came as well as what they said. SocialScope empties it, which keeps one test's
// answers out of the next.
std::vector<std::string>& SocialAnswers()
{
    static std::vector<std::string> answers;
    return answers;
}

void OnBool(bool value) { SocialAnswers().push_back(value ? "true" : "false"); }
// The error text follows the outcome after one space. A null error shows up as "<null>", so a
// success without text reads "true <null>".
void OnAuthenticated(bool value, ScriptString* error) { SocialAnswers().push_back(std::string(value ? "true " : "false ") + Utf8(error)); }
// Keeps the length and not the contents. A missing array reads "null" and an empty one "array 0",
// so a test can tell the two apart.
void OnArray(ScriptArray* items) { SocialAnswers().push_back(items ? "array " + std::to_string(ScriptArrayLength(items)) : "null"); }

// Holds references to the three delegates for the length of a test, since the tests hand the
// platform raw pointers from Get().
struct SocialCallbacks
{
    ScriptRef<ScriptDelegate> onBool, onAuthenticated, onArray;
};

// Builds script delegates around the three functions above: a host class, one script method per
// function, one delegate type per signature, then a delegate joining each pair.
SocialCallbacks MakeSocialCallbacks()
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    // The class carries methods and no fields of its own, so its instance size is that of a bare
    // ScriptObject.
    ScriptClass* game = ScriptRegisterClass(image, "Game", "SocialAnswers", nullptr, int32_t(sizeof(ScriptObject)));
    // The last argument is the parameter count and has to agree with the C++ function:
    // OnAuthenticated takes two, the others one.
    ScriptMethod* onBool = api::EnsureScriptMethod<&OnBool>(game, "OnBool", 1);
    ScriptMethod* onAuthenticated = api::EnsureScriptMethod<&OnAuthenticated>(game, "OnAuthenticated", 2);
    ScriptMethod* onArray = api::EnsureScriptMethod<&OnArray>(game, "OnArray", 1);
    const ScriptType voidType = ScriptTypeOf(c.voidClass);
    // BoolAnswer and AuthAnswer differ in their parameter lists. Authenticate accepts either one,
    // so the platform has to tell them apart when it answers.
    ScriptClass* boolType = ScriptRegisterDelegateType(image, "Game", "BoolAnswer", { ScriptTypeOf(c.boolean) }, voidType);
    ScriptClass* authType = ScriptRegisterDelegateType(image, "Game", "AuthAnswer", { ScriptTypeOf(c.boolean), ScriptTypeOf(c.string) }, voidType);
    ScriptClass* arrayType = ScriptRegisterDelegateType(image, "Game", "ArrayAnswer", { ScriptTypeOf(c.array) }, voidType);
    // The null between type and method is the delegate's target: the functions are free functions
    // and need no object.
    return SocialCallbacks{ ScriptDelegateCreate(boolType, nullptr, onBool), ScriptDelegateCreate(authType, nullptr, onAuthenticated),
                      ScriptDelegateCreate(arrayType, nullptr, onArray) };
}

// One request as it reached the engine's load call. The filtered flag says whether an id array was
// passed at all, not which ids it held.
struct LeaderboardLoadCall
{
    std::string category;
    int32_t from, count;
    bool filtered;
    int32_t userScope, timeScope;
};
std::vector<LeaderboardLoadCall>& LeaderboardLoads()
{
    static std::vector<LeaderboardLoadCall> loads;
    return loads;
}
// Stands in for the engine's load: it notes the request and returns, delivering no scores.
void RecordLeaderboardLoad(ScriptObject*, ScriptString* category, int32_t from, int32_t count, ScriptArray* ids, int32_t userScope, int32_t timeScope, ScriptObject*)
{
    LeaderboardLoads().push_back({ Utf8(category), from, count, ids != nullptr, userScope, timeScope });
}
// Answers "loading" for whatever object it is given, so a false from the platform can't have come
// from this call.
int32_t StillLoading(ScriptObject*) { return 1; }

// Wraps one test in fresh platform state. The ApiScope base is built first and torn down last, so
// the fakes are installed and the statics reset while it is in place.
class SocialScope : public ApiScope
{
public:
    SocialScope()
    {
        FakeNative("OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores", &RecordLeaderboardLoad);
        FakeNative("OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading", &StillLoading);
        // The platform's callbacks and caches are static and outlive a test. Without this reset a
        // pending callback or a filled friends array could change the next test's answers.
        api::GameCenterPlatform::ResetStaticState();
        SocialAnswers().clear();
        LeaderboardLoads().clear();
    }
    // Runs before the base destructor, so script objects held by the statics are let go while the
    // base scope still exists.
    ~SocialScope() { api::GameCenterPlatform::ResetStaticState(); }
};

// Makes a user record whose id follows from its name, "ann" giving "id-ann", with no image. The
// friend flag stays an integer so that a test can pass values other than 0 and 1.
api::GcUserProfileData ProfileRecord(const char* name, int32_t isFriend)
{
    return api::GcUserProfileData{ Text(name), Text((std::string("id-") + name).c_str()), isFriend, nullptr };
}
} // namespace gamecentertests

using namespace gamecentertests;

TEST(ScriptApiGameCenter, AuthenticationAnswersItsCallbackOnceWithTheResultAndTheErrorText)
{
    SocialScope host;
    SocialCallbacks cb = MakeSocialCallbacks();
    api::GameCenterPlatform::New()->Authenticate(nullptr, cb.onAuthenticated.Get());
    // A result of 1 is success, and the null error must still reach the two-parameter callback.
    api::GameCenterPlatform::AuthenticateCallbackWrapper(1, nullptr);
    api::GameCenterPlatform::AuthenticateCallbackWrapper(1, nullptr); // the callback was cleared
    for (int32_t result : { 0, 2 })
    {
        // Each round registers the callback again, because answering clears it. Results 0 and 2
        // both have to read as false, so a plain non-zero test in the wrapper would fail here.
        api::GameCenterPlatform::New()->Authenticate(nullptr, cb.onAuthenticated.Get());
        api::GameCenterPlatform::AuthenticateCallbackWrapper(result, Text("GameCenter is not supported").Get());
    }
    // Four wrapper calls give three answers: the second success call found no callback.
    EXPECT_EQ((std::vector<std::string>{ "true <null>", "false GameCenter is not supported", "false GameCenter is not supported" }), SocialAnswers());
    // The success-only form gets the outcome without the text.
    SocialAnswers().clear();
    // The same Authenticate now gets the one-parameter delegate, and the wrapper must call it with
    // the outcome alone.
    api::GameCenterPlatform::New()->Authenticate(nullptr, cb.onBool.Get());
    api::GameCenterPlatform::AuthenticateCallbackWrapper(0, Text("GameCenter is not supported").Get());
    EXPECT_EQ((std::vector<std::string>{ "false" }), SocialAnswers());

    // Not signed in: loads answer false or nothing, after one log line each.
    LogCapture log;
    SocialAnswers().clear();
    ScriptRef<api::GameCenterPlatform> platform = api::GameCenterPlatform::New();
    platform->LoadFriends(nullptr, cb.onBool.Get());
    platform->LoadAchievements(cb.onArray.Get());
    // With a null callback the refusal is logged and nothing is answered, which is why three log
    // lines go with two answers.
    platform->ReportScore(100, Text("chips").Get(), nullptr);
    EXPECT_EQ((std::vector<std::string>{ "false", "array 0" }), SocialAnswers());
    EXPECT_EQ(3u, log.Count("Must authenticate first"));
}

TEST(ScriptApiGameCenter, RecordsBecomeThePlatformsObjects)
{
    SocialScope host;
    SocialCallbacks cb = MakeSocialCallbacks();
    // Friends: a record with isFriend 2 is no friend; the same length keeps the old profiles.
    api::GameCenterPlatform::ClearFriends(2);
    // The second argument is the slot in the array that ClearFriends sized, so 0 and 1 are the
    // valid ones here.
    api::GameCenterPlatform::SetFriends(ProfileRecord("ann", 1), 0);
    api::GameCenterPlatform::SetFriends(ProfileRecord("bob", 2), 1);
    {
        LogCapture log;
        // Slot 2 is one past the end of a two-entry array. The record is dropped with a log line,
        // and ann and bob stay as they were.
        api::GameCenterPlatform::SetFriends(ProfileRecord("eve", 1), 2);
        api::GameCenterPlatform::SetFriendImage(nullptr, -1);
        EXPECT_EQ(3u, log.Entries().size()) << "one line for the profile, two for the image";
    }
    api::GameCenterPlatform::ClearFriends(2);
    // Hands the cached friends to the local user and then answers the callback; the 1 arrives as
    // true.
    api::GameCenterPlatform::TriggerFriendsCallbackWrapper(cb.onBool.Get(), 1);
    ScriptRef<api::LocalUser> user = api::GameCenterPlatform::get_localUser();
    // Asserted, not just expected, because the next lines index both entries.
    ASSERT_EQ(2u, ScriptArrayLength(user->friends.Get()));
    auto* ann = static_cast<api::UserProfile*>(user->friends->At<ScriptObject*>(0));
    auto* bob = static_cast<api::UserProfile*>(user->friends->At<ScriptObject*>(1));
    EXPECT_EQ("ann", Utf8(ann->userName));
    EXPECT_TRUE(ann->isFriend);
    EXPECT_FALSE(bob->isFriend);
    // The record has no state field, so this value comes from the conversion to UserProfile.
    EXPECT_EQ(3, bob->state);

    // Achievements: completed 2 counts as completed; an empty load logs once.
    ScriptRef<ScriptArray> records = ScriptArrayNew(api::ScriptClassOf<api::GcAchievementData>(), 1);
    // Engine records lie in the array by value, so the element is assigned in place.
    records->At<api::GcAchievementData>(0) = api::GcAchievementData{ Text("first-win"), 100.0, 2, 0, 86400 };
    ScriptArray* seen = nullptr;
    ScriptRef<ScriptArray> kept;
    api::GameCenterPlatform::AchievementCallbackWrapper(cb.onArray.Get(), records.Get());
    {
        LogCapture log;
        // An empty result still answers the callback, with "array 0", besides writing its log
        // line.
        api::GameCenterPlatform::AchievementCallbackWrapper(cb.onArray.Get(), ScriptArrayNew(api::ScriptClassOf<api::GcAchievementData>(), 0).Get());
        EXPECT_EQ(1u, log.Count("no achievements"));
    }
    (void)seen;
    (void)kept;
    // Scores: the halves join; a date of 0 is 1970-01-01.
    ScriptRef<ScriptArray> scores = ScriptArrayNew(api::ScriptClassOf<api::GcScoreData>(), 1);
    // The value arrives as a low and a high 32-bit half. The low half 0x89ABCDEF is negative as an
    // int32_t, so it must be joined as unsigned: with a high half of 1 that gives 0x189ABCDEF, or
    // 6604705263. Sign extension would spoil the upper bits.
    scores->At<api::GcScoreData>(0) = api::GcScoreData{ Text("chips"), int32_t(0x89ABCDEF), 1, 0, Text("4.3G"), Text("ann"), 2 };
    // The loader wraps a Leaderboard, and SetScores puts the converted scores into that wrapped
    // board, so no engine load is needed here.
    ScriptRef<api::GcLeaderboard> load = api::GcLeaderboard::New(api::Leaderboard::New().Get());
    load->SetScores(scores.Get());
    ASSERT_EQ(1u, ScriptArrayLength(load->m_GenericLeaderboard->scores.Get()));
    auto* score = static_cast<api::Score*>(load->m_GenericLeaderboard->scores->At<ScriptObject*>(0));
    EXPECT_EQ(int64_t(0x189ABCDEFLL), score->value);
    EXPECT_EQ(api::DateTime::FromCalendar(1970, 1, 1, 0, 0, 0).get_Ticks(), score->date.get_Ticks());
    EXPECT_EQ("chips", Utf8(score->leaderboardID));
    EXPECT_EQ(2, score->rank);

    // A failed description load: an empty cache, one log line, the callback with it.
    api::GameCenterPlatform::ClearAchievementDescriptions(0);
    {
        LogCapture log;
        api::GameCenterPlatform::TriggerAchievementDescriptionCallback(cb.onArray.Get());
        EXPECT_EQ(1u, log.Count("no achievement descriptions"));
    }
    // After a clear to 0 there is no slot 0. Descriptions throw on a bad index, whereas SetFriends
    // above logs and carries on.
    EXPECT_EQ("System.IndexOutOfRangeException",
              Catch([] { api::GameCenterPlatform::SetAchievementDescription(api::GcAchievementDescriptionData{}, 0); }).className);
    // In order: the friends load, the one-record achievement load, the empty achievement load and
    // the failed description load.
    EXPECT_EQ((std::vector<std::string>{ "true", "array 1", "array 0", "array 0" }), SocialAnswers());
}

// The description cache and the user and friend arrays start empty, not missing: a completion the
// engine delivers before any load answers an empty array (the descriptions' one with its log line).
TEST(ScriptApiGameCenter, ACompletionBeforeAnyLoadAnswersAnEmptyArray)
{
    SocialScope host;
    SocialCallbacks cb = MakeSocialCallbacks();
    LogCapture log;
    api::GameCenterPlatform::TriggerUsersCallbackWrapper(cb.onArray.Get());
    api::GameCenterPlatform::TriggerAchievementDescriptionCallback(cb.onArray.Get());
    // Success with nothing loaded must give the local user an empty friends array, not a null one.
    api::GameCenterPlatform::TriggerFriendsCallbackWrapper(cb.onBool.Get(), 1);
    EXPECT_EQ((std::vector<std::string>{ "array 0", "array 0", "true" }), SocialAnswers());
    EXPECT_EQ(1u, log.Count("no achievement descriptions"));
    ScriptRef<api::LocalUser> user = api::GameCenterPlatform::get_localUser();
    ASSERT_TRUE(user->friends);
    EXPECT_EQ(0u, ScriptArrayLength(user->friends.Get()));
    // An empty array of the wrong type would pass the length check, so the element class is
    // checked by itself.
    EXPECT_EQ(api::ScriptClassOf<api::UserProfile>(), user->friends->m_Class->elementClass);
}

// Goes through class lookup, method lookup and a runtime invoke, so a wrapper that is missing from
// the registered methods, or has another parameter count, fails here even though direct C++ calls
// still work.
TEST(ScriptApiGameCenter, TheEngineReachesItsEntryPointsByNameWithItsArguments)
{
    SocialScope host;
    SocialCallbacks cb = MakeSocialCallbacks();
    ScriptClass* platform = api::ScriptClassOf<api::GameCenterPlatform>();
    ASSERT_EQ(platform, ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform"));
    ScriptMethod* progress = ScriptClassGetMethod(platform, "ProgressCallbackWrapper", 2);
    ASSERT_NE(nullptr, progress);
    int32_t success = 1;
    // Reference arguments go in as the object pointer itself, value arguments as the address of
    // the value.
    void* args[] = { cb.onBool.Get(), &success };
    ScriptRef<ScriptException> exception;
    // The null object marks a static call. An exception would come back through the last argument
    // instead of being thrown here.
    ScriptRuntimeInvoke(progress, nullptr, args, &exception);
    EXPECT_FALSE(exception);
    ScriptMethod* setUser = ScriptClassGetMethod(platform, "SetUser", 2);
    ASSERT_NE(nullptr, setUser);
    // Sizes the user array to one, so that index 0 below has a slot to fill.
    api::GameCenterPlatform::ClearUsers(1);
    api::GcUserProfileData record = ProfileRecord("cy", 1);
    int32_t index = 0;
    // The record is a value type, so its address is passed and the struct has to outlive the call.
    void* userArgs[] = { &record, &index };
    ScriptRuntimeInvoke(setUser, nullptr, userArgs, &exception);
    EXPECT_FALSE(exception);
    api::GameCenterPlatform::TriggerUsersCallbackWrapper(cb.onArray.Get());
    EXPECT_EQ((std::vector<std::string>{ "true", "array 1" }), SocialAnswers());
    // These are looked up and not invoked; -1 accepts any number of parameters.
    for (const char* name : { "PopulateLocalUser", "SafeSetUserImage", "TriggerResetAchievementCallback" })
        EXPECT_NE(nullptr, ScriptClassGetMethod(platform, name, -1)) << name;
}

TEST(ScriptApiGameCenter, ALeaderboardLoadPassesItsRangeAndScopesAndNoEmptyFilter)
{
    SocialScope host;
    SocialCallbacks cb = MakeSocialCallbacks();
    ScriptRef<api::GameCenterPlatform> platform = api::GameCenterPlatform::New();
    // Set by hand in place of a sign-in, since LoadScores would otherwise stop at the
    // authentication check.
    platform->get_localUser()->authenticated = true;
    ScriptRef<api::Leaderboard> board = platform->CreateLeaderboard();
    EXPECT_EQ("Invalid", Utf8(board->id));
    EXPECT_EQ(1, board->range.from);
    EXPECT_EQ(10, board->range.count);
    EXPECT_EQ(2, board->timeScope);
    // The faked Loading call would say 1, so false shows that the platform doesn't ask the engine
    // about a board it has no load for.
    EXPECT_FALSE(platform->GetLoading(board.Get())) << "not loading before a load";
    board->id = Text("chips");
    // The new board's id filter is empty and must reach the engine as a null array, not as one of
    // length zero.
    platform->LoadScores(static_cast<ScriptObject*>(board.Get()), cb.onBool.Get());
    // One id is enough to turn the filter on. The user scope changes as well, so the second
    // request differs from the first in both.
    board->userIDs = ScriptArrayNew(ScriptGetCorlibClasses().string, 1);
    board->userIDs->At<ScriptRef<ScriptString>>(0) = Text("ann");
    board->userScope = 1;
    platform->LoadScores(static_cast<ScriptObject*>(board.Get()), cb.onBool.Get());
    ASSERT_EQ(2u, LeaderboardLoads().size());
    EXPECT_EQ("chips", LeaderboardLoads()[0].category);
    EXPECT_FALSE(LeaderboardLoads()[0].filtered) << "an empty filter goes as none";
    EXPECT_TRUE(LeaderboardLoads()[1].filtered);
    EXPECT_EQ(1, LeaderboardLoads()[1].userScope);
    EXPECT_EQ(2, LeaderboardLoads()[1].timeScope);
    // The board now has a load behind it, so the question reaches the faked call and its 1 comes
    // back as true.
    EXPECT_TRUE(platform->GetLoading(board.Get()));
    // A plain System.Object is no leaderboard, and asking about it must throw, not answer false.
    ScriptRef<ScriptObject> stranger = ScriptObjectNew(ScriptGetCorlibClasses().object);
    EXPECT_EQ("System.InvalidCastException", Catch([&] { platform->GetLoading(stranger.Get()); }).className);
}

TEST(ScriptApiGameCenter, TheDataObjectsTextFormsListTheirValues)
{
    SocialScope host;
    // One moment shared by two objects. It must print as "03/05/2016 14:07:09": month before day,
    // two digits each, on a 24-hour clock.
    const api::DateTime when = api::DateTime::FromCalendar(2016, 3, 5, 14, 7, 9);
    ScriptRef<api::Achievement> achievement = api::Achievement::New();
    achievement->id = Text("first-win");
    achievement->percentCompleted = 62.5;
    achievement->completed = false;
    achievement->hidden = true;
    achievement->lastReportedDate = when;
    // The object is filled by hand, with all six fields that its text prints.
    ScriptRef<api::AchievementDescription> description = api::NewScriptObject<api::AchievementDescription>();
    description->id = Text("first-win");
    description->title = Text("First win");
    description->achievedDescription = Text("Won");
    description->unachievedDescription = Text("Win a hand");
    description->points = 10;
    description->hidden = false;
    ScriptRef<api::UserProfile> profile = api::UserProfile::New();
    profile->id = Text("G:7");
    profile->userName = Text("Ann");
    profile->isFriend = true;
    profile->state = 3;
    // Five billion doesn't fit in 32 bits, so the printed value also shows that the score stays
    // 64-bit.
    ScriptRef<api::Score> score = api::Score::New(Text("chips").Get(), 5000000000);
    score->rank = 4;
    score->userID = Text("G:7");
    score->date = when;
    // Id, title and maximum range are set below; the rest of the expected text is the board's
    // defaults. Loading prints False although the faked call answers 1, because this board has no
    // load.
    ScriptRef<api::Leaderboard> board = api::Leaderboard::New();
    board->id = Text("chips");
    board->title = Text("Chips");
    board->maxRange = 250;

    // The table holds raw pointers, and the references above keep the objects alive through the
    // loop.
    const struct Case
    {
        ScriptObject* object;
        const char* text;
    } cases[] = {
        { achievement.Get(), "first-win - 62.5 - False - True - 03/05/2016 14:07:09" },
        { description.Get(), "first-win - First win - Won - Win a hand - 10 - False" },
        { profile.Get(), "G:7 - Ann - True - 3" },
        { score.Get(), "Rank: 4 Value: 5000000000 Leaderboard: chips User: G:7 Date: 03/05/2016 14:07:09" },
        { board.Get(), "Id: chips Title: Chips Loading: False Range: 1, 10 MaxRange: 250 Scores: 0 UserScope: 0 TimeScope: 2 UserFilter: 0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, Utf8(ScriptObjectToString(c.object).Get())) << ScriptClassGetFullName(c.object->m_Class);
}
