// The home screen's web forms and its avatar screen on the game road: the menu panel's buttons
// open the two forms and the account panel the avatar screen; the player taps and types, and what
// each screen sends reaches the local web service (127.0.0.1, port 0) as the screen builds it; the
// service's answer shows in the game's pop-up or on the header. Each screen is checked against
// its reference image (Content/Reference/) and every snapshot's texts and layout pass the roads'
// checks.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Game/Home/HomeAvatarScene.h"
#include "Game/Home/HomeFormsScene.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SharedScreensLiterals.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace homeformstests
{
namespace road = gamescreenstests;

// The home screen's gear at the top right opens the menu panel (640 x 480 from the top left).
constexpr const char* kMenuTap = "567,29";

// The game pop-up's lone button, from the canvas's centre.
constexpr float kPopupButton[2] = { 0.0f, -60.0f };

// A tap on a menu panel's open button.
std::string OpenTap(float x, const char* moment) { return road::TapAt(x, Game::kHomeMenuFrameY + Game::kHomeFormsOpenY, moment); }

// A tap on a control of a form's window (centred on the canvas).
std::string WindowTap(const float (&at)[2], const char* moment) { return road::TapAt(at[0], at[1], moment); }

// The request form's open list of choices lies below the choice: its first row's centre that far
// below the choice's, each next row one step further.
constexpr float kChoiceRowFirst = 29.0f;
constexpr float kChoiceRowStep = 20.0f;
std::string ChoiceRowTap(int row, const char* moment)
{
    const float* choice = Game::kHomeRequestChoice;
    return road::TapAt(choice[0], choice[1] - kChoiceRowFirst - kChoiceRowStep * float(row), moment);
}

// The last text a snapshot showed at the path, or "".
std::string LastText(const std::vector<road::Snapshot>& shots, const std::string& path)
{
    std::string shown;
    for (const road::Snapshot& snapshot : shots)
        if (const std::string text = snapshot.Text(path); !text.empty())
            shown = text;
    return shown;
}

// Whether any snapshot shows the text anywhere.
bool AnyShows(const std::vector<road::Snapshot>& shots, const std::string& text)
{
    for (const road::Snapshot& snapshot : shots)
        for (const auto& [path, shown] : snapshot.texts)
            if (shown == text)
                return true;
    return false;
}

// The service's requests whose path starts with the prefix.
std::vector<gamewebservice::WebRequest> RequestsTo(const std::vector<gamewebservice::WebRequest>& requests, const std::string& prefix)
{
    std::vector<gamewebservice::WebRequest> found;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(found), [&](const gamewebservice::WebRequest& r) { return r.path.rfind(prefix, 0) == 0; });
    return found;
}

// The home screen's Account button (the first of its bottom row, 640 x 480 from the top left) and
// the account panel's frame centre on the canvas (y up).
constexpr const char* kAccountTap = "96,428";
constexpr float kAccountFrameY = -10.0f;

// A tap on the avatar screen's choice (from 0), laid out three across from the first.
std::string AvatarChoiceTap(int choice, const char* moment)
{
    const float step[2] = { 300.0f * Game::kHomeAvatarScale, 210.0f * Game::kHomeAvatarScale };
    const float* first = Game::kHomeAvatarFirstChoice;
    return road::TapAt(first[0] + step[0] * float(choice % Game::kHomeAvatarColumns), kAccountFrameY + first[1] - step[1] * float(choice / Game::kHomeAvatarColumns),
                       moment);
}

std::string SnapshotFolder(const char* name)
{
    const std::string folder = road::OutputFolder() + "/" + name + "-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    return folder;
}
} // namespace homeformstests

// The request form from the menu panel: it opens with the service's choices in its list (the
// first one shown, upper-cased) and the second is chosen from the open list; the typed amount
// loses its group separator and the reference goes as typed, all in the one signed-in submission; the service's answer shows in the pop-up
// and the form hides, back to the menu, the header's balance asked for again.
TEST(HomeForms, TheMenuPanelsRequestFormSendsTheChoiceTheAmountAndTheReference)
{
    namespace forms = homeformstests;
    namespace road = gamescreenstests;
    namespace S = GameLiterals::SharedScreens;
    ASSERT_TRUE(access((road::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const std::string snapshots = forms::SnapshotFolder("request-form");
    const std::string user = road::FreshUserFolder("request-form");
    const std::vector<std::string> extra = { "-user-folder", user, "--snapshot-every", "2", snapshots,
                                             "--tap", std::string(forms::kMenuTap) + "@Home+26",
                                             "--tap", forms::OpenTap(Game::kHomeRequestOpenX, "@Home+32"),
                                             "--hold", "SILVER@Home+36",
                                             "--tap", forms::WindowTap(Game::kHomeRequestChoice, "@Home+41"),
                                             "--tap", forms::ChoiceRowTap(1, "@Home+45"),
                                             "--tap", forms::WindowTap(Game::kHomeRequestAmount, "@Home+50"),
                                             "--type", "1,250@Home+52",
                                             "--tap", forms::WindowTap(Game::kHomeRequestReference, "@Home+56"),
                                             "--type", "R-17@Home+58",
                                             "--tap", forms::WindowTap(Game::kHomeRequestSend, "@Home+62") };
    std::vector<gamewebservice::WebRequest> requests;
    const road::RoadRun run = road::RunRoad(road::RoadContent(), 160, { "@Home+30", "@Home+40", "@Home+44", "@Home+78" }, extra, &requests);
    if (!run.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(run.run.status, 0) << run.run.output;
    ASSERT_EQ(run.shots.size(), 4u) << run.run.output;
    const imagecheck::Image &menu = run.shots[0], &open = run.shots[1], &listed = run.shots[2], &sent = run.shots[3];
    const float* window = Game::kHomeRequestWindow;
    EXPECT_GT(road::RegionChange(menu, open, 0.0f, 0.0f, window[0], window[1]), 10.0) << "the form did not open over the menu";
    const float* choice = Game::kHomeRequestChoice;
    EXPECT_GT(road::RegionChange(open, listed, choice[0], choice[1] - forms::kChoiceRowFirst - forms::kChoiceRowStep, 240.0f, 56.0f), 10.0)
        << "the choice did not open its list";
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(open, "RequestForm", road::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;
    EXPECT_GT(road::RegionChange(open, sent, 0.0f, 0.0f, window[0], window[1]), 10.0) << "the form stayed after the answer";

    const std::string api = GameLiterals::Services::kWebRequestPath;
    EXPECT_EQ(forms::RequestsTo(requests, api + S::kFormOptionsPath).size(), 1u) << "the choices are asked for once, when the form first opens";
    const std::string submitPath = std::string(S::kFormQueryChoice).substr(0, std::string(S::kFormQueryChoice).find('?'));
    const std::vector<gamewebservice::WebRequest> submitted = forms::RequestsTo(requests, api + submitPath);
    ASSERT_EQ(submitted.size(), 1u) << run.run.output;
    EXPECT_EQ(submitted[0].Value("choice"), "GOLD");
    EXPECT_EQ(submitted[0].Value("amount"), "1250");
    EXPECT_EQ(submitted[0].Value("reference"), "R-17");
    EXPECT_FALSE(submitted[0].Header(GameLiterals::Services::kSessionHeaderName).empty()) << "the submission is not signed in";

    const std::vector<road::Snapshot> shots = road::ReadSnapshots(snapshots);
    road::ExpectTextsUncrowded(shots);
    road::ExpectSoundTexts(shots);
    road::ExpectLayoutInPlace(shots);
    EXPECT_TRUE(forms::AnyShows(shots, "Request for GOLD received.")) << "the service's answer did not show";
    EXPECT_EQ(forms::LastText(shots, std::string("/Home Canvas/") + Game::kHomeRequestFormName + "/Window/Choice/Label"), "GOLD");
    std::filesystem::remove_all(snapshots);
    std::filesystem::remove_all(user);
}

// The code form from the menu panel: the code is kept in capitals as it is typed, the code and
// the account go in the signed-in request's address (account first) and the service's answer
// shows in the pop-up; an empty account is refused before any request. The form's close takes it
// down.
TEST(HomeForms, TheMenuPanelsCodeFormSendsTheCodeInCapitalsForTheAccount)
{
    namespace forms = homeformstests;
    namespace road = gamescreenstests;
    namespace C = GameLiterals::CodeForm;
    ASSERT_TRUE(access((road::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const std::string snapshots = forms::SnapshotFolder("code-form");
    const std::string user = road::FreshUserFolder("code-form");
    const std::vector<std::string> extra = { "-user-folder", user, "--snapshot-every", "2", snapshots,
                                             "--tap", std::string(forms::kMenuTap) + "@Home+26",
                                             "--tap", forms::OpenTap(Game::kHomeCodeOpenX, "@Home+32"),
                                             "--tap", forms::WindowTap(Game::kHomeCodeCode, "@Home+40"),
                                             "--type", "spring25@Home+42",
                                             "--tap", forms::WindowTap(Game::kHomeCodeSend, "@Home+46"),
                                             "--tap", road::TapAt(forms::kPopupButton[0], forms::kPopupButton[1], "@Home+52"),
                                             "--tap", forms::WindowTap(Game::kHomeCodeAccount, "@Home+56"),
                                             "--type", "1001@Home+58",
                                             "--tap", forms::WindowTap(Game::kHomeCodeSend, "@Home+62"),
                                             "--tap", forms::WindowTap(Game::kHomeCodeClose, "@Home+80") };
    std::vector<gamewebservice::WebRequest> requests;
    const road::RoadRun run = road::RunRoad(road::RoadContent(), 170, { "@Home+38", "@Home+90" }, extra, &requests);
    if (!run.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(run.run.status, 0) << run.run.output;
    ASSERT_EQ(run.shots.size(), 2u) << run.run.output;
    const imagecheck::Image &open = run.shots[0], &closed = run.shots[1];
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(open, "CodeForm", road::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;
    const float* window = Game::kHomeCodeWindow;
    EXPECT_GT(road::RegionChange(open, closed, 0.0f, 0.0f, window[0], window[1]), 10.0) << "close did not take the form down";

    const std::string api = GameLiterals::Services::kWebRequestPath;
    const std::vector<gamewebservice::WebRequest> sent = forms::RequestsTo(requests, api + C::kFormPathPart1);
    ASSERT_EQ(sent.size(), 1u) << "one request, after the account was typed\n" << run.run.output;
    EXPECT_EQ(sent[0].path, api + C::kFormPathPart1 + "1001" + C::kFormPathPart2 + "SPRING25");
    EXPECT_FALSE(sent[0].Header(GameLiterals::Services::kSessionHeaderName).empty()) << "the request is not signed in";

    const std::vector<road::Snapshot> shots = road::ReadSnapshots(snapshots);
    road::ExpectTextsUncrowded(shots);
    road::ExpectSoundTexts(shots);
    road::ExpectLayoutInPlace(shots);
    EXPECT_TRUE(forms::AnyShows(shots, C::kFormMissingSecond)) << "the empty account was not refused";
    EXPECT_TRUE(forms::AnyShows(shots, "Code accepted.")) << "the service's answer did not show";
    EXPECT_EQ(forms::LastText(shots, std::string("/Home Canvas/") + Game::kHomeCodeFormName + "/Window/Code/Text"), "SPRING25");
    std::filesystem::remove_all(snapshots);
    std::filesystem::remove_all(user);
}

// The avatar screen under the account panel's first tab: the Account button opens it with the
// content's six ready-made avatars, their pictures loaded from the streaming-assets folder; a tap
// selects the third and the confirm sends its id in the choice request; the service's acceptance
// puts the chosen picture in the preview (and on the header's avatar, which the home screen keeps
// hidden). The preview starts as the header's avatar, a part of the content's atlas. The screen's
// own close then closes it and leaves the account panel open at its tabs.
TEST(HomeForms, TheAccountPanelsAvatarScreenSendsTheChosenAvatarAndThePreviewShowsIt)
{
    namespace forms = homeformstests;
    namespace road = gamescreenstests;
    namespace A = GameLiterals::AvatarScreenTexts;
    ASSERT_TRUE(access((road::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const std::string snapshots = forms::SnapshotFolder("avatar-screen");
    const std::string user = road::FreshUserFolder("avatar-screen");
    const std::vector<std::string> extra = { "-user-folder", user, "--snapshot-every", "2", snapshots,
                                             "--tap", std::string(forms::kAccountTap) + "@Home+26",
                                             "--tap", forms::AvatarChoiceTap(2, "@Home+40"),
                                             "--tap", road::TapAt(Game::kHomeAvatarConfirm[0], forms::kAccountFrameY + Game::kHomeAvatarConfirm[1], "@Home+44"),
                                             "--tap", road::TapAt(Game::kHomeAvatarClose[0], forms::kAccountFrameY + Game::kHomeAvatarClose[1], "@Home+64") };
    std::vector<gamewebservice::WebRequest> requests;
    const road::RoadRun run = road::RunRoad(road::RoadContent(), 150, { "@Home+36", "@Home+60", "@Home+72" }, extra, &requests);
    if (!run.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(run.run.status, 0) << run.run.output;
    ASSERT_EQ(run.shots.size(), 3u) << run.run.output;
    const imagecheck::Image &open = run.shots[0], &chosen = run.shots[1], &closed = run.shots[2];
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(open, "AvatarScreen", road::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;

    const std::string api = GameLiterals::Services::kWebRequestPath;
    const std::vector<gamewebservice::WebRequest> sent = forms::RequestsTo(requests, api + A::kChoosePath);
    ASSERT_EQ(sent.size(), 1u) << run.run.output;
    EXPECT_EQ(sent[0].path, api + A::kChoosePath + "ANN");
    EXPECT_EQ(sent[0].Value(A::kAvatarField), "3") << "the selected choice is the third";
    EXPECT_NE(run.run.output.find(std::string(A::kAnswerLog) + "0#" + A::kChosenMarker), std::string::npos) << "the service did not accept the choice";
    // The third choice took the selected look, and the preview its picture; the other choices
    // stayed as they were.
    const float step[2] = { 300.0f * Game::kHomeAvatarScale, 210.0f * Game::kHomeAvatarScale };
    const float* first = Game::kHomeAvatarFirstChoice;
    const float rowY = forms::kAccountFrameY + first[1];
    EXPECT_GT(road::RegionChange(open, chosen, first[0] + 2.0f * step[0], rowY, step[0], step[1]), 10.0) << "the third choice does not look selected";
    EXPECT_LT(road::RegionChange(open, chosen, first[0], rowY, step[0], step[1]), 2.0) << "the first choice changed";
    const float* preview = Game::kHomeAvatarPreview;
    EXPECT_GT(road::RegionChange(open, chosen, preview[0], forms::kAccountFrameY + preview[1], 80.0f, 80.0f), 10.0) << "the preview did not change";
    // Closed: the choices and the preview are gone, the account panel's frame and tabs stay.
    EXPECT_GT(road::RegionChange(chosen, closed, first[0] + step[0], rowY, step[0], step[1]), 10.0) << "the choices still show after the close";
    EXPECT_GT(road::RegionChange(chosen, closed, preview[0], forms::kAccountFrameY + preview[1], 80.0f, 80.0f), 10.0) << "the preview still shows after the close";

    const std::vector<road::Snapshot> shots = road::ReadSnapshots(snapshots);
    road::ExpectTextsUncrowded(shots);
    ASSERT_FALSE(shots.empty());
    const std::string frame = "/Home Canvas/Panel2/Frame";
    const std::string caption = frame + "/AvatarPanel/Root/PreviewCaption";
    bool shownBeforeClose = false;
    for (const road::Snapshot& snapshot : shots)
        shownBeforeClose = shownBeforeClose || !snapshot.Text(caption).empty();
    EXPECT_TRUE(shownBeforeClose) << "the avatar screen's caption never showed";
    // The run's last snapshot that holds texts (the very last frame may have written none).
    const auto last = std::find_if(shots.rbegin(), shots.rend(), [](const road::Snapshot& snapshot) { return !snapshot.texts.empty(); });
    ASSERT_NE(last, shots.rend());
    EXPECT_EQ(last->Text(caption), "") << "the avatar screen did not close";
    EXPECT_NE(last->Text(frame + "/Title"), "") << "the account panel closed with the avatar screen";
    road::ExpectSoundTexts(shots);
    road::ExpectLayoutInPlace(shots);
    std::filesystem::remove_all(snapshots);
    std::filesystem::remove_all(user);
}

// The avatar screen's photo: the pick takes the first picture of the photo picker's folder into
// the preview, and the upload sends it as a PNG file in a multipart post; the service's
// acceptance leaves no pop-up.
TEST(HomeForms, TheAvatarScreensPhotoIsPickedIntoThePreviewAndUploaded)
{
    namespace forms = homeformstests;
    namespace road = gamescreenstests;
    namespace A = GameLiterals::AvatarScreenTexts;
    ASSERT_TRUE(access((road::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const std::string snapshots = forms::SnapshotFolder("avatar-photo");
    const std::string user = road::FreshUserFolder("avatar-photo");
    // The picker's folder holds one of the content's pictures, as a photo library would.
    const std::string pictures = user + "/Pictures";
    std::filesystem::create_directories(pictures);
    std::filesystem::copy_file(road::RoadContent() + "/Raw/Avatars/5.png", pictures + "/photo.png");
    const float y = forms::kAccountFrameY;
    const std::vector<std::string> extra = { "-user-folder", user, "--picture-folder", pictures, "--snapshot-every", "2", snapshots,
                                             "--tap", std::string(forms::kAccountTap) + "@Home+26",
                                             "--tap", road::TapAt(Game::kHomeAvatarPickPhoto[0], y + Game::kHomeAvatarPickPhoto[1], "@Home+40"),
                                             "--tap", road::TapAt(Game::kHomeAvatarUploadPhoto[0], y + Game::kHomeAvatarUploadPhoto[1], "@Home+50") };
    std::vector<gamewebservice::WebRequest> requests;
    const road::RoadRun run = road::RunRoad(road::RoadContent(), 150, { "@Home+36", "@Home+48" }, extra, &requests);
    if (!run.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(run.run.status, 0) << run.run.output;
    ASSERT_EQ(run.shots.size(), 2u) << run.run.output;
    const float* preview = Game::kHomeAvatarPreview;
    EXPECT_GT(road::RegionChange(run.shots[0], run.shots[1], preview[0], y + preview[1], 80.0f, 80.0f), 10.0) << "the picked photo is not in the preview";

    const std::string api = GameLiterals::Services::kWebRequestPath;
    const std::vector<gamewebservice::WebRequest> sent = forms::RequestsTo(requests, api + A::kUploadPath);
    ASSERT_EQ(sent.size(), 1u) << run.run.output;
    EXPECT_EQ(sent[0].path, api + A::kUploadPath + "ANN");
    EXPECT_NE(sent[0].Header("Content-Type").find("multipart/form-data"), std::string::npos);
    EXPECT_NE(sent[0].body.find("\x89PNG"), std::string::npos) << "the photo is not sent as a PNG";
    EXPECT_NE(run.run.output.find(std::string(A::kAnswerLog) + "0#" + A::kUploadedMarker), std::string::npos) << "the service did not accept the photo";

    const std::vector<road::Snapshot> shots = road::ReadSnapshots(snapshots);
    road::ExpectTextsUncrowded(shots);
    road::ExpectSoundTexts(shots);
    road::ExpectLayoutInPlace(shots);
    EXPECT_FALSE(forms::AnyShows(shots, A::kUploadRefusedMessage));
    std::filesystem::remove_all(snapshots);
    std::filesystem::remove_all(user);
}
