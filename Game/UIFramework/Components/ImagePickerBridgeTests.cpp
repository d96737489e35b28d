// The image picker bridge: the fallback's answer, the folder picker's answer delivered through
// the native send-message queue to the bridge object, its callback lists, and the rotator.
#include "Game/UIFramework/Components/ImagePickerBridge.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/ImagePicker/ImagePicker.h"
#include "Runtime/Bindings/NativeMessageDelivery.h"
#include "Runtime/Core/NativeSendMessage.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/ImageFileLoading.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "ScriptApi/Core/Transform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace imagepickerbridgetests
{
using namespace gametest;
namespace lit = GameLiterals::UIFramework;
namespace fs = std::filesystem;

// The shell's two entries as the shell registers them (the shell is above the game's tests).
void TestPicker(const char* title, const char* outputName, int32_t maxSize)
{
    // The three literals name the scene object and its two methods that receive the answer, so the
    // object made in MakeBridge has to carry exactly this name.
    imagepicker::ShowPicker({ lit::kPickerBridgeObject, lit::kPickerPickedMethod, lit::kPickerFailedMethod }, title, outputName, maxSize);
}

int32_t TestPickerAvailable()
{
    return imagepicker::IsPickerAvailable() ? 1 : 0;
}

// Sets up the message route for each test and records what the bridge's callbacks hear in calls,
// in the order heard. A test chooses its folders first and calls MakeBridge afterwards, because
// the bridge settles on its picker while it is constructed.
struct BridgeFixture
{
    GameScope scope;
    Game::ImagePickerBridge* bridge = nullptr;
    std::vector<std::string> calls;

    BridgeFixture()
    {
        // Both entries have to be in the table before a bridge exists; one added later would not
        // change the picker already chosen.
        RegisterInternalCall(lit::kPickerCall, reinterpret_cast<const void*>(&TestPicker));
        RegisterInternalCall(lit::kPickerAvailableCall, reinterpret_cast<const void*>(&TestPickerAvailable));
        InstallNativeMessageDelivery();
    }
    // The delivery and the picker's folders belong to the process, not to the fixture, so they are
    // set again here for the tests that follow. This body runs before the scope member is
    // destroyed.
    ~BridgeFixture()
    {
        SetNativeMessageDelivery(NativeMessageDelivery());
        imagepicker::SetPickerFolder("");
        imagepicker::SetPickerOutputDirectory("");
    }

    void MakeBridge()
    {
        ::GameObject* go = nullptr;
        bridge = scope.AddScript<Game::ImagePickerBridge>(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ImagePickerBridge"), true, &go);
        go->SetName(lit::kPickerBridgeObject);
        // Only the addresses of these two statics matter: together with the fixture as target they
        // tell the callbacks apart.
        static const char first = 0, second = 0;
        bridge->picked.Add({ this, &first, [this](const std::string& path) { calls.push_back("first picked " + path); } });
        bridge->picked.Add({ this, &second, [this](const std::string& path) { calls.push_back("second picked " + path); } });
        bridge->failed.Add({ this, &first, [this](const std::string& message) { calls.push_back("failed " + message); } });
    }
};
} // namespace imagepickerbridgetests

using namespace imagepickerbridgetests;

// The fallback answers inside Show itself, so the failure is already recorded without any delivery
// of queued messages.
TEST(ImagePickerBridge, WithoutAPictureFolderTheFallbackAnswersWithItsFailure)
{
    BridgeFixture f;
    f.MakeBridge();
    EXPECT_NE(dynamic_cast<Game::FallbackImagePicker*>(f.bridge->picker.get()), nullptr);
    f.bridge->Show("Choose", "picked.png", 1024);
    EXPECT_EQ(f.calls, std::vector<std::string>{ std::string("failed ") + lit::kPickerFallbackMessage });
}

TEST(ImagePickerBridge, TheFolderPickersAnswerReachesEveryPickedCallbackInOrderAtTheNextDelivery)
{
    BridgeFixture f;
    // One folder a process: two test processes side by side must not empty each other's.
    const fs::path root = fs::temp_directory_path() / ("orvex-bridge-picker-" + std::to_string(getpid()));
    // A process id can come round again, so a folder left by an earlier run is emptied first.
    fs::remove_all(root);
    fs::create_directories(root);
    // At 64 by 32 the source is larger than the maximum size of 16 asked for below.
    Image picture(64, 32, kTexFormatRGBA32);
    picture.ClearImage(ColorRGBA32(10, 200, 30, 255));
    ASSERT_TRUE(EncodeImageToPNGFile(picture.pixels, 64, 32, picture.rowBytes, kTexFormatRGBA32, core::string((root / "p.png").string().c_str())));
    imagepicker::SetPickerFolder(root.string());
    imagepicker::SetPickerOutputDirectory(root.string());
    f.MakeBridge();
    ASSERT_NE(dynamic_cast<Game::NativeImagePicker*>(f.bridge->picker.get()), nullptr);

    f.bridge->Show("Choose", "picked.png", 16);
    EXPECT_TRUE(f.calls.empty()) << "the native answer waits for the queue's delivery";
    DeliverNativeSendMessages();
    const std::string path = (root / "picked.png").string();
    EXPECT_EQ(f.calls, (std::vector<std::string>{ "first picked " + path, "second picked " + path }));
    EXPECT_TRUE(fs::exists(path));

    // A failure goes to the failure method; a removed callback hears nothing more.
    f.calls.clear();
    static const char second = 0;
    f.bridge->picked.Remove(&f, &second);
    // This name leads out of the output directory, and the picker answers it with a failure
    // instead of a path.
    f.bridge->Show("Choose", "../outside.png", 16);
    DeliverNativeSendMessages();
    ASSERT_EQ(f.calls.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the message's wording open.
    EXPECT_EQ(f.calls[0].rfind("failed ", 0), 0u);
    fs::remove_all(root);
}

// Each thread uses its own target, so its 100 removals always find one of its own 200 entries and
// 100 remain. Eight threads leave 800; a change lost between two threads would show in the count.
TEST(ImagePickerBridge, CallbackListsTakeChangesFromManyThreadsAndRemoveTheLastMatch)
{
    Game::PickCallbackList list;
    static const char keys[8] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&list, t] {
            for (int i = 0; i < 200; ++i)
                list.Add({ &keys[t], &keys[0], nullptr });
            for (int i = 0; i < 100; ++i)
                list.Remove(&keys[t], &keys[0]);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(list.Count(), 8u * 100u);

    Game::PickCallbackList order;
    std::string heard;
    order.Add({ &keys[1], &keys[0], [&](const std::string&) { heard += "a"; } });
    order.Add({ &keys[2], &keys[0], [&](const std::string&) { heard += "b"; } });
    order.Add({ &keys[1], &keys[0], [&](const std::string&) { heard += "c"; } });
    // Targets 1, 2, 1 were added as a, b, c; removing target 1 takes c and leaves a before b.
    order.Remove(&keys[1], &keys[0]);
    order.Invoke("x");
    EXPECT_EQ(heard, "ab") << "the last of the two matches goes";
}

TEST(ConstantRotator, TurnsAQuarterTurnPerSecondAboutItsOwnUpAxis)
{
    GameScope scope;
    auto* rotator = scope.AddScript<Game::ConstantRotator>(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ConstantRotator"));
    rotator->x = 0.0f;
    rotator->y = 90.0f;
    rotator->z = 0.0f;
    rotator->get_transform()->set_localEulerAngles(OrvexEngine::Vector3(90.0f, 0.0f, 0.0f)); // tipped: world up is not its own
    const OrvexEngine::Vector3 upBefore = rotator->get_transform()->get_up();
    // 50 frames of 0.02 seconds make one second, hence 90 degrees at the rate set above.
    scope.Frames(50, 0.02);
    const OrvexEngine::Vector3 upAfter = rotator->get_transform()->get_up();
    // A turn about the object's own up axis leaves that axis where it was; a turn about world up
    // would swing it away.
    EXPECT_NEAR(upAfter.x, upBefore.x, 1e-3f);
    EXPECT_NEAR(upAfter.y, upBefore.y, 1e-3f);
    EXPECT_NEAR(upAfter.z, upBefore.z, 1e-3f);
    // Its forward axis has turned by 90 degrees about that up axis.
    const OrvexEngine::Vector3 forward = rotator->get_transform()->get_forward();
    // Tipping about x leaves the right axis on world x, and a quarter turn brings forward onto
    // that line. The absolute value accepts either direction along it.
    const OrvexEngine::Vector3 right0 = OrvexEngine::Vector3(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(std::fabs(forward.x * right0.x + forward.y * right0.y + forward.z * right0.z), 1.0f, 2e-2f);
}
