// The smaller wrappers from the script side: JSON through the engine's serializer, audio clip
// creation in front of the audio calls (over the engine's audio), and playables whose handles
// the engine's playable calls check.
#include "ScriptApi/Animation/Playables.h"
#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/Core/JsonUtility.h"

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/PlayableGraph.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace peripherytests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

struct Settings : ScriptObject
{
    // The field order fixes the offsets that SettingsClass registers: seats sits at 16, right
    // after the 16-byte object header, and ends at 20, so the 8-byte aligned room starts at 24.
    int32_t seats;
    ScriptRef<ScriptString> room;
};

// Registers the class step by step instead of through RegisterScriptClassOf. It has to run before
// a test creates a Settings, since its last step ties the C++ type to the script class.
ScriptClass* SettingsClass()
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* k = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "TableSettings", nullptr, int32_t(sizeof(Settings)));
    ScriptBindNativeClass<Settings>(k);
    k->typeFlags |= kScriptTypeAttrSerializable;
    // The offsets are written out by hand, so a member added to or moved within Settings needs a
    // matching change here; otherwise reads and writes made through the field would hit the wrong
    // bytes.
    api::EnsureScriptField(k, "seats", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);
    api::EnsureScriptField(k, "room", ScriptTypeOf(c.string), kScriptFieldPublic, 24);
    // Callers name just the C++ type, as in NewScriptObject<Settings>() and FromJson<Settings>(),
    // and this slot is the link from that type to the registered class.
    api::ScriptClassSlot<Settings>::klass = k;
    return k;
}

// One log shared by the callbacks of the whole process. Entries look like "read 4" or "seek 2205",
// in call order. It outlives a test, so each test has to start from a cleared log.
std::vector<std::string>& Recorded()
{
    static std::vector<std::string> calls;
    return calls;
}

// The engine's audio clips alive now.
size_t LiveClips()
{
    // The count covers the clips of the whole process, so compare it before and after a step
    // instead of expecting an absolute number.
    dynamic_array<::Object*> clips(kMemTempAlloc);
    ::Object::FindObjectsOfType(::AudioClip::GetTypeStatic(), clips);
    return clips.size();
}

// Clears the shared call log once the ApiScope base has been set up, so entries left by an earlier
// test cannot satisfy or break a comparison in this one.
class PeripheryScope : public ApiScope
{
public:
    PeripheryScope() { Recorded().clear(); }
};
} // namespace peripherytests

using namespace peripherytests;

TEST(ScriptApiPeriphery, JsonRoundTripsAPlainClassAndAnEmptyTextIsNull)
{
    ApiScope host;
    SettingsClass();
    ScriptRef<Settings> settings = api::NewScriptObject<Settings>();
    settings->seats = 9;
    settings->room = Text("high stakes");
    // The text is compared whole, so field order (as registered), the absence of spaces and the
    // number format are all part of what is checked.
    const std::string json = Utf8(api::JsonUtility::ToJson(settings.Get()));
    EXPECT_EQ("{\"seats\":9,\"room\":\"high stakes\"}", json);
    ScriptRef<Settings> back = api::JsonUtility::FromJson<Settings>(Text(json.c_str()).Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(9, back->seats);
    EXPECT_EQ("high stakes", Utf8(back->room));
    EXPECT_FALSE(api::JsonUtility::FromJson<Settings>(Text("").Get()));
    // A null text gives a null reference, not a Settings filled with defaults.
    EXPECT_FALSE(api::JsonUtility::FromJson<Settings>(nullptr));
    EXPECT_EQ("", Utf8(api::JsonUtility::ToJson(nullptr)));
}

TEST(ScriptApiPeriphery, AClipIsCheckedBeforeItIsMadeAndThenSizedOnce)
{
    PeripheryScope host;
    audiotestscene::AudioTestScene audio;
    struct Case
    {
        const char* what;
        const char* name;
        int32_t samples, channels, frequency;
        const char* raised; // null: made
    };
    // Each of the first three rows spoils one count and keeps the rest valid, so the error can be
    // laid to that count. The fourth spoils everything, which shows that the name is looked at
    // first. The message checks after the loop rely on this row order.
    const Case cases[] = {
        { "no samples", "beep", 0, 1, 44100, "System.ArgumentException" },
        { "no channels", "beep", 10, 0, 44100, "System.ArgumentException" },
        { "no frequency", "beep", 10, 1, -1, "System.ArgumentException" },
        { "a null name wins over bad counts", nullptr, 0, 0, 0, "System.NullReferenceException" },
        { "a clip", "beep", 4410, 2, 44100, nullptr },
    };
    std::vector<std::string> messages;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t clipsBefore = LiveClips();
        ScriptRef<api::AudioClip> clip;
        // The temporary made by Text lives until the end of the full expression, so the raw
        // pointer taken from it stays valid during Create. The conditional passes a real null for
        // the row without a name.
        const Raised r = Catch([&] { clip = api::AudioClip::Create(c.name ? Text(c.name).Get() : nullptr, c.samples, c.channels, c.frequency, false); });
        if (c.raised != nullptr)
        {
            EXPECT_EQ(c.raised, r.className);
            // An unchanged count shows that the arguments are refused before the engine object is
            // made, so a failed Create leaves nothing behind to free.
            EXPECT_EQ(clipsBefore, LiveClips()) << "no clip exists";
            messages.push_back(r.message);
        }
        else
        {
            ASSERT_TRUE(clip);
            EXPECT_EQ(clipsBefore + 1, LiveClips());
            ::AudioClip* native = static_cast<::AudioClip*>(GetNativeObjectOfWrapper(clip.Get()));
            ASSERT_NE(nullptr, native);
            EXPECT_STREQ("beep", native->GetName());
            // Samples are counted per channel: a clip of 4410 samples and 2 channels reports 4410,
            // not 8820.
            EXPECT_EQ(4410, clip->get_samples());
            EXPECT_EQ(2, native->GetChannelCount());
            ::Object::DestroyAndFree(native);
        }
    }
    // The indices follow the table: 0 is the samples row, 1 the channels row, 2 the frequency row.
    // Different texts show that neighbouring rows failed on different checks, although the
    // exception class is the same.
    EXPECT_NE(messages[0], messages[1]);
    EXPECT_NE(messages[1], messages[2]);
}

// Takes one playable through three states, default, live and stale, and then compares handles as
// plain values.
TEST(ScriptApiPeriphery, ADefaultPlayableIsInvalidAndEveryCheckedOperationRefusesIt)
{
    PeripheryScope host;
    // Both objects are created directly, not through a Create method, so their handles still hold
    // the default value.
    ScriptRef<api::AnimationClipPlayable> clip = api::NewScriptObject<api::AnimationClipPlayable>();
    ScriptRef<api::AnimationOffsetPlayable> offset = api::NewScriptObject<api::AnimationOffsetPlayable>();
    EXPECT_FALSE(clip->IsValid());
    EXPECT_FALSE(api::PlayableHandle{}.IsValid());
    const char* invalid = "The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method";
    struct Case
    {
        const char* what;
        // std::function<void()> lets calls with different result types share one table; whatever a
        // getter returns is dropped. The lambdas capture clip and offset by reference, and both
        // outlive the table.
        std::function<void()> call;
    };
    // The clip's getters answer -1 and false for a handle that is not valid; the rest raise.
    EXPECT_EQ(-1.0f, clip->get_speed());
    EXPECT_FALSE(clip->get_applyFootIK());
    EXPECT_FALSE(clip->get_removeStartOffset());
    const Case cases[] = {
        { "set speed", [&] { clip->set_speed(2.0f); } },
        { "clip", [&] { clip->get_clip(); } },
        { "offset position", [&] { offset->get_position(); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Raised r = Catch(c.call);
        EXPECT_EQ("System.ArgumentException", r.className);
        EXPECT_EQ(invalid, r.message);
    }

    // A live node passes; once its graph is gone the handle is stale.
    PlayableGraphRecord* graph = CreateGraph();
    // The handle is copied by value, so the slot address and version taken here remain readable
    // after the graph has been destroyed.
    const ::PlayableHandle live = CreatePlayable<::AnimationClipPlayable>(*graph)->GetHandle();
    void* node = live.m_Slot;
    // Builds the script-side handle by hand from the engine's slot and version, which makes the
    // default object refer to a live node without a Create method.
    clip->handle = api::PlayableHandle{ node, int32_t(live.m_Version), 0 };
    EXPECT_TRUE(clip->IsValid());
    EXPECT_EQ(1.0f, clip->get_speed());
    clip->set_speed(0.5f);
    EXPECT_EQ(0.5f, clip->get_speed());
    DestroyGraph(GetGraphHandle(*graph));
    // The handle stored in clip has not changed since it was valid; only the graph went away.
    // Validity therefore has to be worked out at each call and must not be remembered.
    EXPECT_FALSE(clip->IsValid());
    EXPECT_EQ(-1.0f, clip->get_speed()) << "a stale handle answers -1 too";
    // A stale handle raises a different class than a default one: InvalidOperationException here,
    // ArgumentException in the table above.
    EXPECT_EQ("System.InvalidOperationException", Catch([&] { clip->set_speed(1.0f); }).className);
    EXPECT_EQ("System.NullReferenceException", Catch([] { api::Playable::ToHandle(nullptr); }).className);

    // The graph is gone, so node now serves as a mere number to compare and hash. a and b agree in
    // slot and version; c differs in the version alone, which is enough to make it unequal.
    const api::PlayableHandle a{ node, 4, 0 }, b{ node, 4, 0 }, c{ node, 5, 0 };
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // Boxing copies b into a new script object, so Equals has to compare the contents and cannot
    // rely on identity.
    ScriptRef<ScriptObject> boxed = ScriptValueBox(api::ScriptClassOf<api::PlayableHandle>(), &b);
    EXPECT_TRUE(a.Equals(boxed.Get()));
    EXPECT_FALSE(a.Equals(nullptr));
    // The hash is the low 32 bits of the slot address XOR the version. An address ending in 0x1000
    // with version 4 gives 0x1004 in those bits.
    EXPECT_EQ(int32_t(uint32_t(reinterpret_cast<uintptr_t>(node)) ^ 4u), a.GetHashCode());
}

namespace peripherytests
{
// A streaming source of the game: fills what the audio code asks for and notes seeks.
struct ToneSource : ScriptObject
{
    // Writes into the caller's array and returns nothing. Element i gets i * 0.5, so a block of 4
    // becomes 0, 0.5, 1, 1.5. The length is noted before filling, so the log shows the size that
    // was asked for.
    void Read(ScriptArray* data)
    {
        Recorded().push_back("read " + std::to_string(ScriptArrayLength(data)));
        for (size_t i = 0; i < ScriptArrayLength(data); ++i)
            data->At<float>(i) = float(i) * 0.5f;
    }
    void Seek(int32_t position) { Recorded().push_back("seek " + std::to_string(position)); }
};

// Run this before creating a ToneSource or calling ClipCallback with one: the delegates look up
// "Read" and "Seek" by name and by the parameter count of 1 given here.
ScriptClass* ToneSourceClass()
{
    ScriptClass* k = api::RegisterScriptClassOf<ToneSource>(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "ToneSource", nullptr);
    api::EnsureScriptMethod<&ToneSource::Read>(k, "Read", 1);
    api::EnsureScriptMethod<&ToneSource::Seek>(k, "Seek", 1);
    return k;
}

// Makes a delegate of type D bound to the target's one-parameter method. D also supplies the
// script class the delegate is created with, which is what makes the downcast on return valid.
template<class D>
ScriptRef<D> ClipCallback(ScriptObject* target, const char* method)
{
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(D::GetScriptClass(), target, ScriptClassGetMethod(target->m_Class, method, 1));
    // The returned reference is taken while d still holds the delegate, so the object stays alive
    // across the change of type.
    return ScriptRef<D>(static_cast<D*>(d.Get()));
}

// The audio code's call of a clip's entry point, found by its names.
void AudioCodeCalls(api::AudioClip* clip, const char* entryPoint, ScriptArray* data, int32_t position)
{
    // Looking the method up by name also checks that the entry point is registered under that
    // name, which a direct C++ call would not show.
    ScriptMethod* method = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine", "AudioClip", entryPoint);
    // In a helper, ASSERT leaves the helper and not the test, so after a failed lookup the test
    // goes on to its own expectations.
    ASSERT_NE(nullptr, method);
    ScriptMethodCall call(method, clip);
    // The array decides the kind of call: with data the position is ignored, which is why reader
    // calls pass 0, and with null data the position is the argument.
    if (data != nullptr)
        call.AddArray(data);
    else
        call.AddInt(position);
    call.Invoke();
}
} // namespace peripherytests

TEST(ScriptApiPeriphery, AStreamedClipCallsItsReadersWithTheArrayTheAudioCodeHands)
{
    PeripheryScope host;
    ToneSourceClass();
    ScriptRef<ToneSource> tone = api::NewScriptObject<ToneSource>();
    using Reader = api::AudioClip::PCMReaderCallback;
    using Position = api::AudioClip::PCMSetPositionCallback;
    ScriptRef<Reader> reader = ClipCallback<Reader>(tone.Get(), "Read");
    ScriptRef<api::AudioClip> clip =
        api::AudioClip::Create(Text("tone").Get(), 44100, 1, 44100, true, reader.Get(), ClipCallback<Position>(tone.Get(), "Seek").Get());
    ASSERT_TRUE(clip);
    EXPECT_NE(nullptr, GetNativeObjectOfWrapper(clip.Get())) << "the engine made the clip";

    // Drops anything the callbacks recorded while the clip was being made, so the list below holds
    // just the two calls that follow.
    Recorded().clear();
    ScriptRef<ScriptArray> block = ScriptArrayNew(ScriptGetCorlibClasses().single, 4);
    AudioCodeCalls(clip.Get(), "InvokePCMReaderCallback_Internal", block.Get(), 0);
    AudioCodeCalls(clip.Get(), "InvokePCMSetPositionCallback_Internal", nullptr, 2205);
    EXPECT_EQ((std::vector<std::string>{ "read 4", "seek 2205" }), Recorded());
    // Index 3 holds 3 * 0.5 = 1.5, so the reader filled the very array that was handed in and not
    // a copy.
    EXPECT_EQ(1.5f, block->At<float>(3));

    Recorded().clear();
    // This is a second delegate object with the same target and method as reader. The chain keeps
    // both entries and does not merge duplicates.
    clip->add_m_PCMReaderCallback(ClipCallback<Reader>(tone.Get(), "Read").Get());
    AudioCodeCalls(clip.Get(), "InvokePCMReaderCallback_Internal", block.Get(), 0);
    EXPECT_EQ((std::vector<std::string>{ "read 4", "read 4" }), Recorded()) << "added twice, run twice";
    Recorded().clear();
    // Takes out a single entry although both entries name the same target and method.
    clip->remove_m_PCMReaderCallback(reader.Get());
    AudioCodeCalls(clip.Get(), "InvokePCMReaderCallback_Internal", block.Get(), 0);
    EXPECT_EQ((std::vector<std::string>{ "read 4" }), Recorded()) << "removed once, one left";

    ScriptRef<api::AudioClip> silent = api::AudioClip::Create(Text("silent").Get(), 10, 1, 8000, false);
    Recorded().clear();
    AudioCodeCalls(silent.Get(), "InvokePCMReaderCallback_Internal", block.Get(), 0);
    AudioCodeCalls(silent.Get(), "InvokePCMSetPositionCallback_Internal", nullptr, 5);
    EXPECT_TRUE(Recorded().empty()) << "no callbacks: nothing runs";
    // The test destroys both engine clips itself, reaching them through their wrappers, which are
    // not used for anything afterwards.
    for (api::AudioClip* made : { clip.Get(), silent.Get() })
        ::Object::DestroyAndFree(static_cast<::Object*>(GetNativeObjectOfWrapper(made)));
}

namespace peripherytests
{
// A reader that counts its calls, from whichever thread makes them.
struct CountingSource : ScriptObject
{
    // Static, so it counts the reads of all instances, and atomic, because the audio thread adds
    // to it while the main thread polls it.
    static std::atomic<int32_t> s_Reads;
    void Read(ScriptArray*) { s_Reads.fetch_add(1); }
};
std::atomic<int32_t> CountingSource::s_Reads{ 0 };

ScriptClass* CountingSourceClass()
{
    ScriptClass* k = api::RegisterScriptClassOf<CountingSource>(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "CountingSource", nullptr);
    api::EnsureScriptMethod<&CountingSource::Read>(k, "Read", 1);
    return k;
}
} // namespace peripherytests

// The audio code reads a clip's reader chain on its own thread while the main thread adds and
// removes readers: every read takes a whole chain, kept alive for the call, however the two
// interleave (a chain replaced and released mid-read would be used after it was freed).
TEST(ScriptApiClipCallbackThreads, AChainReadOnTheAudioThreadIsAlwaysWhole)
{
    PeripheryScope host;
    CountingSourceClass();
    ScriptRef<CountingSource> source = api::NewScriptObject<CountingSource>();
    using Reader = api::AudioClip::PCMReaderCallback;
    // Two delegates on the same method let the chain grow to two entries, so adding and removing
    // must build and drop combined chains as well as single ones.
    ScriptRef<Reader> counting = ClipCallback<Reader>(source.Get(), "Read");
    ScriptRef<Reader> other = ClipCallback<Reader>(source.Get(), "Read");
    // Streamed but made without a reader, so the chain starts empty and the loop below controls
    // its whole content.
    ScriptRef<api::AudioClip> clip = api::AudioClip::Create(Text("streamed").Get(), 4410, 1, 44100, true);
    ASSERT_TRUE(clip);
    ScriptRef<ScriptArray> block = ScriptArrayNew(ScriptGetCorlibClasses().single, 4);
    CountingSource::s_Reads = 0;
    std::atomic<bool> stop{ false };
    // The thread uses stop, clip and block by reference, so it must be joined before they go out
    // of scope. No ASSERT follows until then: returning with a joinable thread would end the
    // process through std::terminate.
    std::thread audio([&] {
        while (!stop.load())
            clip->InvokePCMReaderCallback_Internal(block.Get());
    });
    // Each round takes the chain through the lengths 1, 2, 1 and 0, so the reading thread can meet
    // it in each of these states, including the change to and from empty.
    for (int i = 0; i < 2000; ++i)
    {
        clip->add_m_PCMReaderCallback(counting.Get());
        clip->add_m_PCMReaderCallback(other.Get());
        clip->remove_m_PCMReaderCallback(counting.Get());
        clip->remove_m_PCMReaderCallback(other.Get());
    }
    // The loop leaves the chain empty, and the audio thread may have met it empty each time. One
    // reader left in place guarantees that a read happens; without it the wait below might never
    // end.
    clip->add_m_PCMReaderCallback(counting.Get());
    while (CountingSource::s_Reads.load() == 0)
        std::this_thread::yield();
    // The flag has to be set before the join, or the thread would loop forever. After the join the
    // main thread is the sole caller, so the counts that follow are exact.
    stop = true;
    audio.join();
    // With one reader left, one call of the audio code is one read.
    CountingSource::s_Reads = 0;
    clip->InvokePCMReaderCallback_Internal(block.Get());
    EXPECT_EQ(1, CountingSource::s_Reads.load());
    clip->remove_m_PCMReaderCallback(counting.Get());
    clip->InvokePCMReaderCallback_Internal(block.Get());
    EXPECT_EQ(1, CountingSource::s_Reads.load()) << "none left: nothing runs";
    ::Object::DestroyAndFree(static_cast<::Object*>(GetNativeObjectOfWrapper(clip.Get())));
}

namespace peripherytests
{
// A game's configuration listener that asks for another configuration each time it is told of
// one (as a call of AudioSettings.SetConfiguration from the handler would), while it may.
struct ReconfiguringListener : ScriptObject
{
    // Static because the handler gets nothing but the flag as its argument. The test sets it from
    // its audio scene and clears it again, so it does not point at a manager whose scene is gone.
    static AudioManager* s_Manager;
    static bool s_Reconfigure;
    static std::vector<bool> s_Calls;

    void OnChanged(bool deviceWasChanged)
    {
        // Recorded before the early return, so the list counts each notification that reaches the
        // listener, whether or not it reconfigures.
        s_Calls.push_back(deviceWasChanged);
        if (!s_Reconfigure || s_Manager == nullptr)
            return;
        // Switches between 512 and 1024, so the requested size always differs from the current one
        // and is a real change.
        s_Manager->SetDSPBufferSize(s_Manager->GetDSPBufferSize() == 512 ? 1024 : 512);
        // Applying the new size raises the notification again before this call returns, which is
        // how the handler comes to be nested inside itself.
        s_Manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    }
};
AudioManager* ReconfiguringListener::s_Manager = nullptr;
bool ReconfiguringListener::s_Reconfigure = false;
std::vector<bool> ReconfiguringListener::s_Calls;

ScriptClass* ReconfiguringListenerClass()
{
    ScriptClass* k = api::RegisterScriptClassOf<ReconfiguringListener>(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "ReconfiguringListener", nullptr);
    api::EnsureScriptMethod<&ReconfiguringListener::OnChanged>(k, "OnChanged", 1);
    return k;
}

// The engine's audio manager tells the listeners.
ORVEX_TEST_CLASS_REGISTRATION(RegisterAudioClasses);

constexpr char kRecursionRefused[] = "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after "
                                     "two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to "
                                     "device changes.";
} // namespace peripherytests

// The engine tells the script side of a configuration change through AudioSettings' entry point;
// a listener that reconfigures from inside runs nested once, the third call is refused with one
// log line, and the depth is back at zero for the next change.
TEST(ScriptApiPeriphery, AListenerThatReconfiguresFromInsideRunsTwoLevelsDeepThenIsRefused)
{
    PeripheryScope host;
    audiotestscene::AudioTestScene audio;
    ReconfiguringListenerClass();
    ScriptRef<ReconfiguringListener> listener = api::NewScriptObject<ReconfiguringListener>();
    using Handler = api::AudioSettings::AudioConfigurationChangeHandler;
    ScriptRef<Handler> handler = ClipCallback<Handler>(listener.Get(), "OnChanged");
    // The event is static and outlives the test, so the handler has to be removed at the end.
    api::AudioSettings::add_OnAudioConfigurationChanged(handler.Get());
    ReconfiguringListener::s_Manager = audio.manager;
    ReconfiguringListener::s_Calls.clear();

    LogCapture log;
    ReconfiguringListener::s_Reconfigure = true;
    audio.manager->SetDSPBufferSize(512);
    // The steps are: 512 is applied and call 1 asks for 1024; that is applied and call 2 asks for
    // 512; that third notification is refused and logged. The listener sees false twice, as a
    // buffer size change is not a device change.
    audio.manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ((std::vector<bool>{ false, false }), ReconfiguringListener::s_Calls) << "the change and one nested change reach the listener";
    EXPECT_EQ(1u, log.Count(kRecursionRefused));
    EXPECT_NE(nullptr, audio.manager->GetFMODSystem()) << "the refused level still leaves a running device";

    // A later change, not asked for from inside, runs once and is not refused.
    ReconfiguringListener::s_Reconfigure = false;
    ReconfiguringListener::s_Calls.clear();
    audio.manager->SetDSPBufferSize(1024);
    audio.manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ((std::vector<bool>{ false }), ReconfiguringListener::s_Calls);
    // The capture has been counting since the first change, so a total still at 1 means this
    // change added no refusal. A depth left above zero would have shown up here.
    EXPECT_EQ(1u, log.Count(kRecursionRefused));

    api::AudioSettings::remove_OnAudioConfigurationChanged(handler.Get());
    ReconfiguringListener::s_Manager = nullptr;
    ReconfiguringListener::s_Calls.clear();
    audio.manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(ReconfiguringListener::s_Calls.empty()) << "removed: nothing runs";
}
