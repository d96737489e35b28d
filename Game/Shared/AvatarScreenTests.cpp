// The avatar screen: laying out the choices of its parameter, confirming a choice or a photo, and
// the web service's answers (against the local service on 127.0.0.1); the player's name, the
// session value and the credential reach the service intact whatever they hold, the photo's file
// name holds no path, and no log line holds the credential.
#include "Game/Shared/AvatarScreen.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Testing/AvatarPicture.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/ImagePickerBridge.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Tools/GameWebService/TableViewsAnswers.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace avatarscreentests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::AvatarScreenTexts;

// A screen wired to objects made in code and to the local service, with known name, session value
// and credential. No picker is attached, so asking for a photo sets the flag and opens nothing;
// tests hand pictures over through OnImagePicked or pickedTexture.
struct AvatarFixture : webpaneltest::WebPanelFixture
{
    Game::AvatarScreen* screen = nullptr;
    ScriptRef<api::GameObject> container;
    ScriptRef<api::GameObject> itemTemplate;
    ScriptRef<ui::RawImage> header;
    ScriptRef<api::Texture2D> headerPicture = api::Texture2D::New(2, 2);
    // These initialisers run after the base fixture is built and before the constructor's body, so
    // they catch the shared values before the body overwrites them. The destructor puts them back,
    // since the session and UI managers outlive the test.
    std::string savedCredential = session->GetLoginCredential();
    std::string savedSetting = session->GetSetting(lit::kSessionSetting);
    ScriptRef<ui::RawImage> savedHeader = Game::UIManager::GetInstance()->avatarImage;

    // The two answers are what the service is given for a choice and for an upload; tests pass
    // their own text to play a refusal or an odd reply.
    explicit AvatarFixture(std::string chooseAnswer = "", std::string uploadAnswer = "")
    {
        gamewebservice::AddAvatarAnswerPaths(*service, chooseAnswer, uploadAnswer);
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "ines";
        session->SetLoginCredential("cred-1");
        session->SetSetting(lit::kSessionSetting, "s1");
        header = scope.MakeObject("Header")->AddComponent<ui::RawImage>();
        header->set_texture(headerPicture.Get());
        Game::UIManager::GetInstance()->avatarImage = header;
        screen = scope.AddScript<Game::AvatarScreen>(Game::AvatarScreenClass());
        container = scope.MakeObject("Choices");
        itemTemplate = scope.MakeObject("Template");
        itemTemplate->get_transform()->set_localPosition(api::Vector3(-400.0f, 100.0f, 0.0f));
        // Item, image and toggle all sit on the template itself, because OnConfirmClicked looks
        // for the toggle and the item on the same child of the container.
        itemTemplate->AddComponent<Game::AvatarItem>()->image = itemTemplate->AddComponent<ui::RawImage>();
        itemTemplate->AddComponent<ui::Toggle>();
        // Copies start out inactive like their template, so an active copy shows that OnShow
        // reached the end of that entry.
        itemTemplate->SetActive(false);
        screen->itemContainer = container;
        screen->itemTemplate = itemTemplate;
        screen->previewImage = scope.MakeObject("Preview")->AddComponent<ui::RawImage>();
    }
    ~AvatarFixture()
    {
        session->SetLoginCredential(savedCredential);
        session->SetSetting(lit::kSessionSetting, savedSetting);
        Game::UIManager::GetInstance()->avatarImage = savedHeader;
    }
    // The temporary reference lives until the end of the full expression, so the string is held
    // for the whole OnShow call.
    void Open(const char* parameter) { screen->OnShow(parameter ? ScriptRef<ScriptObject>(ScriptStringNew(parameter).Get()).Get() : nullptr); }
    int32_t Count() { return container->get_transform()->get_childCount(); }
    ScriptRef<api::Transform> Item(int32_t i) { return container->get_transform()->GetChild(i); }
    std::string Picture(const char* name) const { return service->BaseUrl() + "/pictures/" + name; }
    std::vector<gamewebservice::WebRequest> Under(const char* path) const
    {
        std::vector<gamewebservice::WebRequest> out;
        for (const auto& request : service->Requests())
            if (request.path.find(Path(path)) == 0)
                out.push_back(request);
        return out;
    }
};

TEST(AvatarScreen, TheChoicesAreLaidOutAcrossThenDownAndNamedFromOne)
{
    struct Case
    {
        const char* name;
        const char* parameter;
        std::vector<api::Vector3> places; // of the listed choices, in order
    };
    // Places follow from the template at (-400, 100) with five columns by default: each column
    // adds 300 to x and each row takes 210 from y. The sixth entry has index 5, column 0 and row
    // 1, hence (-400, -110).
    const Case cases[] = {
        { "two entries and a trailing separator", "a,x#b,y#", { { -400, 100, 0 }, { -100, 100, 0 } } },
        { "seven entries: the sixth starts the next row", "1,p#2,p#3,p#4,p#5,p#6,p#7,p",
          { { -400, 100, 0 }, { -100, 100, 0 }, { 200, 100, 0 }, { 500, 100, 0 }, { 800, 100, 0 }, { -400, -110, 0 }, { -100, -110, 0 } } },
        { "blank", "   ", {} },
        { "empty", "", {} },
        { "none", nullptr, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AvatarFixture f;
        // One old choice is listed first, so the blank, empty and null cases prove that the
        // container was emptied and not merely left empty.
        f.Open("old,p#");
        ASSERT_EQ(f.Count(), 1);
        f.Open(c.parameter);
        ASSERT_EQ(f.Count(), int32_t(c.places.size())) << "the old choice is gone";
        for (size_t i = 0; i < c.places.size(); ++i)
        {
            SCOPED_TRACE(i);
            ScriptRef<api::Transform> item = f.Item(int32_t(i));
            EXPECT_EQ(gametest::Utf8(item->get_gameObject()->get_name()), std::to_string(i + 1));
            const api::Vector3 at = item->get_localPosition();
            EXPECT_FLOAT_EQ(at.x, c.places[i].x);
            EXPECT_FLOAT_EQ(at.y, c.places[i].y);
            EXPECT_TRUE(item->get_gameObject()->get_activeSelf());
        }
        EXPECT_EQ(f.screen->previewImage->get_texture().Get(), f.headerPicture.Get()) << "the header's avatar in the preview";
    }
}

TEST(AvatarScreen, AnEntryWithoutAPictureStopsTheListingThereAndOtherParametersAreRefused)
{
    AvatarFixture f;
    // The second entry has no comma and so a single part. Its copy is made and given its id before
    // the missing address raises the error, which leaves two children, and "c" is never reached.
    EXPECT_ANY_THROW(f.Open("a,x#broken#c,z"));
    ASSERT_EQ(f.Count(), 2);
    EXPECT_TRUE(f.Item(0)->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(f.Item(1)->get_gameObject()->get_activeSelf()) << "the entry's copy stays, not shown";
    EXPECT_EQ(f.Item(1)->GetComponent<Game::AvatarItem>()->avatarId, "broken");
    // A sprite is a script object but not a string, so the class check refuses it before any cast.
    EXPECT_ANY_THROW(f.screen->OnShow(api::NewScriptObject<api::Sprite>().Get()));
}

TEST(AvatarScreen, ConfirmAfterAskingForAPhotoWithNonePickedSendsNothingThenTheNextSendsTheChoiceOn)
{
    AvatarFixture f;
    f.service->AddPath("/pictures/b", [](const gamewebservice::WebRequest&, gamewebservice::ServiceState&) { return gametest::AvatarAnswer(); });
    f.Open(("a," + f.Picture("a") + "#b," + f.Picture("b")).c_str());
    // The choice must have its picture before it is confirmed, since the texture is read at the
    // click and compared with the header's at the end. The picture of "a" is not waited for.
    ASSERT_TRUE(f.RunUntil([&] { return f.Item(1)->GetComponent<ui::RawImage>()->get_texture().Get() != nullptr; })) << "b's picture downloads";
    f.Item(1)->GetComponent<ui::Toggle>()->set_isOn(true);
    f.screen->OnPickPhotoClicked();
    EXPECT_TRUE(f.screen->photoChosen);
    // The flag is set but there is no picture, so this confirm just clears the flag, although b's
    // toggle is on.
    f.screen->OnConfirmClicked();
    EXPECT_FALSE(f.screen->photoChosen);
    // Lets a request that was wrongly started reach the service before its absence is checked.
    f.Settle();
    EXPECT_TRUE(f.Under(lit::kChoosePath).empty());
    EXPECT_TRUE(f.Under(lit::kUploadPath).empty());

    // The flag is down now, so the same button walks the list and sends b.
    f.screen->OnConfirmClicked();
    ASSERT_TRUE(f.RunUntil([&] { return f.header->get_texture().Get() != f.headerPicture.Get(); }));
    const auto sent = f.Under(lit::kChoosePath);
    ASSERT_EQ(sent.size(), 1u) << "only the choice that is on";
    EXPECT_EQ(sent[0].Value(lit::kAvatarField), "b");
    ScriptRef<api::Texture> chosen = f.Item(1)->GetComponent<ui::RawImage>()->get_texture();
    EXPECT_EQ(f.header->get_texture().Get(), chosen.Get());
    EXPECT_EQ(f.screen->previewImage->get_texture().Get(), chosen.Get());
}

TEST(AvatarScreen, ARefusedChoiceLeavesThePreviewAndTheHeader)
{
    // The answer lacks the accepting marker, so SelectAvatar stops after Finish without touching
    // an image.
    AvatarFixture f("1#no#");
    f.Open("a,nowhere");
    f.Item(0)->GetComponent<ui::Toggle>()->set_isOn(true);
    // A refusal changes nothing else that can be waited for, so the overlay is raised by hand; its
    // disappearance shows that Finish has run.
    Game::UIManager::GetInstance()->ShowLoading(true, false);
    f.screen->OnConfirmClicked();
    ASSERT_TRUE(f.RunUntil([&] { return !Game::UIManager::GetInstance()->IsLoadingShown(); }));
    f.Settle();
    EXPECT_EQ(f.Under(lit::kChoosePath).size(), 1u);
    // The choice's own picture address leads nowhere, so an update made in error would replace the
    // header's picture and be seen here.
    EXPECT_EQ(f.header->get_texture().Get(), f.headerPicture.Get());
    EXPECT_EQ(f.screen->previewImage->get_texture().Get(), f.headerPicture.Get());
}

TEST(AvatarScreen, NameSessionValueAndCredentialArriveIntactAndTheCredentialIsNeverLogged)
{
    AvatarFixture f;
    // The name holds what could break an address: a climb, a query with a second "key", a fragment
    // mark, a space and a quote.
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "../ann?x=1&key=evil #\"";
    f.session->SetSetting(lit::kSessionSetting, "s 1&key=z");
    f.session->SetLoginCredential("se&cr=et");
    f.Open("a,nowhere");
    f.Item(0)->GetComponent<ui::Toggle>()->set_isOn(true);
    f.screen->OnConfirmClicked();
    // Set directly, without the picker, so photoChosen stays false: the confirm above went to the
    // list, and this button sends the photo. Both requests are then under way together.
    f.screen->pickedTexture = api::Texture2D::New(2, 2);
    f.screen->OnUploadPhotoClicked();
    ASSERT_TRUE(f.RunUntil([&] { return f.Under(lit::kChoosePath).size() == 1 && f.Under(lit::kUploadPath).size() == 1; }));
    f.Settle();
    for (const char* path : { lit::kChoosePath, lit::kUploadPath })
    {
        SCOPED_TRACE(path);
        const gamewebservice::WebRequest request = f.Under(path)[0];
        EXPECT_EQ(request.path, f.Path(path) + "../ann?x=1&key=evil #\"") << "the whole name is the path's last part";
        const auto query = request.QueryValues();
        EXPECT_EQ(query.at("session"), "s 1&key=z");
        EXPECT_EQ(query.at("key"), "se&cr=et");
        // Just the session value and the credential. An unencoded '&' in the name, the setting or
        // the credential would have added to this count or replaced "key".
        EXPECT_EQ(query.size(), 2u) << "nothing the values held became a parameter";
    }
    const std::string body = f.Under(lit::kUploadPath)[0].body;
    // The file name follows other rules than the address: the leading dots, the slash and the
    // quote are gone, while '?', '&', '=' and '#' stay.
    EXPECT_NE(body.find(std::string("filename=\"ann?x=1&key=evil #") + lit::kPhotoSuffix + "\""), std::string::npos) << body.substr(0, 400);
    for (const auto& entry : f.log.Entries())
    {
        EXPECT_EQ(entry.message.find("se&cr=et"), std::string::npos) << entry.message;
        // The encoded form is looked for too, since that is how the credential stands in the
        // request address.
        EXPECT_EQ(entry.message.find("se%26cr%3Det"), std::string::npos) << entry.message;
    }
    // Shows that the addresses were logged at all; otherwise the loop above could pass on an empty
    // log.
    EXPECT_TRUE(f.log.Contains(lit::kChooseLog));
    EXPECT_TRUE(f.log.Contains(lit::kUploadLog));
}

TEST(AvatarScreen, PhotoFileNamesHoldNoPath)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    // In "a\r\nContent-Type: x" the line break and the colon go but the space stays, so the name
    // remains on one line of the form's part header. ".." and "" have nothing left and take the
    // fallback.
    const Case cases[] = {
        { "ines", "ines" },        { "../../etc/passwd", "etcpasswd" }, { "C:\\Users\\x", "CUsersx" },
        { "..", "player" },        { "", "player" },                    { "a\r\nContent-Type: x", "aContent-Type x" },
        { "say \"hi\"", "say hi" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Game::AvatarScreen::PhotoFileName(c.name), std::string(c.expected) + lit::kPhotoSuffix);
    }
}

// A folder's pictures as the avatar list: the PNG files only, each name its id and its file
// address its picture, in the order of the names as numbers (2 before 10); nothing for a folder
// that is not there.
TEST(AvatarScreen, AFoldersPicturesMakeTheListInTheOrderOfTheirNames)
{
    // The process id keeps test runs that go on side by side out of each other's folder.
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("avatar-choices-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Written out of order so that the sorting is put to the test. "notes.txt" fails on its
    // extension and "a,b.png" on its comma, which would split the entry in the wrong place. The
    // contents do not matter, as no file is opened.
    for (const char* name : { "10.png", "2.png", "1.png", "notes.txt", "a,b.png" })
        std::ofstream(folder / name) << "x";
    const std::string list = Game::AvatarScreen::FolderChoices(folder.string());
    const std::string address = Game::PickedImageLoader::FileAddressOf(folder.string());
    // "10" follows "2" because shorter names sort first; a plain text comparison would give 1, 10,
    // 2.
    EXPECT_EQ(list, "1," + address + "/1.png#2," + address + "/2.png#10," + address + "/10.png#");
    std::filesystem::remove_all(folder);
    // The folder is gone by now, and the listing gives "" instead of throwing.
    EXPECT_EQ(Game::AvatarScreen::FolderChoices(folder.string()), "");
}

TEST(AvatarScreen, EachUploadAnswerIsShownAsItsMarkerSays)
{
    struct Case
    {
        const char* name;
        std::string answer;
        bool headerReplaced;
        std::vector<std::string> messages;
    };
    // The first two answers are told apart by their marker text, not by the number in front. The
    // third holds neither marker, so the player sees the whole answer, separators included.
    const Case cases[] = {
        { "accepted", std::string("0#") + lit::kUploadedMarker + "#", true, {} },
        { "refused", std::string("1#") + lit::kUploadRefusedMarker + "#", false, { lit::kUploadRefusedMessage } },
        { "anything else", "2#try later#", false, { "2#try later#" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AvatarFixture f("", c.answer);
        ScriptRef<api::Texture2D> photo = api::Texture2D::New(2, 2);
        // Stands in for the picker's result: it fills the preview and pickedTexture but leaves
        // photoChosen alone, which is why the flag is set by hand below.
        f.screen->OnImagePicked("/tmp/photo.png", photo.Get());
        EXPECT_EQ(f.screen->previewImage->get_texture().Get(), photo.Get());
        f.screen->photoChosen = true;
        f.screen->OnConfirmClicked();
        // An accepted photo shows no message and the other answers leave the header alone, so the
        // wait ends on whichever of the two comes.
        ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty() || f.header->get_texture().Get() == photo.Get(); }));
        f.Settle();
        EXPECT_EQ(f.Under(lit::kUploadPath).size(), 1u);
        EXPECT_EQ(f.header->get_texture().Get() == photo.Get(), c.headerReplaced);
        EXPECT_EQ(f.Messages(), c.messages);
    }
}
} // namespace avatarscreentests
