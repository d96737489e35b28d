// The fifth room's avatars against a web service on 127.0.0.1: the pictures of the players the
// table knows when it opens and of the players who take a seat later reach their seats, a failed
// download leaves the seat's picture, and the local player's seat shows the header's picture.
#include "Game/Rooms/Room5/RoomController5.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Testing/AvatarPicture.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/NetworkFrames.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace roomcontroller5avatartests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace S = GameLiterals::Services;

// The web service's path of a player's avatar (the query with the time is not part of it).
std::string AvatarPath(const std::string& name)
{
    const std::string address = SessionManager::AvatarUrlFor(name, 0);
    const std::string path = address.substr(address.find("/avatars/"));
    return path.substr(0, path.find('?'));
}
// The avatar id the server names for the player: the path's last part.
std::string AvatarId(const std::string& name) { return AvatarPath(name).substr(std::string("/avatars/").size()); }

// A six-seat table, each seat with its avatar image; the registry holds the local player
// "alice" (seat 2), "bob" (seat 4) and "carl", whose number is no seat of the table, each other
// player with the avatar id the server gave. The
// controller starts when Start() is called, so the test scripts the pictures first.
struct AvatarFixture : webpaneltest::WebPanelFixture
{
    const std::string imageBase = SessionManager::avatarImageBase;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    RoomController5* table = nullptr;

    AvatarFixture()
    {
        SessionManager::avatarImageBase = service->BaseUrl() + "/avatars/";
        registry->SetLocalPlayer("alice", "");
        registry->GetLocalPlayer()->Number = 2;
        for (const auto& [name, number] : { std::pair{ "bob", 4 }, std::pair{ "carl", 9 } })
        {
            auto player = std::make_shared<PlayerInfo>(name);
            player->SetNumber(number);
            player->SetText1(AvatarId(name));
            registry->AddPlayer(player);
        }
        table = scope.AddScript<RoomController5>(gametest::GameClass("RoomController5"), false);
        for (int i = 0; i < 6; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(gametest::GameClass("SeatView"));
            seat->avatar = scope.MakeObject("Avatar")->AddComponent<ui::RawImage>();
            table->seats.emplace_back(seat);
        }
    }
    ~AvatarFixture()
    {
        table->StopAllCoroutines();
        SessionManager::avatarImageBase = imageBase;
        registry->GetLocalPlayer()->Number = -1;
        registry->GetPlayers().clear();
    }

    void Start()
    {
        table->get_gameObject()->SetActive(true);
        scope.Frame(0.02);
    }
    api::Texture* Picture(int seat) const { return table->seats[size_t(seat)]->avatar->get_texture().Get(); }
    // A seat taken by the player, with the avatar id the web service's path for the name ends in.
    void SeatTaken(int32_t number, const std::string& name)
    {
        const std::string id = AvatarId(name);
        auto reply = std::make_shared<LegacyJsonObject>();
        const std::string json = R"({"_cmd":"SeatTaken","seat":)" + std::to_string(number) + R"(,"amount":500,"name":")" + name +
                                 R"(","avatar":")" + id + R"("})";
        reply->document.Parse(json.c_str());
        table->HandleExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    }
};

TEST(RoomController5Avatars, TheOpeningFetchesThePicturesOfTheOtherPlayersAtTheTable)
{
    AvatarFixture f;
    f.service->ScriptNext(AvatarPath("alice"), gametest::AvatarAnswer());
    f.service->ScriptNext(AvatarPath("bob"), gametest::AvatarAnswer());
    f.Start();
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return static_cast<bool>(f.Picture(4)); }));
    EXPECT_EQ(f.Picture(4)->get_width(), 2);
    EXPECT_EQ(f.service->RequestCount(AvatarPath("carl")), 0u) << "number 9 is no seat of this table";
    EXPECT_EQ(f.service->RequestCount(AvatarPath("alice")), 0u) << "the entering player is not seated";
    EXPECT_EQ(f.registry->GetLocalPlayer()->Number, -1);
    for (int seat : { 0, 1, 2, 3, 5 })
        EXPECT_FALSE(f.Picture(seat)) << seat;
}

TEST(RoomController5Avatars, AnotherPlayersTakenSeatFetchesTheirPicture)
{
    AvatarFixture f;
    f.Start(); // bob gets no picture: the service answers 404 for him
    // The opening's request reaches the service before the counts below are taken.
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return f.service->RequestCount(AvatarPath("bob")) >= 1; }));
    f.service->ScriptNext(AvatarPath("dora"), gametest::AvatarAnswer());
    f.SeatTaken(4, "dora");
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return static_cast<bool>(f.Picture(3)); }));
    EXPECT_EQ(f.service->RequestCount(AvatarPath("dora")), 1u);
    EXPECT_EQ(f.Picture(3)->get_width(), 2);

    // A failed download leaves the picture the seat shows.
    api::Texture* shown = f.Picture(3);
    f.service->ScriptNextError(AvatarPath("dora"), 404);
    f.SeatTaken(4, "dora");
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return f.service->RequestCount(AvatarPath("dora")) == 2u; }));
    webrequesttest::FramesSettled(10, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(f.Picture(3), shown);
}

TEST(RoomController5Avatars, TheLocalPlayersSeatShowsTheHeadersPictureWithoutADownload)
{
    AvatarFixture f;
    f.Start();
    ScriptRef<ui::RawImage> header = f.scope.MakeObject("Header Avatar")->AddComponent<ui::RawImage>();
    ScriptRef<api::Texture2D> picture = api::Texture2D::New(3, 3);
    header->set_texture(picture.Get());
    ScriptRef<ui::RawImage> before = UIManager::GetInstance()->avatarImage;
    UIManager::GetInstance()->avatarImage = header;
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return f.service->RequestCount(AvatarPath("bob")) >= 1; }));
    f.SeatTaken(6, "alice");
    webrequesttest::FramesSettled(10, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(f.Picture(5), picture.Get());
    EXPECT_EQ(f.service->RequestCount(AvatarPath("alice")), 0u);
    UIManager::GetInstance()->avatarImage = before;
}
} // namespace roomcontroller5avatartests
