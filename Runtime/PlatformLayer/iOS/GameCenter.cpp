/*
 * Connects the script side's game-centre classes with the platform's GameKit. Requests come in
 * through the GameCenter functions, which give up early when the kit is unavailable, and go out as
 * asynchronous kit calls whose completions fill script records and arrays. Data reaches the script
 * side at once through Direct or Invoke, while most final callbacks are put on a queue that
 * DeliverNextGameCenterCallback empties one entry at a time. One process-wide State holds the
 * kit's availability, the script domain, the local player's image and the achievement cache. The
 * script classes must be registered before records can be built.
 */
#include "Runtime/PlatformLayer/iOS/GameCenter.h"

#include "Platform/GameKit/GameKit.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace gamecenter_detail
{
// ---- Arguments of a script call ---------------------------------------------------------------
struct Argument
{
    // Decides which of the fields below Invoke reads; the others keep their defaults.
    enum Kind { kInt, kString, kObject, kStruct };
    Kind kind = kInt;
    int32_t number = 0;
    bool hasText = false; // a string argument without text passes null
    std::string text;
    ScriptRef<ScriptObject> object; // objects and arrays, held while the call waits
    void* record = nullptr;         // a record by address (direct calls only)
};

// The kind is already kInt by default. Script booleans travel this way too, as 1 or 0.
Argument IntArg(int32_t value)
{
    Argument a;
    a.number = value;
    return a;
}

// Copies the text, so the pointer need not outlive this call. A null pointer and an empty string
// stay apart: the first becomes a managed null, the second a managed string of length 0.
Argument TextArg(const std::string* text)
{
    Argument a;
    a.kind = Argument::kString;
    a.hasText = text != nullptr;
    if (text)
        a.text = *text;
    return a;
}

Argument ObjectArg(ScriptObject* object)
{
    Argument a;
    a.kind = Argument::kObject;
    a.object = ScriptRef<ScriptObject>(object);
    return a;
}

// Keeps the bare address without owning the record. The record must live until the call has run,
// which holds for Direct and Invoke on a caller's local, but would not for an entry left waiting
// in the queue.
Argument RecordArg(void* record)
{
    Argument a;
    a.kind = Argument::kStruct;
    a.record = record;
    return a;
}

// A static call on the platform class that waits for delivery. The method name is kept as a
// pointer, not copied, so it has to be a literal or otherwise outlive the entry.
struct QueuedCall
{
    const char* method = nullptr;
    std::vector<Argument> arguments;
};

// First in, first out: Queued appends at the back and DeliverNextGameCenterCallback takes from the
// front, both under the mutex. Callers rely on this order when they queue a clearing call followed
// by its trigger.
struct CallbackQueue
{
    Mutex mutex;
    std::deque<QueuedCall> entries;
};

// Never destroyed: entries may outlive the script runtime at exit.
CallbackQueue& Queue()
{
    static CallbackQueue* queue = new CallbackQueue();
    return *queue;
}

// ---- The bridge's state --------------------------------------------------------------------
struct State
{
    bool loadAttempted = false;
    bool available = false;
    // Set by the first GetGameCenterState and used by Invoke to attach the thread it runs on.
    ScriptDomain* domain = nullptr;
    // The signed-in player's photo, or a blank image when no photo came or GameCenterUserImage had
    // to make one.
    ScriptRef<ScriptObject> localUserImage;
    bool showDefaultAchievementBanner = false;
    // True from the moment the sign-in screen is presented until AuthenticateHandler next runs
    // without a screen. It tells the handler whether there is focus to give back.
    bool authViewPresented = false;
    // Owned. Null means that the achievements have not been loaded yet, while an empty map means
    // they were loaded and there are none; GameCenterReportProgress loads them first only in the
    // null case.
    std::map<std::string, gamekit::Achievement>* progressCache = nullptr;
    Mutex mutex; // guards the progress cache and the banner flag
};

// Gives the state as it is, without looking for the platform or taking the domain. Completions,
// ResetGameCenterBridge and the banner accessors use this form, so that reading or clearing the
// state does not start the look-up.
State& GetStateRaw()
{
    static State* state = new State();
    return *state;
}

// The platform is looked for once; a failure is never retried.
bool LoadGameKit()
{
    State& s = GetStateRaw();
    if (!s.loadAttempted)
    {
        // Set before the answer is known to be good or bad, so that a false answer counts as an
        // attempt as well. ResetGameCenterBridge clears it and so permits another look.
        s.loadAttempted = true;
        s.available = gamekit::IsAvailable();
    }
    return s.available;
}

// The form for requests that come from the script side: it records the domain the caller runs in
// before a kit request is started, so that the domain is there when a completion has to call back.
State& GetGameCenterState()
{
    State& s = GetStateRaw();
    if (s.domain == nullptr)
        s.domain = ScriptDomainGet();
    LoadGameKit();
    return s;
}

// ---- Calling the script side ---------------------------------------------------------------
void Invoke(ScriptObject* target, const char* method, const std::vector<Argument>& arguments)
{
    // Without a target the method is a static one of the platform class; with a target it is
    // looked up in the target's own class. If the class is not registered the call is dropped.
    ScriptClass* klass = target ? target->m_Class : GetGameCenterPlatformClass();
    if (klass == nullptr)
        return;
    // A kit thread the script runtime does not know is attached first and stays attached.
    AttachCurrentThreadToScriptRuntime(GetStateRaw().domain);
    {
        // By name and argument count: the engine's class table keeps parameterless placeholders
        // of these methods until the game's assembly brings the real ones.
        ScriptMethod* found = FindScriptingMethodInClass(klass, method, int(arguments.size()),
                                                         target ? kSearchInstanceOnly : kSearchStaticOnly);
        // The first search is limited to instance or to static methods, as the target requires.
        // This one repeats it without that limit when nothing was found.
        if (found == nullptr)
            found = FindScriptingMethodInClass(klass, method, int(arguments.size()), 0);
        ScriptMethodCall call = target ? ScriptMethodCall(found, target) : ScriptMethodCall(found);
        // The arguments are added in the order of the vector, which must be the order of the
        // script method's parameters.
        for (const Argument& a : arguments)
            switch (a.kind)
            {
            case Argument::kInt: call.AddInt(a.number); break;
            case Argument::kString:
                if (a.hasText)
                    call.AddString(a.text.c_str());
                else
                    call.AddManagedString(nullptr);
                break;
            case Argument::kObject: call.AddObject(a.object.Get()); break;
            case Argument::kStruct: call.AddStructPointer(a.record); break;
            }
        call.SetLogException(true);
        call.InvokeChecked();
    }
}

// Runs a static method of the platform class on the calling thread and returns when it is done.
// That is why the address of a local record may be passed.
void Direct(const char* method, const std::vector<Argument>& arguments)
{
    Invoke(nullptr, method, arguments);
}

// Leaves the call for DeliverNextGameCenterCallback instead of running script code here.
// ReportFromCache calls this with the state's mutex held, so the order of the two locks is state
// first, then queue; code holding the queue's mutex must not go on to take the state's.
void Queued(const char* method, std::vector<Argument> arguments)
{
    CallbackQueue& q = Queue();
    Mutex::AutoLock lock(q.mutex);
    q.entries.push_back(QueuedCall{ method, std::move(arguments) });
}

// ---- Images --------------------------------------------------------------------------------
// Textures are engine objects uploaded through the main device: they are made on the main
// thread, where the platform's completions run.
constexpr int32_t kImageFormat = 5; // 32-bit ARGB
constexpr int32_t kBlankImageSize = 76;

// A null texture gives a null reference, which then travels to the script side as a null image.
ScriptRef<ScriptObject> WrapTexture(Texture2D* texture)
{
    return ScriptRef<ScriptObject>(texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr);
}

// Without the texture class (a process that registered no engine classes) there is no image.
ScriptRef<ScriptObject> MakeBlankImage()
{
    Texture2D* texture = CreateTexture2DObject(0, kMemTexture);
    if (texture != nullptr)
        texture->InitTexture(kBlankImageSize, kBlankImageSize, kImageFormat);
    return WrapTexture(texture);
}

// A texture of the photo's size in points; the PNG is decoded into it when the size is taken.
ScriptRef<ScriptObject> MakePhotoImage(const gamekit::Photo& photo)
{
    Texture2D* texture = CreateTexture2DObject(0, kMemTexture);
    // The PNG is decoded only when InitTexture succeeded. If it fails, the wrapper of the texture
    // is still returned, without the photo in it.
    if (texture != nullptr && texture->InitTexture(static_cast<int32_t>(photo.width), static_cast<int32_t>(photo.height), kImageFormat))
        LoadImageIntoTexture(*texture, photo.png.data(), photo.png.size(), false, false);
    return WrapTexture(texture);
}

// A photo load's image: the photo when it came (with or without an error), else the blank image.
ScriptRef<ScriptObject> ImageOfPhotoLoad(const std::optional<gamekit::Photo>& photo, const gamekit::Error&)
{
    // The error parameter has no name because the choice rests on the photo alone.
    return photo ? MakePhotoImage(*photo) : MakeBlankImage();
}

ScriptRef<ScriptString> Str(const std::string& text)
{
    return NewScriptingString(text.c_str());
}

// A managed array of the record class; elements are filled through the returned address.
template<class Record>
ScriptRef<ScriptArray> NewRecordArray(const char* className, size_t length)
{
    // Elements are written through the native layout: a class of another shape gets no array.
    ScriptClass* klass = GetGameCenterRecordClass(className);
    // The size compared is that of the value without its object header. A placeholder that is
    // still a reference type, or a game's own struct with an extra field, gives null here, and
    // callers have to cope with a null array.
    if (klass == nullptr || !klass->isValueType || ScriptClassValueSize(klass) != int32_t(sizeof(Record)))
        return nullptr;
    return ScriptArrayNew(klass, length);
}

// Uses the native size as the distance between elements, which is right only for arrays from
// NewRecordArray, where the sizes were compared. The index must be below the array's length.
template<class Record>
Record& Element(ScriptArray* array, size_t i)
{
    return *static_cast<Record*>(ScriptArrayElementAddress(array, sizeof(Record), i));
}

// Fills one record, whether it is an array element or a local. The strings are newly made script
// strings, so the record does not depend on the kit's score afterwards.
void FillScore(GcScoreData& out, const gamekit::Score& score)
{
    out.category = Str(score.leaderboardIdentifier);
    // The 64-bit score crosses as two 32-bit halves, since the record's fields are int32. The
    // value 4294967298 is 0x100000002, so low is 2 and high is 1; the value -1 gives -1 in both
    // halves. The unsigned casts keep the shift from dragging the sign along.
    out.valueLow = int32_t(uint32_t(uint64_t(score.value) & 0xffffffffu));
    out.valueHigh = int32_t(uint32_t(uint64_t(score.value) >> 32));
    out.date = int32_t(score.date);
    out.formattedValue = Str(score.formattedValue);
    out.playerID = Str(score.playerID);
    out.rank = score.rank;
}

// Counts the image loads of one request: the last one to arrive runs the request's completion.
// Each request has its own count, so that two requests in flight at once stay apart.
struct ImageCountdown
{
    size_t remaining;
    std::function<void()> completion;
    void Arrived()
    {
        // With three loads the count goes 3, 2, 1, 0 and the completion runs on the third arrival.
        // The test for more than 0 comes first, so a further arrival neither wraps the unsigned
        // count nor runs the completion again.
        if (remaining > 0 && --remaining == 0 && completion)
            completion();
    }
};

// ---- Players -------------------------------------------------------------------------------
// Clears and fills the script side's list, each player with a blank image, then loads each
// player's photo: every photo that arrives replaces its player's image, and the completion
// runs once all have arrived (at once without players).
void ProcessUsers(const std::vector<gamekit::Player>& players, bool friends,
                  const std::function<bool(const gamekit::Player&)>& isFriend, const std::function<void()>& completion)
{
    // The script side learns the number of players before the first indexed call below.
    Direct(friends ? "ClearFriends" : "ClearUsers", { IntArg(int32_t(players.size())) });
    // With no players there is no photo load, so nothing would ever call Arrived; the completion
    // has to run here.
    if (players.empty())
    {
        completion();
        return;
    }
    // Starts at the full number of players before the first load is issued. A photo that answers
    // while the loop is still running therefore cannot bring the count to zero early. The load
    // completions share ownership, and the count goes when the last of them does.
    auto countdown = std::make_shared<ImageCountdown>(ImageCountdown{ players.size(), completion });
    for (size_t i = 0; i < players.size(); ++i)
    {
        GcUserProfileData record{};
        record.userName = Str(players[i].alias);
        record.userID = Str(players[i].playerID);
        record.isFriend = isFriend(players[i]) ? 1 : 0;
        // The blank image stands in until the photo load answers, so a player can be shown before
        // that.
        record.image = MakeBlankImage();
        Direct(friends ? "SetFriends" : "SetUser", { RecordArg(&record), IntArg(int32_t(i)) });
        const int32_t index = int32_t(i);
        // The completion may run after this function has returned, so it captures the index and
        // the flag by value and not the record or the player list.
        gamekit::LoadPhoto(players[i].playerID, 0, [friends, index, countdown](const std::optional<gamekit::Photo>& photo, const gamekit::Error& error) {
            ScriptRef<ScriptObject> image = ImageOfPhotoLoad(photo, error);
            Direct(friends ? "SetFriendImage" : "SetUserImage", { ObjectArg(image.Get()), IntArg(index) });
            countdown->Arrived();
        });
    }
}

// Turns identifiers into players and passes them on to ProcessUsers. The completion takes no
// error: an empty request, a failed load and a load that finds nobody all end in it directly, and
// in those cases the script side's list is neither cleared nor filled.
void LoadUserIds(const std::vector<std::string>& ids, bool friends, std::function<void()> completion)
{
    if (ids.empty())
    {
        completion();
        return;
    }
    gamekit::LoadPlayers(ids, [friends, completion](const std::vector<gamekit::Player>& players, const gamekit::Error& error) {
        if (players.empty() || error)
        {
            completion();
            return;
        }
        if (friends)
        {
            // The identifiers came from the friend list, so being a friend needs no further test.
            ProcessUsers(players, true, [](const gamekit::Player&) { return true; }, completion);
            return;
        }
        if (!gamekit::FriendPlayersCallAvailable())
        {
            // Older systems: each player says itself whether it is a friend.
            ProcessUsers(players, false, [](const gamekit::Player& p) { return p.isFriend; }, completion);
            return;
        }
        // The friend flags come from comparing the loaded players with the local player's friend
        // list. That takes a second request, and the players are copied into its completion. Its
        // error is not looked at: a player missing from the list that arrives counts as no friend.
        gamekit::LoadFriendPlayers([players, completion](const std::vector<gamekit::Player>& friendList, const gamekit::Error&) {
            std::set<std::string> friendIDs;
            for (const gamekit::Player& f : friendList)
                friendIDs.insert(f.playerID);
            ProcessUsers(players, false, [friendIDs](const gamekit::Player& p) { return friendIDs.count(p.playerID) != 0; }, completion);
        });
    });
}

// ---- Achievements --------------------------------------------------------------------------
void ReportFromCache(const std::string& identifier, double progress, ScriptRef<ScriptObject> callback)
{
    // The progress cache must exist, since it is dereferenced below; GameCenterReportProgress
    // makes sure of that before it calls. The result reaches the script through the queue as 1 or
    // 0.
    State& s = GetStateRaw();
    auto done = [callback](bool success) { Queued("ProgressCallbackWrapper", { ObjectArg(callback.Get()), IntArg(success ? 1 : 0) }); };
    gamekit::Achievement toSend;
    {
        Mutex::AutoLock lock(s.mutex);
        auto& cache = *s.progressCache;
        auto found = cache.find(identifier);
        if (found != cache.end())
        {
            gamekit::Achievement& a = found->second;
            // Progress only goes up. With 50 in the cache, a report of 30 or 50 is answered with
            // failure and sends nothing, while 60 is sent; once 100 is reached no further report
            // goes out.
            if (a.percentComplete >= 100.0 || a.percentComplete >= progress)
            {
                // Runs with the state's mutex held, which is allowed because done only appends to
                // the queue and runs no script code.
                done(false);
                return;
            }
            a.showsCompletionBanner = s.showDefaultAchievementBanner;
            a.percentComplete = progress;
            // A copy leaves the locked block, so the request below does not touch the map after
            // the mutex is released.
            toSend = a;
        }
        else
        {
            // An achievement the loaded list did not contain is entered with its first report, so
            // that later reports are compared with it like the others. The comparison above is not
            // made for this first one, so even a progress of 0 is sent.
            toSend.identifier = identifier;
            toSend.percentComplete = progress;
            toSend.showsCompletionBanner = s.showDefaultAchievementBanner;
            cache[identifier] = toSend;
        }
    }
    // Sent after the mutex is released, so a completion that runs at once, or other users of the
    // state, do not meet a lock held by this call.
    gamekit::ReportAchievements({ toSend }, [done](const gamekit::Error& error) { done(!error); });
}

// ---- Leaderboards --------------------------------------------------------------------------
void LoadBoard(std::shared_ptr<gamekit::Leaderboard> board, GcLeaderboardRecord* record, ScriptRef<ScriptObject> callback)
{
    // The owner is taken from the record now and held by reference. The completion captures no
    // pointer to the record, so callers may pass one that lives only for this call.
    ScriptRef<ScriptObject> owner(record ? record->owner : nullptr);
    gamekit::LoadScores(board, [board, owner, callback, forBoard = record != nullptr](const std::vector<gamekit::Score>& scores, const gamekit::Error& error) {
        if (error)
        {
            LogString(FormatString("Failed to load scores %s\n", error->c_str()).c_str());
            // A board's failure is queued as a 0 result. A plain score request has no success flag
            // in its callback, so it gets an array of length 0 instead.
            if (forBoard)
                Queued("LeaderboardCallbackWrapper", { ObjectArg(callback.Get()), IntArg(0) });
            else
            {
                ScriptRef<ScriptArray> empty = NewRecordArray<GcScoreData>("GcScoreData", 0);
                Direct("ScoreLoaderCallbackWrapper", { ObjectArg(callback.Get()), ObjectArg(empty.Get()) });
            }
            return;
        }
        ScriptRef<ScriptArray> array = NewRecordArray<GcScoreData>("GcScoreData", scores.size());
        // The array is null when the script class does not match the native record; the loop then
        // ends at once and null is handed on.
        for (size_t i = 0; i < scores.size() && array; ++i)
        {
            LogString(FormatString("Nr %d: %s - %s - %lld\n", int(i), scores[i].playerID.c_str(), scores[i].formattedValue.c_str(),
                             (long long)scores[i].date).c_str());
            FillScore(Element<GcScoreData>(array.Get(), i), scores[i]);
        }
        // A request without a record ends here: the scores themselves are its answer. For a board
        // they are set on the owner object and the callback only says that this is done.
        if (!forBoard)
        {
            Direct("ScoreLoaderCallbackWrapper", { ObjectArg(callback.Get()), ObjectArg(array.Get()) });
            return;
        }
        // The setters run at once and the callback is queued after them, so the owner already has
        // its scores, range and title when the callback is delivered.
        Invoke(owner.Get(), "SetScores", { ObjectArg(array.Get()) });
        // The local player's score is optional on the platform side; without one SetLocalScore is
        // not called.
        if (board->localPlayerScore)
        {
            GcScoreData local{};
            FillScore(local, *board->localPlayerScore);
            Invoke(owner.Get(), "SetLocalScore", { RecordArg(&local) });
        }
        const uint32_t maxRange = uint32_t(board->maxRange);
        // SetMaxRange is given the number as an object, so it is boxed as a uint32 first.
        ScriptRef<ScriptObject> boxed = ScriptValueBox(ScriptGetCorlibClasses().uint32, &maxRange);
        Invoke(owner.Get(), "SetMaxRange", { ObjectArg(boxed.Get()) });
        const std::string title = board->title;
        Invoke(owner.Get(), "SetTitle", { TextArg(&title) });
        Queued("LeaderboardCallbackWrapper", { ObjectArg(callback.Get()), IntArg(1) });
    });
}

// ---- Script classes ----------------------------------------------------------------------------
ScriptClass* EnsureClass(const char* name, int32_t size)
{
    // An existing class is returned as it stands, whoever defined it; the size is used only when
    // the class is registered here.
    ScriptImage* image = GetEngineScriptImage();
    ScriptClass* klass = ScriptClassFromName(image, GAMECENTER_NAMESPACE, name);
    return klass ? klass : ScriptRegisterClass(image, GAMECENTER_NAMESPACE, name, nullptr, size);
}

// One field of a script record. The offset is counted from the start of the native struct, without
// the script object's header.
struct FieldRow
{
    const char* name;
    ScriptClass* type;
    size_t offset;
};

// Gives a record class the layout of its native struct. A class that already has fields is left
// alone, an unknown one is registered, and an empty placeholder is converted in place, so that
// pointers to it stay valid.
void EnsureValueType(const char* name, size_t size, std::initializer_list<FieldRow> fields)
{
    ScriptImage* image = GetEngineScriptImage();
    ScriptClass* klass = ScriptClassFromName(image, GAMECENTER_NAMESPACE, name);
    if (klass != nullptr && !klass->fields.empty())
        return; // the game's own definition
    if (klass == nullptr)
        klass = ScriptRegisterValueType(image, GAMECENTER_NAMESPACE, name, int32_t(size));
    else
    {
        // The engine's class table made a bare placeholder: it becomes the record value type.
        ScriptClassSetParent(klass, ScriptGetCorlibClasses().valueType);
        klass->isValueType = true;
        klass->typeCode = kScriptTypeValueType;
        klass->typeFlags |= kScriptTypeAttrSealed;
        // A value's instance size counts the object header in front of it, as it has when boxed.
        klass->instanceSize = int32_t(sizeof(ScriptObject) + size);
    }
    // Field offsets include the header as well: a member at native offset 0 gets the offset
    // sizeof(ScriptObject).
    for (const FieldRow& f : fields)
        ScriptAddField(klass, f.name, ScriptTypeOf(f.type), kScriptFieldPublic, int32_t(sizeof(ScriptObject) + f.offset));
}
} // namespace gamecenter_detail

namespace gcbridge = gamecenter_detail;


// Prepares the classes the bridge calls and fills. A class that already has its fields keeps them,
// so definitions brought by the game win over the ones made here.
void RegisterGameCenterScriptClasses()
{
    // Comes first because the engine's table may register bare placeholders under these names,
    // which the calls below then find and complete.
    RegisterEngineScriptClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    gcbridge::EnsureClass("GameCenterPlatform", int32_t(sizeof(ScriptObject)));
    // Header plus one pointer-sized slot, which holds the field added below at the offset directly
    // after the header.
    ScriptClass* board = gcbridge::EnsureClass("GcLeaderboard", int32_t(sizeof(ScriptObject) + sizeof(void*)));
    if (ScriptClassGetField(board, "m_InternalLeaderboard") == nullptr)
        ScriptAddField(board, "m_InternalLeaderboard", ScriptTypeOf(c.intPtr), kScriptFieldPrivate, int32_t(sizeof(ScriptObject)));
    // The tables below tie script field names to native members through offsetof. A member added
    // to a native struct needs a row here too: NewRecordArray compares sizes only and would not
    // notice a missing field.
    gcbridge::EnsureValueType("GcUserProfileData", sizeof(GcUserProfileData),
                    { { "userName", c.string, offsetof(GcUserProfileData, userName) },
                      { "userID", c.string, offsetof(GcUserProfileData, userID) },
                      { "isFriend", c.int32, offsetof(GcUserProfileData, isFriend) },
                      { "image", c.object, offsetof(GcUserProfileData, image) } });
    gcbridge::EnsureValueType("GcAchievementDescriptionData", sizeof(GcAchievementDescriptionData),
                    { { "m_Identifier", c.string, offsetof(GcAchievementDescriptionData, identifier) },
                      { "m_Title", c.string, offsetof(GcAchievementDescriptionData, title) },
                      { "m_Image", c.object, offsetof(GcAchievementDescriptionData, image) },
                      { "m_AchievedDescription", c.string, offsetof(GcAchievementDescriptionData, achievedDescription) },
                      { "m_UnachievedDescription", c.string, offsetof(GcAchievementDescriptionData, unachievedDescription) },
                      { "m_Hidden", c.int32, offsetof(GcAchievementDescriptionData, hidden) },
                      { "m_Points", c.int32, offsetof(GcAchievementDescriptionData, points) } });
    gcbridge::EnsureValueType("GcAchievementData", sizeof(GcAchievementData),
                    { { "m_Identifier", c.string, offsetof(GcAchievementData, identifier) },
                      { "m_PercentCompleted", c.doubleClass, offsetof(GcAchievementData, percentComplete) },
                      { "m_Completed", c.int32, offsetof(GcAchievementData, completed) },
                      { "m_Hidden", c.int32, offsetof(GcAchievementData, hidden) },
                      { "m_LastReportedDate", c.int32, offsetof(GcAchievementData, lastReportedDate) } });
    gcbridge::EnsureValueType("GcScoreData", sizeof(GcScoreData),
                    { { "m_Category", c.string, offsetof(GcScoreData, category) },
                      { "m_ValueLow", c.int32, offsetof(GcScoreData, valueLow) },
                      { "m_ValueHigh", c.int32, offsetof(GcScoreData, valueHigh) },
                      { "m_Date", c.int32, offsetof(GcScoreData, date) },
                      { "m_FormattedValue", c.string, offsetof(GcScoreData, formattedValue) },
                      { "m_PlayerID", c.string, offsetof(GcScoreData, playerID) },
                      { "m_Rank", c.int32, offsetof(GcScoreData, rank) } });
}

// Looked up by name on each use and not cached, so the class registered at that time is the one
// that is called. Null when it is not registered.
ScriptClass* GetGameCenterPlatformClass()
{
    return ScriptClassFromName(GetEngineScriptImage(), GAMECENTER_NAMESPACE, "GameCenterPlatform");
}

ScriptClass* GetGameCenterRecordClass(const char* name)
{
    return ScriptClassFromName(GetEngineScriptImage(), GAMECENTER_NAMESPACE, name);
}

// Delivers at most one entry per call and does nothing when the queue is empty. Callbacks queued
// by the delivered method wait for a later call.
void DeliverNextGameCenterCallback()
{
    gcbridge::CallbackQueue& q = gcbridge::Queue();
    gcbridge::QueuedCall entry;
    {
        // Not held while the entry runs: a completion that queues while holding the state's lock
        // would otherwise take the two locks in the order opposite to a script method that
        // reaches the state while it is delivered.
        Mutex::AutoLock lock(q.mutex);
        if (q.entries.empty())
            return;
        // The entry is moved out before it is popped, so it and the script references in its
        // arguments live on the stack while the method runs.
        entry = std::move(q.entries.front());
        q.entries.pop_front();
    }
    gcbridge::Direct(entry.method, entry.arguments);
}

size_t GameCenterQueuedCallbackCount()
{
    gcbridge::CallbackQueue& q = gcbridge::Queue();
    Mutex::AutoLock lock(q.mutex);
    return q.entries.size();
}

namespace gamecenter_detail
{
void (*s_Presenter)(const std::shared_ptr<gamekit::ViewController>&) = nullptr;
// The sign-in screen while it is presented: kept here too, so that it lives until the player
// answers it even when no shell holds it.
std::shared_ptr<gamekit::AuthenticationViewController> s_SignInScreen;

// Puts a platform screen onto the application's root view controller, animated; without a
// shell it counts as presented on nothing and is still the player's to answer.
void Present(const std::shared_ptr<gamekit::ViewController>& screen)
{
    if (s_Presenter != nullptr)
        s_Presenter(screen);
    else
        screen->MarkPresented(nullptr);
}

// Both sign-in forms end here. With a screen the player must sign in on it: it goes onto the
// application's root view controller and the player loses focus until it is gone.
void AuthenticateHandler(const std::shared_ptr<gamekit::AuthenticationViewController>& screen, const gamekit::Error& error)
{
    State& st = GetStateRaw();
    if (screen != nullptr)
    {
        // Stored before it is presented, so that the screen has an owner here whatever the
        // presenter does with it.
        s_SignInScreen = screen;
        Present(screen);
        st.authViewPresented = true;
        SetPlayerFocus(false);
        // Nothing is reported to the script yet. The result follows when the handler runs again
        // without a screen.
        return;
    }
    // The focus is given back only if the screen took it; a sign-in that needed no screen leaves
    // it as it is.
    if (st.authViewPresented)
    {
        SetPlayerFocus(true);
        st.authViewPresented = false;
    }
    // Released after the player's answer has run its course (this may run inside its call).
    std::shared_ptr<gamekit::AuthenticationViewController> answered = std::move(s_SignInScreen);
    if (!gamekit::LocalPlayerIsAuthenticated())
    {
        // The script gets the error's text, or null when the player is simply not signed in.
        // TextArg copies the text, so the entry does not depend on the error object.
        Queued("AuthenticateCallbackWrapper", { IntArg(0), TextArg(error ? &*error : nullptr) });
        return;
    }
    // Signed in: the photo first; the sign-in is reported once its image is made.
    gamekit::LoadPhoto(gamekit::LocalPlayer().playerID, 0, [](const std::optional<gamekit::Photo>& photo, const gamekit::Error& photoError) {
        // The image is stored before the success is queued, so a script that asks for the user
        // image in its callback finds it. A failed photo load still counts as a successful
        // sign-in, with the blank image.
        GetStateRaw().localUserImage = ImageOfPhotoLoad(photo, photoError);
        Queued("AuthenticateCallbackWrapper", { IntArg(1), TextArg(nullptr) });
    });
}

// ---- The platform's screens ----------------------------------------------------------------
// The achievements and the leaderboard screens: at most one wrapper of each kind, living from
// the show request until the player is done with its screen. It is the screen's delegate.
class GameCenterScreenWrapper
{
public:
    virtual ~GameCenterScreenWrapper() = default;
    const std::shared_ptr<gamekit::GameCenterViewController>& Controller() const { return m_Controller; }

protected:
    // A new platform screen in the view state, with this wrapper as its delegate, presented
    // on the root view controller; the player loses focus while it shows.
    void Show(int32_t viewState, const std::string* leaderboard, int32_t timeScope)
    {
        m_Controller = std::make_shared<gamekit::GameCenterViewController>();
        // The delegate holds a bare pointer to this wrapper; GameCenterViewControllerDidFinish
        // clears it once the wrapper has gone.
        m_Controller->SetGameCenterDelegate([this](gamekit::GameCenterViewController& c) { GameCenterViewControllerDidFinish(c); });
        m_Controller->SetViewState(viewState);
        // The time scope is set together with the identifier; without a leaderboard the argument
        // is ignored.
        if (leaderboard != nullptr)
        {
            m_Controller->SetLeaderboardIdentifier(*leaderboard);
            m_Controller->SetLeaderboardTimeScope(timeScope);
        }
        Present(m_Controller);
        SetPlayerFocus(false);
    }

private:
    // The player is done: the wrapper goes, the screen is dismissed, the focus comes back.
    void GameCenterViewControllerDidFinish(gamekit::GameCenterViewController& controller)
    {
        // This local reference keeps the screen alive past Release, which destroys the wrapper and
        // its own reference with it.
        std::shared_ptr<gamekit::GameCenterViewController> screen = m_Controller;
        if (screen.get() != &controller)
            return;
        // After this call the wrapper no longer exists. The lines below may use the local screen
        // but no member. The slot is empty from here on, so a new show request is accepted again.
        Release();
        screen->SetGameCenterDelegate(nullptr);
        screen->Dismiss();
        SetPlayerFocus(true);
    }
    virtual void Release() = 0; // deletes this wrapper

    std::shared_ptr<gamekit::GameCenterViewController> m_Controller;
};

// Declared ahead because the two owners below must exist before the classes, whose Release
// functions reset them.
class AchievementWrapper;
class LeaderboardWrapper;
std::unique_ptr<AchievementWrapper> s_AchievementWrapper;
std::unique_ptr<LeaderboardWrapper> s_LeaderboardWrapper;

class AchievementWrapper : public GameCenterScreenWrapper
{
public:
    // Without a leaderboard the time scope 0 has no effect.
    void ShowAchievementsUI() { Show(1, nullptr, 0); }

private:
    void Release() override { s_AchievementWrapper.reset(); }
};

class LeaderboardWrapper : public GameCenterScreenWrapper
{
public:
    void ShowLeaderboardUI(const std::string* leaderboard, int32_t timeScope) { Show(0, leaderboard, timeScope); }

private:
    void Release() override { s_LeaderboardWrapper.reset(); }
};

// One platform screen at a time: a show request while one is up does nothing, as presenting
// on a root view controller that already presents fails.
bool AnyScreenShown()
{
    return s_AchievementWrapper != nullptr || s_LeaderboardWrapper != nullptr;
}
} // namespace gamecenter_detail

// Brings the bridge back to the state before its first use, including the look for the platform.
// The script references are dropped here too, so the next script domain starts without objects of
// the old one.
void ResetGameCenterBridge()
{
    // Comes first: a completion still under way could otherwise queue a callback or fill the cache
    // after they have been cleared.
    gamekit::WaitUntilIdle();
    {
        gcbridge::CallbackQueue& q = gcbridge::Queue();
        // This lock ends with its block, before the state's mutex is taken, so the two are not
        // held together in the order opposite to ReportFromCache.
        Mutex::AutoLock lock(q.mutex);
        q.entries.clear();
    }
    gcbridge::State& s = gcbridge::GetStateRaw();
    Mutex::AutoLock lock(s.mutex);
    s.loadAttempted = false;
    s.available = false;
    s.domain = nullptr;
    s.localUserImage.Reset();
    s.showDefaultAchievementBanner = false;
    s.authViewPresented = false;
    gcbridge::s_SignInScreen.reset();
    gcbridge::s_AchievementWrapper.reset();
    gcbridge::s_LeaderboardWrapper.reset();
    delete s.progressCache;
    s.progressCache = nullptr;
}

// Without the kit, or with a player already signed in, the answer is given before this function
// returns. Otherwise it comes later through AuthenticateHandler and the queue.
void GameCenterAuthenticate()
{
    gcbridge::State& s = gcbridge::GetGameCenterState();
    if (!s.available)
    {
        const std::string text = "GameCenter is not supported";
        gcbridge::Direct("AuthenticateCallbackWrapper", { gcbridge::IntArg(0), gcbridge::TextArg(&text) });
        return;
    }
    if (gamekit::LocalPlayerIsAuthenticated())
    {
        gcbridge::Direct("AuthenticateCallbackWrapper", { gcbridge::IntArg(1), gcbridge::TextArg(nullptr) });
        return;
    }
    // The newer form installs a handler that may be given a screen. The older one reports just an
    // error, so it enters the same handler with a null screen and goes straight to the result.
    if (gamekit::AuthenticateHandlerAvailable())
        gamekit::SetAuthenticateHandler(&gcbridge::AuthenticateHandler);
    else
        gamekit::Authenticate([](const gamekit::Error& error) { gcbridge::AuthenticateHandler(nullptr, error); });
}

// Null is allowed and goes back to marking screens as presented on nothing.
void SetGameCenterScreenPresenter(void (*present)(const std::shared_ptr<gamekit::ViewController>& screen))
{
    gcbridge::s_Presenter = present;
}

bool GameCenterSignInScreenPresented() { return gcbridge::GetStateRaw().authViewPresented; }
std::shared_ptr<gamekit::AuthenticationViewController> GetGameCenterSignInScreen() { return gcbridge::s_SignInScreen; }

bool GameCenterAuthenticated()
{
    return gcbridge::GetGameCenterState().available && gamekit::LocalPlayerIsAuthenticated();
}

// Gives the platform's alias, or an empty string when the kit is unavailable. Signing in is not
// checked here; GameCenterAuthenticated answers that.
core::string GameCenterUserName()
{
    return gcbridge::GetGameCenterState().available ? core::string(gamekit::LocalPlayer().alias.c_str()) : core::string();
}

core::string GameCenterUserID()
{
    return gcbridge::GetGameCenterState().available ? core::string(gamekit::LocalPlayer().playerID.c_str()) : core::string();
}

bool GameCenterUnderage()
{
    return gcbridge::GetGameCenterState().available && gamekit::LocalPlayer().underage;
}

ScriptRef<ScriptObject> GameCenterUserImage()
{
    gcbridge::State& s = gcbridge::GetGameCenterState();
    // The stored image is returned only while a player is signed in. In the other cases a new
    // blank image replaces it, so a photo from an earlier sign-in is not shown.
    if (s.available && gamekit::LocalPlayerIsAuthenticated() && s.localUserImage)
        return s.localUserImage;
    s.localUserImage = gcbridge::MakeBlankImage();
    return s.localUserImage;
}

void GameCenterLoadFriends(ScriptObject* callback)
{
    if (!gcbridge::GetGameCenterState().available)
        return;
    ScriptRef<ScriptObject> held(callback);
    // Shared by the failure paths and the success path, so the script hears back in each case. It
    // is a copyable lambda that keeps the script callback alive until the last copy is gone.
    auto completion = [held] { gcbridge::Queued("TriggerFriendsCallbackWrapper", { gcbridge::ObjectArg(held.Get()), gcbridge::IntArg(1) }); };
    if (!gamekit::FriendPlayersCallAvailable())
    {
        // The older call gives identifiers only; their players are loaded and all are friends.
        gamekit::LoadFriendIDs([completion](const std::vector<std::string>& ids, const gamekit::Error& error) {
            if (error)
            {
                completion();
                return;
            }
            gcbridge::LoadUserIds(ids, true, completion);
        });
        return;
    }
    gamekit::LoadFriendPlayers([completion](const std::vector<gamekit::Player>& friends, const gamekit::Error& error) {
        if (error)
        {
            completion();
            return;
        }
        // The friend list gives whole players, so the step through LoadUserIds is not needed.
        gcbridge::ProcessUsers(friends, true, [](const gamekit::Player&) { return true; }, completion);
    });
}

void GameCenterLoadUsers(const std::vector<core::string>& ids, ScriptObject* callback)
{
    if (!gcbridge::LoadGameKit())
        return;
    // Records the script domain, which the check above does not do.
    gcbridge::GetGameCenterState();
    std::vector<std::string> list;
    for (const core::string& id : ids)
        list.emplace_back(id.c_str());
    ScriptRef<ScriptObject> held(callback);
    // The strings were copied into the standard type above because the kit takes that one; the
    // callback is held by the completion.
    gcbridge::LoadUserIds(list, false, [held] { gcbridge::Queued("TriggerUsersCallbackWrapper", { gcbridge::ObjectArg(held.Get()) }); });
}

void GameCenterLoadAchievementDescriptions(ScriptObject* callback)
{
    if (!gcbridge::GetGameCenterState().available)
        return;
    ScriptRef<ScriptObject> held(callback);
    gamekit::LoadAchievementDescriptions([held](const std::vector<gamekit::AchievementDescription>& list, const gamekit::Error& error) {
        if (error)
        {
            LogString(FormatString("Failed to load achievement descriptions %s\n", error->c_str()).c_str());
            // Both calls are queued, so the emptying is delivered before the trigger. Calling
            // either one directly would let it overtake entries already waiting.
            gcbridge::Queued("ClearAchievementDescriptions", { gcbridge::IntArg(0) });
            gcbridge::Queued("TriggerAchievementDescriptionCallback", { gcbridge::ObjectArg(held.Get()) });
            return;
        }
        gcbridge::Direct("ClearAchievementDescriptions", { gcbridge::IntArg(int32_t(list.size())) });
        auto trigger = [held] { gcbridge::Queued("TriggerAchievementDescriptionCallback", { gcbridge::ObjectArg(held.Get()) }); };
        if (list.empty())
        {
            trigger();
            return;
        }
        // The same counting as in ProcessUsers: the trigger is queued once as many image answers
        // have come as there are descriptions.
        auto countdown = std::make_shared<gcbridge::ImageCountdown>(gcbridge::ImageCountdown{ list.size(), trigger });
        for (size_t i = 0; i < list.size(); ++i)
        {
            GcAchievementDescriptionData record{};
            record.identifier = gcbridge::Str(list[i].identifier);
            record.title = gcbridge::Str(list[i].title);
            record.achievedDescription = gcbridge::Str(list[i].achievedDescription);
            record.unachievedDescription = gcbridge::Str(list[i].unachievedDescription);
            record.hidden = list[i].hidden ? 1 : 0;
            record.points = list[i].maximumPoints;
            // Sent without its image, which follows by index when it has loaded. The record is a
            // local, so this must be a direct call.
            gcbridge::Direct("SetAchievementDescription", { gcbridge::RecordArg(&record), gcbridge::IntArg(int32_t(i)) });
            // Only an image that loaded without an error reaches the script side; every
            // answer counts towards the set being complete.
            const int32_t index = int32_t(i);
            gamekit::LoadAchievementImage(list[i].identifier, [index, countdown](const std::optional<gamekit::Photo>& image, const gamekit::Error& error) {
                if (!error && image)
                {
                    ScriptRef<ScriptObject> texture = gcbridge::MakePhotoImage(*image);
                    gcbridge::Direct("SetAchievementDescriptionImage", { gcbridge::ObjectArg(texture.Get()), gcbridge::IntArg(index) });
                }
                // Outside the condition on purpose: an image that failed must be counted as well,
                // or the trigger would never be queued.
                countdown->Arrived();
            });
        }
    });
}

void GameCenterLoadAchievements(ScriptObject* callback)
{
    if (!gcbridge::GetGameCenterState().available)
        return;
    ScriptRef<ScriptObject> held(callback);
    gamekit::LoadAchievements([held](const std::vector<gamekit::Achievement>& list, const gamekit::Error& error) {
        ScriptRef<ScriptArray> array;
        if (error)
        {
            LogString(FormatString("Failed to load achievements %s\n", error->c_str()).c_str());
            array = gcbridge::NewRecordArray<GcAchievementData>("GcAchievementData", 0);
        }
        else
        {
            array = gcbridge::NewRecordArray<GcAchievementData>("GcAchievementData", list.size());
            // Filled without the lock, since nobody else can see it yet; only the exchange below
            // needs the mutex.
            auto* cache = new std::map<std::string, gamekit::Achievement>();
            for (size_t i = 0; i < list.size(); ++i)
            {
                const gamekit::Achievement& a = list[i];
                LogString(FormatString("Nr %d: %s - %d - %lld\n", int(i), a.identifier.c_str(), a.Completed() ? 1 : 0, (long long)a.lastReportedDate).c_str());
                (*cache)[a.identifier] = a;
                // The cache entry above is made even when there is no array to fill, so later
                // progress reports still have their basis.
                if (!array)
                    continue;
                GcAchievementData& out = gcbridge::Element<GcAchievementData>(array.Get(), i);
                out.identifier = gcbridge::Str(a.identifier);
                out.percentComplete = a.percentComplete;
                out.completed = a.Completed() ? 1 : 0;
                out.hidden = a.hidden ? 1 : 0;
                out.lastReportedDate = int32_t(a.lastReportedDate);
            }
            gcbridge::State& s = gcbridge::GetStateRaw();
            // ReportFromCache uses the map under the same mutex, so it cannot be reading the old
            // one while it is deleted. On an error this branch is not reached and the old cache
            // stays.
            Mutex::AutoLock lock(s.mutex);
            delete s.progressCache;
            s.progressCache = cache;
        }
        // Called after the lock's block has ended, so the script method may use the bridge again
        // from inside this call.
        gcbridge::Direct("AchievementCallbackWrapper", { gcbridge::ObjectArg(held.Get()), gcbridge::ObjectArg(array.Get()) });
    });
}

void GameCenterReportProgress(const core::string& identifier, double progress, ScriptObject* callback)
{
    gcbridge::State& s = gcbridge::GetGameCenterState();
    if (!s.available)
        return;
    const std::string id = identifier.c_str();
    ScriptRef<ScriptObject> held(callback);
    // Read under the lock but used after it, because ReportFromCache takes the same mutex itself.
    bool cached;
    {
        Mutex::AutoLock lock(s.mutex);
        cached = s.progressCache != nullptr;
    }
    if (cached)
    {
        gcbridge::ReportFromCache(id, progress, held);
        return;
    }
    // The first report loads the achievements before it sends anything, so that it is compared
    // with the progress the platform already has. If that load fails, the report is answered with
    // 0 and not sent.
    gamekit::LoadAchievements([id, progress, held](const std::vector<gamekit::Achievement>& list, const gamekit::Error& error) {
        if (error)
        {
            gcbridge::Queued("ProgressCallbackWrapper", { gcbridge::ObjectArg(held.Get()), gcbridge::IntArg(0) });
            return;
        }
        {
            gcbridge::State& st = gcbridge::GetStateRaw();
            Mutex::AutoLock lock(st.mutex);
            // Checked again, because two reports may both have found no cache and started a load.
            // The first to finish fills it; the second keeps that map with the progress already
            // entered in it.
            if (st.progressCache == nullptr)
            {
                st.progressCache = new std::map<std::string, gamekit::Achievement>();
                for (const gamekit::Achievement& a : list)
                    (*st.progressCache)[a.identifier] = a;
            }
        }
        gcbridge::ReportFromCache(id, progress, held);
    });
}

void GameCenterResetAllAchievements()
{
    if (!gcbridge::GetGameCenterState().available)
        return;
    gamekit::ResetAchievements([](const gamekit::Error& error) { gcbridge::Queued("TriggerResetAchievementCallback", { gcbridge::IntArg(error ? 0 : 1) }); });
}

// Works before the platform has been looked for. The flag is copied into an achievement when it is
// reported, so a change affects later reports only.
void GameCenterSetShowDefaultAchievementBanner(bool show)
{
    gcbridge::State& s = gcbridge::GetStateRaw();
    Mutex::AutoLock lock(s.mutex);
    s.showDefaultAchievementBanner = show;
}

bool GameCenterShowDefaultAchievementBanner()
{
    gcbridge::State& s = gcbridge::GetStateRaw();
    Mutex::AutoLock lock(s.mutex);
    return s.showDefaultAchievementBanner;
}

void GameCenterReportScore(int64_t score, const core::string& leaderboard, ScriptObject* callback)
{
    if (!gcbridge::GetGameCenterState().available)
        return;
    gamekit::Score entry;
    entry.leaderboardIdentifier = leaderboard.c_str();
    entry.value = score;
    // Keeps the script callback alive until the platform answers; the raw pointer would not.
    ScriptRef<ScriptObject> held(callback);
    gamekit::ReportScores({ entry }, [held](const gamekit::Error& error) {
        gcbridge::Queued("ScoreCallbackWrapper", { gcbridge::ObjectArg(held.Get()), gcbridge::IntArg(error ? 0 : 1) });
    });
}

void GameCenterLoadScores(const core::string& leaderboard, ScriptObject* callback)
{
    if (!gcbridge::GetGameCenterState().available)
        return;
    auto board = std::make_shared<gamekit::Leaderboard>();
    board->identifier = leaderboard.c_str();
    board->timeScope = 2;
    board->rangeLocation = 1;
    board->rangeLength = 1; // only the top entry
    // The null record tells LoadBoard that there is no owner object to fill, so the scores go
    // straight to the callback as an array.
    gcbridge::LoadBoard(board, nullptr, ScriptRef<ScriptObject>(callback));
}

void GameCenterShowAchievementsUI()
{
    if (!gcbridge::GetGameCenterState().available || gcbridge::AnyScreenShown())
        return;
    // Stored before the screen is shown, because the stored pointer is what marks a screen as up
    // and what Release later clears.
    gcbridge::s_AchievementWrapper = std::make_unique<gcbridge::AchievementWrapper>();
    gcbridge::s_AchievementWrapper->ShowAchievementsUI();
}

void GameCenterShowLeaderboardUI(const core::string* leaderboard, int32_t timeScope)
{
    if (!gcbridge::GetGameCenterState().available || gcbridge::AnyScreenShown())
        return;
    // A local copy in the standard string type, which lasts until the call below returns. A null
    // leaderboard is passed on as null, not as an empty identifier, so the screen keeps its own
    // choice of leaderboard and time scope.
    const std::string identifier = leaderboard != nullptr ? std::string(leaderboard->c_str()) : std::string();
    gcbridge::s_LeaderboardWrapper = std::make_unique<gcbridge::LeaderboardWrapper>();
    gcbridge::s_LeaderboardWrapper->ShowLeaderboardUI(leaderboard != nullptr ? &identifier : nullptr, timeScope);
}

// The show functions let at most one of the two wrappers exist, so the order of the tests does not
// matter. Null when no screen is up.
std::shared_ptr<gamekit::GameCenterViewController> GetGameCenterScreen()
{
    if (gcbridge::s_AchievementWrapper)
        return gcbridge::s_AchievementWrapper->Controller();
    if (gcbridge::s_LeaderboardWrapper)
        return gcbridge::s_LeaderboardWrapper->Controller();
    return nullptr;
}

void GameCenterLoadLeaderboardScores(GcLeaderboardRecord* record, const std::vector<core::string>& ids,
                                     const core::string& category, int32_t from, int32_t count,
                                     int32_t playerScope, int32_t timeScope, ScriptObject* callback)
{
    if (record == nullptr || !gcbridge::GetGameCenterState().available)
        return;
    auto board = std::make_shared<gamekit::Leaderboard>();
    for (const core::string& id : ids)
        board->playerIDs.emplace_back(id.c_str());
    board->identifier = category.c_str();
    board->timeScope = timeScope;
    board->playerScope = playerScope;
    board->rangeLocation = from;
    board->rangeLength = count;
    // The record gets the new board before any request starts, so GameCenterLeaderboardIsLoading
    // asks about this one. A load still running for an earlier board holds its own reference.
    record->leaderboard = board;
    if (board->playerIDs.empty())
    {
        // Without named players the board is complete already and its scores are loaded directly.
        gcbridge::LoadBoard(board, record, ScriptRef<ScriptObject>(callback));
        return;
    }
    // A board of named players is made from the players the identifiers find; when they cannot
    // be loaded it falls back to a board of everyone.
    // The record may be disposed or replaced while the players load: the completion keeps the
    // owner and the board, never the record.
    ScriptRef<ScriptObject> kept(callback);
    ScriptRef<ScriptObject> owner(record->owner);
    gamekit::LoadPlayers(board->playerIDs, [board, owner, kept](const std::vector<gamekit::Player>& players, const gamekit::Error& error) {
        if (error)
        {
            std::string list;
            // Builds the list for the log message; identifiers a and b give "a, b".
            for (const std::string& id : board->playerIDs)
                list += (list.empty() ? "" : ", ") + id;
            LogString(FormatString("Failed to init leaderboard with player ids (%s)\n", list.c_str()).c_str());
            // An empty list is what makes this a board of everyone.
            board->playerIDs.clear();
        }
        else if (!players.empty())
        {
            // The identifiers asked for are replaced by those of the players found: a request for
            // A, B and C that finds A and C leaves these two. If nobody is found and there is no
            // error, the requested list stays.
            board->playerIDs.clear();
            for (const gamekit::Player& player : players)
                board->playerIDs.push_back(player.playerID);
        }
        // A temporary record that carries the board and the owner. LoadBoard takes the owner out
        // of it before returning, so it may go at the end of this block.
        GcLeaderboardRecord forOwner{ board, owner.Get() };
        gcbridge::LoadBoard(board, &forOwner, kept);
    });
}

bool GameCenterLeaderboardIsLoading(const GcLeaderboardRecord* record)
{
    // A null record, or one without a board yet, counts as not loading.
    return record && record->leaderboard && gamekit::LeaderboardIsLoading(*record->leaderboard);
}
