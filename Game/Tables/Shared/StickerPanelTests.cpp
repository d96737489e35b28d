// The sticker panel: the grid built once, a sticker without a picture left out, a tap raising
// the send-sticker event with the sticker's id through the hub and closing the panel at once,
// and the pictures of received stickers.
#include "Game/Tables/Shared/StickerPanel.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace stickerpaneltests
{
namespace api = OrvexEngine;

// Records each message as a name and id pair. The list is static, so the test can read it without
// holding the component, but it outlives the test and has to be cleared by hand.
struct SentSticker : Game::MessageReceiver
{
    static inline std::vector<std::pair<std::string, std::string>> sent;
    void ReceiveMessage(ScriptString* name, ScriptObject*, ScriptArray* args)
    {
        // Arguments of an unexpected shape are recorded with an empty id, so a malformed message
        // shows up as a failed comparison instead of a bad read.
        const std::string id = args != nullptr && ScriptArrayLength(args) == 1 ? ScriptStringToUtf8(static_cast<ScriptString*>(args->At<ScriptObject*>(0u))) : "";
        sent.emplace_back(ScriptStringToUtf8(name), id);
    }
};

ScriptClass* SentStickerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "StickerPanelSentSticker"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<SentSticker>(image, "", "StickerPanelSentSticker", Game::MessageReceiverClass());
    Game::AddMessageReceiverMembers<SentSticker, &SentSticker::ReceiveMessage>(klass);
    return klass;
}

TEST(StickerPanel, TheGridIsBuiltOnceAndATapSendsTheIdAndCloses)
{
    gametest::GameScope scope;
    GameKits::KillAllTweens();
    auto* hub = scope.AddScript<Game::MessageHub>(Game::MessageHubClass());
    // The receiver's class has to be registered before AddComponent can create one on the hub's
    // object.
    SentStickerClass();
    hub->get_gameObject()->AddComponent<SentSticker>();
    SentSticker::sent.clear();
    auto* panel = scope.AddScript<Game::StickerPanel>(Game::StickerPanelClass());
    ScriptRef<api::GameObject> grid = scope.MakeObject("Grid");
    // A tapped button finds its panel through its parents, so the grid has to hang under the
    // panel.
    grid->get_transform()->SetParent(panel->get_transform().Get(), false);
    panel->gridParent = grid->get_transform();
    ScriptRef<api::GameObject> item = scope.MakeObject("Item");
    item->AddComponent<api::UI::Image>();
    item->AddComponent<api::UI::Button>();
    // The template is inactive and has no StickerButton, so BuildGrid must both switch the clones
    // on and add the behaviour itself.
    item->SetActive(false);
    panel->itemTemplate = item->get_transform();
    ScriptRef<api::GameObject> wavePicture = scope.MakeObject("WavePicture");
    auto entry = [](const char* name, ScriptRef<api::Texture2D> texture, api::Object* picture) {
        Game::StickerEntry made;
        made.name = name;
        made.texture = texture;
        made.picture = ScriptRef<api::Object>(picture);
        return made;
    };
    // The entries differ in what they lack: "wave" has both texture and picture, "ghost" has
    // neither, and "smile" has a texture only. The texture alone decides who gets a button, so two
    // are expected.
    panel->stickers = { entry("wave", api::Texture2D::New(4, 4), wavePicture.Get()), entry("ghost", nullptr, nullptr), entry("smile", api::Texture2D::New(2, 2), nullptr) };

    panel->Show();
    // If the second opening built the grid again, the count below would be four.
    panel->Show();
    ASSERT_EQ(grid->get_transform()->get_childCount(), 2) << "built once, the sticker without a picture left out";
    EXPECT_TRUE(panel->get_gameObject()->get_activeSelf());
    ScriptRef<api::Transform> wave = grid->get_transform()->GetChild(0);
    EXPECT_EQ(gametest::Utf8(wave->get_gameObject()->get_name().Get()), "wave");
    // Invoking the click event runs the listener BuildGrid attached, so the whole path from button
    // to hub is exercised.
    wave->GetComponent<api::UI::Button>()->get_onClick()->Invoke();
    ASSERT_EQ(SentSticker::sent.size(), 1u);
    EXPECT_EQ(SentSticker::sent[0].first, GameLiterals::TablePresenterTexts::kTableEventSendSticker);
    EXPECT_EQ(SentSticker::sent[0].second, panel->StickerId("wave"));
    // Cuts after the first underscore, so "x_wave" leaves "wave"; this holds only while the set's
    // own id contains no underscore.
    EXPECT_EQ(SentSticker::sent[0].second.substr(SentSticker::sent[0].second.find('_') + 1), "wave");
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf()) << "closed before any reply";
    EXPECT_EQ(panel->FindPicture("wave"), wavePicture.Get());
    EXPECT_EQ(panel->FindPicture("unknown"), nullptr);
    SentSticker::sent.clear();
    // Show and Hide leave tweens on the panel's transform, which must not run on into later tests.
    GameKits::KillAllTweens();
}
} // namespace stickerpaneltests
