// The picked-image loader end to end: the folder picker writes the picked PNG into the player's
// temporary cache folder, its answer reaches the loader through the bridge, and the engine's
// legacy request reads the file over the shell's real connection into the renderer's texture; a
// failure answer and a file that is gone.
#include "Game/UIFramework/Components/ImagePickerBridge.h"

#include "Classes/Orvex/WWWConnection.h"
#include "Classes/OrvexAppController.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/ImagePicker/ImagePicker.h"
#include "Runtime/Bindings/NativeMessageDelivery.h"
#include "Runtime/Core/NativeSendMessage.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/ImageFileLoading.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/Testing/PlayerFoldersScope.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "ScriptApi/Rendering/Material.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace pickedimageloadertests
{
using namespace gametest;
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererClasses);

// Takes the place of the engine's picker call. It adds the object and method names to which the
// picker addresses its answer, so success and failure reach the bridge as messages.
void TestPicker(const char* title, const char* outputName, int32_t maxSize)
{
    imagepicker::ShowPicker({ lit::kPickerBridgeObject, lit::kPickerPickedMethod, lit::kPickerFailedMethod }, title, outputName, maxSize);
}

// The registered call returns an integer, so the bool becomes 1 or 0.
int32_t TestPickerAvailable()
{
    return imagepicker::IsPickerAvailable() ? 1 : 0;
}

struct LoaderFixture
{
    GameScope scope;
    webrequesttest::PlayerFoldersScope folders;
    webrequesttest::WebRequestModuleScope module;
    // Plain pointers to scripts added through the scope. The fixture does not own them, and they
    // are good only while the scope's objects live.
    Game::ImagePickerBridge* bridge = nullptr;
    Game::PickedImageLoader* loader = nullptr;
    ScriptRef<api::Renderer> renderer;

    LoaderFixture()
    {
        // The picker calls are registered before the bridge is added, because the bridge chooses
        // its picker early on.
        RegisterInternalCall(lit::kPickerCall, reinterpret_cast<const void*>(&TestPicker));
        RegisterInternalCall(lit::kPickerAvailableCall, reinterpret_cast<const void*>(&TestPickerAvailable));
        InstallNativeMessageDelivery();
        // The player's wiring: the shell's connection reads file addresses.
        InstallWebConnectionCalls();
        // Picked files are written to the player's temporary cache, one of the folders the loader
        // can read from. One failure case below points this elsewhere.
        imagepicker::SetPickerOutputDirectory(folders.TemporaryCache());

        ::GameObject* bridgeObject = nullptr;
        bridge = scope.AddScript<Game::ImagePickerBridge>(GameClass("ImagePickerBridge"), true, &bridgeObject);
        // The picker's answer finds its receiver by object name, so under another name the message
        // would not reach the bridge.
        bridgeObject->SetName(lit::kPickerBridgeObject);

        ::GameObject* shown = scope.Make("Shown");
        ::Renderer* native = static_cast<::Renderer*>(AddComponent(*shown, SpriteRenderer::GetTypeStatic()));
        // The renderer needs a material slot before SetMaterialID can fill index 0.
        native->SetMaterialCount(1);
        // A material with a main texture slot, as a textured material's shader gives it.
        ::Material* material = ::Material::CreateMaterial(nullptr, 0);
        material->GetSavedProperties().m_TexEnvs[FastPropertyName::IndexOf("_MainTex")] = OrvexTexEnv();
        native->SetMaterialID(material->GetInstanceID(), 0);
        renderer = ScriptRef<api::Renderer>(static_cast<api::Renderer*>(GetOrCreateScriptingWrapper(native)));

        ::GameObject* loaderObject = nullptr;
        loader = scope.AddScript<Game::PickedImageLoader>(GameClass("PickedImageLoader"), true, &loaderObject);
        // The bridge and renderer are set before the frame below, in which the loader starts and
        // may already use them.
        loader->bridge = ScriptRef<Game::ImagePickerBridge>(bridge);
        loader->targetRenderer = renderer;
        scope.Frame(0.02); // the loader starts
    }
    ~LoaderFixture()
    {
        // These functions are set for the whole process, so default-constructed ones replace them,
        // and the next test does not inherit this fixture's connection or message delivery.
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWWWTransportCallbacks(WWWTransportCallbacks());
        SetNativeMessageDelivery(NativeMessageDelivery());
        imagepicker::SetPickerFolder("");
        imagepicker::SetPickerOutputDirectory("");
    }

    // A picture the folder picker will pick.
    void OfferPicture(int32_t width, int32_t height)
    {
        const std::string source = folders.Root() + "/Pictures";
        // The folder has to exist before the PNG can be written into it.
        CreateDirectoryRecursive(core::string(source.c_str()));
        Image picture(width, height, kTexFormatRGBA32);
        picture.ClearImage(ColorRGBA32(10, 200, 30, 255));
        ASSERT_TRUE(EncodeImageToPNGFile(picture.pixels, width, height, picture.rowBytes, kTexFormatRGBA32, core::string((source + "/photo.png").c_str())));
        imagepicker::SetPickerFolder(source);
        bridge->picker = Game::CreateImagePicker(); // the bridge chose its picker before there was a folder
    }

    // Asks the renderer anew each time, so a texture set by the loader since the last call is
    // seen.
    ScriptRef<api::Texture> MainTexture() { return renderer->get_material()->get_mainTexture(); }
    // Frames, each after every read under way was delivered, with none left under way.
    void FramesUntilLoaded()
    {
        webrequesttest::FramesSettled(100, [&] { scope.Frame(0.02); });
    }
};
} // namespace pickedimageloadertests

using namespace pickedimageloadertests;

TEST(PickedImageLoader, ThePickedPictureBecomesTheRenderersMainTexture)
{
    LoaderFixture f;
    f.OfferPicture(64, 32);
    LogCapture logs;
    f.loader->OnChoose();
    // The picker's answer waits as a queued message; until it is delivered here, the bridge has
    // heard nothing and no read begins.
    DeliverNativeSendMessages();
    ScriptRef<api::Texture> texture;
    // Ends with the first frame that shows a texture. The limit of 400 frames of 0.02 seconds is 8
    // seconds of game time, so a load that never finishes fails instead of hanging.
    for (int i = 0; i < 400 && !texture; ++i)
    {
        // Lets the reads under way finish first, so the frame that follows can act on their
        // result.
        webrequesttest::PumpUntilSettled();
        f.scope.Frame(0.02);
        texture = f.MainTexture();
    }
    // Stops here when nothing was loaded, since the texture is used right below.
    ASSERT_TRUE(texture);
    // Width and height differ, so a picture loaded with its sides swapped would not pass.
    EXPECT_EQ(64, texture->get_width());
    EXPECT_EQ(32, texture->get_height());
    EXPECT_FALSE(logs.Contains(lit::kPickedImageLoadFailed));
}

TEST(PickedImageLoader, AFailureAnswerOrAFileThatIsGoneLeavesNoTexture)
{
    const struct Case
    {
        const char* name;
        bool offerPicture;
        bool removePickedFile;
        bool writeOutside; // the picker writes outside the player's folders
        bool logged;
    } cases[] = {
        // No picture folder: the fallback's failure answer, and nothing is loaded.
        { "failure answer", false, false, false, false },
        { "picked file gone before it is read", true, true, false, true },
        { "picked file outside the player's folders", true, false, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoaderFixture f;
        // A texture from before: the loader replaces it only when it loads something.
        ScriptRef<api::Texture2D> before = api::Texture2D::New(4, 4);
        // Set before anything is picked. It tells the two outcomes apart: untouched when no load
        // was tried, gone when one was tried and failed.
        f.renderer->get_material()->set_mainTexture(before.Get());
        if (c.offerPicture)
            f.OfferPicture(8, 8);
        if (c.writeOutside)
        {
            // Beside the player's folders and not within them, so the file is really written but
            // the loader cannot read it.
            const std::string elsewhere = f.folders.Root() + "/Elsewhere";
            CreateDirectoryRecursive(core::string(elsewhere.c_str()));
            imagepicker::SetPickerOutputDirectory(elsewhere);
        }
        LogCapture logs;
        if (c.removePickedFile)
        {
            // Picks directly instead of through OnChoose, so the test knows the file's path and
            // can delete the file before the bridge hears of it.
            const imagepicker::PickResult picked = imagepicker::PickImage(lit::kPickedImageFileName, lit::kPickedImageMaxSize);
            ASSERT_TRUE(picked.picked);
            ASSERT_EQ(0, std::remove(picked.text.c_str()));
            f.bridge->OnPicked(ScriptStringNew(picked.text.c_str()).Get());
        }
        else
        {
            f.loader->OnChoose();
            DeliverNativeSendMessages();
        }
        // Runs until no read is left under way, so a log line that is missing below is really
        // absent and not just late.
        f.FramesUntilLoaded();
        EXPECT_EQ(c.logged, logs.Contains(lit::kPickedImageLoadFailed));
        // A logged failure means a load was tried, which clears the main texture. The failure
        // answer starts no load, so the earlier texture has to be the very same object.
        if (c.logged)
            EXPECT_FALSE(f.MainTexture()) << "a picture that could not be read leaves no main texture";
        else
            EXPECT_EQ(f.MainTexture().Get(), static_cast<api::Texture*>(before.Get()));
    }
}

TEST(PickedImageLoader, APathBecomesAFileAddressThatNamesThatFileAlone)
{
    // Slashes and dots stay, while a space becomes %20. Left as they are, # would begin a
    // fragment, ? a query and % an escape, and the address would name another file; they become
    // %23, %3F and %25. A letter beyond ASCII is escaped byte by byte in UTF-8, so the two bytes
    // C3 A9 give %C3%A9.
    const struct Case
    {
        const char* path;
        const char* url;
    } cases[] = {
        { "/tmp/picked.png", "file:///tmp/picked.png" },
        { "/tmp/my photo.png", "file:///tmp/my%20photo.png" },
        { "/tmp/a#b?c%d.png", "file:///tmp/a%23b%3Fc%25d.png" },
        { "/tmp/\xC3\xA9t\xC3\xA9.png", "file:///tmp/%C3%A9t%C3%A9.png" },
    };
    // FileAddressOf is static and only builds a string, so no fixture is needed and the files need
    // not exist.
    for (const Case& c : cases)
        EXPECT_EQ(c.url, Game::PickedImageLoader::FileAddressOf(c.path)) << c.path;
}
