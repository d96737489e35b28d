#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Physics3D/Physics3D.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/CanvasMaterials.h"
#include "Runtime/Video/VideoClip.h"
#include "Runtime/Video/VideoPlayer.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/ContentBuilder/ContentShaders.h"
#include "Tools/ContentBuilder/Testing/GameScreenPoints.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Bindings/PlatformInputServicesIOS.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Core/ScriptText.h"
#include "UI/EventSystem/EventInterfaces.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/EventSystem/UIBehaviour.h"
#include "UI/EventSystem/UIClassRegistration.h"
#include "UI/Graphics/GraphicRaycaster.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <cmath>
#include <cstdlib>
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
        { "lamp Sun\n", false, "line 1: unknown kind \"lamp\"", 0 },
        { "light Sun\nlight Lamp type=point range=4 shadows=soft strength=0.5 position=0,2,0\n", true, "", 2 },
        { "light Sun type=area\n", false, "line 1: bad property \"type=area\"", 0 },
        { "light Sun shadows=blurry\n", false, "line 1: bad property \"shadows=blurry\"", 0 },
        { "light Sun strength=1.5\n", false, "line 1: bad property \"strength=1.5\"", 0 },
        { "light Sun cascades=3\n", false, "line 1: bad property \"cascades=3\"", 0 },
        { "light Sun range=0\n", false, "line 1: bad property \"range=0\"", 0 },
        { "light Sun rotation=50,30\n", false, "line 1: bad property \"rotation=50,30\"", 0 },
        { "light Sun box=1,1\n", false, "line 1: bad property \"box=1,1\"", 0 },
        { "mesh Cube source=Cube.fbx shadows=hard\n", false, "line 1: bad property \"shadows=hard\"", 0 },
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
        { "animator Cube controller=CubeStates\n", true, "", 0 },
        { "animator Cube\n", false, "line 1: an animator line is animator <object> controller=<name>", 0 },
        { "animator Cube controller=\n", false, "line 1: an animator line is animator <object> controller=<name>", 0 },
        { "animator Cube clip=CubeIdle\n", false, "line 1: an animator line is animator <object> controller=<name>", 0 },
        { "audio Cam volume=0.5\n", false, "line 1: an audio line needs sound=<name>", 0 },
        { "audio Cam sound=Tone volume=2\n", false, "line 1: bad property \"volume=2\"", 0 },
        { "audio Cam sound=Tone loop=yes\n", false, "line 1: bad property \"loop=yes\"", 0 },
        { "camera Cam tag=Main\n", false, "line 1: bad property \"tag=Main\"", 0 },
        { "trail Comet position=-1,0,0 time=2 width=0.3 colour=0,1,1,1\n", true, "", 1 },
        { "trail Comet time=0\n", false, "line 1: bad property \"time=0\"", 0 },
        { "trail Comet points=0,0,0,1,0,0\n", false, "line 1: bad property \"points=0,0,0,1,0,0\"", 0 },
        { "camera Cam flares=on\nflare Sun position=1,1,5 size=5 colour=1,0,1,1\n", true, "", 2 },
        { "camera Cam flares=maybe\n", false, "line 1: bad property \"flares=maybe\"", 0 },
        { "camera Cam ortho=1.75\n", true, "", 1 },
        { "camera Cam ortho=0\n", false, "line 1: bad property \"ortho=0\"", 0 },
        { "flare Sun size=0\n", false, "line 1: bad property \"size=0\"", 0 },
        { "halo Glow position=1,1,0 size=0.25 colour=0,1,0,1\n", true, "", 1 },
        { "halo Glow size=-1\n", false, "line 1: bad property \"size=-1\"", 0 },
        { "video Screen position=1,-1,0 size=0.3 colour=0.75,0.25,0.5,1\n", true, "", 1 },
        { "video Screen size=0\n", false, "line 1: bad property \"size=0\"", 0 },
        { "video Screen source=Cube.fbx\n", false, "line 1: bad property \"source=Cube.fbx\"", 0 },
        { "canvas UI mode=overlay\ncanvasgroup Half parent=UI alpha=0.5\nquad Panel parent=Half rect=-10,-20,30,40 colour=1,1,1,1\n"
          "glyph Letter parent=UI rect=0,0,8,8 text=I size=64 colour=1,0,0,1\n",
          true, "", 4 },
        { "canvas UI mode=world\n", false, "line 1: bad property \"mode=world\"", 0 },
        { "canvas UI position=1,2,3\n", false, "line 1: bad property \"position=1,2,3\"", 0 },
        { "quad Panel parent=UI rect=0,0,1,1\n", false, "line 1: parent=<name> must name a canvas, canvasgroup, layout or rawimage line above", 0 },
        { "camera UI\nquad Panel parent=UI rect=0,0,1,1\n", false, "line 2: parent=<name> must name a canvas, canvasgroup, layout or rawimage line above", 0 },
        { "canvas UI\nquad Panel parent=UI\n", false, "line 2: a quad needs rect=<x>,<y>,<width>,<height>", 0 },
        { "canvas UI\nquad Panel parent=UI rect=0,0,0,1\n", false, "line 2: bad property \"rect=0,0,0,1\"", 0 },
        { "canvas UI\nquad Panel parent=UI rect=0,0,1,1 text=I\n", false, "line 2: bad property \"text=I\"", 0 },
        { "canvas UI\ncanvasgroup Half parent=UI alpha=1.5\n", false, "line 2: bad property \"alpha=1.5\"", 0 },
        { "canvas UI\nglyph Letter parent=UI rect=0,0,8,8 size=64\n", false, "line 2: a glyph needs text=<character> and size=<pixels>", 0 },
        { "canvas UI\nglyph Letter parent=UI rect=0,0,8,8 text=IJ size=64\n", false, "line 2: bad property \"text=IJ\"", 0 },
        { "canvas UI\nglyph Letter parent=UI rect=0,0,8,8 text=I size=6.5\n", false, "line 2: bad property \"size=6.5\"", 0 },
        { "services test config=http://127.0.0.1:9/config events=http://127.0.0.1:9/events\n", true, "", 0 },
        { "services live\n", false, "line 1: a services line is services test config=<url> events=<url>", 0 },
        { "services test config=\n", false, "line 1: bad property \"config=\"", 0 },
        { "services test secret=1\n", false, "line 1: bad property \"secret=1\"", 0 },
        { "canvas UI\nimage Frame parent=UI rect=0,0,40,20 colour=1,1,0,1 centre=0.5,0,0.5,1\ntext Word parent=UI rect=0,0,80,80 text=Hi! size=32\n", true, "",
          3 },
        { "image Frame parent=UI rect=0,0,40,20\n", false, "line 1: parent=<name> must name a canvas, canvasgroup, layout or rawimage line above", 0 },
        { "canvas UI\nimage Frame parent=UI centre=1,1,1,1\n", false, "line 2: an image needs rect=<x>,<y>,<width>,<height>", 0 },
        { "canvas UI\nimage Frame parent=UI rect=0,0,4,4 centre=1,1,1\n", false, "line 2: bad property \"centre=1,1,1\"", 0 },
        { "canvas UI\nimage Frame parent=UI rect=0,0,4,4 text=I\n", false, "line 2: bad property \"text=I\"", 0 },
        { "canvas UI\nimage Frame parent=UI rect=0,0,4,4 fill=1.5\n", false, "line 2: bad property \"fill=1.5\"", 0 },
        { "canvas UI\ntext Word parent=UI rect=0,0,8,8 text=I size=8 fill=0.5\n", false, "line 2: bad property \"fill=0.5\"", 0 },
        { "canvas UI\ntext Word parent=UI rect=0,0,8,8 text=I size=8 outline=0,0,0\n", false, "line 2: bad property \"outline=0,0,0\"", 0 },
        { "canvas UI\nimage Frame parent=UI rect=0,0,8,8 outline=0,0,0,1\n", false, "line 2: bad property \"outline=0,0,0,1\"", 0 },
        { "canvas UI\ntext Word parent=UI rect=0,0,8,8 size=12\n", false, "line 2: a text needs text=<characters> and size=<pixels>", 0 },
        { "canvas UI\ntext Word parent=UI rect=0,0,8,8 text=I\n", false, "line 2: a text needs text=<characters> and size=<pixels>", 0 },
        { "canvas UI\ntext Word parent=UI rect=0,0,8,8 text=I size=0\n", false, "line 2: bad property \"size=0\"", 0 },
        { "canvas UI\ntext Word parent=UI rect=0,0,8,8 text=I centre=1,1,1,1\n", false, "line 2: bad property \"centre=1,1,1,1\"", 0 },
        // Layouts and raw images hold children; a mask shows its graphic or not.
        { "canvas UI\nlayout Column parent=UI rect=0,0,40,80 spacing=2.5 padding=3\nrawimage Bar parent=Column rect=0,0,1,10 colour=1,0,0,1\n"
          "rawimage Window parent=UI rect=0,0,20,20 mask=hidden\nimage Inside parent=Window rect=0,0,8,8\nquad Deeper parent=Bar rect=0,0,2,2\n",
          true, "", 6 },
        { "canvas UI\nimage Frame parent=UI rect=0,0,8,8\nquad Panel parent=Frame rect=0,0,1,1\n", false,
          "line 3: parent=<name> must name a canvas, canvasgroup, layout or rawimage line above", 0 },
        { "canvas UI\nlayout Column parent=UI\n", false, "line 2: a layout needs rect=<x>,<y>,<width>,<height>", 0 },
        { "canvas UI\nlayout Column parent=UI rect=0,0,8,8 colour=1,1,1,1\n", false, "line 2: bad property \"colour=1,1,1,1\"", 0 },
        { "canvas UI\nlayout Column parent=UI rect=0,0,8,8 padding=1.5\n", false, "line 2: bad property \"padding=1.5\"", 0 },
        { "canvas UI\nlayout Column parent=UI rect=0,0,8,8 spacing=-1\n", false, "line 2: bad property \"spacing=-1\"", 0 },
        { "canvas UI\nlayout Column parent=UI rect=0,0,8,8 mask=shown\n", false, "line 2: bad property \"mask=shown\"", 0 },
        { "canvas UI\nrawimage Window parent=UI rect=0,0,8,8 mask=on\n", false, "line 2: bad property \"mask=on\"", 0 },
        { "canvas UI\nrawimage Window parent=UI rect=0,0,8,8 spacing=1\n", false, "line 2: bad property \"spacing=1\"", 0 },
        { "mesh Plane source=Quad.fbx shader=standard scale=6,3.6,1 rotation=25,-20,0\nmesh Cube source=Cube.fbx shader=unlit\n", true, "", 2 },
        { "mesh Plane source=Quad.fbx shader=lit\n", false, "line 1: bad property \"shader=lit\"", 0 },
        { "mesh Plane source=Quad.fbx scale=6,3.6\n", false, "line 1: bad property \"scale=6,3.6\"", 0 },
        { "box3d Box shader=standard\n", false, "line 1: bad property \"shader=standard\"", 0 },
        { "light Sun bounce=0 distance=20\nambient Ambient colour=0,0,0,1 sky=1,1,1,1\n", true, "", 2 },
        { "light Sun bounce=-1\n", false, "line 1: bad property \"bounce=-1\"", 0 },
        { "light Sun distance=0\n", false, "line 1: bad property \"distance=0\"", 0 },
        { "light Sun resolution=0\n", false, "line 1: bad property \"resolution=0\"", 0 },
        { "light Sun resolution=512.5\n", false, "line 1: bad property \"resolution=512.5\"", 0 },
        { "ambient Ambient sky=1,1\n", false, "line 1: bad property \"sky=1,1\"", 0 },
        { "ambient Ambient skybox=1,0.5,0,1\n", true, "", 1 },
        { "ambient Ambient skybox=1,0.5\n", false, "line 1: bad property \"skybox=1,0.5\"", 0 },
        { "ambient A colour=0,0,0,1\nambient B colour=1,1,1,1\n", false, "line 2: a scene has one ambient", 0 },
        // Further scenes: each has its own ambient and its own parents.
        { "ambient A colour=0,0,0,1\nscene Home\nambient B colour=1,1,1,1\n", true, "", 2 },
        { "canvas UI\nscene Home\nquad Panel parent=UI rect=0,0,1,1\n", false,
          "line 3: parent=<name> must name a canvas, canvasgroup, layout or rawimage line above", 0 },
        { "scene\n", false, "line 1: a scene line is scene <name>", 0 },
        { "scene Home Extra\n", false, "line 1: a scene line is scene <name>", 0 },
        { "scene ../Home\n", false, "line 1: a scene line is scene <name>", 0 },
        { "scene Home\nscene Home\n", false, "line 2: a second scene named Home", 0 },
        // Numbers beyond their type are refused, not wrapped into range or read as infinite.
        { "canvas UI mode=overlay order=4294967301\n", false, "line 1: bad property \"order=4294967301\"", 0 },
        { "canvas UI mode=overlay order=-4294967295\n", false, "line 1: bad property \"order=-4294967295\"", 0 },
        { "canvas UI mode=overlay order=99999999999999999999\n", false, "line 1: bad property \"order=99999999999999999999\"", 0 },
        { "light Sun resolution=4294968320\n", false, "line 1: bad property \"resolution=4294968320\"", 0 },
        { "light Sun resolution=2147483647\n", true, "", 1 },
        { "light Sun intensity=1e39\n", false, "line 1: bad property \"intensity=1e39\"", 0 },
        { "light Sun range=inf\n", false, "line 1: bad property \"range=inf\"", 0 },
        { "camera Eye position=nan,0,0\n", false, "line 1: bad property \"position=nan,0,0\"", 0 },
        { "sound Beep tone=1e39\n", false, "line 1: bad property \"tone=1e39\"", 0 },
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
    ASSERT_TRUE(ParseContentDescription("camera \"Main Camera\" clear=depth background=0.25,0.5,0.75,1 depth=-1 tag=MainCamera\n", description, nullptr));
    const SceneObjectDescription& camera = description.objects[0];
    EXPECT_EQ(camera.tag, static_cast<uint32_t>(kMainCameraTag));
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

    // A light line's values; unset, a directional light without shadows that leaves the cascades.
    ASSERT_TRUE(ParseContentDescription("light Sun type=spot colour=1,0.5,0,1 intensity=2 range=7 shadows=hard strength=0.25 cascades=4 "
                                        "rotation=50,-30,0\nlight Plain\n",
                                        description, nullptr));
    const SceneObjectDescription& sun = description.objects[0];
    EXPECT_EQ(sun.kind, SceneObjectDescription::kLight);
    EXPECT_EQ(sun.lightType, 0);
    EXPECT_EQ(sun.colour, ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(sun.intensity, 2.0f);
    EXPECT_EQ(sun.range, 7.0f);
    EXPECT_EQ(sun.shadowType, 1);
    EXPECT_EQ(sun.shadowStrength, 0.25f);
    EXPECT_EQ(sun.shadowCascades, 4);
    EXPECT_EQ(sun.rotation[0], 50.0f);
    EXPECT_EQ(sun.rotation[1], -30.0f);
    const SceneObjectDescription& plain = description.objects[1];
    EXPECT_EQ(plain.lightType, 1);
    EXPECT_EQ(plain.shadowType, 0);
    EXPECT_EQ(plain.shadowCascades, 0);
}

// A light line becomes a Light on its own game object of the scene, and its cascades those of
// every quality level of the global managers.
TEST(ContentDescription, ALightLineBuildsALightAndTheQualityLevelsCascades)
{
    ContentDescription description;
    ASSERT_TRUE(ParseContentDescription("camera Cam\nlight Sun type=spot colour=1,0.5,0,1 intensity=2 range=7 shadows=soft strength=0.25 "
                                        "cascades=4 rotation=90,0,0 position=0,3,0 resolution=300\n",
                                        description, nullptr));
    char folder[] = "/tmp/orvex-content-light-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(BuildPlayerData(description, folder, &error)) << error;
    }
    InitPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    const std::string level = std::string(folder) + "/level0";
    const std::string managers = std::string(folder) + "/globalgamemanagers";
    // The lights this load makes: an earlier test of the process (or an earlier run of this one)
    // may have loaded a scene with a light of its own, which stays loaded.
    dynamic_array<Object*> earlier(kMemTempAlloc);
    Object::FindObjectsOfType(Light::GetTypeStatic(), earlier);
    ASSERT_EQ(manager.LoadFileCompletely(level.c_str()), 0);
    dynamic_array<Object*> loaded(kMemTempAlloc);
    Object::FindObjectsOfType(Light::GetTypeStatic(), loaded);
    std::vector<Object*> lights;
    for (Object* light : loaded)
        if (std::find(earlier.begin(), earlier.end(), light) == earlier.end())
            lights.push_back(light);
    ASSERT_EQ(lights.size(), 1u);
    const Light& sun = *static_cast<Light*>(lights[0]);
    EXPECT_EQ(std::string(sun.GetGameObject().GetName()), "Sun");
    const SharedLightData& data = sun.GetLightData();
    EXPECT_EQ(data.m_Type, kLightSpot);
    EXPECT_EQ(sun.GetColor(), ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(sun.GetIntensity(), 2.0f);
    EXPECT_EQ(data.m_Range, 7.0f);
    EXPECT_EQ(data.m_Shadows.m_Type, 2);
    EXPECT_EQ(sun.GetShadowStrength(), 0.25f);
    EXPECT_EQ(data.m_Shadows.m_CustomResolution, 300); // the map rounds it up when it sizes itself
    // Turned 90 degrees about x, the light shines straight down.
    const Vector3f forward = sun.GetGameObject().GetTransform().TransformDirection(Vector3f(0, 0, 1));
    EXPECT_NEAR(forward.y, -1.0f, 1e-5f);
    EXPECT_NEAR(sun.GetGameObject().GetTransform().GetPosition().y, 3.0f, 1e-6f);

    ASSERT_EQ(manager.LoadFileCompletely(managers.c_str()), 0);
    const QualitySettings* quality = dynamic_pptr_cast<QualitySettings>(
        PPtr<Object>(manager.GetInstanceIDFromPathAndLocalID(managers.c_str(), kQualitySettingsSlot + 1)));
    ASSERT_NE(quality, nullptr);
    ASSERT_FALSE(quality->m_QualitySettings.empty());
    for (const QualitySetting& l : quality->m_QualitySettings)
        EXPECT_EQ(l.shadowCascades, 4) << l.name.c_str();
    DeletePathRecursive(core::string(folder));
}

// A scene line starts the build's next scene: its objects go to its own level (with its shared
// assets file beside it), none of the first scene's, and the build settings list it by name
// after the first scene, so the game can load it by name.
TEST(ContentDescription, ASceneLineWritesTheNextLevelAndListsItInTheBuild)
{
    ContentDescription description;
    ASSERT_TRUE(ParseContentDescription("camera StartCam\nscene Home\ncamera HomeCam\n", description, nullptr));
    ASSERT_EQ(description.sceneNames, std::vector<std::string>{ "Home" });
    char folder[] = "/tmp/orvex-content-scenes-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(BuildPlayerData(description, folder, &error)) << error;
    }
    InitPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    EXPECT_TRUE(IsFileCreated(core::string(folder) + "/sharedassets1.assets"));
    const std::string level = std::string(folder) + "/level1";
    ASSERT_EQ(manager.LoadFileCompletely(level.c_str()), 0);
    std::vector<std::string> names;
    for (int64_t local = 1; local < 16; ++local)
        if (const GameObject* go = dynamic_pptr_cast<GameObject>(PPtr<Object>(manager.GetInstanceIDFromPathAndLocalID(level.c_str(), local))))
            names.push_back(go->GetName());
    EXPECT_EQ(names, std::vector<std::string>{ "HomeCam" });
    const std::string managers = std::string(folder) + "/globalgamemanagers";
    ASSERT_EQ(manager.LoadFileCompletely(managers.c_str()), 0);
    const BuildSettings* build = dynamic_pptr_cast<BuildSettings>(PPtr<Object>(manager.GetInstanceIDFromPathAndLocalID(managers.c_str(), kBuildSettingsSlot + 1)));
    ASSERT_NE(build, nullptr);
    ASSERT_EQ(build->scenes.size(), 2u);
    EXPECT_EQ(std::string(build->scenes[1].c_str()), "Assets/Scenes/Home.orvex");
    DeletePathRecursive(core::string(folder));
}

// Canvas lines' values.
TEST(ContentDescription, CanvasLinesKeepTheirRectsColoursAndAlphas)
{
    ContentDescription description;
    // A canvas quad's rect and colour, a glyph's character and size, a group's alpha.
    ASSERT_TRUE(ParseContentDescription("canvas UI\ncanvasgroup Half parent=UI alpha=0.25\nquad Panel parent=Half rect=-10,-20,30,40 colour=0,1,0,1\n"
                                        "glyph Letter parent=UI rect=0,0,8,8 text=I size=64 colour=1,0,0,1\n",
                                        description, nullptr));
    EXPECT_EQ(description.objects[1].groupAlpha, 0.25f);
    const SceneObjectDescription& panel = description.objects[2];
    EXPECT_EQ(panel.kind, SceneObjectDescription::kCanvasQuad);
    EXPECT_EQ(panel.parent, "Half");
    EXPECT_EQ(std::vector<float>(panel.canvasRect, panel.canvasRect + 4), (std::vector<float>{ -10.0f, -20.0f, 30.0f, 40.0f }));
    EXPECT_EQ(panel.colour, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(description.objects[3].glyphCharacter, 'I');
    EXPECT_EQ(description.objects[3].glyphSize, 64);
    // An image's frame and centre colours; a text's string, size and colour.
    ASSERT_TRUE(ParseContentDescription("canvas UI\nimage Frame parent=UI rect=1,2,40,20 colour=1,1,0,1 centre=0.5,0,0.5,1\n"
                                        "text Word parent=UI rect=0,0,80,80 text=Hi! size=32 colour=1,0.5,0,1\n"
                                        "image Quarter parent=UI rect=0,0,8,8 fill=0.25 colour=0,1,0,1\n",
                                        description, nullptr));
    const SceneObjectDescription& image = description.objects[1];
    EXPECT_EQ(image.kind, SceneObjectDescription::kCanvasImage);
    EXPECT_EQ(std::vector<float>(image.canvasRect, image.canvasRect + 4), (std::vector<float>{ 1.0f, 2.0f, 40.0f, 20.0f }));
    EXPECT_EQ(image.colour, ColorRGBA(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(image.centreColour, ColorRGBA(0.5f, 0.0f, 0.5f, 1.0f));
    EXPECT_LT(image.imageFill, 0.0f);
    EXPECT_EQ(description.objects[3].centreColour, description.objects[3].colour) << "without centre= the image is one colour";
    const SceneObjectDescription& text = description.objects[2];
    EXPECT_EQ(text.kind, SceneObjectDescription::kCanvasText);
    EXPECT_EQ(text.canvasText, "Hi!");
    EXPECT_EQ(text.glyphSize, 32);
    EXPECT_EQ(text.colour, ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_FALSE(text.textOutline);
    EXPECT_EQ(description.objects[3].imageFill, 0.25f);
    // A layout's spacing and padding; a raw image's colour and mask.
    ASSERT_TRUE(ParseContentDescription("canvas UI\nlayout Column parent=UI rect=0,0,40,80 spacing=2.5 padding=3\n"
                                        "rawimage Shown parent=Column rect=0,0,1,10 colour=0,0,1,1 mask=shown\n"
                                        "rawimage Hidden parent=Column rect=0,0,1,10 mask=hidden\nrawimage Plain parent=Column rect=0,0,1,10\n",
                                        description, nullptr));
    const SceneObjectDescription& column = description.objects[1];
    EXPECT_EQ(column.kind, SceneObjectDescription::kCanvasLayout);
    EXPECT_EQ(column.layoutSpacing, 2.5f);
    EXPECT_EQ(column.layoutPadding, 3.0f);
    const SceneObjectDescription& shown = description.objects[2];
    EXPECT_EQ(shown.kind, SceneObjectDescription::kCanvasRawImage);
    EXPECT_EQ(shown.colour, ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(shown.canvasMask);
    EXPECT_TRUE(shown.showMaskGraphic);
    EXPECT_TRUE(description.objects[3].canvasMask);
    EXPECT_FALSE(description.objects[3].showMaskGraphic);
    EXPECT_FALSE(description.objects[4].canvasMask);
}

namespace
{
// The player's clock in the run below: a frame of 1/60 s each frame, whatever the machine's load.
double s_PlayerClock = 1.0;
double PlayerClock() { return s_PlayerClock; }
} // namespace

namespace headlessplayerclicks
{
namespace es = OrvexEngine::EventSystems;
int s_Frame = 0;
std::vector<int> s_ClickFrames; // the frame of each click the counter heard

// A behaviour that notes the frame of every pointer click it is sent.
struct ClickCounter : es::UIBehaviour
{
    void OnPointerClick(es::PointerEventData*) { s_ClickFrames.push_back(s_Frame); }
};

ScriptClass* ClickCounterClass()
{
    static ScriptClass* klass = [] {
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        ScriptClass* c = ScriptRegisterClass(image, "ContentTests", "ClickCounter", OrvexEngine::ScriptClassOf<es::UIBehaviour>(),
                                             int32_t(sizeof(ClickCounter)));
        ScriptBindNativeClass<ClickCounter>(c);
        es::RegisterClassOps(c, es::ClassOpsOf<ClickCounter>());
        es::ImplementInterface<es::IPointerClickHandler, ClickCounter>(c);
        return c;
    }();
    return klass;
}

// The scene's game object of that name, as the script side sees it.
ScriptRef<OrvexEngine::GameObject> FindSceneObject(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), objects);
    for (Object* o : objects)
        if (std::string(static_cast<GameObject*>(o)->GetName()) == name)
            return ScriptRef<OrvexEngine::GameObject>(static_cast<OrvexEngine::GameObject*>(GetOrCreateScriptingWrapper(o)));
    return ScriptRef<OrvexEngine::GameObject>();
}

// One finger at a pixel of the 640 x 480 view (rows from the bottom), in the phase.
void TouchAt(float x, float y, int32_t phase)
{
    static int identity;
    PlatformTouch touch;
    touch.identity = &identity;
    touch.phase = phase;
    touch.timestamp = s_PlayerClock;
    touch.location[0] = touch.previousLocation[0] = x;
    touch.location[1] = touch.previousLocation[1] = 480.0f - y; // the view's origin is its top left
    touch.viewSize[0] = 640.0f;
    touch.viewSize[1] = 480.0f;
    touch.tapCount = 1;
    const void* all[] = { &identity };
    if (phase == kTouchBegan)
        EngineSendTouchesBegan(&touch, 1, all, 1);
    else
        EngineSendTouchesEnded(&touch, 1, all, 1);
}
} // namespace headlessplayerclicks

// The whole player in one process: the built content, the engine started through the shell's C
// interface on a surfaceless OpenGL ES context with a display of 640 x 480, 150 frames.
TEST(HeadlessPlayer, BuiltContentRunsTheSceneAndDrawsTheCubeOverTheClearColour)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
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
    const int width = 640, height = 480;
    headlessplayer::Launch(bundle.Path(), width, height);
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
    // The cameras' screen-space shadow mask has its shader.
    const Shader* maskShader = graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader;
    ASSERT_NE(maskShader, nullptr);
    EXPECT_EQ(maskShader->GetShaderName(), kContentScreenSpaceShadowsShaderName);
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
    const Vector3f heldStart(-0.823f, 2.165f, 6.0f), freeStart(3.0f, -2.0f, 6.0f);
    EXPECT_NEAR(Magnitude(held->GetGameObject().GetTransform().GetPosition() - heldStart), 0.0f, 0.01f);
    EXPECT_LT(freeCube->GetGameObject().GetTransform().GetPosition().y, -10.0f);
    // The animated cube's Go trigger, set from the start, took its controller to Moved (1.5
    // along +x from where its mesh line put it); the click stage's Back trigger a second in took
    // it back to Idle, where its mesh line put it.
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindObjectsOfType(::Animator::GetTypeStatic(), animators);
    ASSERT_EQ(animators.size(), 1u);
    const ::Animator& animator = *static_cast<::Animator*>(animators[0]);
    EXPECT_STREQ(animator.GetGameObject().GetName(), "Animated Cube");
    EXPECT_TRUE(animator.HasBoundPlayables());
    EXPECT_NEAR(Magnitude(animator.GetGameObject().GetTransform().GetPosition() - Vector3f(-1.79f, 0.505f, 3.0f)), 0.0f, 1e-4f);
    // The green cube is drawn where its resting centre projects; where it started only the
    // clear colour is left.
    dynamic_array<Object*> cameras(kMemTempAlloc);
    Object::FindObjectsOfType(Camera::GetTypeStatic(), cameras);
    // The scene's one camera; the reflection probes' hidden camera (made for the sky's reflection)
    // is disabled.
    cameras.erase(std::remove_if(cameras.begin(), cameras.end(), [](Object* o) { return !static_cast<Camera*>(o)->GetEnabled(); }), cameras.end());
    ASSERT_EQ(cameras.size(), 1u);
    const Camera& camera = *static_cast<Camera*>(cameras[0]);
    const Vector3f resting = camera.WorldToScreenPoint(cubePosition);
    const Vector3f start = camera.WorldToScreenPoint(Vector3f(-3.0f, 2.0f, 6.0f));
    const Vector3f heldPixel = camera.WorldToScreenPoint(heldStart), freePixel = camera.WorldToScreenPoint(freeStart);
    // The trail's mover carried it two units along +x from (-4.542, -1.25, 5); its cyan ribbon
    // lies along the whole path, through the middle at (-3.542, -1.25, 5).
    dynamic_array<Object*> trails(kMemTempAlloc);
    Object::FindObjectsOfType(TrailRenderer::GetTypeStatic(), trails);
    ASSERT_EQ(trails.size(), 1u);
    const TrailRenderer& trail = *static_cast<TrailRenderer*>(trails[0]);
    EXPECT_NEAR(trail.GetGameObject().GetTransform().GetPosition().x, -4.542f + kTrailMoverSpeed * kTrailMoverSeconds, 1e-3f);
    EXPECT_GE(trail.GetPointCount(), 2);
    const Vector3f trailPixel = camera.WorldToScreenPoint(Vector3f(-3.542f, -1.25f, 5.0f));
    // The flare camera has faded the magenta flare in: its colour is added onto the clear colour.
    ASSERT_NE(FlareManager::Get().GetFadeValues(camera), nullptr);
    ASSERT_EQ(FlareManager::Get().GetFadeValues(camera)->size(), 1u);
    EXPECT_EQ((*FlareManager::Get().GetFadeValues(camera))[0], 1.0f);
    const Vector3f flarePixel = camera.WorldToScreenPoint(Vector3f(-1.53f, 1.53f, 0.0f));
    // The green halo is added onto the clear colour (its green saturates).
    const Vector3f haloPixel = camera.WorldToScreenPoint(Vector3f(-1.126f, 1.5f, 0.0f));
    // The sun (soft shadows, 2 cascades, black ambient) puts the lit cube's shadow on the lit plane
    // (albedo 0.8, facing the camera in the upper right of the view): black in its middle, the
    // sun across from it (0.8 times its cosine to the plane, 0.925); the first realtime-GI quad
    // (albedo (0.8, 0.4, 0.2), a white sky) shows its albedo times the stand-in's texel in its
    // middle.
    const Vector3f shadowPixel = camera.WorldToScreenPoint(Vector3f(1.969f, 3.327f, 8.5f));
    const Vector3f sunlitPixel = camera.WorldToScreenPoint(Vector3f(7.854f, 3.327f, 8.5f));
    const Vector3f giPixel = camera.WorldToScreenPoint(Vector3f(-1.155f, -0.938f, 0.0f));
    // The ground's terrain, along the lower left edge below the scene's objects, is one of the terrain
    // manager's two terrains (the grove's, with the trees, is the other) and shows its layer's
    // colour (0, 160, 0) unlit, half-way across its top.
    ASSERT_NE(GetTerrainManager(), nullptr);
    ASSERT_NE(GetTerrainManager()->GetActiveTerrains(), nullptr);
    EXPECT_EQ(GetTerrainManager()->GetActiveTerrains()->size(), 2u);
    const Vector3f terrainPixel = camera.WorldToScreenPoint(Vector3f(-2.4f, -2.5f, 1.7f));
    EXPECT_EQ(GetContentFramesCounted(), frames) << console.Text();
    EXPECT_EQ(log.Count(kFrameCounterFirstLine), 1u) << "the counter logs one line, and nothing after";
    EXPECT_EQ(headlessplayer::GetDisplay().presents, frames);
    // The camera clears to (0.25, 0.5, 0.75, 1) and draws the content's small red cube, the
    // green one on the floor and the held yellow one in the grid of features on the left of the
    // view. Beside them the overlay canvas (its centre the screen's, rows counted from the
    // bottom) shows its green panel, the red "I" at its rect's centre and the white panel under
    // the group at alpha 0.5, half-way to the clear colour, in each panel's middle and near its
    // corners.
    // The canvas UI library's graphics rebuilt their meshes before the canvas was drawn, at the
    // rects the vertical layout group gave them: the group (x 4-76 from the left, 190-432 from the
    // bottom, padding 4, spacing 8) stacks from its top, each child stretched to x 8-72 whatever
    // its own width: the sliced image 50 high (378-428 from the bottom), the image filled a
    // quarter turn 60 high (310-370), the outlined text 80 high (222-302) and the hidden mask 20
    // high (194-214), with the clear colour in the gaps and below the mask. The sliced image
    // (over a 32 x 32 sprite) keeps its yellow frame 8 pixels wide, its purple centre reaching 14
    // pixels in from every corner; the filled image, swept clockwise from the bottom, shows its
    // bottom left quarter only; the orange "I" of the text stands in the middle of its rect with
    // the clear colour at the rect's left edge; the mask shows its larger lime raw image (36 high
    // round the mask's middle row, from 10 pixels left of the mask's centre to 90 right of it)
    // only where the two meet, and the clear colour where the raw image passes the mask's rect
    // and where the mask's graphic alone would be.
    struct Expected
    {
        const char* where;
        int x, y;
        uint8_t rgb[3];
        int alpha = 255; // -1: not checked (the canvas blends the target's alpha as its colour)
    };
    const int right = width - 1, top = height - 1, midX = width / 2, midY = height / 2;
    const Vector3f unlitCube = camera.WorldToScreenPoint(Vector3f(-1.126f, 1.126f, 0.0f));
    const Expected expected[] = { { "unlit cube", static_cast<int>(unlitCube.x), static_cast<int>(unlitCube.y), { 255, 0, 0 } },
                                  { "green panel's middle", midX - 281, midY - 180, { 0, 255, 0 } },
                                  { "green panel's lower left", midX - 314, midY - 196, { 0, 255, 0 } },
                                  { "green panel's upper right", midX - 249, midY - 165, { 0, 255, 0 } },
                                  { "the glyph's quad centre", midX - 296, midY - 83, { 255, 0, 0 } },
                                  { "faded panel's middle", midX - 203, midY - 180, { 160, 192, 223 }, -1 },
                                  { "faded panel's lower left", midX - 236, midY - 196, { 160, 192, 223 }, -1 },
                                  { "faded panel's upper right", midX - 171, midY - 165, { 160, 192, 223 }, -1 },
                                  { "beside the faded panel", midX - 165, midY - 180, { 64, 128, 191 } },
                                  { "image's middle", midX - 280, midY + 162, { 128, 0, 128 } },
                                  { "image's frame, lower left", midX - 310, midY + 140, { 255, 255, 0 } },
                                  { "image's frame, upper right", midX - 251, midY + 185, { 255, 255, 0 } },
                                  { "image's frame, upper left", midX - 310, midY + 185, { 255, 255, 0 } },
                                  { "image's centre near its lower left", midX - 298, midY + 152, { 128, 0, 128 } },
                                  { "image's centre near its upper right", midX - 263, midY + 173, { 128, 0, 128 } },
                                  { "text's glyph", midX - 280, midY + 21, { 255, 128, 0 } },
                                  { "filled image's bottom left quarter", midX - 288, midY + 92, { 255, 128, 128 } },
                                  { "filled image's top left quarter", midX - 288, midY + 107, { 64, 128, 191 } },
                                  { "filled image's top right quarter", midX - 272, midY + 107, { 64, 128, 191 } },
                                  { "filled image's bottom right quarter", midX - 272, midY + 92, { 64, 128, 191 } },
                                  { "text's rect's left edge", midX - 310, midY + 21, { 64, 128, 191 } },
                                  { "layout's gap below the sliced image", midX - 280, midY + 133, { 64, 128, 191 } },
                                  { "layout's gap below the filled image", midX - 280, midY + 65, { 64, 128, 191 } },
                                  { "layout's gap below the text", midX - 280, midY - 23, { 64, 128, 191 } },
                                  { "layout below the mask", midX - 280, midY - 49, { 64, 128, 191 } },
                                  { "masked raw image's middle", midX - 269, midY - 37, { 191, 255, 64 } },
                                  { "masked raw image's upper left in the mask", midX - 288, midY - 29, { 191, 255, 64 } },
                                  { "masked raw image's lower right in the mask", midX - 251, midY - 44, { 191, 255, 64 } },
                                  { "masked raw image past the mask's right edge", midX - 246, midY - 37, { 64, 128, 191 } },
                                  { "masked raw image past the mask's top edge", midX - 269, midY - 24, { 64, 128, 191 } },
                                  { "masked raw image past the mask's bottom edge", midX - 269, midY - 49, { 64, 128, 191 } },
                                  { "hidden mask's upper left", midX - 310, midY - 29, { 64, 128, 191 } },
                                  { "hidden mask's lower left", midX - 310, midY - 44, { 64, 128, 191 } },
                                  { "falling cube at rest", static_cast<int>(resting.x), static_cast<int>(resting.y), { 0, 255, 0 } },
                                  { "falling cube's start", static_cast<int>(start.x), static_cast<int>(start.y), { 64, 128, 191 } },
                                  { "held cube", static_cast<int>(heldPixel.x), static_cast<int>(heldPixel.y), { 255, 255, 0 } },
                                  { "free cube's start", static_cast<int>(freePixel.x), static_cast<int>(freePixel.y), { 64, 128, 191 } },
                                  { "trail's middle", static_cast<int>(trailPixel.x), static_cast<int>(trailPixel.y), { 0, 255, 255 } },
                                  { "flare", static_cast<int>(flarePixel.x), static_cast<int>(flarePixel.y), { 255, 128, 255 } },
                                  { "halo", static_cast<int>(haloPixel.x), static_cast<int>(haloPixel.y), { 64, 255, 191 } },
                                  { "plane in the cube's shadow", static_cast<int>(shadowPixel.x), static_cast<int>(shadowPixel.y), { 0, 0, 0 } },
                                  { "sunlit plane", static_cast<int>(sunlitPixel.x), static_cast<int>(sunlitPixel.y), { 189, 189, 189 } },
                                  { "realtime-GI quad", static_cast<int>(giPixel.x), static_cast<int>(giPixel.y), { 163, 41, 10 } },
                                  { "terrain", static_cast<int>(terrainPixel.x), static_cast<int>(terrainPixel.y), { 0, 160, 0 } },
                                  { "bottom left", 0, 0, { 64, 128, 191 } },
                                  { "bottom right", right, 0, { 64, 128, 191 } },
                                  { "top left", 0, top, { 64, 128, 191 } },
                                  { "top right", right, top, { 64, 128, 191 } } };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.where);
        ASSERT_TRUE(e.x >= 0 && e.x <= right && e.y >= 0 && e.y <= top) << e.x << ", " << e.y;
        const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(e.x, e.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], e.rgb[c], 2) << "channel " << c;
        if (e.alpha >= 0)
        {
            EXPECT_EQ(pixel[3], e.alpha);
        }
    }

    // The grove's trees, its ground not drawn: the mesh tree 13 units away shows its material's
    // (255, 128, 0) unlit at its centre; the one 42 units away, past the billboard distance of 20
    // and its 5-unit cross-fade, is a billboard cut from the trees' imposter atlas, within 8.
    const struct
    {
        const char* where;
        Vector3f centre;
        int tolerance;
    } trees[] = { { "mesh tree", Vector3f(-6.736f, 5.1f, 7.0f), 2 }, { "billboard tree", Vector3f(-8.468f, 9.623f, 37.0f), 8 } };
    for (const auto& tree : trees)
    {
        SCOPED_TRACE(tree.where);
        const Vector3f at = camera.WorldToScreenPoint(tree.centre);
        ASSERT_TRUE(at.x >= 0 && at.x < width && at.y >= 0 && at.y < height);
        const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(static_cast<int>(at.x), static_cast<int>(at.y));
        const uint8_t orange[3] = { 255, 128, 0 };
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], orange[c], tree.tolerance) << "channel " << c;
    }
    // The ground's grass, upright quads of the solid (255, 0, 255) texture over x -1.55 to -1.3
    // and z 1.5-1.75, covers at least half of the pixels of that rectangle's projection.
    {
        const Vector3f nearLeft = camera.WorldToScreenPoint(Vector3f(-1.55f, -2.5f, 1.5f));
        const Vector3f nearRight = camera.WorldToScreenPoint(Vector3f(-1.3f, -2.5f, 1.5f));
        const Vector3f farLeft = camera.WorldToScreenPoint(Vector3f(-1.55f, -2.5f, 1.75f));
        const Vector3f farRight = camera.WorldToScreenPoint(Vector3f(-1.3f, -2.5f, 1.75f));
        int inside = 0, grass = 0;
        for (int y = std::max(0, static_cast<int>(std::ceil(nearLeft.y))); y <= static_cast<int>(farLeft.y) && y < height; ++y)
        {
            const float t = (static_cast<float>(y) - nearLeft.y) / (farLeft.y - nearLeft.y);
            const float left = nearLeft.x + (farLeft.x - nearLeft.x) * t, rightEdge = nearRight.x + (farRight.x - nearRight.x) * t;
            for (int x = std::max(0, static_cast<int>(std::ceil(left))); x <= static_cast<int>(rightEdge) && x < width; ++x)
            {
                const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(x, y);
                ++inside;
                grass += std::abs(pixel[0] - 255) <= 2 && pixel[1] <= 2 && std::abs(pixel[2] - 255) <= 2;
            }
        }
        EXPECT_GT(inside, 200);
        EXPECT_GE(grass * 2, inside) << grass << " of " << inside << " pixels show the grass";
    }

    // The video quad's player plays its clip (a WebM region of the shared resource file) into the
    // quad's texture, decoded on the decode threads and converted by the decode shader: the clip's
    // colour (0.75, 0.25, 0.5) shows at the quad's centre, within 6 after YCbCr and VP8.
    {
        dynamic_array<Object*> players(kMemTempAlloc);
        Object::FindObjectsOfType(video::VideoPlayer::GetTypeStatic(), players);
        ASSERT_EQ(players.size(), 1u);
        const video::VideoPlayer& player = *static_cast<video::VideoPlayer*>(players[0]);
        ASSERT_NE(player.GetClip(), nullptr);
        EXPECT_EQ(player.GetClip()->GetFormat(), 4);
        EXPECT_EQ(player.GetRenderMode(), video::kIntoMaterialProperty);
        EXPECT_TRUE(player.IsPrepared());
        const Vector3f videoPixel = camera.WorldToScreenPoint(Vector3f(-2.129f, -0.938f, 0.0f));
        const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(static_cast<int>(videoPixel.x), static_cast<int>(videoPixel.y));
        const int rose[3] = { 191, 64, 128 };
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], rose[c], 6) << "video quad, channel " << c;
    }

    // The game's screens where the window check reads them (its rows from the top): by now the
    // panel stage's own tap has opened its panel in the lower left; the sign-in screen is not up.
    const float clearColour[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
    auto expectScreens = [&](float seconds) {
        std::string why;
        const gamescreenpoints::Screens screens = gamescreenpoints::OfPlayerContent(width, height, seconds, clearColour, &why);
        ASSERT_TRUE(why.empty()) << why;
        ASSERT_FALSE(screens.points.empty());
        for (const gamescreenpoints::Point& p : screens.points)
        {
            SCOPED_TRACE(p.where);
            ASSERT_TRUE(p.x >= 0 && p.x <= right && p.y >= 0 && p.y <= top) << p.x << ", " << p.y;
            const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(p.x, top - p.y);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixel[c], p.rgb[c], 2) << "channel " << c << " at " << p.x << ", " << p.y << " from the top";
        }
    };
    expectScreens(frames / 60.0f);
    {
        const ContentPanelState panel = GetContentPanelState();
        EXPECT_EQ(panel.messages.size(), 1u) << "the stage's tap reached the receiver once";
        EXPECT_EQ(panel.panelState, 3) << "the panel is open";
        EXPECT_FALSE(GetContentSignInState().started) << "the sign-in screen comes later";
    }

    // The group drove its children's rects at run time, whatever width and place their lines
    // wrote: in screen pixels (the overlay's units, rows from the bottom) each is stacked where
    // the checks above read it. The text's glyph quad (the generator's first quad; "I" is
    // symmetric and the text middle-centred) has its centre on the text colour.
    {
        struct Child
        {
            const char* name;
            float left, bottom, width, height;
        };
        const Child children[] = { { "Framed Panel", 8.0f, 378.0f, 64.0f, 50.0f },
                                   { "Quarter Fill", 8.0f, 310.0f, 64.0f, 60.0f },
                                   { "Orange Letter", 8.0f, 222.0f, 64.0f, 80.0f },
                                   { "Window", 8.0f, 194.0f, 64.0f, 20.0f } };
        using namespace headlessplayerclicks;
        namespace ui = OrvexEngine::UI;
        // Lower left corner in screen pixels: the rect's pivot in the world plus the rect's corner.
        auto placed = [](const char* name, OrvexEngine::Rect& rect) -> OrvexEngine::Vector3 {
            ScriptRef<OrvexEngine::GameObject> object = FindSceneObject(name);
            ScriptRef<OrvexEngine::RectTransform> transform;
            if (object.Get() != nullptr)
                transform = object->GetComponent<OrvexEngine::RectTransform>();
            if (transform.Get() == nullptr)
                return OrvexEngine::Vector3(-1.0f, -1.0f, 0.0f);
            rect = transform->get_rect();
            return transform->get_position();
        };
        for (const Child& child : children)
        {
            SCOPED_TRACE(child.name);
            OrvexEngine::Rect local;
            const OrvexEngine::Vector3 pivot = placed(child.name, local);
            EXPECT_NEAR(pivot.x + local.m_XMin, child.left, 1e-3f);
            EXPECT_NEAR(pivot.y + local.m_YMin, child.bottom, 1e-3f);
            EXPECT_NEAR(local.m_Width, child.width, 1e-3f);
            EXPECT_NEAR(local.m_Height, child.height, 1e-3f);
        }
        ScriptRef<OrvexEngine::GameObject> letter = FindSceneObject("Orange Letter");
        ASSERT_NE(letter.Get(), nullptr);
        ScriptRef<ui::Text> text = letter->GetComponent<ui::Text>();
        ASSERT_NE(text.Get(), nullptr);
        ScriptRef<ScriptList> verts = text->get_cachedTextGenerator()->get_vertices();
        ASSERT_GE(verts->m_Size, 4);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (size_t i = 0; i < 4; ++i)
        {
            const OrvexEngine::UIVertex& v = OrvexEngine::ValueListAt<OrvexEngine::UIVertex>(verts.Get(), i);
            minX = std::min(minX, v.position.x);
            maxX = std::max(maxX, v.position.x);
            minY = std::min(minY, v.position.y);
            maxY = std::max(maxY, v.position.y);
        }
        // A real glyph's quad (the overlay draws a pixel per unit), inside the text's rect.
        EXPECT_GT(maxX - minX, 4.0f);
        EXPECT_GT(maxY - minY, 30.0f);
        OrvexEngine::Rect letterRect;
        const OrvexEngine::Vector3 pivot = placed("Orange Letter", letterRect);
        const int glyphX = static_cast<int>(std::floor(pivot.x + (minX + maxX) / 2.0f));
        const int glyphY = static_cast<int>(std::floor(pivot.y + (minY + maxY) / 2.0f));
        ASSERT_TRUE(glyphX >= 8 && glyphX < 72 && glyphY >= 222 && glyphY < 302) << glyphX << ", " << glyphY;
        const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(glyphX, glyphY);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], (c == 0 ? 255 : c == 1 ? 128 : 0), 2) << "the glyph quad's centre, channel " << c;
    }

    // The text's black outline: around the glyph every pixel is a blend of the clear colour, the
    // text colour and the outline colour (the glyph's edges are anti-aliased over the outline's),
    // and both the text colour and (nearly all) the outline colour show.
    {
        const float clear[3] = { 64, 128, 191 }, text[3] = { 255, 128, 0 };
        // p = a·clear + b·text + (1 − a − b)·black, by least squares over the three channels.
        auto weights = [&](const uint8_t* p, float& a, float& b) {
            float cc = 0, ct = 0, tt = 0, pc = 0, pt = 0;
            for (int c = 0; c < 3; ++c)
            {
                cc += clear[c] * clear[c];
                ct += clear[c] * text[c];
                tt += text[c] * text[c];
                pc += float(p[c]) * clear[c];
                pt += float(p[c]) * text[c];
            }
            const float det = cc * tt - ct * ct;
            a = (pc * tt - pt * ct) / det;
            b = (pt * cc - pc * ct) / det;
        };
        int textPixels = 0, outlinePixels = 0, strays = 0;
        for (int y = midY - 17; y < midY + 61; ++y)
            for (int x = midX - 311; x < midX - 249; ++x)
            {
                const uint8_t* p = headlessplayer::GetDisplay().Pixel(x, y);
                float a = 0, b = 0;
                weights(p, a, b);
                bool blend = a >= -0.02f && b >= -0.02f && a + b <= 1.02f;
                for (int c = 0; c < 3 && blend; ++c)
                    blend = std::fabs(float(p[c]) - (a * clear[c] + b * text[c])) <= 3.0f;
                strays += !blend;
                textPixels += std::abs(p[0] - 255) <= 2 && std::abs(p[1] - 128) <= 2 && p[2] <= 2;
                outlinePixels += blend && a + b <= 0.1f;
            }
        EXPECT_EQ(strays, 0);
        EXPECT_GT(textPixels, 0);
        EXPECT_GT(outlinePixels, 0);
    }

    // A finger on the filled image's drawn quarter where the group put it (x 32, 92 rows above the
    // middle: an eighth of its size left of and below its centre): with an event system, its
    // input module and a graphic raycaster on the canvas, the press finds the image through the
    // canvas's graphics and the release clicks it, once, in the release frame.
    {
        using namespace headlessplayerclicks;
        namespace ui = OrvexEngine::UI;
        ScriptRef<OrvexEngine::GameObject> overlay = FindSceneObject("Overlay"), filled = FindSceneObject("Quarter Fill");
        ASSERT_NE(overlay.Get(), nullptr);
        ASSERT_NE(filled.Get(), nullptr);
        ASSERT_NE(overlay->AddComponent<ui::GraphicRaycaster>().Get(), nullptr);
        ScriptRef<OrvexEngine::GameObject> events = OrvexEngine::GameObject::New(OrvexEngine::MakeString("EventSystem").Get());
        ASSERT_NE(events->AddComponent<es::EventSystem>().Get(), nullptr);
        ScriptRef<es::StandaloneInputModule> module = events->AddComponent<es::StandaloneInputModule>();
        ASSERT_NE(module.Get(), nullptr);
        module->set_forceModuleActive(true);
        ASSERT_NE(filled->AddComponent(ScriptClassGetTypeObject(ClickCounterClass())).Get(), nullptr);
        s_ClickFrames.clear();
        // The shell's script-side input calls, as the Player program installs them.
        InstallPlatformInputServices(ShellInputFunctions());
        auto frame = [&] {
            ++s_Frame;
            s_PlayerClock += 1.0 / 60.0;
            headlessplayer::Frame();
        };
        frame();
        frame();
        TouchAt(static_cast<float>(midX - 288), static_cast<float>(midY + 92), kTouchBegan);
        frame();
        frame();
        EXPECT_TRUE(s_ClickFrames.empty()) << console.Text();
        TouchAt(static_cast<float>(midX - 288), static_cast<float>(midY + 92), kTouchEnded);
        frame();
        const int release = s_Frame;
        frame();
        ASSERT_EQ(s_ClickFrames.size(), 1u) << console.Text();
        EXPECT_EQ(s_ClickFrames[0], release);
    }

    // Three seconds in the sign-in screen comes up in the lower right, its centre where its content
    // line puts it (116 pixels right of the screen's, 86 below): after 210 frames its fields,
    // toggles and button show where the window check reads them, at the rects the stage reports.
    while (s_PlayerClock < 1.0 + 210.0 / 60.0 - 1e-6)
    {
        s_PlayerClock += 1.0 / 60.0;
        headlessplayer::Frame();
    }
    {
        const ContentSignInState signIn = GetContentSignInState();
        ASSERT_TRUE(signIn.started) << console.Text();
        const float centreX = 116.0f, centreY = -86.0f;
        EXPECT_NEAR(signIn.viewport.y + signIn.viewport.height, height / 2.0f + centreY + kContentSignInViewSize[1] / 2, 1.0f) << "the view's top";
        EXPECT_NEAR(signIn.name.rect.x + signIn.name.rect.width / 2,
                    (width - kContentSignInViewSize[0]) / 2.0f + centreX + (kContentSignInViewSize[0] - 17.0f) / 2, 0.5f)
            << "the controls are centred in the viewport beside the scroll bar";
        EXPECT_TRUE(signIn.toggles[0].on);
        EXPECT_FALSE(signIn.toggles[1].on);
    }
    expectScreens(3.5f);
    EXPECT_FALSE(log.Contains("MissingMethodException")) << console.Text();

    // A quit request (the input manager's two flags, as the script call sets them) ends the
    // run once the frame that saw it is done: the objects hear "OnApplicationQuit", the engine
    // cleans up and the shell's quit runs.
    ASSERT_NE(GetInputManagerIfExists(), nullptr);
    GetInputManagerIfExists()->RequestQuit();
    const int32_t countedBeforeQuit = GetContentFramesCounted();
    headlessplayer::Frame();
    EXPECT_EQ(GetContentFramesCounted(), countedBeforeQuit + 1) << "the frame that saw the quit request ran";
    EXPECT_EQ(headlessplayer::QuitCalls(), 1);
    EXPECT_FALSE(IsRuntimeInitialized());
    EXPECT_EQ(GetGameManager(kBuildSettingsSlot), nullptr);
    SetElapsedSecondsFunction(nullptr);
    SetPlatformInputServices(PlatformInputServices());
}

// The end of an in-process run gives the process back as the launch found it, so that a later
// test of the same program meets none of the player's settings or objects: the game manager
// table (the player's quality level, anti-aliasing 4 among it, would have the next test's cameras
// draw into multisampled targets), no game object of the run's scene, no default canvas material
// over the player's shader, and the built-in resources and textures only where they were before.
TEST(HeadlessPlayerRunEnd, TheRunsEndLeavesTheProcessAsTheLaunchFoundIt)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build("camera \"Main Camera\" clear=solid background=0,0,1,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                 "canvas UI mode=overlay\n"
                                 "image Bar parent=UI rect=-20,-20,40,40 colour=1,0,0,1\n",
                                 &error))
            << error;
    }
    std::vector<Object*> managers(kGameManagerCount);
    for (int32_t slot = 0; slot < kGameManagerCount; ++slot)
        managers[slot] = GetGameManager(slot);
    std::vector<int32_t> objects;
    CollectSceneGameObjectIDs(objects);
    const bool resources = GetBuiltinResources().AcceptsAll();
    const bool textures = GetWhiteTexture() != nullptr;

    SetElapsedSecondsFunction(&PlayerClock);
    headlessplayer::Launch(bundle.Path());
    for (int frame = 0; frame < 2; ++frame)
    {
        s_PlayerClock += 1.0 / 60.0;
        headlessplayer::Frame();
    }
    // What the run put into the process while it lasts.
    ASSERT_NE(GetQualitySettingsIfExists(), nullptr);
    EXPECT_GT(GetQualitySettingsIfExists()->GetCurrent().antiAliasing, 1);
    std::vector<int32_t> during;
    CollectSceneGameObjectIDs(during);
    EXPECT_GT(during.size(), objects.size());
    ASSERT_NE(UI::GetDefaultCanvasMaterial(), nullptr);
    const int32_t canvasMaterial = UI::GetDefaultCanvasMaterial()->GetInstanceID();
    EXPECT_TRUE(GetBuiltinResources().AcceptsAll());
    EXPECT_NE(GetWhiteTexture(), nullptr);

    headlessplayer::EndRun();
    SetElapsedSecondsFunction(nullptr);
    EXPECT_FALSE(IsGfxDeviceCreated());
    for (int32_t slot = 0; slot < kGameManagerCount; ++slot)
    {
        SCOPED_TRACE(GetGameManagerClassName(slot));
        EXPECT_EQ(GetGameManager(slot), managers[slot]);
    }
    std::vector<int32_t> after;
    CollectSceneGameObjectIDs(after);
    EXPECT_EQ(after, objects);
    EXPECT_EQ(Object::IDToPointer(canvasMaterial), nullptr);
    EXPECT_EQ(GetBuiltinResources().AcceptsAll(), resources);
    EXPECT_EQ(GetWhiteTexture() != nullptr, textures);
}
