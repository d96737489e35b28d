// A scene of script behaviours run through the player loop: 1,000 behaviours of three classes,
// each with Awake, Start and Update and a coroutine, for 100 frames.
#include "Runtime/Mono/ScriptHost.h"

#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"

#include <gtest/gtest.h>

using namespace scripthosttest;

namespace scripthostintegrationtests
{
struct Counts
{
    int awakes = 0;
    int starts = 0;
    int updates = 0;
    int steps = 0;
};
Counts s_Counts[3];

// Written as game code is: plain members, behaviour by name through the metadata.
template<int Kind>
struct Counted : ScriptingEngineObject
{
    void Awake()
    {
        ++s_Counts[Kind].awakes;
        if (Kind == 1) // this class starts its coroutine itself and waits for the end of each frame
            static_cast<MonoBehaviour*>(m_CachedPtr)->StartCoroutineFromEnumerator(ScriptRef<ScriptObject>(Loop().ToEnumerator().Get()).Get());
    }
    void Update() { ++s_Counts[Kind].updates; }
    void PlainStart() { ++s_Counts[Kind].starts; }
    ScriptCoroutine Loop()
    {
        for (;;)
        {
            ++s_Counts[Kind].steps;
            if (Kind == 1)
                co_yield NewWaitForEndOfFrame();
            else
            {
                const int32_t value = 1;
                co_yield ScriptValueBox(ScriptGetCorlibClasses().int32, &value);
            }
        }
    }
    ScriptCoroutine StartRoutine()
    {
        ++s_Counts[Kind].starts;
        for (;;)
        {
            ++s_Counts[Kind].steps;
            co_yield nullptr;
        }
    }
};

template<int Kind>
ScriptClass* RegisterCounted(const char* name)
{
    using T = Counted<Kind>;
    ScriptClass* klass = ScriptRegisterClass(Classes().image, "Scene", name, Classes().monoBehaviour, 0);
    ScriptBindNativeClass<T>(klass);
    ScriptAddVoidMethod<T, &T::Awake>(klass, "Awake");
    ScriptAddVoidMethod<T, &T::Update>(klass, "Update");
    if (Kind == 0)
        ScriptAddCoroutineMethod<T, &T::StartRoutine>(klass, "Start");
    else
        ScriptAddVoidMethod<T, &T::PlainStart>(klass, "Start");
    if (Kind == 2)
        ScriptAddCoroutineMethod<T, &T::Loop>(klass, "Loop");
    return klass;
}

ScriptClass** SceneClasses()
{
    static ScriptClass* classes[3] = { RegisterCounted<0>("Spinner"), RegisterCounted<1>("Blinker"), RegisterCounted<2>("Ticker") };
    return classes;
}
} // namespace scripthostintegrationtests

using namespace scripthostintegrationtests;

TEST(ScriptHostIntegration, AThousandBehavioursRunAHundredFrames)
{
    ScriptHostScope host;
    ScriptClass** classes = SceneClasses();
    for (Counts& c : s_Counts)
        c = Counts();
    const int perClass[3] = { 334, 333, 333 };
    std::vector<MonoBehaviour*> tickers;
    for (int kind = 0; kind < 3; ++kind)
        for (int i = 0; i < perClass[kind]; ++i)
        {
            MonoBehaviour* b = host.Add(classes[kind]);
            if (kind == 2)
                tickers.push_back(b);
        }
    // The third class's coroutine is started by name from native code.
    for (MonoBehaviour* b : tickers)
        ASSERT_TRUE(b->StartCoroutineByName("Loop", nullptr));
    const int frames = 100;
    host.Frames(frames);
    const Counts expected[3] = {
        // Start is a coroutine: its first step inside Start, then one step after each later Update.
        { perClass[0], perClass[0], perClass[0] * frames, perClass[0] * frames },
        // Started in Awake: one step there, then one at the end of every frame.
        { perClass[1], perClass[1], perClass[1] * frames, perClass[1] * (frames + 1) },
        // Started by name before the first frame: one step then, one after every Update.
        { perClass[2], perClass[2], perClass[2] * frames, perClass[2] * (frames + 1) },
    };
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(classes[kind]->name);
        EXPECT_EQ(expected[kind].awakes, s_Counts[kind].awakes);
        EXPECT_EQ(expected[kind].starts, s_Counts[kind].starts);
        EXPECT_EQ(expected[kind].updates, s_Counts[kind].updates);
        EXPECT_EQ(expected[kind].steps, s_Counts[kind].steps);
    }
}
