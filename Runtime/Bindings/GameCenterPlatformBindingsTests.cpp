// The Game Center calls as script code makes them, over the platform stand-in: the callbacks the
// script side receives (direct ones at once, queued ones one per frame on the main thread), the
// achievement progress cache, the score halves and the leaderboard object's calls.
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Platform/GameKit/GameKit.h"
#include "Runtime/PlatformLayer/iOS/GameCenter.h"
#include "Runtime/PlatformLayer/iOS/Testing/GameCenterTestSupport.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace gamecenterbindingstest
{
using namespace bindingstest;

// Every call the script side received, as "Method(arg,arg)", and whether it ran on the main thread.
struct Received
{
    // Guards both vectors, since a recorded method may run on another thread than the one reading
    // the log.
    std::mutex mutex;
    std::vector<std::string> calls;
    // Runs parallel to calls: entry i tells where calls[i] ran. The two are filled and emptied
    // together under one lock.
    std::vector<bool> onMain;
};
// One log serves the whole process, created on first use, so entries outlive a test unless they
// are cleared. The caller takes the lock, not this function.
Received& Log()
{
    static Received r;
    return r;
}
// Returns a copy made under the lock, so a test can compare or walk it while further calls are
// being recorded.
std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> lock(Log().mutex);
    return Log().calls;
}
// Besides separating tests, this drops the callbacks of preparatory steps, so that a later
// comparison sees only the calls under test.
void Clear()
{
    std::lock_guard<std::mutex> lock(Log().mutex);
    Log().calls.clear();
    Log().onMain.clear();
}

// A null string is written as null, which keeps it apart from an empty one in the expected texts:
// a sign-in without an error reads "AuthenticateCallbackWrapper(1,null)".
std::string Str(void* arg)
{
    return arg ? ScriptStringToUtf8(static_cast<ScriptString*>(arg)) : std::string("null");
}

// Writes an entry as category, low half, high half, formatted value, player and rank, with a
// semicolon between entries. One score of 9 by P1 becomes "[board|9|0|9|P1|#1]". A null array and
// an empty one both give "[]".
std::string Scores(ScriptArray* array)
{
    std::string out = "[";
    for (size_t i = 0; array && i < ScriptArrayLength(array); ++i)
    {
        // The array holds the records themselves, not references to them, so an element's address
        // is worked out from the size of the C++ struct. That struct has to match the script
        // array's element layout.
        auto* s = static_cast<GcScoreData*>(ScriptArrayElementAddress(array, sizeof(GcScoreData), i));
        out += (i ? ";" : "") + Str(s->category.Get()) + "|" + std::to_string(s->valueLow) + "|" + std::to_string(s->valueHigh) + "|" +
               Str(s->formattedValue.Get()) + "|" + Str(s->playerID.Get()) + "|#" + std::to_string(s->rank);
    }
    return out + "]";
}

// Same layout as Scores, with identifier, percentage and completed flag. The percentage is cut to
// a whole number, so 25.9 would read 25.
std::string Achievements(ScriptArray* array)
{
    std::string out = "[";
    for (size_t i = 0; array && i < ScriptArrayLength(array); ++i)
    {
        auto* a = static_cast<GcAchievementData*>(ScriptArrayElementAddress(array, sizeof(GcAchievementData), i));
        out += (i ? ";" : "") + Str(a->identifier.Get()) + "|" + std::to_string(int(a->percentComplete)) + "|" + std::to_string(a->completed);
    }
    return out + "]";
}

// Parameter kinds: i int, s string, o object, a score array, c achievement array, u user
// record, d description record, r score record, b boxed unsigned, t image (its size).
std::string Format(char kind, void* arg)
{
    // An int argument arrives as a pointer to the number, whereas strings, arrays and objects
    // arrive as the object pointer itself. A boxed number therefore has to be unboxed before it
    // can be read.
    switch (kind)
    {
    case 'i': return std::to_string(*static_cast<int32_t*>(arg));
    case 's': return Str(arg);
    // Only the presence of the callback is recorded, not which object it is.
    case 'o': return arg ? "cb" : "null";
    case 'a': return Scores(static_cast<ScriptArray*>(arg));
    case 'c': return Achievements(static_cast<ScriptArray*>(arg));
    case 'u':
    {
        // The image is described by its size alone, as in "Fay|F1|1|76x76" for a friend.
        auto* u = static_cast<GcUserProfileData*>(arg);
        return Str(u->userName.Get()) + "|" + Str(u->userID.Get()) + "|" + std::to_string(u->isFriend) + "|" + gamecentertest::ImageSize(u->image.Get());
    }
    case 'd':
    {
        auto* d = static_cast<GcAchievementDescriptionData*>(arg);
        return Str(d->identifier.Get()) + "|" + Str(d->title.Get()) + "|" + std::to_string(d->points);
    }
    case 'r':
    {
        // Only the player and the low half are written, so this text does not show a score's high
        // half.
        auto* r = static_cast<GcScoreData*>(arg);
        return Str(r->playerID.Get()) + "|" + std::to_string(r->valueLow);
    }
    case 'b': return std::to_string(*static_cast<uint32_t*>(ScriptObjectUnbox(static_cast<ScriptObject*>(arg))));
    case 't': return gamecentertest::ImageSize(static_cast<ScriptObject*>(arg));
    }
    // A kind letter that the switch does not know shows up as a question mark in the recorded
    // call.
    return "?";
}

// Adds a script method that returns nothing and records its own call. The kinds string does two
// jobs: its letters give the parameter list and also tell Format how to print the arguments. Only
// i and s get a type of their own; the rest are declared as object, so "ui" becomes (object,
// int32).
void AddRecorded(ScriptClass* klass, const char* name, const char* kinds, bool isStatic)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    std::vector<ScriptType> params;
    for (const char* k = kinds; *k; ++k)
        params.push_back(ScriptTypeOf(*k == 'i' ? c.int32 : *k == 's' ? c.string : c.object));
    // The lambda lives on after this function returns, so it captures string copies and not the
    // caller's pointers.
    std::string method = name, kindList = kinds;
    ScriptAddMethod(klass, name, params, ScriptTypeOf(c.voidClass), isStatic ? uint32_t(kScriptMethodStatic) : 0u,
                    [method, kindList](void*, void** args) {
                        // The text is built while the call is still running, when its arguments
                        // can be read, and before the lock is taken, so the lock covers just the
                        // two additions.
                        std::string text = method + "(";
                        for (size_t i = 0; i < kindList.size(); ++i)
                            text += (i ? "," : "") + Format(kindList[i], args[i]);
                        std::lock_guard<std::mutex> lock(Log().mutex);
                        Log().calls.push_back(text + ")");
                        Log().onMain.push_back(CurrentThreadIsMainThread());
                        return ScriptRef<ScriptObject>();
                    });
}

// Runs once per process. The classes and their recording methods stay registered from test to
// test; SetUp and TearDown reset only the changing state.
void RegisterScriptSide()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The classes have to be registered before the lookups below can find them and add methods to
    // them.
    RegisterGameCenterScriptClasses();
    ScriptClass* platform = GetGameCenterPlatformClass();
    // The letters follow the callback's argument order: "is" for the sign-in answer is a success
    // flag and then the error text, recorded for example as "AuthenticateCallbackWrapper(0,network
    // down)".
    const struct { const char* name; const char* kinds; } rows[] = {
        { "AuthenticateCallbackWrapper", "is" }, { "ClearFriends", "i" }, { "ClearUsers", "i" },
        { "SetFriends", "ui" }, { "SetUser", "ui" }, { "TriggerFriendsCallbackWrapper", "oi" },
        { "TriggerUsersCallbackWrapper", "o" }, { "ClearAchievementDescriptions", "i" },
        { "SetAchievementDescription", "di" }, { "TriggerAchievementDescriptionCallback", "o" },
        { "AchievementCallbackWrapper", "oc" }, { "ProgressCallbackWrapper", "oi" },
        { "TriggerResetAchievementCallback", "i" }, { "ScoreCallbackWrapper", "oi" },
        { "ScoreLoaderCallbackWrapper", "oa" }, { "LeaderboardCallbackWrapper", "oi" },
        { "SetFriendImage", "ti" }, { "SetUserImage", "ti" }, { "SetAchievementDescriptionImage", "ti" },
    };
    for (const auto& row : rows)
        AddRecorded(platform, row.name, row.kinds, true);
    // Scores go to one particular board, so these are instance methods, unlike the static platform
    // callbacks above. The recorder ignores the instance, so the log does not say which board was
    // called.
    ScriptClass* board = GetGameCenterRecordClass("GcLeaderboard");
    AddRecorded(board, "SetScores", "a", false);
    AddRecorded(board, "SetLocalScore", "r", false);
    AddRecorded(board, "SetMaxRange", "b", false);
    AddRecorded(board, "SetTitle", "s", false);
    // This class adds no data to the plain object; its instances serve only as callback objects to
    // be handed through the bridge.
    ScriptRegisterClass(GetEngineScriptImage(), GAMECENTER_NAMESPACE, "TestCallback", nullptr, int32_t(sizeof(ScriptObject)));
}

class GameCenterBindingsTest : public ::testing::Test
{
protected:
    // The callback object is made last because its class exists only after RegisterScriptSide has
    // run. The simulated platform, the bridge and the log are emptied first, so nothing from an
    // earlier test is counted.
    void SetUp() override
    {
        RegisterScriptSide();
        gamekit::ResetStandIn();
        ResetGameCenterBridge();
        Clear();
        m_Callback = ScriptObjectNew(GetGameCenterRecordClass("TestCallback"));
    }
    // A test that never called Store still has the default path, which no test writes; the removal
    // then fails and its result is ignored.
    void TearDown() override
    {
        gamekit::ResetStandIn();
        ResetGameCenterBridge();
        std::remove(m_StorePath.c_str());
    }

    // The name includes the class, as in "GcLeaderboard::Loading", because both classes share the
    // prefix added here. The signature must be that of the bound function, since the call goes
    // through a plain function pointer.
    template<class Signature>
    Signature* Call(const char* method)
    {
        return Resolve<Signature>((std::string("OrvexEngine.SocialPlatforms.GameCenter.") + method).c_str());
    }

    // Lets the platform's completions run, then runs frames until the queue is empty.
    void Settle()
    {
        // The wait comes first because the completions are what fill the queue; draining earlier
        // could find it empty and miss their answers. The count is read again on each round, so
        // callbacks added meanwhile are delivered too.
        gamekit::WaitUntilIdle();
        while (GameCenterQueuedCallbackCount() > 0)
            DeliverNextGameCenterCallback();
    }

    // Signs in as player P1, the identifier that later shows up in recorded scores, and then
    // clears the log so that the sign-in answer does not appear in a test's expectations.
    void SignIn(const char* alias = "Ann")
    {
        gamekit::SetLocalPlayer({ "P1", alias, false, false });
        Call<void()>("GameCenterPlatform::Internal_Authenticate")();
        Settle();
        Clear();
    }

    // Gives the simulated platform a file of stored achievements. The process ID in the name keeps
    // test processes running side by side from sharing a file.
    void Store(const std::string& lines)
    {
        m_StorePath = "/tmp/orvex-gamecenter-" + std::to_string(getpid()) + ".txt";
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the path is handed over.
        std::ofstream(m_StorePath) << lines;
        gamekit::SetStorePath(m_StorePath);
    }

    // Declared first, so it is built before the other members and destroyed after them; the
    // callback reference is thus released while the scope still exists.
    BindingsScope m_Scope;
    LogCapture m_Logs; // the platform's log lines stay off the console
    ScriptRef<ScriptObject> m_Callback;
    std::string m_StorePath = "/tmp/orvex-gamecenter-none";
};

TEST_F(GameCenterBindingsTest, WithoutThePlatformOnlySignInAnswers)
{
    gamekit::SetAvailable(false);
    gamekit::SetLocalPlayer({ "P1", "Ann", false, false });
    Call<void()>("GameCenterPlatform::Internal_Authenticate")();
    // Direct: at once, without a frame.
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "AuthenticateCallbackWrapper(0,GameCenter is not supported)" }));
    EXPECT_EQ(Call<int32_t()>("GameCenterPlatform::Internal_Authenticated")(), 0);
    EXPECT_EQ(AdoptString(Call<ScriptString*()>("GameCenterPlatform::Internal_UserName")()), "");
    Call<void(ScriptObject*)>("GameCenterPlatform::Internal_LoadFriends")(m_Callback.Get());
    Call<void(int64_t, ScriptString*, ScriptObject*)>("GameCenterPlatform::Internal_ReportScore")(5, NewScriptingString("b").Get(), m_Callback.Get());
    Settle();
    // The one entry is the sign-in answer from above: neither the friends request nor the score
    // report called back.
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(GameCenterBindingsTest, SignInIsQueuedThenAnsweredDirectly)
{
    EXPECT_EQ(Call<int32_t()>("GameCenterPlatform::Internal_Authenticated")(), 0);
    // The empty alias and the final true are read back below, through the user name and the
    // underage flag.
    gamekit::SetLocalPlayer({ "P1", "", false, true });
    Call<void()>("GameCenterPlatform::Internal_Authenticate")();
    gamekit::WaitUntilIdle();
    // The platform has answered by now, but the callback is still in the queue and needs a frame.
    EXPECT_TRUE(Calls().empty());
    DeliverNextGameCenterCallback();
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "AuthenticateCallbackWrapper(1,null)" }));
    EXPECT_EQ(Call<int32_t()>("GameCenterPlatform::Internal_Authenticated")(), 1);
    EXPECT_EQ(Call<int32_t()>("GameCenterPlatform::Internal_Underage")(), 1);
    EXPECT_EQ(AdoptString(Call<ScriptString*()>("GameCenterPlatform::Internal_UserName")()), "");
    EXPECT_EQ(AdoptString(Call<ScriptString*()>("GameCenterPlatform::Internal_UserID")()), "P1");
    Clear();
    // The player is already signed in, so the answer comes within the call, with neither a wait
    // nor a frame.
    Call<void()>("GameCenterPlatform::Internal_Authenticate")();
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "AuthenticateCallbackWrapper(1,null)" }));
}

TEST_F(GameCenterBindingsTest, FailedSignInCarriesTheErrorText)
{
    gamekit::SetLocalPlayer({ "P1", "Ann", false, false });
    // Has to be set before the request it is meant to fail.
    gamekit::FailNextRequest("network down");
    Call<void()>("GameCenterPlatform::Internal_Authenticate")();
    Settle();
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "AuthenticateCallbackWrapper(0,network down)" }));
}

TEST_F(GameCenterBindingsTest, QueuedCallbacksArriveOnePerFrameOnTheMainThread)
{
    SignIn();
    auto report = Call<void(int64_t, ScriptString*, ScriptObject*)>("GameCenterPlatform::Internal_ReportScore");
    report(10, NewScriptingString("board").Get(), m_Callback.Get());
    report(20, NewScriptingString("board").Get(), m_Callback.Get());
    gamekit::WaitUntilIdle();
    // Both completions have run, yet they wait as separate entries, and a frame takes only one of
    // them.
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 2u);
    DeliverNextGameCenterCallback(); // frame 1
    EXPECT_EQ(Calls().size(), 1u);
    DeliverNextGameCenterCallback(); // frame 2
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "ScoreCallbackWrapper(cb,1)", "ScoreCallbackWrapper(cb,1)" }));
    // The flags are read straight from the log and not through a copying helper, so the test takes
    // the lock itself.
    std::lock_guard<std::mutex> lock(Log().mutex);
    EXPECT_EQ(Log().onMain, (std::vector<bool>{ true, true }));
}

TEST_F(GameCenterBindingsTest, ScoreAbove32BitsArrivesAsTwoHalves)
{
    SignIn();
    // 2^32 + 5 is 4294967301. Split into 32-bit halves it is 1 high and 5 low, while the formatted
    // text keeps the full number, which gives "5|1|4294967301" in the expected call.
    Call<void(int64_t, ScriptString*, ScriptObject*)>("GameCenterPlatform::Internal_ReportScore")(
        (int64_t(1) << 32) + 5, NewScriptingString("board").Get(), m_Callback.Get());
    // A smaller score reported later: it would appear in the answer if the loader returned the
    // latest entry or the whole board.
    Call<void(int64_t, ScriptString*, ScriptObject*)>("GameCenterPlatform::Internal_ReportScore")(
        7, NewScriptingString("board").Get(), m_Callback.Get());
    Settle();
    Clear();
    Call<void(ScriptString*, ScriptObject*)>("GameCenterPlatform::Internal_LoadScores")(NewScriptingString("board").Get(), m_Callback.Get());
    Settle();
    // Only the top entry.
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "ScoreLoaderCallbackWrapper(cb,[board|5|1|4294967301|P1|#1])" }));
}

TEST_F(GameCenterBindingsTest, ScoreFailuresReportZeroAndAnEmptyArray)
{
    SignIn();
    gamekit::FailNextRequest("offline");
    Call<void(int64_t, ScriptString*, ScriptObject*)>("GameCenterPlatform::Internal_ReportScore")(1, NewScriptingString("b").Get(), m_Callback.Get());
    // The first failure must be used up before the second is set, so the report has to finish
    // here. Its callback stays queued.
    gamekit::WaitUntilIdle();
    gamekit::FailNextRequest("offline");
    Call<void(ScriptString*, ScriptObject*)>("GameCenterPlatform::Internal_LoadScores")(NewScriptingString("b").Get(), m_Callback.Get());
    Settle();
    // The load was requested second but answers first: its callback comes straight from the
    // completion, while the report's waits for a frame. A failed load still answers, with an empty
    // array.
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "ScoreLoaderCallbackWrapper(cb,[])", "ScoreCallbackWrapper(cb,0)" }));
    EXPECT_TRUE(m_Logs.Contains("Failed to load scores offline"));
}

TEST_F(GameCenterBindingsTest, ProgressReportsOnlyRaiseTheProgress)
{
    struct Case
    {
        const char* name;
        // The achievement file for this row: "ach" with its percentage in the third column, or
        // nothing at all.
        const char* stored;
        double report;
        const char* answer;
        double storedAfter;
    };
    // A report is accepted only if it is above the cached progress and the achievement is not
    // complete. With 60 cached, 50 and 60 are refused and 70 is stored. With 100 cached, even 150
    // is refused. Without a cached entry, 30 is accepted.
    const Case cases[] = {
        { "lower than cached", "A\tach\t60\t0\t0\n", 50, "ProgressCallbackWrapper(cb,0)", 60 },
        { "equal to cached", "A\tach\t60\t0\t0\n", 60, "ProgressCallbackWrapper(cb,0)", 60 },
        { "higher than cached", "A\tach\t60\t0\t0\n", 70, "ProgressCallbackWrapper(cb,1)", 70 },
        { "already complete", "A\tach\t100\t0\t0\n", 150, "ProgressCallbackWrapper(cb,0)", 100 },
        { "not cached", "", 30, "ProgressCallbackWrapper(cb,1)", 30 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The bridge is reset before the new file is set and the player signs in, so progress
        // cached for the previous row cannot decide this one.
        ResetGameCenterBridge();
        Store(c.stored);
        SignIn();
        // Switched on before the report, so that an accepted report can carry the setting into the
        // stored achievement checked below.
        Call<void(int32_t)>("GameCenterPlatform::Internal_ShowDefaultAchievementBanner")(1);
        Call<void(ScriptString*, double, ScriptObject*)>("GameCenterPlatform::Internal_ReportProgress")(
            NewScriptingString("ach").Get(), c.report, m_Callback.Get());
        Settle();
        EXPECT_EQ(Calls(), (std::vector<std::string>{ c.answer }));
        std::vector<gamekit::Achievement> stored = gamekit::StoredAchievements();
        // Stops the test here if nothing is stored, because the next checks read the first
        // element.
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].percentComplete, c.storedAfter);
        // Picks the accepted rows by the success flag at the end of the answer; refused reports
        // never changed the stored entry, so its banner flag is not checked.
        if (std::string(c.answer).find(",1)") != std::string::npos)
        {
            EXPECT_TRUE(stored[0].showsCompletionBanner);
        }
        Clear();
    }
}

TEST_F(GameCenterBindingsTest, AchievementsLoadAndResetSurviveInTheFile)
{
    // The third line lacks the tab-separated form and has to be skipped: the answer lists two
    // achievements, the one at 100 as completed and the one at 25 as not.
    Store("A\tfirst\t100\t1700000000\t0\nA\tsecond\t25\t0\t1\ngarbage line\n");
    SignIn();
    Call<void(ScriptObject*)>("GameCenterPlatform::Internal_LoadAchievements")(m_Callback.Get());
    Settle();
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "AchievementCallbackWrapper(cb,[first|100|1;second|25|0])" }));
    Clear();
    Call<void()>("GameCenterPlatform::Internal_ResetAllAchievements")();
    Settle();
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "TriggerResetAchievementCallback(1)" }));
    gamekit::SetStorePath(m_StorePath); // read back from the file
    EXPECT_TRUE(gamekit::StoredAchievements().empty());
}

TEST_F(GameCenterBindingsTest, DescriptionsAreClearedSetAndTriggered)
{
    struct Case
    {
        std::vector<gamekit::AchievementDescription> descriptions;
        // Error text for the request, or null when it should succeed.
        const char* failure;
        std::vector<std::string> expected;
    };
    // The first and last rows expect the same calls: a failed request clears the list to zero and
    // triggers the callback just as an empty result does. Only the log line tells them apart.
    const Case cases[] = {
        { {}, nullptr, { "ClearAchievementDescriptions(0)", "TriggerAchievementDescriptionCallback(cb)" } },
        // "a" has no image: nothing is set for it, but its answer completes the set.
        { { { "a", "Alpha", "", "", false, 10 } }, nullptr,
          { "ClearAchievementDescriptions(1)", "SetAchievementDescription(a|Alpha|10,0)", "TriggerAchievementDescriptionCallback(cb)" } },
        { {}, "broken", { "ClearAchievementDescriptions(0)", "TriggerAchievementDescriptionCallback(cb)" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected.size());
        SignIn();
        gamekit::SetAchievementDescriptions(c.descriptions);
        if (c.failure)
            gamekit::FailNextRequest(c.failure);
        m_Logs.Clear();
        Call<void(ScriptObject*)>("GameCenterPlatform::Internal_LoadAchievementDescriptions")(m_Callback.Get());
        Settle();
        EXPECT_EQ(Calls(), c.expected);
        // Checked in both directions: the line must be there after a failure and absent otherwise,
        // which is why the captured log is cleared for each row.
        EXPECT_EQ(m_Logs.Contains("Failed to load achievement descriptions broken"), c.failure != nullptr);
        Clear();
    }
}

TEST_F(GameCenterBindingsTest, FriendsAndUsers)
{
    SignIn();
    gamekit::SetFriends({ { "F1", "Fay", false, false } });
    gamekit::SetKnownPlayers({ { "U1", "Uma", false, false } });
    Call<void(ScriptObject*)>("GameCenterPlatform::Internal_LoadFriends")(m_Callback.Get());
    Settle();
    // The friend has no photo, so 76x76, the size of the blank image, appears twice: first in the
    // record and then as the image answer. The trigger comes last.
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "ClearFriends(1)", "SetFriends(Fay|F1|1|76x76,0)", "SetFriendImage(76x76,0)", "TriggerFriendsCallbackWrapper(cb,1)" }));
    Clear();

    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    auto loadUsers = Call<void(ScriptArray*, ScriptObject*)>("GameCenterPlatform::Internal_LoadUsers");
    // An empty list of identifiers goes straight to the trigger, without a ClearUsers call.
    ScriptRef<ScriptArray> none = ScriptArrayNew(c.string, 0);
    loadUsers(none.Get(), m_Callback.Get());
    Settle();
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "TriggerUsersCallbackWrapper(cb)" }));
    Clear();

    ScriptRef<ScriptArray> ids = ScriptArrayNew(c.string, 2);
    // The array slot is a raw pointer, so Detach hands it the temporary's reference. With Get, the
    // temporary would drop its reference at the end of the statement.
    ids->At<ScriptString*>(0) = NewScriptingString("U1").Detach();
    ids->At<ScriptString*>(1) = NewScriptingString("F1").Detach();
    loadUsers(ids.Get(), m_Callback.Get());
    Settle();
    // The last number is the position in the requested list. The friend flag is 0 for U1 and 1 for
    // F1, who was set as a friend above. Both records come before the first image.
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "ClearUsers(2)", "SetUser(Uma|U1|0|76x76,0)", "SetUser(Fay|F1|1|76x76,1)", "SetUserImage(76x76,0)",
                                                  "SetUserImage(76x76,1)", "TriggerUsersCallbackWrapper(cb)" }));
    std::lock_guard<std::mutex> lock(Log().mutex);
    // The expected vector is built with the log's own length, so this holds for however many calls
    // were recorded.
    EXPECT_EQ(Log().onMain, std::vector<bool>(Log().onMain.size(), true)) << "the platform's completions run on the main thread";
}

TEST_F(GameCenterBindingsTest, FriendsThroughTheNewerAndTheOlderCalls)
{
    struct Case
    {
        bool newerCall;
        std::vector<gamekit::Player> friends;
        std::vector<std::string> expected;
    } cases[] = {
        { true, {}, { "ClearFriends(0)", "TriggerFriendsCallbackWrapper(cb,1)" } },
        // The older call gives identifiers: an empty list ends at once, without a clear.
        { false, {}, { "TriggerFriendsCallbackWrapper(cb,1)" } },
        { false, { { "F1", "Fay", false, false }, { "F2", "Gus", false, false } },
          { "ClearFriends(2)", "SetFriends(Fay|F1|1|76x76,0)", "SetFriends(Gus|F2|1|76x76,1)", "SetFriendImage(76x76,0)", "SetFriendImage(76x76,1)",
            "TriggerFriendsCallbackWrapper(cb,1)" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.newerCall ? "newer" : "older");
        SignIn();
        // Chooses which of the platform's two friend calls the bridge finds; the newer one with a
        // friend in the list is covered by the previous test.
        gamekit::SetFriendPlayersCallAvailable(c.newerCall);
        gamekit::SetFriends(c.friends);
        Call<void(ScriptObject*)>("GameCenterPlatform::Internal_LoadFriends")(m_Callback.Get());
        Settle();
        EXPECT_EQ(Calls(), c.expected);
        Clear();
    }

    // Users on an older system: each player's own friend flag answers the friend test.
    gamekit::SetFriendPlayersCallAvailable(false);
    gamekit::SetFriends({ { "F1", "Fay", false, false } });
    gamekit::SetKnownPlayers({ { "U1", "Uma", false, false } });
    const ScriptCorlibClasses& k = ScriptGetCorlibClasses();
    ScriptRef<ScriptArray> ids = ScriptArrayNew(k.string, 2);
    ids->At<ScriptString*>(0) = NewScriptingString("F1").Detach();
    ids->At<ScriptString*>(1) = NewScriptingString("U1").Detach();
    Call<void(ScriptArray*, ScriptObject*)>("GameCenterPlatform::Internal_LoadUsers")(ids.Get(), m_Callback.Get());
    Settle();
    // The identifiers are in the opposite order to the previous test, so the friend flag has to
    // follow the player and not the position.
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "ClearUsers(2)", "SetUser(Fay|F1|1|76x76,0)", "SetUser(Uma|U1|0|76x76,1)", "SetUserImage(76x76,0)",
                                                  "SetUserImage(76x76,1)", "TriggerUsersCallbackWrapper(cb)" }));
}

TEST_F(GameCenterBindingsTest, LeaderboardObjectReceivesItsScores)
{
    SignIn();
    gamekit::SetLeaderboardTitle("board", "Best");
    auto report = Call<void(int64_t, ScriptString*, ScriptObject*)>("GameCenterPlatform::Internal_ReportScore");
    // The lower score is reported first, so the expected ranks, 9 as first and 3 as second, come
    // from sorting and not from the order of arrival.
    report(3, NewScriptingString("board").Get(), m_Callback.Get());
    report(9, NewScriptingString("board").Get(), m_Callback.Get());
    Settle();
    Clear();

    ScriptRef<ScriptObject> board = ScriptObjectNew(GetGameCenterRecordClass("GcLeaderboard"));
    auto dispose = Call<void(ScriptObject*)>("GcLeaderboard::Dispose");
    dispose(board.Get()); // never loaded: nothing to free
    auto load = Call<void(ScriptObject*, ScriptString*, int32_t, int32_t, ScriptArray*, int32_t, int32_t, ScriptObject*)>("GcLeaderboard::Internal_LoadScores");
    // Asks for ten entries from rank 1 without naming players; the second load starts at rank 2
    // and therefore gets only the score of 3.
    load(board.Get(), NewScriptingString("board").Get(), 1, 10, nullptr, 0, 2, m_Callback.Get());
    load(board.Get(), NewScriptingString("board").Get(), 2, 10, nullptr, 0, 2, m_Callback.Get()); // replaces the first record
    Settle();
    EXPECT_EQ(Call<int32_t(ScriptObject*)>("GcLeaderboard::Loading")(board.Get()), 0);
    // These answers are the same for both loads: the local player's best score, the number of
    // scores on the board and its title do not depend on the starting rank.
    const std::vector<std::string> once = { "SetLocalScore(P1|9)", "SetMaxRange(2)", "SetTitle(Best)", "LeaderboardCallbackWrapper(cb,1)" };
    std::vector<std::string> expected = { "SetScores([board|9|0|9|P1|#1;board|3|0|3|P1|#2])" };
    expected.insert(expected.end(), once.begin(), once.end());
    expected.push_back("SetScores([board|3|0|3|P1|#2])");
    expected.insert(expected.end(), once.begin(), once.end());
    // Both loads answer; the queued answers come after the direct calls of the second.
    std::vector<std::string> calls = Calls();
    // Callbacks that wait for a frame come after the direct calls of both loads, so the log is
    // split: the direct calls are compared in exact order and the queued ones only counted.
    // Finding the name with rfind at position 0 is a test for a prefix.
    std::vector<std::string> direct, queued;
    for (const std::string& call : calls)
        (call.rfind("LeaderboardCallbackWrapper", 0) == 0 ? queued : direct).push_back(call);
    std::vector<std::string> expectedDirect;
    for (const std::string& e : expected)
        if (e.rfind("LeaderboardCallbackWrapper", 0) != 0)
            expectedDirect.push_back(e);
    EXPECT_EQ(direct, expectedDirect);
    EXPECT_EQ(queued.size(), 2u);
    dispose(board.Get());
    // The second call finds the field already cleared and must not free the record again.
    dispose(board.Get());
    EXPECT_EQ(::GetNativePointerField(board.Get()), nullptr);
}

// A board of named players is made from the players their identifiers find; when the players
// cannot be loaded the board falls back to everyone's scores.
TEST_F(GameCenterBindingsTest, ALeaderboardOfNamedPlayersLoadsThroughThePlayers)
{
    SignIn();
    gamekit::SetLeaderboardTitle("board", "Best");
    // The only score on the board belongs to P1, who is not among the players asked for below. An
    // empty result thus means the filter worked, and P1's score means the fallback was taken.
    Call<void(int64_t, ScriptString*, ScriptObject*)>("GameCenterPlatform::Internal_ReportScore")(9, NewScriptingString("board").Get(), m_Callback.Get());
    Settle();
    gamekit::SetKnownPlayers({ { "U1", "Uma", false, false } });
    struct Case
    {
        const char* name;
        bool playersFail;
        std::string scores;
        bool logged;
    };
    const Case cases[] = {
        { "players found: only their scores", false, "SetScores([])", false },
        { "players not loaded: everyone's", true, "SetScores([board|9|0|9|P1|#1])", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clear();
        m_Logs.Clear();
        const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
        ScriptRef<ScriptArray> ids = ScriptArrayNew(corlib.string, 2);
        ids->At<ScriptString*>(0) = NewScriptingString("U1").Detach();
        // No known player has this identifier. In the first row the load still goes on with the
        // one player it finds.
        ids->At<ScriptString*>(1) = NewScriptingString("Nobody").Detach();
        // Set right before the load, whose first request is the one for the players; the score
        // request after it succeeds.
        if (c.playersFail)
            gamekit::FailNextRequest("offline");
        ScriptRef<ScriptObject> board = ScriptObjectNew(GetGameCenterRecordClass("GcLeaderboard"));
        auto load = Call<void(ScriptObject*, ScriptString*, int32_t, int32_t, ScriptArray*, int32_t, int32_t, ScriptObject*)>("GcLeaderboard::Internal_LoadScores");
        load(board.Get(), NewScriptingString("board").Get(), 1, 10, ids.Get(), 0, 2, m_Callback.Get());
        Settle();
        const std::vector<std::string> calls = Calls();
        ASSERT_FALSE(calls.empty());
        // Only the first and last calls are compared: the scores open the sequence and the queued
        // callback closes it.
        EXPECT_EQ(calls.front(), c.scores);
        EXPECT_EQ(calls.back(), "LeaderboardCallbackWrapper(cb,1)");
        EXPECT_EQ(m_Logs.Contains("Failed to init leaderboard with player ids (U1, Nobody)"), c.logged);
        Call<void(ScriptObject*)>("GcLeaderboard::Dispose")(board.Get());
    }
}

// Photos and images replace the blank images as they arrive; each request completes once its
// own have all arrived, even while another request's are still on their way.
TEST_F(GameCenterBindingsTest, PhotosAndImagesArriveBeforeTheirRequestCompletes)
{
    SignIn();
    const std::vector<uint8_t> png = gamecentertest::PhotoPNG();
    gamekit::SetFriends({ { "F1", "Fay", false, false }, { "F2", "Gus", false, false } });
    gamekit::SetKnownPlayers({ { "U1", "Uma", false, false } });
    // The fractional size comes out as 2x2 in the expected call, so 2.7 is cut and not rounded. F2
    // gets no photo and keeps the blank 76x76 image.
    gamekit::SetPlayerPhoto("F1", { 2.7, 2.2, png });
    gamekit::SetPlayerPhoto("U1", { 2.0, 2.0, png });
    gamekit::SetAchievementDescriptions({ { "a", "Alpha", "", "", false, 10 }, { "b", "Beta", "", "", false, 5 } });
    gamekit::SetAchievementImage("b", { 2.0, 2.0, png });

    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptRef<ScriptArray> ids = ScriptArrayNew(c.string, 1);
    ids->At<ScriptString*>(0) = NewScriptingString("U1").Detach();
    // The three requests start back to back without a wait, so their images are outstanding at the
    // same time.
    Call<void(ScriptObject*)>("GameCenterPlatform::Internal_LoadFriends")(m_Callback.Get());
    Call<void(ScriptArray*, ScriptObject*)>("GameCenterPlatform::Internal_LoadUsers")(ids.Get(), m_Callback.Get());
    Call<void(ScriptObject*)>("GameCenterPlatform::Internal_LoadAchievementDescriptions")(m_Callback.Get());
    Settle();

    std::vector<std::string> calls = Calls();
    // Gives the index of a call, or the size of the log if it is missing. The loop below uses that
    // to check presence; the order between different requests is left open.
    auto position = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    for (const char* call : { "SetFriends(Fay|F1|1|76x76,0)", "SetFriends(Gus|F2|1|76x76,1)", "SetFriendImage(2x2,0)", "SetFriendImage(76x76,1)",
                              "SetUser(Uma|U1|0|76x76,0)", "SetUserImage(2x2,0)", "SetAchievementDescription(b|Beta|5,1)",
                              "SetAchievementDescriptionImage(2x2,1)" })
        EXPECT_LT(position(call), std::ptrdiff_t(calls.size())) << call;
    // A missing trigger would count as the last position and pass these comparisons, so the count
    // of three triggers below is needed as well.
    EXPECT_LT(position("SetFriendImage(76x76,1)"), position("TriggerFriendsCallbackWrapper(cb,1)"));
    EXPECT_LT(position("SetUserImage(2x2,0)"), position("TriggerUsersCallbackWrapper(cb)"));
    EXPECT_LT(position("SetAchievementDescriptionImage(2x2,1)"), position("TriggerAchievementDescriptionCallback(cb)"));
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.find("Trigger") == 0; }), 3);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.find("SetAchievementDescriptionImage") == 0; }), 1)
        << "only the description with an image gets one";
}

TEST_F(GameCenterBindingsTest, ScreensTakeTheFocusUntilThePlayerIsDone)
{
    SignIn();
    Call<void()>("GameCenterPlatform::Internal_ShowAchievementsUI")();
    // Ends the test if no screen opened, since the next lines use the pointer.
    ASSERT_NE(GetGameCenterScreen(), nullptr);
    EXPECT_EQ(GetGameCenterScreen()->ViewState(), 1);
    GetGameCenterScreen()->Done();
    EXPECT_EQ(GetGameCenterScreen(), nullptr);
    Call<void(ScriptString*, int32_t)>("GameCenterPlatform::Internal_ShowSpecificLeaderboardUI")(NewScriptingString("board").Get(), 1);
    ASSERT_NE(GetGameCenterScreen(), nullptr);
    EXPECT_EQ(GetGameCenterScreen()->LeaderboardIdentifier(), "board");
    EXPECT_EQ(GetGameCenterScreen()->LeaderboardTimeScope(), 1);
    GetGameCenterScreen()->Done();
    EXPECT_EQ(GetGameCenterScreen(), nullptr);
    Call<void()>("GameCenterPlatform::Internal_ShowLeaderboardUI")();
    ASSERT_NE(GetGameCenterScreen(), nullptr);
    // The general call passes no identifier, and the screen reports that as an empty one.
    EXPECT_EQ(GetGameCenterScreen()->LeaderboardIdentifier(), "");
    // Closes the last screen, so none is left open when the test ends.
    GetGameCenterScreen()->Done();
}
} // namespace gamecenterbindingstest
