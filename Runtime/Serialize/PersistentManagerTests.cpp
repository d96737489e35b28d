/*
 * Checks the manager end to end against real files: a test writes StoredProbe objects into a
 * temporary folder, asks for instance IDs by path and local identifier, loads through a PPtr or a
 * batch call, and compares the probes' counters and values with what was written. IDs come before
 * objects here: asking for one only records a mapping, and the read happens on a dereference or an
 * explicit load. Batch loads leave their objects in the activation queue until they are
 * integrated. PersistentTestScope supplies the manager, and loaded probes are destroyed before it
 * ends.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/ScriptLoadingHooks.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>

ORVEX_DEFINE_OBJECT_CLASS(StoredProbe)

namespace
{
void RegisterPersistentTestClasses()
{
    RegisterObjectClass<StoredProbe>("StoredProbe", StoredProbe::kClassID);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterPersistentTestClasses);

// Looks each ID up right before destroying it, so an ID that was handed out but never loaded, or
// whose object is already gone, is skipped. Callers can therefore pass all the IDs of a file.
void DestroyLoaded(const std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
        if (Object* o = Object::IDToPointer(id))
            Object::DestroyAndFree(o);
}

// Stored identifiers get the next free even number: 2, then 4. A scene instead takes a contiguous
// range in which an ID is computed from the local identifier, so gaps between identifiers become
// gaps between IDs.
TEST(PersistentManagerIdentity, InstanceIDsAreHandedOutInOrderAndScenesGetOneRange)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    EXPECT_EQ(2, pm.GetInstanceIDFromPathAndLocalID("assets/a", 1));
    EXPECT_EQ(4, pm.GetInstanceIDFromPathAndLocalID("assets/a", 2));
    EXPECT_EQ(2, pm.GetInstanceIDFromPathAndLocalID("assets/a", 1)) << "an identifier keeps its ID";

    // The local identifiers are 3 and 10. With 2 and 4 taken the range starts at 6, and the
    // expected IDs follow 6 + 2 * local: 6 + 6 = 12 and 6 + 20 = 26.
    const std::string scene = WriteProbeFile(folder, "level", { 30, 100 }, {}, { 3, 10 });
    int64_t locals[2] = { 3, 10 };
    int32_t ids[2] = { 0, 0 };
    LoadProgress progress;
    ASSERT_EQ(0, pm.LoadFileCompletelyThreaded(scene.c_str(), locals, ids, 2, true, progress));
    EXPECT_EQ(12, ids[0]);
    EXPECT_EQ(26, ids[1]);
    // Before integration the object is reached through the queue; the lookup by ID is checked only
    // after IntegrateAllThreadedObjects below. The flag restricts the search to objects whose read
    // is complete.
    StoredProbe* three = dynamic_pptr_cast<StoredProbe>(pm.FindInActivationQueue(12, true));
    ASSERT_NE(nullptr, three);
    EXPECT_EQ(30, three->m_Value);
    EXPECT_FALSE(three->IsPersistent()) << "scene objects are not persistent";
    EXPECT_EQ(28, pm.GetInstanceIDFromPathAndLocalID("assets/b", 1)) << "the range ends at 26";
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(pm.InstanceIDToSerializedObjectIdentifier(12, identifier)) << "the range left no map entries";
    pm.IntegrateAllThreadedObjects();
    EXPECT_EQ(three, Object::IDToPointer(12));
    DestroyLoaded({ 12, 26 });
}

TEST(PersistentManagerIdentity, PathsDifferingInCaseShareOneIndex)
{
    PersistentTestScope scope;
    PathNamePersistentManager& pm = static_cast<PathNamePersistentManager&>(scope.Manager());
    // The registry calls below do not lock for themselves; their contract is that the caller holds
    // the manager's mutex.
    pm.Lock();
    const int32_t first = pm.InsertPathNameInternal("Assets/Level.Scene", true);
    EXPECT_EQ(first, pm.InsertPathNameInternal("assets/LEVEL.scene", true));
    EXPECT_EQ(first, pm.InsertPathNameInternal("ASSETS/level.scene", false));
    EXPECT_STREQ("Assets/Level.Scene", pm.PathIDToPathNameInternal(first).c_str());
    // With create false an unknown path gives -1 and adds nothing, which is why the stream count
    // after it is still 1 for the three spellings above.
    EXPECT_EQ(-1, pm.InsertPathNameInternal("other", false));
    EXPECT_EQ(1u, pm.GetStreamCount());
    pm.Unlock();
}

// A stored reference is a pair of file number and path ID. File number 0 means the file that holds
// the reference, and higher numbers count its externals from 1, so 2 is "ext/two". The external
// files need not exist, because resolving only hands out an ID.
TEST(PersistentManagerIdentity, ReferencesResolveAgainstTheFilesExternals)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    // A file with three externals.
    StoredProbe* probe = MakeStoredProbe(1);
    ObjectFileWriter writer;
    writer.AddObject(*probe, 1);
    writer.AddExternal("ext/one");
    writer.AddExternal("ext/two");
    writer.AddExternal("ext/three");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    Object::DestroyAndFree(probe);
    const std::string path = folder.Write("withexternals", bytes);
    pm.Lock();
    // The externals table comes from the file itself, so the file is opened before any reference
    // is resolved. Opening it also registers its path, which lets the lookup after it pass create
    // as false.
    ASSERT_NE(nullptr, pm.GetSerializedFile(path.c_str()));
    const int32_t file = pm.InsertPathNameInternal(path.c_str(), false);
    pm.Unlock();

    struct Case
    {
        const char* name;
        int32_t fileID;
        int64_t pathID;
        const char* expectPath; // null: resolves to 0
        int64_t expectLocal;
    };
    // A zero path ID is null whichever file it names. File number 5 exceeds the three externals
    // and must also give 0 rather than an ID for some other file.
    const Case cases[] = {
        { "null path ID in this file", 0, 0, nullptr, 0 },
        { "null path ID in an external", 2, 0, nullptr, 0 },
        { "external beyond the table", 5, 7, nullptr, 0 },
        { "this file", 0, 9, path.c_str(), 9 },
        { "second external", 2, 4, "ext/two", 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LocalSerializedObjectIdentifier local;
        local.localSerializedFileIndex = c.fileID;
        local.localIdentifierInFile = c.pathID;
        // Starts at -1 so that an expected 0 proves the call wrote its result.
        int32_t id = -1;
        pm.LocalSerializedObjectIdentifierToInstanceID(file, local, id);
        if (c.expectPath == nullptr)
            EXPECT_EQ(0, id);
        else
            EXPECT_EQ(pm.GetInstanceIDFromPathAndLocalID(c.expectPath, c.expectLocal), id);
    }
}

// Probe 1 (value 11) refers to probe 2 (value 22). Loading the first turns the stored identifier
// into an instance ID without reading the target; converting m_Strong to a pointer is what loads
// it.
TEST(PersistentManagerLoading, DereferenceLoadsOnDemandAndLinksReferences)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    const std::string path = WriteProbeFile(folder, "assets", { 11, 22 }, { 2, 0 });
    const int32_t first = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 1);
    const int32_t second = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 2);

    StoredProbe* a = PPtr<StoredProbe>(first);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(11, a->m_Value);
    // The probe file stores ten times the value behind the value, so 110 shows that the read
    // stayed aligned past the first field and the reference.
    EXPECT_EQ(110, a->m_After);
    EXPECT_TRUE(a->IsPersistent());
    EXPECT_EQ(1, a->m_AwakeCount);
    EXPECT_EQ(kDidLoadThreaded, a->m_LastAwakeMode);
    EXPECT_EQ(second, a->m_Strong.GetInstanceID()) << "the reference got the other object's ID";
    EXPECT_EQ(nullptr, Object::IDToPointer(second)) << "a reference alone loads nothing";
    StoredProbe* b = dynamic_pptr_cast<StoredProbe>(static_cast<Object*>(a->m_Strong));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(22, b->m_Value);
    // A dereference integrates what it read before it returns, so nothing is left waiting in the
    // queue.
    EXPECT_EQ(0u, pm.GetActivationQueueSize());
    DestroyLoaded({ first, second });
}

// An ID can be handed out for a path that has no file; only the dereference finds out and gives
// null. A missing file leaves loadError at 0, unlike a file that exists but cannot be read.
TEST(PersistentManagerLoading, MissingFileYieldsNullAndKeepsNoError)
{
    PersistentTestScope scope;
    PersistentManager& pm = scope.Manager();
    const int32_t id = pm.GetInstanceIDFromPathAndLocalID("/nonexistent/orvex/file", 1);
    EXPECT_NE(0, id);
    EXPECT_EQ(nullptr, DereferenceInstanceID(id));
    pm.Lock();
    EXPECT_EQ(0, pm.GetStreamEntry(pm.InsertPathNameInternal("/nonexistent/orvex/file", false)).loadError);
    pm.Unlock();
    EXPECT_EQ(nullptr, pm.LoadObject(123456)) << "an ID the manager never handed out";
}

// The probe dereferences its reference in the middle of its own read. The manager logs the message
// and returns null for the inner request, and the outer object must still be read to its end.
TEST(PersistentManagerLoading, DereferenceDuringAReadIsRefusedAndTheReadCompletes)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    const std::string path = WriteProbeFile(folder, "recursive", { 5, 6 }, { 2, 0 });
    const int32_t first = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 1);
    LogCapture log;
    StoredProbe::s_DereferenceWhileReading = true;
    StoredProbe* a = PPtr<StoredProbe>(first);
    // The switch is static and would otherwise affect the reads of every later test in the
    // process.
    StoredProbe::s_DereferenceWhileReading = false;
    ASSERT_NE(nullptr, a);
    EXPECT_TRUE(log.Contains("Recursive Serialization is not supported. You can't dereference a PPtr while loading."));
    EXPECT_EQ(nullptr, a->m_DereferencedDuringRead);
    EXPECT_EQ(50, a->m_After) << "the outer read went on after the refused dereference";
    DestroyLoaded({ first, pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 2) });
}

// References read as script fields are (a target only once it is read): whichever order the
// file stores them in, a load of the file or of one object resolves each to its read target.
// Only readers that met an unread target are read a second time, and their serialization
// callbacks run with the first read only.
TEST(PersistentManagerLoading, ReferencesToObjectsReadLaterResolveOnceTheLoadIsRead)
{
    struct Case
    {
        const char* name;
        std::vector<int64_t> strongTarget; // per probe 1..3, a local identifier (0 none)
        bool wholeFile;
        std::vector<int32_t> reads; // per probe
    };
    // A second read happens when the target is unread at the time it is looked up. In the first
    // case probe 1 wants 3 and is read again, giving 2, 1, 1. A probe that refers to itself is
    // still unread during its own read, so it counts 2. In the last case loading probe 1 pulls in
    // 3 but never 2, hence the 0.
    const Case cases[] = {
        { "forward, whole file", { 3, 0, 0 }, true, { 2, 1, 1 } },
        { "backward, whole file", { 0, 0, 1 }, true, { 1, 1, 1 } },
        { "cycle, whole file", { 2, 1, 0 }, true, { 2, 1, 1 } },
        { "self, whole file", { 0, 2, 0 }, true, { 1, 2, 1 } },
        { "chain, one object", { 2, 3, 0 }, false, { 2, 2, 1 } },
        { "cycle, one object", { 3, 0, 1 }, false, { 2, 0, 1 } },
    };
    const int32_t values[3] = { 11, 22, 33 };
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new scope for each case gives it an empty manager, so neither IDs nor queued objects
        // carry over.
        PersistentTestScope scope;
        ScopedTempFolder folder;
        PersistentManager& pm = scope.Manager();
        const std::string name = "forward" + std::to_string(fileNumber++);
        const std::string path = WriteProbeFile(folder, name.c_str(), { values[0], values[1], values[2] }, c.strongTarget);
        std::vector<int32_t> ids;
        for (int64_t local = 1; local <= 3; ++local)
            ids.push_back(pm.GetInstanceIDFromPathAndLocalID(path.c_str(), local));
        // The probes stand for script behaviours: what they look up is theirs once read.
        ScriptLoadingHooks hooks;
        // Limits the look-up behaviour to the probe type. The hooks are global, so defaults are
        // put back right after the load, before the checks run.
        hooks.scriptObjectMadeByRead = [](const RuntimeTypeInfo* type) { return type == StoredProbe::GetTypeStatic(); };
        SetScriptLoadingHooks(hooks);
        StoredProbe::s_LookUpTargetWhileReading = true;
        if (c.wholeFile)
            EXPECT_EQ(0, pm.LoadFileCompletely(path.c_str()));
        else
            EXPECT_NE(nullptr, pm.LoadObject(ids[0]));
        StoredProbe::s_LookUpTargetWhileReading = false;
        SetScriptLoadingHooks(ScriptLoadingHooks());
        EXPECT_EQ(0u, pm.GetActivationQueueSize());
        for (size_t i = 0; i < 3; ++i)
        {
            StoredProbe* probe = dynamic_pptr_cast<StoredProbe>(Object::IDToPointer(ids[i]));
            if (c.reads[i] == 0)
            {
                EXPECT_EQ(nullptr, probe) << "probe " << i + 1 << " is not reached";
                continue;
            }
            ASSERT_NE(nullptr, probe) << "probe " << i + 1;
            EXPECT_EQ(c.reads[i], probe->m_ReadCount) << "probe " << i + 1;
            EXPECT_EQ(1, probe->m_CallbackCount) << "probe " << i + 1 << ": callbacks of the first read only";
            EXPECT_EQ(1, probe->m_AwakeCount) << "probe " << i + 1;
            EXPECT_EQ(values[i], probe->m_Value) << "probe " << i + 1;
            const int64_t target = c.strongTarget[i];
            // The value seen during the last read must be the target's stored one: for the first
            // case probe 1 points at 3 and sees values[2], which is 33. A probe without a target
            // keeps -1.
            EXPECT_EQ(target != 0 ? values[target - 1] : -1, probe->m_SeenValue) << "probe " << i + 1;
        }
        DestroyLoaded(ids);
    }
}

// Progress counts requested items, not reads. An object that is already alive still advances
// doneItems, but it is neither read nor reported to the callbacks.
TEST(PersistentManagerLoading, BatchLoadSkipsLiveObjectsButCountsProgress)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    const std::string path = WriteProbeFile(folder, "batch", { 1, 2, 3 });
    int32_t ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), i + 1);
    StoredProbe* alive = PPtr<StoredProbe>(ids[0]);
    ASSERT_NE(nullptr, alive);
    // Differs from the stored 1, so a second read of this object would show as a lost 99.
    alive->m_Value = 99;

    float fraction = 0.0f;
    LoadProgress progress;
    progress.progress = &fraction;
    progress.progressScale = 0.5f;
    // The caller sets the total; the loader only adds to doneItems. Three of three items at a
    // scale of 0.5 leave the fraction at 0.5.
    progress.totalItems = 3;
    int loadedCallbacks = 0;
    // The callback is a plain function pointer, so the lambda captures nothing and receives its
    // counter through the user data pointer.
    progress.objectLoadedCallbacks.push_back({ [](Object*, void* count) { ++*static_cast<int*>(count); }, &loadedCallbacks });
    pm.LoadObjectsThreaded(ids, 3, progress, true);
    EXPECT_FLOAT_EQ(3.0f, progress.doneItems);
    EXPECT_FLOAT_EQ(0.5f, fraction);
    EXPECT_EQ(2, loadedCallbacks) << "the live object is not read again";
    EXPECT_EQ(99, alive->m_Value);
    // Until this call the two objects read by the batch wait in the activation queue.
    pm.IntegrateAllThreadedObjects();
    EXPECT_NE(nullptr, Object::IDToPointer(ids[2]));
    DestroyLoaded({ ids[0], ids[1], ids[2] });

    LoadProgress empty;
    float none = 0.0f;
    empty.progress = &none;
    // totalItems is 0 here, so a plain division would not give a usable fraction; the expected
    // result is the full scale of 1.
    empty.ItemDone();
    EXPECT_FLOAT_EQ(1.0f, none) << "no items counts as done";
}

// Closing a stream drops the open file but not the mapping from IDs to identifiers. An ID taken
// before the unload therefore still finds its object, and the dereference opens the file again by
// itself.
TEST(PersistentManagerStreams, UnloadAndReopenKeepIdentities)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    const std::string path = WriteProbeFile(folder, "reopen", { 7, 8 });
    const int32_t first = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 1);
    const int32_t second = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 2);
    ASSERT_NE(nullptr, PPtr<StoredProbe>(first).operator->());
    EXPECT_TRUE(pm.HasLoadedStream(path.c_str()));

    const size_t registered = pm.GetStreamCount();
    pm.UnloadStream("never/registered", true);
    EXPECT_EQ(registered, pm.GetStreamCount()) << "an unknown path is not registered";

    pm.UnloadStream(path.c_str(), false);
    EXPECT_FALSE(pm.HasLoadedStream(path.c_str()));
    StoredProbe* b = PPtr<StoredProbe>(second);
    ASSERT_NE(nullptr, b) << "a dereference reopens the file";
    EXPECT_EQ(8, b->m_Value);
    EXPECT_EQ(second, b->GetInstanceID());
    DestroyLoaded({ first, second });
}

// Destroying a loaded object adds its local identifier to a list kept with the file's entry, so
// later loads treat it as gone although the file still contains it. The list outlives a plain
// unload and ends only when an unload is told to free it.
TEST(PersistentManagerStreams, DestroyedObjectsAreNotReloadedUntilTheListIsFreed)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    const std::string path = WriteProbeFile(folder, "destroyed", { 1, 2 });
    const int32_t first = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 1);
    StoredProbe* a = PPtr<StoredProbe>(first);
    ASSERT_NE(nullptr, a);
    Object::DestroyAndFree(a); // destroyed at run time: recorded in the file's list

    dynamic_array<int64_t> ids(kMemTempAlloc);
    pm.GetAllFileIDs(path.c_str(), ids);
    // Of the stored identifiers 1 and 2 only 2 is reported, since 1 is on the destroyed list.
    ASSERT_EQ(1u, ids.size());
    EXPECT_EQ(2, ids[0]);

    ConsoleCapture console;
    pm.UnloadNonDirtyStreams();
    EXPECT_NE(std::string::npos, console.Text().find("Unloading 0 Unused Serialized files (Serialized files now loaded: 1)"))
        << "a file with destroyed objects is kept";

    pm.UnloadStream(path.c_str(), false);
    // Destruction also removed the old mapping, so the same path and identifier now get a new ID.
    // That new ID is still refused, because the list is keyed by local identifier and not by
    // instance ID.
    const int32_t again = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 1);
    EXPECT_NE(first, again) << "the destroyed object's identity was dropped";
    EXPECT_EQ(nullptr, DereferenceInstanceID(again)) << "still listed as destroyed";

    pm.UnloadStream(path.c_str(), true);
    StoredProbe* back = PPtr<StoredProbe>(again);
    ASSERT_NE(nullptr, back) << "freeing the list drops the protection";
    EXPECT_EQ(1, back->m_Value);
    DestroyLoaded({ again });
}

// An external stream is known by a name that differs from the place its bytes lie. Such streams
// survive the sweep of unused files and close only through UnloadStream.
TEST(PersistentManagerStreams, ExternalStreamsAreKeptAndReported)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    const std::string location = WriteProbeFile(folder, "cab", { 4 });
    const std::string plain = WriteProbeFile(folder, "plain", { 5 });
    const std::string second = WriteProbeFile(folder, "cab2", { 6 });
    ASSERT_TRUE(pm.LoadExternalStream("archive:/CAB-1/CAB-1", location.c_str(), 0, 0, -1));
    // A reference from another file registered this one's path first, in other letters.
    const int32_t fromSecond = pm.GetInstanceIDFromPathAndLocalID("archive:/cab-2/cab-2", 1);
    ASSERT_TRUE(pm.LoadExternalStream("archive:/CAB-2/CAB-2", second.c_str(), 0, 0, -1));
    EXPECT_TRUE(pm.IsStreamLoaded("archive:/CAB-1/CAB-1"));
    {
        LogCapture log;
        // The name is already bound to an open stream, so the second request is refused with a
        // message and the first stream stays usable.
        EXPECT_FALSE(pm.LoadExternalStream("archive:/CAB-1/CAB-1", location.c_str(), 0, 0, -1));
        EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
    }
    EXPECT_FALSE(pm.LoadExternalStream("archive:/none", "/nonexistent/orvex", 0, 0, -1));
    pm.Lock();
    ASSERT_NE(nullptr, pm.GetSerializedFile(plain.c_str()));
    pm.Unlock();
    ConsoleCapture console;
    pm.UnloadNonDirtyStreams();
    // Three files are open at this point: the two external streams and the plain one. Only the
    // plain one goes, which gives 1 unloaded and 2 left.
    EXPECT_NE(std::string::npos, console.Text().find("Unloading 1 Unused Serialized files (Serialized files now loaded: 2)"));
    EXPECT_TRUE(pm.HasLoadedStream("archive:/CAB-1/CAB-1"));
    EXPECT_TRUE(pm.HasLoadedStream("archive:/CAB-2/CAB-2")) << "kept whatever the spelling its path was registered with";
    // This ID was handed out for the lower-case name before the stream was loaded, and it still
    // resolves to the stream loaded under the upper-case name.
    StoredProbe* fromSecondArchive = PPtr<StoredProbe>(fromSecond);
    ASSERT_NE(nullptr, fromSecondArchive);
    EXPECT_EQ(6, fromSecondArchive->m_Value);
    Object::DestroyAndFree(fromSecondArchive);
    pm.UnloadStream("archive:/CAB-2/CAB-2", true);
    EXPECT_FALSE(pm.HasLoadedStream(plain.c_str()));
    StoredProbe* fromArchive = PPtr<StoredProbe>(pm.GetInstanceIDFromPathAndLocalID("archive:/CAB-1/CAB-1", 1));
    ASSERT_NE(nullptr, fromArchive);
    EXPECT_EQ(4, fromArchive->m_Value);
    Object::DestroyAndFree(fromArchive);
    pm.UnloadStream("archive:/CAB-1/CAB-1", true);
    EXPECT_FALSE(pm.IsStreamLoaded("archive:/CAB-1/CAB-1"));
}

// Every case leads to a distinct outcome: an empty message for a readable file, a generic one for
// a header that makes no sense, and specific ones for the version and the size.
TEST(PersistentManagerStreams, LoadErrorMessages)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    const std::string good = WriteProbeFile(folder, "good", { 1 });
    dynamic_array<uint8_t> garbage(kMemTempAlloc);
    garbage.resize_initialized(64, 0x00);
    const std::string invalid = folder.Write("invalid", garbage);

    // A newer format version than the reader supports: the version word of the header.
    dynamic_array<uint8_t> newer(kMemTempAlloc);
    {
        StoredProbe* probe = MakeStoredProbe(1);
        ObjectFileWriter writer;
        writer.AddObject(*probe, 1);
        writer.Write(newer);
        Object::DestroyAndFree(probe);
        // Overwrites only the version in an otherwise valid file, so nothing else can be the cause
        // of the refusal. The four bytes make 40, high byte first.
        newer[8] = 0;
        newer[9] = 0;
        newer[10] = 0;
        newer[11] = 40;
    }
    const std::string tooNew = folder.Write("toonew", newer);

    // 4 GiB, sparse: the size alone refuses it.
    const std::string large = folder.File("large");
    {
        const int fd = open(large.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Extends the file to exactly 2^32 bytes without writing any data. This is the smallest
        // size the message covers, so the case checks the limit itself.
        ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(4294967296LL)));
        close(fd);
    }

    struct Case
    {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        { good, "" },
        { invalid, "Unknown error occurred while loading '" + invalid + "'." },
        { tooNew, "Failed to load '" + tooNew + "' because its serialized file version is higher than what this version of Orvex supports." },
        { large, "Failed to load '" + large + "' because the file is too large to be loaded (4 GiB or more)." },
    };
    LogCapture quiet;
    pm.Lock();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.expected, std::string(pm.GetLoadErrorMessage(c.path.c_str()).c_str()));
    }
    pm.Unlock();
}

// Two ways of cutting the tie to a file: MakeObjectUnpersistent for a single live object, and
// ForgetFileMappings for all identifiers of a path. Neither destroys the object in memory, which
// the test still uses and frees itself.
TEST(PersistentManagerIdentity, ForgetMakeUnpersistentAndLoadedIDs)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    const std::string path = WriteProbeFile(folder, "forget", { 1, 2 });
    const int32_t first = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 1);
    const int32_t second = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 2);
    StoredProbe* a = PPtr<StoredProbe>(first);
    ASSERT_NE(nullptr, a);

    std::set<int32_t> live;
    pm.GetLoadedInstanceIDsOfFile(path.c_str(), live);
    // Both identifiers have IDs, but only the first was dereferenced, so only that one counts as
    // loaded.
    EXPECT_EQ(std::set<int32_t>({ first }), live);

    // Mode 0 is what ObjectGoingAway passes for an object that is not being destroyed; the mapping
    // goes and the probe lives on.
    pm.MakeObjectUnpersistent(first, 0);
    EXPECT_FALSE(a->IsPersistent());
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(pm.InstanceIDToSerializedObjectIdentifier(first, identifier));

    EXPECT_FALSE(pm.ForgetFileMappings("never/registered"));
    EXPECT_TRUE(pm.ForgetFileMappings(path.c_str()));
    EXPECT_FALSE(pm.InstanceIDToSerializedObjectIdentifier(second, identifier));
    EXPECT_NE(second, pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 2)) << "new IDs after forgetting";
    Object::DestroyAndFree(a);
}

TEST(PersistentManagerObjects, ReloadCopyAndCollect)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    // 1 -> 2 -> 3 -> 1 by strong references; 3's weak reference goes to 4.
    StoredProbe* p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = MakeStoredProbe(i + 1);
    p[0]->m_Strong = PPtr<Object>(p[1]);
    p[1]->m_Strong = PPtr<Object>(p[2]);
    p[2]->m_Strong = PPtr<Object>(p[0]);
    p[2]->m_Weak = PPtr<Object>(p[3]);
    std::set<int32_t> reached;
    // The walk starts at probe 1, which is itself in the expected set because probe 3 leads back
    // to it. IDs already collected are not followed again, or the cycle would not end.
    CollectReferencedInstanceIDs(*p[0], reached);
    EXPECT_EQ(std::set<int32_t>({ p[0]->GetInstanceID(), p[1]->GetInstanceID(), p[2]->GetInstanceID() }), reached)
        << "the cycle ends, the weak reference is not followed";

    StoredProbe* copy = MakeStoredProbe(0);
    // The copy goes through serialization, so the reference arrives as the same instance ID,
    // pointing at the original probe 3 and not at a copy of it. The destination keeps its own
    // identity and is awakened once.
    CopySerialized(*p[1], *copy);
    EXPECT_EQ(2, copy->m_Value);
    EXPECT_EQ(p[2]->GetInstanceID(), copy->m_Strong.GetInstanceID());
    EXPECT_EQ(1, copy->m_AwakeCount);
    PreloadData* other = Object::Produce<PreloadData>();
    {
        LogCapture log;
        // Source and destination must have the same type; with a mismatch a message is logged.
        CopySerialized(*p[3], *other);
        EXPECT_TRUE(log.Contains("Source and Destination Types do not match"));
    }
    Object::DestroyAndFree(other);
    Object::DestroyAndFree(copy);
    for (StoredProbe* probe : p)
        Object::DestroyAndFree(probe);

    const std::string path = WriteProbeFile(folder, "reload", { 42 });
    StoredProbe* stored = PPtr<StoredProbe>(pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 1));
    ASSERT_NE(nullptr, stored);
    // Changes memory only, so getting 42 back proves that ReloadFromDisk read the file into the
    // existing object.
    stored->m_Value = -1;
    EXPECT_TRUE(pm.ReloadFromDisk(*stored));
    EXPECT_EQ(42, stored->m_Value);
    StoredProbe* runtime = MakeStoredProbe(3);
    {
        LogCapture log;
        // An object made at run time has no stored identifier to read from. The call returns false
        // and leaves its value at 3.
        EXPECT_FALSE(pm.ReloadFromDisk(*runtime));
        EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
    }
    EXPECT_EQ(3, runtime->m_Value);
    Object::DestroyAndFree(runtime);
    Object::DestroyAndFree(stored);
}

// These questions are answered from the file's own object table without making any object, which
// the empty activation queue at the end confirms.
TEST(PersistentManagerLoading, LookupsAndAvailability)
{
    PersistentTestScope scope;
    ScopedTempFolder folder;
    PersistentManager& pm = scope.Manager();
    const std::string path = WriteProbeFile(folder, "lookups", { 1, 2 });
    const int32_t first = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 1);
    EXPECT_EQ(StoredProbe::GetTypeStatic(), pm.GetTypeOfInstanceID(first));
    EXPECT_EQ(nullptr, pm.GetTypeFromPathAndLocalID(path.c_str(), 3));
    EXPECT_TRUE(pm.IsObjectAvailable(first));
    EXPECT_TRUE(IsObjectAvailable(first)) << "the object model asks the manager";
    // Identifier 3 does not exist in the file but still gets an instance ID, so having an ID says
    // nothing about whether the object can be loaded.
    EXPECT_FALSE(pm.IsObjectAvailable(pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 3)));
    dynamic_array<int64_t> ids(kMemTempAlloc);
    dynamic_array<const RuntimeTypeInfo*> types(kMemTempAlloc);
    // The two arrays run in parallel: types[i] belongs to ids[i].
    pm.GetAllFileIDsAndTypes(path.c_str(), ids, types);
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(1, ids[0]);
    EXPECT_EQ(StoredProbe::GetTypeStatic(), types[1]);
    EXPECT_EQ(0u, pm.GetActivationQueueSize()) << "lookups read nothing";
}
} // namespace
