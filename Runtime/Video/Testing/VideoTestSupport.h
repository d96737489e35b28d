// The video tests' environment: the decode shader "Hidden/VideoDecode" built in code (its seven
// decode passes and the composite pass, any one left out on request), a counting device as the
// main device with the blit shaders in the shader map, the script class whose static entry
// points the player's events call (each call recorded), clips written to a scratch folder as
// VideoClip assets, and a fake real-time clock for the playbacks. Everything is put back when
// the scope ends.
#pragma once

#include "Platform/AVFoundation/Testing/TestMovie.h"
#include "Runtime/Camera/Testing/BlitTestSupport.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Video/Testing/WebMWriter.h"
#include "Runtime/Video/VideoClip.h"
#include "Runtime/Video/VideoDecode.h"
#include "Runtime/Video/VideoManager.h"
#include "Runtime/Video/VideoPlaybackMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace videotest
{
// The decode shader, each pass with the given program of both stages; a pass named in `without`
// is left out.
inline Shader* MakeVideoDecodeShader(shadertest::Objects& objects, const char* without = nullptr, const SerializedSubProgram* program = nullptr)
{
    // Without a program every pass has an empty one of each stage (enough where nothing draws).
    auto pass = [program](const char* name) {
        return program != nullptr ? shadertest::NormalPass(name, { *program }, { *program }) : shadertest::SimplePass(name);
    };
    std::vector<SerializedPass> passes;
    for (const char* name : video::kVideoDecodePassNames)
        if (without == nullptr || std::strcmp(name, without) != 0)
            passes.push_back(pass(name));
    passes.push_back(pass(video::kVideoCompositePassName));
    // The frame on a camera plane keeps to its depth: behind what the scene drew before it, in
    // front of what the scene draws after it.
    passes.back().m_State.zTest = SerializedShaderFloatValue(4);
    passes.back().m_State.zWrite = SerializedShaderFloatValue(1);
    SerializedShader parsed = shadertest::ShaderWith(video::kVideoDecodeShaderName, { passes });
    for (const char* property : { "_MainTex", "_SecondTex", "_ThirdTex" })
        shadertest::AddProperty(parsed, property, 4, 0);
    shadertest::AddProperty(parsed, "_AlphaParam", 1, 1.0f);
    return objects.MakeShader(parsed);
}

// An OpenGL ES 3 program of both stages for the decode shader's passes: a quad at its position
// with the first texture coordinate, coloured by the expression (over "_MainTex" and the
// coordinate vs_TEXCOORD0).
inline SerializedSubProgram TexturedProgram(const std::string& colour)
{
    const std::string glsl = "#version 300 es\n#ifdef VERTEX\nuniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\n"
                             "in highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\nout highp vec2 vs_TEXCOORD0;\n"
                             "void main() { vs_TEXCOORD0 = in_TEXCOORD0; gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0)); }\n"
                             "#endif\n#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\nin highp vec2 vs_TEXCOORD0;\nlayout(location = 0) out lowp vec4 SV_Target0;\n"
                             "void main() { SV_Target0 = " +
                             colour + "; }\n#endif\n";
    SerializedSubProgram program = shadertest::Variant("", glsl.c_str(), 4); // OpenGL ES 3 text
    program.m_Channels.AddBinding(0, 12);                                     // position
    program.m_Channels.AddBinding(3, 15);                                     // first texture coordinate
    return program;
}

// Every event the players raised, as "Started", "FrameReady 3", "ErrorReceived <text>", ...
inline std::vector<std::string>& VideoEvents()
{
    static std::vector<std::string> events;
    return events;
}

// The script class of the player's entry points, each recording its call. Needs a running
// script host (scripthosttest::ScriptHostScope).
inline void RegisterVideoPlayerScriptClass()
{
    static const bool registered = [] {
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptClass* klass = placeholders_detail::Ensure(GetEngineScriptImage(), "OrvexEngine.Video", "VideoPlayer", nullptr, 16);
        auto add = [&](const char* method, const char* event, std::vector<ScriptType> params, int kind) {
            ScriptAddMethod(klass, method, std::move(params), ScriptTypeOf(c.voidClass), kScriptMethodStatic, [event, kind](void*, void** args) {
                std::string text = event;
                if (kind == 1)
                    text += " " + std::to_string(*static_cast<int64_t*>(args[1]));
                else if (kind == 2)
                    text += " " + ScriptStringToUtf8(static_cast<ScriptString*>(args[1]));
                VideoEvents().push_back(text);
                return ScriptRef<ScriptObject>();
            });
        };
        const ScriptType object = ScriptTypeOf(c.object);
        add("InvokeStartedCallback_Internal", "Started", { object }, 0);
        add("InvokePrepareCompletedCallback_Internal", "PrepareCompleted", { object }, 0);
        add("InvokeLoopPointReachedCallback_Internal", "LoopPointReached", { object }, 0);
        add("InvokeSeekCompletedCallback_Internal", "SeekCompleted", { object }, 0);
        add("InvokeFrameReadyCallback_Internal", "FrameReady", { object, ScriptTypeOf(c.int64) }, 1);
        add("InvokeErrorReceivedCallback_Internal", "ErrorReceived", { object, ScriptTypeOf(c.string) }, 2);
        add("InvokeFrameDroppedCallback_Internal", "FrameDropped", { object }, 0);
        return true;
    }();
    (void)registered;
}

inline double& FakeRealTime()
{
    static double now = 0.0;
    return now;
}

// Waits in real time (the decode threads work on their own) for the condition.
template<class Condition>
bool WaitFor(Condition condition, double seconds = 5.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The main device, the shader map with the blit and decode shaders, the playbacks' fake clock.
// The main device is the counting one, or, for the pixel tests, a headless OpenGL ES 3 device
// whose decode passes all run the given program (gles->Device() is null without a context).
class VideoEnvironment
{
public:
    explicit VideoEnvironment(const char* withoutPass = nullptr) : blit(device, objects) { Start(MakeVideoDecodeShader(objects, withoutPass)); }
    explicit VideoEnvironment(const SerializedSubProgram& program)
        : gles(std::make_unique<gfxtest::DeviceScope>(3)), blit(gles->Device() != nullptr ? static_cast<GfxDevice&>(*gles->Device()) : device, objects)
    {
        Start(MakeVideoDecodeShader(objects, nullptr, &program));
    }
    ~VideoEnvironment()
    {
        video::ReleaseVideoDecodeResources();
        video::SetVideoRealTimeSource(nullptr);
    }
    VideoEnvironment(const VideoEnvironment&) = delete;
    VideoEnvironment& operator=(const VideoEnvironment&) = delete;

    // Moves the fake clock on.
    static void Advance(double seconds) { FakeRealTime() += seconds; }

    video::VideoClip* MakeClip(const char* name, const webmwriter::Clip& clip, int32_t format = 4)
    {
        const std::string path = folder.File(name);
        EXPECT_TRUE(webmwriter::WriteClip(path, clip));
        video::VideoClip* asset = objects.Keep(Object::Produce<video::VideoClip>());
        StreamedResource resource;
        resource.m_Source = path.c_str();
        asset->SetExternalResources(resource);
        asset->SetFormat(format);
        asset->SetSize(static_cast<uint32_t>(clip.width), static_cast<uint32_t>(clip.height));
        asset->SetFrameRate(clip.fps);
        asset->SetFrameCount(static_cast<uint64_t>(clip.frames));
        for (const webmwriter::AudioTrack& track : clip.audio)
            asset->AddAudioTrack(static_cast<uint16_t>(track.channels), static_cast<uint32_t>(track.sampleRate), core::string());
        return asset;
    }

    gfxtest::CountingGfxDevice device;
    std::unique_ptr<gfxtest::DeviceScope> gles;
    shadertest::Objects objects;
    blittest::BlitEnvironment blit;
    testmovie::ScratchFolder folder;

private:
    void Start(Shader* decode)
    {
        blit.mapper->mapper->AddShader(decode, core::string(video::kVideoDecodeShaderName));
        FakeRealTime() = 0.0;
        video::SetVideoRealTimeSource([] { return FakeRealTime(); });
        video::ReleaseVideoDecodeResources();
    }
};
} // namespace videotest
