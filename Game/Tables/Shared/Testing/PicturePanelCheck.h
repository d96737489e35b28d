// Whether a table's or room's capture history opens in the picture panel its scene places (from
// its captures button, ClickCapturesButton): the
// scene's panel 12 carries the gallery, hidden until the table opens it; opened on a history of
// three captures (newest first) it shows the newest large and a thumbnail per capture in the
// history's order, the first marked; a touched thumbnail shows large, and the gallery's close
// closes the panel again.
#pragma once

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/GalleryView.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tabletest
{
// Clicks the scene's "Captures" button found under the object (by its name, as the scenes place
// it on their canvas); fails the test when there is none.
inline void ClickCapturesButton(OrvexEngine::GameObject* under)
{
    ScriptRef<OrvexEngine::Transform> button = under->get_transform()->Find(ScriptStringNew("Captures").Get());
    ASSERT_TRUE(button) << "the scene places the captures button";
    button->GetComponent<OrvexEngine::UI::Button>()->get_onClick()->Invoke();
}

// history: the table's capture list; open: the table's opening of it; run: frames of that many
// seconds.
inline void ExpectHistoryOpensInPicturePanel(std::vector<ScriptRef<OrvexEngine::Texture2D>>& history, const std::function<void()>& open,
                                             const std::function<void(double)>& run)
{
    namespace api = OrvexEngine;
    const int32_t id = GameLiterals::UIFramework::kGalleryPanelId;
    Game::UIManager* ui = Game::UIManager::GetInstance();
    Game::UIPanel* panel = ui->FindPanel(id);
    ASSERT_NE(panel, nullptr) << "the scene places the picture panel";
    ASSERT_TRUE(api::Object::op_Implicit(panel->viewBehaviour.Get()));
    ASSERT_EQ(panel->viewBehaviour->m_Class, api::ScriptClassOf<Game::GalleryView>());
    auto* gallery = static_cast<Game::GalleryView*>(panel->viewBehaviour.Get());
    EXPECT_FALSE(panel->view->get_activeSelf()) << "hidden until the table opens it";

    const std::vector<ScriptRef<api::Texture2D>> made = { api::Texture2D::New(4, 2), api::Texture2D::New(6, 2), api::Texture2D::New(8, 2) };
    history = made;
    open();
    run(0.5);
    EXPECT_TRUE(ui->IsPanelOpen(id));
    EXPECT_TRUE(panel->view->get_activeInHierarchy());
    ASSERT_TRUE(gallery->preview->get_gameObject()->get_activeSelf());
    ASSERT_TRUE(gallery->preview->get_sprite());
    EXPECT_EQ(gallery->preview->get_sprite()->get_texture().Get(), made[0].Get());
    api::Transform* row = gallery->thumbGrid->get_transform().Get();
    ASSERT_EQ(row->get_childCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        api::GameObject* thumb = row->GetChild(i)->get_gameObject().Get();
        EXPECT_TRUE(thumb->get_activeSelf());
        auto* thumbnail = thumb->GetComponent<Game::GalleryThumbnail>().Get();
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->image->get_sprite()->get_texture().Get(), made[size_t(i)].Get());
        EXPECT_EQ(thumbnail->toggle->get_isOn(), i == 0);
    }
    row->GetChild(2)->GetComponent<Game::GalleryThumbnail>()->toggle->set_isOn(true);
    EXPECT_EQ(gallery->preview->get_sprite()->get_texture().Get(), made[2].Get());
    EXPECT_FALSE(row->GetChild(0)->GetComponent<Game::GalleryThumbnail>()->toggle->get_isOn()) << "one thumbnail is marked at a time";

    gallery->Close();
    run(0.5);
    EXPECT_FALSE(ui->IsPanelOpen(id));
    EXPECT_FALSE(panel->view->get_activeSelf());
    history.clear();
    for (const ScriptRef<api::Texture2D>& texture : made)
        api::Object::DestroyImmediate(texture.Get());
}
} // namespace tabletest
