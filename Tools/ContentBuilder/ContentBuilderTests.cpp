#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Physics3D/Physics3D.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/ContentBuilder/ContentShaders.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(ContentDescription, ParsesObjectsAndReportsTheFirstBadLine)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* error; // expected error when !ok
        size_t objects;
    };
    const Case cases[] = {
        { "# only a comment\n\n", true, "", 0 },
        { "camera \"Main Camera\" clear=solid background=0.25,0.5,0.75,1 depth=-1\r\nscript \"Counter\" class=FrameCounter\n", true, "", 2 },
        { "camera Cam clear=sometimes\n", false, "line 1: bad property \"clear=sometimes\"", 0 },
        { "camera Cam background=1,2,3\n", false, "line 1: bad property \"background=1,2,3\"", 0 },
        { "camera Cam background=1,2,3,4,5\n", false, "line 1: bad property \"background=1,2,3,4,5\"", 0 },
        { "camera Cam depth=1x\n", false, "line 1: bad property \"depth=1x\"", 0 },
        { "\nscript Counter\n", false, "line 2: a script needs class=<name>", 0 },
        { "light Sun\n", false, "line 1: unknown kind \"light\"", 0 },
        { "camera \"Unterminated\n", false, "line 1: unterminated quoted name", 0 },
        { "camera\n", false, "line 1: missing name", 0 },
        { "camera Cam depth\n", false, "line 1: expected key=value, got \"depth\"", 0 },
        { "script Counter clear=solid class=FrameCounter\n", false, "line 1: bad property \"clear=solid\"", 0 },
        { "body2d Crate position=1,2,0 type=kinematic box=0.5,2\nedge2d Floor points=-1,0,1,0,2,1\n", true, "", 2 },
        { "body2d Crate type=sleeping\n", false, "line 1: bad property \"type=sleeping\"", 0 },
        { "body2d Crate box=0,1\n", false, "line 1: bad property \"box=0,1\"", 0 },
        { "body2d Crate position=1,2\n", false, "line 1: bad property \"position=1,2\"", 0 },
        { "body2d Crate points=0,0,1,1\n", false, "line 1: bad property \"points=0,0,1,1\"", 0 },
        { "body2d Crate class=FrameCounter\n", false, "line 1: bad property \"class=FrameCounter\"", 0 },
        { "edge2d Floor points=0,0,1\n", false, "line 1: bad property \"points=0,0,1\"", 0 },
        { "edge2d Floor points=0,0\n", false, "line 1: bad property \"points=0,0\"", 0 },
        { "edge2d Floor box=1,1 points=0,0,1,0\n", false, "line 1: bad property \"box=1,1\"", 0 },
        { "edge2d Floor position=0,1,0\n", false, "line 1: an edge needs points=<x,y,x,y...>", 0 },
        { "box3d Floor position=0,-1,0 size=4,0.5,4 body=off\nbox3d Cube body=on\n", true, "", 2 },
        { "box3d Cube size=1,0,1\n", false, "line 1: bad property \"size=1,0,1\"", 0 },
        { "box3d Cube body=maybe\n", false, "line 1: bad property \"body=maybe\"", 0 },
        { "box3d Cube box=1,1\n", false, "line 1: bad property \"box=1,1\"", 0 },
        { "box3d Cube body=on colour=0,1,0,1\n", true, "", 1 },
        { "box3d Held body=on joint=fixed\nbox3d Free body=on joint=none\n", true, "", 2 },
        { "box3d Held joint=fixed\n", false, "line 1: a joint needs body=on", 0 },
        { "box3d Held body=on joint=hinge\n", false, "line 1: bad property \"joint=hinge\"", 0 },
        { "mesh Cube source=Cube.fbx joint=fixed\n", false, "line 1: bad property \"joint=fixed\"", 0 },
        { "box3d Cube colour=0,1,0\n", false, "line 1: bad property \"colour=0,1,0\"", 0 },
        { "box3d Cube source=Quad.fbx\n", false, "line 1: bad property \"source=Quad.fbx\"", 0 },
        { "audio Cam sound=Tone volume=0.5 loop=on awake=off\n", true, "", 0 },
        { "audio Cam volume=0.5\n", false, "line 1: an audio line needs sound=<name>", 0 },
        { "audio Cam sound=Tone volume=2\n", false, "line 1: bad property \"volume=2\"", 0 },
        { "audio Cam sound=Tone loop=yes\n", false, "line 1: bad property \"loop=yes\"", 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ContentDescription description;
        std::string error;
        EXPECT_EQ(ParseContentDescription(c.text, description, &error), c.ok);
        EXPECT_EQ(error, c.error);
        if (c.ok)
        {
            EXPECT_EQ(description.objects.size(), c.objects);
        }
    }

    ContentDescription description;
    ASSERT_TRUE(ParseContentDescription("camera \"Main Camera\" clear=depth background=0.25,0.5,0.75,1 depth=-1\n", description, nullptr));
    const SceneObjectDescription& camera = description.objects[0];
    EXPECT_EQ(camera.name, "Main Camera");
    EXPECT_EQ(camera.clearFlags, static_cast<uint32_t>(kCameraClearDepth));
    EXPECT_EQ(camera.background, ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(camera.depth, -1.0f);

    ASSERT_TRUE(ParseContentDescription("body2d Crate position=1,2,3 type=static box=0.5,2\nedge2d Floor points=-1,0,1,0.5\n", description, nullptr));
    const SceneObjectDescription& crate = description.objects[0];
    EXPECT_EQ(crate.kind, SceneObjectDescription::kBody2D);
    EXPECT_EQ(crate.position[0], 1.0f);
    EXPECT_EQ(crate.position[1], 2.0f);
    EXPECT_EQ(crate.position[2], 3.0f);
    EXPECT_EQ(crate.bodyType, 2);
    EXPECT_EQ(crate.size[0], 0.5f);
    EXPECT_EQ(crate.size[1], 2.0f);
    const SceneObjectDescription& floor = description.objects[1];
    EXPECT_EQ(floor.kind, SceneObjectDescription::kEdge2D);
    EXPECT_EQ(floor.points, (std::vector<float>{ -1.0f, 0.0f, 1.0f, 0.5f }));

    // A coloured box is drawn with the built-in cube; one without a colour is not drawn.
    ASSERT_TRUE(ParseContentDescription("box3d Cube colour=0,1,0,1 size=1,2,1\nbox3d Floor size=4,0.5,4\n", description, nullptr));
    EXPECT_EQ(description.objects[0].meshName, "Cube.fbx");
    EXPECT_EQ(description.objects[0].colour, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(description.objects[0].size3D[1], 2.0f);
    EXPECT_EQ(description.objects[1].meshName, "");
}

namespace
{
// The player's clock in the run below: a frame of 1/60 s each frame, whatever the machine's load.
double s_PlayerClock = 1.0;
double PlayerClock() { return s_PlayerClock; }
} // namespace

// The whole player in one process: the built content, the engine started through the shell's C
// interface on a surfaceless OpenGL ES context, 150 frames.
TEST(HeadlessPlayer, BuiltContentRunsTheSceneAndDrawsTheCubeOverTheClearColour)
{
    std::string reason;
    if (!EAGLIsAvailable(&reason))
        GTEST_SKIP() << "no working EGL on this machine: " << reason;
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(&error)) << error;
    }
    for (const char* file : { "globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets", "orvex default resources" })
        EXPECT_TRUE(IsFileCreated(core::string((bundle.Data() + "/" + file).c_str()))) << file;

    LogCapture log;
    ConsoleCapture console;
    SetElapsedSecondsFunction(&PlayerClock);
    headlessplayer::Launch(bundle.Path());
    ASSERT_NE(GetGameManager(kBuildSettingsSlot), nullptr);
    // The session's two managers load from their slots.
    EXPECT_NE(dynamic_pptr_cast<NetworkManager>(GetGameManager(kNetworkManagerSlot)), nullptr);
    EXPECT_NE(dynamic_pptr_cast<MasterServerInterface>(GetGameManager(kMasterServerInterfaceSlot)), nullptr);
    // Navigation: the project settings load, the scene brings its settings without baked data,
    // and the manager runs with no mesh.
    EXPECT_NE(GetNavMeshProjectSettings(), nullptr);
    const NavMeshSettings* navigation = dynamic_pptr_cast<NavMeshSettings>(FindGameManager(kNavMeshSettingsSlot));
    ASSERT_NE(navigation, nullptr);
    EXPECT_FALSE(navigation->HasContent());
    ASSERT_NE(GetNavMeshManager(), nullptr);
    EXPECT_EQ(GetNavMeshManager()->GetNavMesh(), nullptr);
    ASSERT_EQ(GetCameraManager().GetOnscreenCameras().size(), 1u) << console.Text();
    // The engine's error shader and the shaders of the name map load and run on the device.
    ASSERT_NE(Shader::GetLoadedErrorShader(), nullptr);
    EXPECT_NE(Shader::GetDefaultRuntimeShader(), nullptr);
    ASSERT_NE(GetScriptMapper(), nullptr);
    for (const ContentShaderSource& source : GetContentMappedShaderSources())
    {
        const char* name = source.name.c_str();
        Shader* shader = GetScriptMapper()->FindShader(core::string(name));
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_TRUE(shader->IsSupported()) << name;
    }
    ASSERT_NE(Material::GetDefaultMaterial(), nullptr);
    EXPECT_EQ(Material::GetDefaultMaterial()->GetShader()->GetShaderName(), "Standard");
    // The built-in meshes load from the engine's resource file; the content's texture comes with
    // the scene and is on the device.
    for (const char* name : { "Cube.fbx", "Quad.fbx", "icosphere.fbx", "icosahedron.fbx", "pyramid.fbx" })
    {
        Mesh* mesh = dynamic_pptr_cast<Mesh>(FindBuiltinResource(GetBuiltinResources(), Mesh::GetTypeStatic(), core::string(name)));
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_GT(mesh->GetVertexCount(), 0u) << name;
        EXPECT_EQ(mesh->GetSubMeshCount(), 1u) << name;
    }
    // The built-in font: Liberation Sans as a dynamic font that rasterises into its texture.
    Font* font = dynamic_pptr_cast<Font>(FindBuiltinResource(GetBuiltinResources(), Font::GetTypeStatic(), core::string("Arial.ttf")));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->GetCore().IsDynamic());
    ASSERT_FALSE(font->GetCore().m_FontNames.empty());
    EXPECT_EQ(font->GetCore().m_FontNames[0], core::string("Liberation Sans"));
    EXPECT_GT(font->GetAscent(), 0.0f);
    const uint16_t glyphI = 'I';
    ASSERT_TRUE(font->PrepareGlyphs(&glyphI, 1, 64, 0, nullptr, 1.0f));
    Rectf glyphVert, glyphUV;
    bool glyphFlipped = false;
    font->GetCharacterQuad('I', 64, 0, glyphVert, glyphUV, glyphFlipped, nullptr, 1.0f);
    EXPECT_GT(glyphVert.width, 2.0f);
    EXPECT_LT(glyphVert.height, -40.0f);
    Texture2D* fontTexture = dynamic_pptr_cast<Texture2D>(static_cast<Texture*>(font->GetTexture()));
    ASSERT_NE(fontTexture, nullptr);
    EXPECT_TRUE(fontTexture->IsUploaded());
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(Texture2D::GetTypeStatic(), textures);
    const auto checker = std::find_if(textures.begin(), textures.end(), [](Object* o) { return std::string(o->GetName()) == "Checker"; });
    ASSERT_NE(checker, textures.end());
    EXPECT_TRUE(static_cast<Texture2D*>(*checker)->IsUploaded());
    EXPECT_EQ(static_cast<Texture2D*>(*checker)->GetMipCount(), 4);
    // The graphics settings load with their records, the mapped shaders and the three tiers.
    const GraphicsSettings* graphics = GetGraphicsSettings();
    ASSERT_NE(graphics, nullptr);
    for (int32_t kind = 0; kind < GraphicsSettings::kBuiltinShaderKinds; ++kind)
        EXPECT_EQ(graphics->GetBuiltinShaderSettings(kind).m_Mode, 1) << "kind " << kind;
    EXPECT_EQ(graphics->m_AlwaysIncludedShaders.size(), GetContentMappedShaderSources().size());
    for (const PPtr<Shader>& shader : graphics->m_AlwaysIncludedShaders)
        EXPECT_NE(static_cast<Shader*>(shader), nullptr);
    EXPECT_EQ(graphics->GetTierSettings(0).renderingPath, 1);
    EXPECT_FALSE(graphics->GetTierSettings(0).useHDR);
    EXPECT_TRUE(graphics->GetTierSettings(2).useHDR);
    EXPECT_EQ(graphics->GetTierSettings(2).realtimeGICPUUsage, 50);
    EXPECT_FALSE(log.Contains("could not be loaded from the resource file")) << console.Text();
    const int frames = 150;
    Rigidbody2D* crate = nullptr;
    dynamic_array<Object*> bodies(kMemTempAlloc);
    Object::FindObjectsOfType(Rigidbody2D::GetTypeStatic(), bodies);
    for (Object* o : bodies)
        if (std::string(static_cast<Rigidbody2D*>(o)->GetGameObject().GetName()) == "Falling Crate")
            crate = static_cast<Rigidbody2D*>(o);
    ASSERT_NE(crate, nullptr) << console.Text();
    bodies.clear(); // the search appends
    Object::FindObjectsOfType(Rigidbody::GetTypeStatic(), bodies);
    auto body3D = [&](const char* name) {
        for (Object* o : bodies)
            if (std::string(static_cast<Rigidbody*>(o)->GetGameObject().GetName()) == name)
                return static_cast<Rigidbody*>(o);
        return static_cast<Rigidbody*>(nullptr);
    };
    Rigidbody* cube = body3D("Falling Cube");
    Rigidbody* held = body3D("Held Cube");
    Rigidbody* freeCube = body3D("Free Cube");
    ASSERT_NE(cube, nullptr) << console.Text();
    ASSERT_NE(held, nullptr) << console.Text();
    ASSERT_NE(freeCube, nullptr) << console.Text();
    ASSERT_NE(GetPhysicsManagerPtr(), nullptr);
    for (int i = 0; i < frames; ++i)
    {
        s_PlayerClock += 1.0 / 60.0;
        headlessplayer::Frame();
    }
    // Two seconds of fixed steps: the crate (0.5 high, its bottom 2 above the floor) fell and
    // rests on the floor's edge, its centre half its height (and the two shapes' skins) above.
    const Vector3f cratePosition = crate->GetGameObject().GetTransform().GetPosition();
    EXPECT_NEAR(cratePosition.y, -1.0f + 0.25f + 0.02f, 0.02f) << console.Text();
    EXPECT_NEAR(cratePosition.x, 1.5f, 1e-3f);
    EXPECT_NEAR(crate->GetVelocity().y, 0.0f, 0.05f);
    // The 3D cube (its bottom 2.25 above the floor's top at -0.75) fell in the fixed steps and
    // rests on the floor, written back to its transform.
    const Vector3f cubePosition = cube->GetGameObject().GetTransform().GetPosition();
    EXPECT_NEAR(cubePosition.y, -0.75f + 0.5f, 0.03f) << console.Text();
    EXPECT_NEAR(cubePosition.x, -3.0f, 1e-3f);
    EXPECT_NEAR(cube->GetVelocity().y, 0.0f, 0.05f);
    // The cube its fixed joint ties to the world stays where it started; the free one, with
    // nothing below, fell out of view.
    const Vector3f heldStart(3.0f, 2.0f, 6.0f), freeStart(3.0f, -2.0f, 6.0f);
    EXPECT_NEAR(Magnitude(held->GetGameObject().GetTransform().GetPosition() - heldStart), 0.0f, 0.01f);
    EXPECT_LT(freeCube->GetGameObject().GetTransform().GetPosition().y, -10.0f);
    // The green cube is drawn where its resting centre projects; where it started only the
    // clear colour is left.
    dynamic_array<Object*> cameras(kMemTempAlloc);
    Object::FindObjectsOfType(Camera::GetTypeStatic(), cameras);
    ASSERT_EQ(cameras.size(), 1u);
    const Camera& camera = *static_cast<Camera*>(cameras[0]);
    const Vector3f resting = camera.WorldToScreenPoint(cubePosition);
    const Vector3f start = camera.WorldToScreenPoint(Vector3f(-3.0f, 2.0f, 6.0f));
    const Vector3f heldPixel = camera.WorldToScreenPoint(heldStart), freePixel = camera.WorldToScreenPoint(freeStart);
    EXPECT_EQ(GetContentFramesCounted(), frames) << console.Text();
    EXPECT_EQ(log.Count("FrameCounter: frame "), static_cast<size_t>(frames));
    EXPECT_TRUE(log.Contains("FrameCounter: frame 150"));
    EXPECT_EQ(headlessplayer::GetDisplay().presents, frames);
    // The camera clears to (0.25, 0.5, 0.75, 1) and draws the content's red cube in the middle,
    // the green one on the floor, to the left, and the held yellow one up to the right.
    struct Expected
    {
        const char* where;
        int x, y;
        uint8_t rgb[3];
    };
    const int last = headlessplayer::kDisplaySize - 1;
    const Expected expected[] = { { "centre", last / 2, last / 2, { 255, 0, 0 } },
                                  { "falling cube at rest", static_cast<int>(resting.x), static_cast<int>(resting.y), { 0, 255, 0 } },
                                  { "falling cube's start", static_cast<int>(start.x), static_cast<int>(start.y), { 64, 128, 191 } },
                                  { "held cube", static_cast<int>(heldPixel.x), static_cast<int>(heldPixel.y), { 255, 255, 0 } },
                                  { "free cube's start", static_cast<int>(freePixel.x), static_cast<int>(freePixel.y), { 64, 128, 191 } },
                                  { "bottom left", 0, 0, { 64, 128, 191 } },
                                  { "bottom right", last, 0, { 64, 128, 191 } },
                                  { "top left", 0, last, { 64, 128, 191 } },
                                  { "top right", last, last, { 64, 128, 191 } } };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.where);
        ASSERT_TRUE(e.x >= 0 && e.x <= last && e.y >= 0 && e.y <= last) << e.x << ", " << e.y;
        const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(e.x, e.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], e.rgb[c], 2) << "channel " << c;
        EXPECT_EQ(pixel[3], 255);
    }

    // A quit request (the input manager's two flags, as the script call sets them) ends the
    // run once the frame that saw it is done: the objects hear "OnApplicationQuit", the engine
    // cleans up and the shell's quit runs.
    ASSERT_NE(GetInputManagerIfExists(), nullptr);
    GetInputManagerIfExists()->RequestQuit();
    headlessplayer::Frame();
    EXPECT_TRUE(log.Contains("FrameCounter: frame 121"));
    EXPECT_EQ(headlessplayer::QuitCalls(), 1);
    EXPECT_FALSE(IsRuntimeInitialized());
    EXPECT_EQ(GetGameManager(kBuildSettingsSlot), nullptr);
    SetElapsedSecondsFunction(nullptr);
}
