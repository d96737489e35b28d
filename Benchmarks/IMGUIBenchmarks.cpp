// The immediate-mode GUI: one frame of a script behaviour laying out and drawing 200 buttons
// without text (each an automatically laid-out rectangle of a style with a fixed size and a 1 x 1
// texture background): the GUI module's repaint of the display, that is the layout event
// (control IDs, the layout entries, the tree's measuring and placement) and the repaint event
// (the rectangles taken back, control IDs and states, each background drawn through the GUI clip
// shader), on the OpenGL ES 3 device, headless on Mesa. Beside it, 200 direct DrawGUITexture
// calls of the same rectangles, texture and material: no layout, IDs or states, hence the
// target's margin: within 3x. The classes are registered as the canvas benchmarks register them.
#include "Benchmarks/Common/CanvasBenchmarkSetup.h"
#include "Benchmarks/Common/HeadlessGLES.h"
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUILayoutUtility.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Imgui/Testing/GUIModuleTestSupport.h"
#include "Tools/ContentBuilder/ContentShaders.h"

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace imguibench
{
namespace api = OrvexEngine;

constexpr int kButtons = 200;
constexpr int kScreenWidth = 640, kScreenHeight = 480;

// The screen the GUI's repaint sizes its projection by.
class BenchScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return kScreenWidth; }
    int32_t GetHeight() const override { return kScreenHeight; }
};
const char* const kShaderNames[] = { "Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText", "Hidden/Internal-GUITexture" };

struct Scene
{
    GfxDeviceGLES* device = nullptr;
    std::unique_ptr<guimoduletest::GUIModuleScope> scope;
    ScriptMapper* mapper = nullptr;
    bool ownScreen = false; // the screen manager installed here (the set owns it)
    Object* previousMapper = nullptr;
    ScriptRef<api::Texture2D> texture;
    ScriptRef<api::GUIStyle> style;
    std::vector<Rectf> rects; // the repaint's rectangles, as the buttons got them
    int repaints = 0;
    uint32_t frames = 0;
};
Scene* s_Scene = nullptr;

// A shader of the content's, written and read back as the player reads it (parsed, programs
// ready); null when it cannot be.
Shader* LoadContentShader(const char* name)
{
    Shader* made = MakeContentShader(FindContentMappedShaderSource(name));
    ObjectFileWriter writer;
    writer.AddObject(*made, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    DestroyObjectHighLevel(made, true);
    char path[] = "/tmp/orvex-imgui-bench-shader-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return nullptr;
    close(fd);
    if (!WriteBytesToFile(bytes.data(), bytes.size(), core::string(path)))
        return nullptr;
    InitPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    Shader* shader = manager.LoadFileCompletely(path) == 0 ? static_cast<Shader*>(PPtr<Shader>(manager.GetInstanceIDFromPathAndLocalID(path, 1))) : nullptr;
    unlink(path);
    return shader;
}

void DrawButtons()
{
    Scene& s = *s_Scene;
    const bool repaint = guimoduletest::CurrentType() == api::EventType::Repaint;
    if (repaint)
    {
        ++s.repaints;
        s.rects.clear();
    }
    api::GUIContent* none = api::GUIContent::get_none().Get();
    for (int i = 0; i < kButtons; ++i)
    {
        const api::Rect r = api::GUILayoutUtility::GetRect(none, s.style.Get(), nullptr);
        api::GUI::Button(r, none, s.style.Get());
        if (repaint)
            s.rects.push_back(Rectf(r.m_XMin, r.m_YMin, r.m_Width, r.m_Height));
    }
}

void SetUp()
{
    s_Scene = new Scene();
    Scene& s = *s_Scene;
    s.device = CreateHeadlessGLES3Device();
    if (s.device == nullptr)
        return;
    s.scope = std::make_unique<guimoduletest::GUIModuleScope>();
    if (GetScreenManagerPtr() == nullptr)
    {
        SetScreenManager(new BenchScreen());
        s.ownScreen = true;
    }
    s.mapper = Object::Produce<ScriptMapper>();
    for (const char* name : kShaderNames)
        if (Shader* shader = LoadContentShader(name))
            s.mapper->AddShader(shader, core::string(name));
    s.previousMapper = GetGameManager(kScriptMapperSlot);
    SetGameManager(kScriptMapperSlot, s.mapper);
    s.texture = api::Texture2D::New(1, 1);
    s.texture->SetPixel(0, 0, api::Color(1.0f, 0.0f, 0.0f, 1.0f));
    s.texture->Apply();
    s.style = api::GUIStyle::New();
    s.style->get_normal()->set_background(s.texture.Get());
    s.style->set_fixedWidth(40.0f);
    s.style->set_fixedHeight(20.0f);
    s.scope->AddDrawer(&DrawButtons);
    guimoduletest::GUIModuleScope::Frame();
}

void TearDown()
{
    Scene& s = *s_Scene;
    if (s.scope)
    {
        SetGameManager(kScriptMapperSlot, s.previousMapper);
        DestroyObjectHighLevel(s.mapper, true);
        if (s.ownScreen)
            SetScreenManager(nullptr);
    }
    delete s_Scene;
    s_Scene = nullptr;
}

void BM_ButtonsFrame_ours(benchmark::State& state)
{
    Scene& s = *s_Scene;
    if (!s.scope)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    // Each iteration is a frame: the device's dynamic geometry starts over, as at a present.
    GfxDevice& device = *GetMainGfxDevice();
    for (auto _ : state)
    {
        guimoduletest::GUIModuleScope::Frame();
        device.AdvanceDynamicBufferFrame(++s.frames);
    }
    if (int(s.rects.size()) != kButtons || GetGUIImageMaterial() == nullptr)
        state.SkipWithError("the buttons were not laid out or drawn through the clip shader");
    state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(BM_ButtonsFrame_ours);

void BM_ButtonsFrame_peer(benchmark::State& state)
{
    Scene& s = *s_Scene;
    if (!s.scope)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    Texture* texture = static_cast<Texture*>(s.texture->get_nativeObject());
    Material* material = GetGUIImageMaterial();
    const Color32 white(255, 255, 255, 255);
    // The pixel projection the GUI's repaint sets, once: the draws alone are timed.
    GfxDevice& device = *GetMainGfxDevice();
    SetViewportFromRect(device, Rectf(0.0f, 0.0f, float(kScreenWidth), float(kScreenHeight)));
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, float(kScreenWidth), float(kScreenHeight), 0.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    for (auto _ : state)
    {
        for (const Rectf& r : s.rects)
            DrawGUITexture(r, texture, white, material, -1);
        device.AdvanceDynamicBufferFrame(++s.frames);
    }
    state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(BM_ButtonsFrame_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double ours = reporter.Time("BM_ButtonsFrame_ours");
    const double peer = reporter.Time("BM_ButtonsFrame_peer");
    if (ours > 0 && peer > 0)
        std::printf("%-16s %8.2f  (%d laid-out buttons, layout and repaint: %.2f us; %d direct texture draws: %.2f us; target within 3x)\n",
                    "IMGUIButtons", ours / peer, kButtons, ours / 1000.0, kButtons, peer / 1000.0);
}
} // namespace imguibench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &imguibench::SetUp;
    options.afterRun = &imguibench::TearDown;
    return RunBenchmarkProgram(argc, argv, imguibench::PrintRatios, options);
}
