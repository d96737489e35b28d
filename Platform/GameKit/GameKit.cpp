/*
 * Answers sign-in, player, achievement, leaderboard and image requests from state held in memory,
 * with achievements and scores also kept in a text file. Setters change the state at once, while
 * most requests become jobs on a single worker thread. Each job works under the state's mutex and
 * then puts its completion on the main queue. Completions run only when RunMainQueue or
 * WaitUntilIdle is called, on the calling thread and without the state's mutex, so they may make
 * new requests.
 */
#include "Platform/GameKit/GameKit.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace gamekit
{
namespace gamekit_detail
{
// Everything the setters and requests share. All of it is read and written under the mutex, which
// is not recursive: code holding it must not call the public functions that lock it again.
struct State
{
    std::mutex mutex;
    // Reported by IsAvailable and required by LocalPlayerIsAuthenticated; requests are answered
    // without looking at it.
    bool available = true;
    bool friendPlayersCall = true;
    bool authenticated = false;
    // Empty means nothing is saved or loaded.
    std::string storePath;
    Player localPlayer;
    std::vector<Player> friends;
    // Players LoadPlayers can find in addition to the friends.
    std::vector<Player> known;
    std::vector<AchievementDescription> descriptions;
    std::map<std::string, std::string> titles;
    // Keyed by identifier, so a new report replaces the stored one.
    std::map<std::string, Achievement> achievements;
    // In report order; a player may have many entries on one leaderboard.
    std::vector<Score> scores;
    // Fails one request and is then cleared by TakeFailure.
    Error nextFailure;
    std::map<std::string, Photo> photos;
    std::map<std::string, Photo> achievementImages;
    bool authenticateHandlerCall = true;
    // Makes SetAuthenticateHandler hand out a sign-in screen instead of signing in on the worker.
    bool signInNeedsScreen = false;
    AuthenticateHandler authenticateHandler;
};

State& GetState()
{
    static State state;
    return state;
}

// Completions the worker hands to the main thread.
struct MainQueue
{
    // Separate from the state's mutex, so queuing a completion does not hold up access to the
    // state.
    std::mutex mutex;
    std::deque<std::function<void()>> blocks;
};

MainQueue& GetMainQueue()
{
    static MainQueue queue;
    return queue;
}

// One worker runs the completions in request order.
class Worker
{
public:
    // Jobs still queued are run before the join returns, because Run leaves only when it finds the
    // queue empty.
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set under the mutex, so Run cannot check the flag, miss the change and then sleep
            // through the wake-up.
            m_Stop = true;
        }
        m_Wake.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
    }

    void Post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Jobs.push_back(std::move(job));
        // The thread starts with the first job. Its Run blocks on m_Mutex until this call returns,
        // so it finds the job already queued.
        if (!m_Thread.joinable())
            m_Thread = std::thread([this] { Run(); });
        m_Wake.notify_all();
    }

    void WaitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // An empty queue is not enough, since a job leaves it before it runs; m_Running covers
        // that gap. A job that waited here would wait for itself.
        m_Idle.wait(lock, [this] { return m_Jobs.empty() && !m_Running; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return m_Stop || !m_Jobs.empty(); });
            // The wait ends for a job or for a stop, so an empty queue here means stop.
            if (m_Jobs.empty())
                return;
            std::function<void()> job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
            m_Running = true;
            // Unlocked while the job runs, so Post can be called meanwhile, even from the job.
            lock.unlock();
            job();
            lock.lock();
            m_Running = false;
            m_Idle.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Jobs;
    std::thread m_Thread;
    bool m_Running = false;
    bool m_Stop = false;
};

Worker& GetWorker()
{
    // The state and the queue the worker's jobs use are made first, so that they are destroyed
    // at exit only after the worker has finished its last job and joined.
    GetState();
    GetMainQueue();
    static Worker worker;
    return worker;
}

void PostToMain(std::function<void()> block)
{
    MainQueue& q = GetMainQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.blocks.push_back(std::move(block));
}

// Takes the one-shot failure, under the state's lock.
Error TakeFailure(State& s)
{
    // The failure goes to whichever request runs next, not the next one made: if a job is already
    // queued when FailNextRequest is called, that job gets it.
    Error e = s.nextFailure;
    s.nextFailure.reset();
    return e;
}

// Every request's shape: on the worker, under the state's lock, the one-shot failure is taken
// and `fill` makes the result (only without a failure, unless asked to run anyway; it may set
// an error of its own); the completion then gets both on the main thread.
template<class Result, class Fill, class Completion>
void Answer(Fill fill, Completion completion, bool fillOnFailure = false)
{
    // The lambda is mutable because it moves the completion out. A std::function may copy what it
    // holds, so result and error sit in shared pointers and every copy of the block sees the same
    // pair.
    GetWorker().Post([fill = std::move(fill), completion = std::move(completion), fillOnFailure]() mutable {
        auto result = std::make_shared<Result>();
        auto error = std::make_shared<Error>();
        {
            State& s = GetState();
            std::lock_guard<std::mutex> lock(s.mutex);
            *error = TakeFailure(s);
            // With a failure and no fillOnFailure, the completion gets a default-made result
            // beside the error.
            if (!*error || fillOnFailure)
                fill(s, *result, *error);
        }
        // Posted after the lock's scope has closed, so the two mutexes are never held together
        // here.
        PostToMain([completion = std::move(completion), result, error] { completion(*result, *error); });
    });
}

// Requests that answer with an error only.
struct NoResult
{
};

// Runs the fill only when no failure was taken, as fillOnFailure keeps its default of false.
template<class Fill>
void AnswerError(Fill fill, std::function<void(const Error&)> completion)
{
    Answer<NoResult>([fill = std::move(fill)](State& s, NoResult&, Error& error) { fill(s, error); },
                     [completion = std::move(completion)](const NoResult&, const Error& error) { completion(error); });
}

// Fields are tab-separated; identifiers with tabs or line breaks are not stored.
bool Storable(const std::string& text)
{
    return text.find_first_of("\t\r\n") == std::string::npos;
}

// Writes the whole store anew, one record a line, and expects the caller to hold the state's lock.
// A record whose identifier cannot be stored stays in memory and is left out of the file. Failures
// are not reported to the request.
void Save(State& s)
{
    if (s.storePath.empty())
        return;
    const std::string temporary = s.storePath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out)
            return;
        for (const auto& [id, a] : s.achievements)
            if (Storable(id))
                out << "A\t" << id << '\t' << a.percentComplete << '\t' << a.lastReportedDate << '\t' << (a.hidden ? 1 : 0) << '\n';
        for (const Score& score : s.scores)
            if (Storable(score.leaderboardIdentifier) && Storable(score.playerID))
                out << "S\t" << score.leaderboardIdentifier << '\t' << score.value << '\t' << score.date << '\t' << score.playerID << '\n';
        // Checked before the rename, so a write that failed, on a full disk for example, does not
        // replace the good file. The stream closes at the end of this scope, ahead of the rename.
        if (!out.flush())
            return;
    }
    // Replace the file whole, so an interrupted save leaves the previous one.
    std::rename(temporary.c_str(), s.storePath.c_str());
}

// Replaces what is in memory instead of merging, so an empty path or a missing file leaves both
// lists empty. Expects the state's lock to be held.
void Load(State& s)
{
    s.achievements.clear();
    s.scores.clear();
    if (s.storePath.empty())
        return;
    std::ifstream in(s.storePath);
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        // Splits at tabs: a line holding A, first, 50, 1700000000 and 0 gives five fields, the
        // count both kinds of record need.
        while (std::getline(stream, field, '\t'))
            fields.push_back(field);
        try
        {
            if (fields.size() == 5 && fields[0] == "A")
            {
                Achievement a;
                a.identifier = fields[1];
                a.percentComplete = std::stod(fields[2]);
                a.lastReportedDate = std::stoll(fields[3]);
                a.hidden = fields[4] == "1";
                // Stored only after every number has parsed, so a damaged line leaves no
                // half-filled entry. If an identifier appears twice, the later line wins.
                s.achievements[a.identifier] = a;
            }
            else if (fields.size() == 5 && fields[0] == "S")
            {
                Score score;
                score.leaderboardIdentifier = fields[1];
                score.value = std::stoll(fields[2]);
                score.date = std::stoll(fields[3]);
                score.playerID = fields[4];
                s.scores.push_back(score);
            }
        }
        catch (const std::exception&)
        {
            // A damaged line is skipped; the rest of the file still counts.
        }
    }
}

int64_t Now()
{
    return int64_t(std::time(nullptr));
}
} // namespace gamekit_detail

using namespace gamekit_detail;

void SetAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().available = available;
}

bool IsAvailable()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().available;
}

void SetFriendPlayersCallAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().friendPlayersCall = available;
}

bool FriendPlayersCallAvailable()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().friendPlayersCall;
}

// Loads at once on the calling thread, not in turn with the worker. Reports still queued at that
// moment are therefore added to the new store and saved there.
void SetStorePath(const std::string& path)
{
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.storePath = path;
    Load(s);
}

// Does not touch the authenticated flag; a sign-in attempt is what sets or clears it.
void SetLocalPlayer(const Player& player)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().localPlayer = player;
}

void SetFriends(const std::vector<Player>& friends)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().friends = friends;
}

void SetKnownPlayers(const std::vector<Player>& players)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().known = players;
}

void SetAchievementDescriptions(const std::vector<AchievementDescription>& descriptions)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().descriptions = descriptions;
}

void SetLeaderboardTitle(const std::string& identifier, const std::string& title)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().titles[identifier] = title;
}

// Holds one failure at a time: a second call before a request has taken the first replaces its
// text.
void FailNextRequest(const std::string& description)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().nextFailure = description;
}

void ResetStandIn()
{
    // Must come first and without the lock: queued jobs need the mutex to finish, and a job left
    // over would write into the cleared state. Pending completions run here, on the caller's
    // thread.
    WaitUntilIdle();
    State& s = GetState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.available = true;
    s.friendPlayersCall = true;
    s.authenticated = false;
    // Only the path is forgotten; the file on disk stays as it was last saved.
    s.storePath.clear();
    s.localPlayer = Player{};
    s.friends.clear();
    s.known.clear();
    s.descriptions.clear();
    s.titles.clear();
    s.achievements.clear();
    s.scores.clear();
    s.nextFailure.reset();
    s.photos.clear();
    s.achievementImages.clear();
    s.authenticateHandlerCall = true;
    s.signInNeedsScreen = false;
    s.authenticateHandler = nullptr;
}

bool RunMainQueue()
{
    std::deque<std::function<void()>> blocks;
    {
        MainQueue& q = GetMainQueue();
        std::lock_guard<std::mutex> lock(q.mutex);
        // Swapping the queue out lets the blocks run without its mutex. What they post lands in
        // the emptied queue and waits for the next call.
        blocks.swap(q.blocks);
    }
    for (std::function<void()>& block : blocks)
        block();
    // Running the blocks does not remove them from the local list, so this tells whether there was
    // anything to run.
    return !blocks.empty();
}

void WaitUntilIdle()
{
    // A completion may make a new request: both sides are empty only when the main queue is
    // found empty right after the worker went idle.
    do
        GetWorker().WaitUntilIdle();
    while (RunMainQueue());
}

bool LocalPlayerIsAuthenticated()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().available && GetState().authenticated;
}

Player LocalPlayer()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().localPlayer;
}

namespace gamekit_detail
{
// Signs the device's player in, under the state's lock, after the failure (if any) was taken.
void SignInLocked(State& s, Error& error)
{
    // An earlier failure keeps its own text; the missing player is reported only when nothing else
    // went wrong.
    if (!error && s.localPlayer.playerID.empty())
        error = std::string("No player is signed in on this device");
    // A failed attempt also ends an earlier sign-in, since the flag follows the latest result.
    s.authenticated = !error;
}

// Returns a copy, so the handler is called after the lock is gone and may itself install another
// handler.
AuthenticateHandler InstalledHandler()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().authenticateHandler;
}

// The sign-in on the worker; the handler hears how it ended on the main thread.
void SignInOnWorker(std::function<void(const Error&)> handler)
{
    AnswerError([](State& s, Error& error) { SignInLocked(s, error); }, std::move(handler));
}
} // namespace gamekit_detail

const char* const kCanceledErrorDescription = "The requested operation has been canceled.";

void ViewController::MarkPresented(std::function<void()> onDismiss)
{
    m_Presented = true;
    // Kept until Dismiss, which runs it at most once.
    m_OnDismiss = std::move(onDismiss);
}

void ViewController::Dismiss()
{
    if (m_Dismissed)
        return;
    // Set before the callback, so a callback that dismisses the screen again returns at once.
    m_Dismissed = true;
    // Moved to a local first, so the callback does not depend on the member while it runs.
    if (std::function<void()> onDismiss = std::move(m_OnDismiss))
        onDismiss();
}

// Ends the screen once; later calls do nothing. The handler told is the one installed at this
// moment, which need not be the one that received the screen, and it is called directly instead of
// through the main queue.
void AuthenticationViewController::Finish(const Error& error)
{
    if (m_Finished)
        return;
    m_Finished = true;
    // The screen goes first, then the handler hears how signing in ended.
    Dismiss();
    if (AuthenticateHandler handler = InstalledHandler())
        handler(nullptr, error);
}

void AuthenticationViewController::SignIn()
{
    if (m_Finished)
        return;
    Error error;
    {
        State& s = GetState();
        std::lock_guard<std::mutex> lock(s.mutex);
        // This sign-in bypasses the worker, so it takes the one-shot failure itself, ahead of jobs
        // that are still queued.
        error = TakeFailure(s);
        SignInLocked(s, error);
    }
    // Called outside the lock's scope: Finish fetches the handler under the same mutex and would
    // otherwise block on itself.
    Finish(error);
}

void AuthenticationViewController::Cancel()
{
    if (m_Finished)
        return;
    // Canceling changes neither the authenticated flag nor a failure waiting for the next request.
    Finish(std::string(kCanceledErrorDescription));
}

void GameCenterViewController::Done()
{
    // The delegate may let go of this screen: keep the call's own copy.
    if (Delegate didFinish = m_Delegate)
        didFinish(*this);
}

// Installs the handler and starts a sign-in in one of two ways. If a screen is needed and nobody
// is signed in, the handler gets a new screen immediately, on this thread. Otherwise the worker
// signs in and the handler later hears the result with no screen. An empty handler only uninstalls
// the current one.
void SetAuthenticateHandler(AuthenticateHandler handler)
{
    bool needsScreen = false;
    {
        State& s = GetState();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.authenticateHandler = handler;
        needsScreen = s.signInNeedsScreen && !s.authenticated;
    }
    if (!handler)
        return;
    if (needsScreen)
    {
        handler(std::make_shared<AuthenticationViewController>(), Error());
        return;
    }
    // The job keeps its own copy, so this handler hears the outcome even if it has been replaced
    // by then.
    SignInOnWorker([handler](const Error& error) { handler(nullptr, error); });
}

// Goes straight to the worker even when SetSignInNeedsScreen is on, and leaves the installed
// handler alone.
void Authenticate(std::function<void(const Error&)> handler)
{
    SignInOnWorker(std::move(handler));
}

namespace gamekit_detail
{
// Sets or (with an empty PNG) removes a player's photo or an achievement's image.
void SetImageOf(std::map<std::string, Photo> State::*images, const std::string& key, const Photo& image)
{
    // The pointer to member picks the photo map or the achievement image map, so both share this
    // code and its locking.
    std::lock_guard<std::mutex> lock(GetState().mutex);
    if (image.png.empty())
        (GetState().*images).erase(key);
    else
        (GetState().*images)[key] = image;
}

// A photo or image load: what is there comes even with a failure; nothing there is an error.
void LoadImageOf(std::map<std::string, Photo> State::*images, const std::string& key, const char* missing,
                 std::function<void(const std::optional<Photo>&, const Error&)> completion)
{
    // The missing text is captured as a bare pointer and read later on the worker, so it must
    // outlive the call, as the string literals passed here do. The final true makes the lookup run
    // even after a failure, whose text is then kept.
    Answer<std::optional<Photo>>(
        [images, key, missing](State& s, std::optional<Photo>& image, Error& error) {
            auto found = (s.*images).find(key);
            if (found != (s.*images).end())
                image = found->second;
            else if (!error)
                error = std::string(missing);
        },
        std::move(completion), true);
}
} // namespace gamekit_detail

void SetPlayerPhoto(const std::string& playerID, const Photo& photo)
{
    SetImageOf(&State::photos, playerID, photo);
}

void SetAchievementImage(const std::string& identifier, const Photo& image)
{
    SetImageOf(&State::achievementImages, identifier, image);
}

// The unnamed number is ignored: the stored photo comes back as it was set.
void LoadPhoto(const std::string& playerID, int32_t, std::function<void(const std::optional<Photo>&, const Error&)> completion)
{
    LoadImageOf(&State::photos, playerID, "The player has no photo", std::move(completion));
}

void LoadAchievementImage(const std::string& identifier, std::function<void(const std::optional<Photo>&, const Error&)> completion)
{
    LoadImageOf(&State::achievementImages, identifier, "The achievement has no image", std::move(completion));
}

// Only stored for AuthenticateHandlerAvailable to report; SetAuthenticateHandler works the same
// either way.
void SetAuthenticateHandlerAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().authenticateHandlerCall = available;
}

bool AuthenticateHandlerAvailable()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().authenticateHandlerCall;
}

void SetSignInNeedsScreen(bool needs)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().signInNeedsScreen = needs;
}

void LoadFriendPlayers(std::function<void(const std::vector<Player>&, const Error&)> completion)
{
    Answer<std::vector<Player>>(
        [](State& s, std::vector<Player>& friends, Error&) {
            friends = s.friends;
            // Marked on the copies that are handed out; the stored friends keep the flag they were
            // set with.
            for (Player& p : friends)
                p.isFriend = true;
        },
        std::move(completion));
}

void LoadFriendIDs(std::function<void(const std::vector<std::string>&, const Error&)> completion)
{
    Answer<std::vector<std::string>>(
        [](State& s, std::vector<std::string>& ids, Error&) {
            for (const Player& p : s.friends)
                ids.push_back(p.playerID);
        },
        std::move(completion));
}

// The answer follows the order of the ids and silently leaves out unknown ones, so it can be
// shorter than the request: for a, x, b with x unknown it holds a and b. Match by playerID, not by
// index. An id given twice is answered twice.
void LoadPlayers(const std::vector<std::string>& ids, std::function<void(const std::vector<Player>&, const Error&)> completion)
{
    Answer<std::vector<Player>>(
        [ids](State& s, std::vector<Player>& found, Error&) {
            for (const std::string& id : ids)
            {
                auto match = [&](const Player& p) { return p.playerID == id; };
                auto f = std::find_if(s.friends.begin(), s.friends.end(), match);
                auto k = std::find_if(s.known.begin(), s.known.end(), match);
                // The friends list wins when a player is in both lists, so the friend flag is set.
                if (f != s.friends.end())
                {
                    found.push_back(*f);
                    found.back().isFriend = true;
                }
                else if (k != s.known.end())
                    found.push_back(*k);
            }
        },
        std::move(completion));
}

void LoadAchievements(std::function<void(const std::vector<Achievement>&, const Error&)> completion)
{
    Answer<std::vector<Achievement>>(
        [](State& s, std::vector<Achievement>& list, Error&) {
            // The map yields the achievements sorted by identifier, not in report order.
            for (const auto& entry : s.achievements)
                list.push_back(entry.second);
        },
        std::move(completion));
}

void LoadAchievementDescriptions(std::function<void(const std::vector<AchievementDescription>&, const Error&)> completion)
{
    Answer<std::vector<AchievementDescription>>(
        [](State& s, std::vector<AchievementDescription>& list, Error&) { list = s.descriptions; }, std::move(completion));
}

void ReportAchievements(const std::vector<Achievement>& achievements, std::function<void(const Error&)> completion)
{
    AnswerError(
        [achievements](State& s, Error& error) {
            // Checked when the job runs, not at the call, so a report made right after
            // Authenticate succeeds if that sign-in did.
            if (!s.authenticated)
            {
                error = std::string("The local player is not signed in");
                return;
            }
            for (Achievement a : achievements)
            {
                // A report of 130 is stored as 100 and one of -5 as 0. The new value replaces the
                // old even when it is lower: 80 followed by 30 leaves 30.
                a.percentComplete = std::clamp(a.percentComplete, 0.0, 100.0);
                a.lastReportedDate = Now();
                s.achievements[a.identifier] = a;
            }
            Save(s);
        },
        std::move(completion));
}

// Needs no sign-in. The scores are kept and written out again along with the emptied achievements.
void ResetAchievements(std::function<void(const Error&)> completion)
{
    AnswerError(
        [](State& s, Error&) {
            s.achievements.clear();
            Save(s);
        },
        std::move(completion));
}

void ReportScores(const std::vector<Score>& scores, std::function<void(const Error&)> completion)
{
    AnswerError(
        [scores](State& s, Error& error) {
            if (!s.authenticated)
            {
                error = std::string("The local player is not signed in");
                return;
            }
            for (Score score : scores)
            {
                // The player and date given by the caller are overwritten: a score belongs to
                // whoever is the local player when the job runs.
                score.playerID = s.localPlayer.playerID;
                score.date = Now();
                // Every report is added, even one lower than the player's earlier scores;
                // LoadScores does the ranking.
                s.scores.push_back(score);
            }
            Save(s);
        },
        std::move(completion));
}

// Fills in the caller's leaderboard object as well as the page of scores. The worker reads its
// identifier, filter and range when the job runs, so the caller should leave them alone until the
// completion arrives. The pointer must not be null.
void LoadScores(std::shared_ptr<Leaderboard> leaderboard, std::function<void(const std::vector<Score>&, const Error&)> completion)
{
    {
        std::lock_guard<std::mutex> lock(GetState().mutex);
        // Set before the job is queued, so LeaderboardIsLoading is true as soon as this call
        // returns and cannot overwrite the worker's reset.
        leaderboard->loading = true;
    }
    Answer<std::vector<Score>>(
        [leaderboard](State& s, std::vector<Score>& page, Error& error) {
            // Cleared on failure too, which is why the fill is asked to run anyway. After a
            // failure the title, maxRange and local score keep their previous values.
            leaderboard->loading = false;
            if (error)
                return;
            std::vector<Score> board;
            // An empty playerIDs list lets every player through.
            for (const Score& score : s.scores)
                if (score.leaderboardIdentifier == leaderboard->identifier &&
                    (leaderboard->playerIDs.empty() ||
                     std::find(leaderboard->playerIDs.begin(), leaderboard->playerIDs.end(), score.playerID) != leaderboard->playerIDs.end()))
                    board.push_back(score);
            // Highest value first; the stable sort leaves equal values in report order.
            std::stable_sort(board.begin(), board.end(), [](const Score& a, const Score& b) { return a.value > b.value; });
            leaderboard->localPlayerScore.reset();
            for (size_t i = 0; i < board.size(); ++i)
            {
                // Ranks are positions on the filtered board, so ties do not share one: 90, 70, 70
                // are ranked 1, 2, 3.
                board[i].rank = int32_t(i + 1);
                board[i].formattedValue = std::to_string(board[i].value);
                // The board is already sorted, so the first match is the local player's best
                // score. It is found even when it lies outside the requested page.
                if (!leaderboard->localPlayerScore && board[i].playerID == s.localPlayer.playerID && !s.localPlayer.playerID.empty())
                    leaderboard->localPlayerScore = board[i];
            }
            // The range counts from 1. Location 3 with length 2 gives first = 2, so rows 2 and 3
            // are returned, ranked 3 and 4. A location below 1 acts as 1; a negative length, or a
            // start past the end, gives an empty page without an error.
            const size_t first = size_t(std::max(leaderboard->rangeLocation, 1) - 1);
            const size_t length = size_t(std::max(leaderboard->rangeLength, 0));
            for (size_t i = first; i < board.size() && i < first + length; ++i)
                page.push_back(board[i]);
            // The size of the whole filtered board, not of the page, so callers can tell how far
            // they can go on.
            leaderboard->maxRange = int32_t(board.size());
            auto title = s.titles.find(leaderboard->identifier);
            leaderboard->title = title != s.titles.end() ? title->second : leaderboard->identifier;
        },
        std::move(completion), true);
}

bool LeaderboardIsLoading(const Leaderboard& leaderboard)
{
    // The worker changes the flag under this same mutex, which makes reading it here free of a
    // race.
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return leaderboard.loading;
}

// Reads the state directly: reports still queued on the worker are not in it yet. Call
// WaitUntilIdle first to see them.
std::vector<Achievement> StoredAchievements()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    std::vector<Achievement> list;
    for (const auto& entry : GetState().achievements)
        list.push_back(entry.second);
    return list;
}

// Returns a copy in report order, covering all leaderboards; the ranks and formatted values
// LoadScores makes are written to its own copies, not to these.
std::vector<Score> StoredScores()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().scores;
}
} // namespace gamekit
