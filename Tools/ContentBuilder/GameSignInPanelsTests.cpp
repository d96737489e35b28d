// The sign-in scene's own panels on the game road, against the local web service (127.0.0.1,
// port 0): an account whose sign-in answer asks for the panel step meets the required value's
// panel over the sign-in screen, and the value typed and sent there reaches the service and leads
// on to the home scene; a version answer that names a login page opens that page in the scene's
// web login panel, which clears the fields the opened address filled, so nothing signs in by
// itself.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/SignIn/SignInPanelsScene.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace signinpanelsroad
{
namespace road = gamescreenstests;
namespace S = GameLiterals::SignIn;

// A tap on a control of a sign-in dialog's window (centred on the canvas).
std::string WindowTap(const float (&at)[2], const char* moment) { return road::TapAt(at[0], at[1], moment); }

size_t CountTo(const std::vector<gamewebservice::WebRequest>& requests, const std::string& path)
{
    size_t count = 0;
    for (const gamewebservice::WebRequest& request : requests)
        count += request.path == path;
    return count;
}
} // namespace signinpanelsroad

// The panel step: once the sign-in answer is in, the required value's panel shows over the sign-in
// screen (its title and one of its two fields, in the mode the sign-in drew) with the sign-in's
// loading overlay gone; the value typed into its field and sent goes to the service under the
// account's name, and the accepted value moves on to the home scene.
TEST(SignInPanelsRoad, AnAccountAskingForThePanelStepSendsItsValueAndGoesOn)
{
    namespace road = gamescreenstests;
    namespace S = GameLiterals::SignIn;
    ASSERT_TRUE(access((road::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const std::string user = road::FreshUserFolder("sign-in-panel");
    const std::string snapshots = road::OutputFolder() + "/sign-in-panel-" + std::to_string(::getpid());
    std::filesystem::remove_all(snapshots);
    std::filesystem::create_directories(snapshots);
    const std::string window = std::string("/Interface/") + Game::kRequiredValueDialogName + "/Root/Window/";
    const std::vector<std::string> extra = { "-user-folder", user, "--snapshot-every", "2", snapshots,
                                             "--hold", window + "Title@Start+24",
                                             "--tap", signinpanelsroad::WindowTap(Game::kSignInDialogField, "@Start+26"),
                                             "--type", "123456@Start+28",
                                             "--tap", signinpanelsroad::WindowTap(Game::kSignInDialogSubmit, "@Start+32") };
    std::vector<gamewebservice::WebRequest> requests;
    const road::RoadRun run = road::RunRoad(road::RoadContent(), 90, { "@Home+2" }, extra, &requests, {}, {}, [](gamewebservice::GameWebService& service) {
        service.WithState([](gamewebservice::ServiceState& state) { state.accounts.Find("ANN")->values["status"] = S::kPanelStatus; });
    });
    const std::vector<road::Snapshot> shots = road::ReadSnapshots(snapshots);
    road::ExpectTextsUncrowded(shots);
    std::filesystem::remove_all(snapshots);
    std::filesystem::remove_all(user);
    if (!run.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(run.run.status, 0) << run.run.output;
    EXPECT_EQ(run.shots.size(), 1u) << "the home scene was not reached\n" << run.run.output;
    bool typedShown = false;
    for (const road::Snapshot& shot : shots)
        if (shot.Text(window + "Title") == "One more step")
        {
            const bool typed = shot.Text(window + "TextValue/Text") + shot.Text(window + "NumberValue/Text") == "123456";
            typedShown |= typed;
            // Until the value is typed the panel waits on its own: the sign-in's overlay is gone.
            // Once the value is sent the panel's own request shows the overlay over it until the
            // service answers, as many frames as that takes (a loaded machine: more than two), so
            // those frames tell nothing of the sign-in's overlay.
            if (!typed)
            {
                EXPECT_TRUE(shot.Text(road::kLoadingLabel).empty()) << "the sign-in's overlay over the panel, frame " << shot.frame;
            }
        }
    EXPECT_TRUE(typedShown) << "the panel's field never showed what was typed";
    const std::string path = std::string(GameLiterals::Services::kWebRequestPath) + S::kRequiredValuePath;
    ASSERT_EQ(signinpanelsroad::CountTo(requests, path), 1u) << run.run.output;
    for (const gamewebservice::WebRequest& request : requests)
        if (request.path == path)
        {
            EXPECT_EQ(request.Value(S::kNameField), "ANN");
            EXPECT_NE(request.Value(S::kValueField).find("123"), std::string::npos) << request.Value(S::kValueField);
        }
    road::ExpectSoundTexts(shots);
}

// A version answer naming a login page: the scene's web login panel loads the page from the
// service, and the opened address's credentials it cleared sign nobody in.
TEST(SignInPanelsRoad, AVersionAnswerNamingALoginPageOpensItInsteadOfSigningIn)
{
    namespace road = gamescreenstests;
    namespace S = GameLiterals::SignIn;
    ASSERT_TRUE(access((road::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const std::string user = road::FreshUserFolder("sign-in-page");
    std::vector<gamewebservice::WebRequest> requests;
    const road::RoadRun run = road::RunRoad(road::RoadContent(), 50, {}, { "-user-folder", user }, &requests, {}, {}, [](gamewebservice::GameWebService& service) {
        service.AddPath("/weblogin.html", [](const gamewebservice::WebRequest&, gamewebservice::ServiceState&) {
            return gamewebservice::WebAnswer::Text("<html>sign in</html>");
        });
        const std::string page = service.BaseUrl() + "/weblogin.html";
        service.WithState([&](gamewebservice::ServiceState& state) { state.options.pageText = page; });
    });
    std::filesystem::remove_all(user);
    ASSERT_EQ(run.run.status, 0) << run.run.output;
    EXPECT_EQ(signinpanelsroad::CountTo(requests, "/weblogin.html"), 1u) << run.run.output;
    std::string signIn = S::kAccountPathFormat;
    signIn.replace(signIn.find("{0}"), 3, S::kSignInAction);
    EXPECT_EQ(signinpanelsroad::CountTo(requests, GameLiterals::Services::kWebRequestPath + signIn), 0u) << run.run.output;
}
