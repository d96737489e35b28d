// The social platform the Game Center bridge talks to: a local player whose achievements and
// scores live in a file. Every request is answered on one worker thread, in request order, and
// its completion then runs on the main thread, from the platform's main queue, which the host's
// run loop empties once a turn (RunMainQueue). Availability can be switched off, which is how
// the bridge sees a device without the framework.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gamekit
{
// An error's localized description; no value means no error.
using Error = std::optional<std::string>;

struct Player
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
    bool underage = false;
};

struct Achievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool hidden = false;
    int64_t lastReportedDate = 0; // seconds since 1970-01-01 UTC
    bool showsCompletionBanner = false;
    bool Completed() const { return percentComplete >= 100.0; }
};

struct AchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
};

struct Score
{
    std::string leaderboardIdentifier;
    int64_t value = 0;
    int64_t date = 0; // seconds since 1970-01-01 UTC
    std::string formattedValue;
    std::string playerID;
    int32_t rank = 0;
};

// A leaderboard request: what to load and, after the load, what came back.
struct Leaderboard
{
    std::string identifier;
    std::vector<std::string> playerIDs; // empty: everyone
    int32_t timeScope = 2;
    int32_t playerScope = 0;
    int32_t rangeLocation = 1; // 1-based rank of the first entry
    int32_t rangeLength = 25;
    // Filled by the load.
    std::string title;
    int32_t maxRange = 0;
    std::optional<Score> localPlayerScore;
    bool loading = false;
};

// ---- Set-up (the device's state) -----------------------------------------------------------
void SetAvailable(bool available); // true at start
bool IsAvailable();
// Whether the local player answers the newer friend-players call (true at start); without it,
// friends come only as identifiers through LoadFriendIDs, as on older systems.
void SetFriendPlayersCallAvailable(bool available);
bool FriendPlayersCallAvailable();
// The file the achievements and scores are kept in; read at once, written after every change.
// Empty (the default) keeps them in memory only.
void SetStorePath(const std::string& path);
void SetLocalPlayer(const Player& player);
void SetFriends(const std::vector<Player>& friends);
void SetKnownPlayers(const std::vector<Player>& players); // found by loadPlayers
void SetAchievementDescriptions(const std::vector<AchievementDescription>& descriptions);
void SetLeaderboardTitle(const std::string& identifier, const std::string& title);
// The next request of any kind fails with this description (once).
void FailNextRequest(const std::string& description);
// Forgets every player, achievement, score and setting, after running pending completions.
void ResetStandIn();
// Main thread: runs the completions the worker has handed over so far, in order (those they
// cause wait for the next call); true when one ran.
bool RunMainQueue();
// Main thread: waits for the worker and runs the completions, until nothing is pending.
void WaitUntilIdle();

// ---- The local player ------------------------------------------------------------------------
bool LocalPlayerIsAuthenticated();
Player LocalPlayer();
// The older sign-in: signs the local player in; the handler gets the error when it fails.
void Authenticate(std::function<void(const Error&)> handler);

// A screen the platform makes or hands over. Its host presents it (MarkPresented, with what to
// do when it goes); Dismiss takes it away once. Nothing is drawn here.
class ViewController
{
public:
    virtual ~ViewController() = default;
    bool IsPresented() const { return m_Presented && !m_Dismissed; }
    bool IsDismissed() const { return m_Dismissed; }
    void MarkPresented(std::function<void()> onDismiss);
    void Dismiss();

private:
    bool m_Presented = false;
    bool m_Dismissed = false;
    std::function<void()> m_OnDismiss;
};

// The sign-in screen: the view controller the platform hands over when the player must sign in
// on it. The player's choice on it (SignIn or Cancel, on the main thread) dismisses it and
// answers the authenticate handler again, without a screen, on that thread.
class AuthenticationViewController : public ViewController
{
public:
    bool IsFinished() const { return m_Finished; }
    // Signs the device's local player in (an error when the device has none) / gives up with
    // the platform's cancel error. Either once; later calls do nothing.
    void SignIn();
    void Cancel();

private:
    void Finish(const Error& error);
    bool m_Finished = false;
};

// The platform's own screen of leaderboards (view state 0) or achievements (1). When the player
// is done with it (Done, main thread) its delegate hears it; the delegate dismisses it.
class GameCenterViewController : public ViewController
{
public:
    using Delegate = std::function<void(GameCenterViewController&)>;
    void SetGameCenterDelegate(Delegate didFinish) { m_Delegate = std::move(didFinish); }
    void SetViewState(int32_t state) { m_ViewState = state; }
    int32_t ViewState() const { return m_ViewState; }
    void SetLeaderboardIdentifier(const std::string& identifier) { m_LeaderboardIdentifier = identifier; }
    const std::string& LeaderboardIdentifier() const { return m_LeaderboardIdentifier; }
    void SetLeaderboardTimeScope(int32_t scope) { m_LeaderboardTimeScope = scope; }
    int32_t LeaderboardTimeScope() const { return m_LeaderboardTimeScope; }
    void Done();

private:
    Delegate m_Delegate;
    int32_t m_ViewState = 0;
    std::string m_LeaderboardIdentifier;
    int32_t m_LeaderboardTimeScope = 2;
};
// The cancel error's localized description.
extern const char* const kCanceledErrorDescription;

// The newer sign-in: the handler stays installed for the run and is called each time the
// sign-in state changes: with a screen when the player must sign in on it (on the installing
// thread, as the platform hands screens over on the main thread), without one and with the
// error, if any, once signing in is done (from the main queue, or in the screen's action). Whether the local player answers it (true at start), and whether signing in needs
// the screen (false at start: the device's player is signed in without asking).
using AuthenticateHandler = std::function<void(const std::shared_ptr<AuthenticationViewController>& screen, const Error& error)>;
void SetAuthenticateHandler(AuthenticateHandler handler);
void SetAuthenticateHandlerAvailable(bool available);
bool AuthenticateHandlerAvailable();
void SetSignInNeedsScreen(bool needs);

// A player's photo: its size in points and its PNG encoding.
struct Photo
{
    double width = 0;
    double height = 0;
    std::vector<uint8_t> png;
};
// The photo the player with the ID has / the image of the achievement with the identifier; an
// empty PNG removes it.
void SetPlayerPhoto(const std::string& playerID, const Photo& photo);
void SetAchievementImage(const std::string& identifier, const Photo& image);

// ---- Requests (completions on the main thread) -------------------------------------------------
// The player's photo (size 0 the small one, 1 the normal; both are the one photo here); no
// photo and an error when the player has none.
void LoadPhoto(const std::string& playerID, int32_t size, std::function<void(const std::optional<Photo>&, const Error&)> completion);
// The image of an achievement's description; no image and an error when it has none.
void LoadAchievementImage(const std::string& identifier, std::function<void(const std::optional<Photo>&, const Error&)> completion);
void LoadFriendPlayers(std::function<void(const std::vector<Player>&, const Error&)> completion);
// The older call: the friends' player identifiers only.
void LoadFriendIDs(std::function<void(const std::vector<std::string>&, const Error&)> completion);
void LoadPlayers(const std::vector<std::string>& ids, std::function<void(const std::vector<Player>&, const Error&)> completion);
void LoadAchievements(std::function<void(const std::vector<Achievement>&, const Error&)> completion);
void LoadAchievementDescriptions(std::function<void(const std::vector<AchievementDescription>&, const Error&)> completion);
void ReportAchievements(const std::vector<Achievement>& achievements, std::function<void(const Error&)> completion);
void ResetAchievements(std::function<void(const Error&)> completion);
void ReportScores(const std::vector<Score>& scores, std::function<void(const Error&)> completion);
// Scores of the board, best first, ranked; the board's title, range and local score are filled.
void LoadScores(std::shared_ptr<Leaderboard> leaderboard, std::function<void(const std::vector<Score>&, const Error&)> completion);

// Whether the board's score load is still running.
bool LeaderboardIsLoading(const Leaderboard& leaderboard);

// The stored state, for the tests of the file.
std::vector<Achievement> StoredAchievements();
std::vector<Score> StoredScores();
} // namespace gamekit
