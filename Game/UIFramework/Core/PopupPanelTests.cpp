// The game-wide pop-up against the script host: the stack of pending requests, what a press
// does with the callback's answer, closing and coming back, and the button set of each type.
#include "Game/UIFramework/Core/PopupPanel.h"

#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace popuppaneltests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;

// A pop-up on a canvas with its Root, three buttons with labels and the two texts, started.
struct PopupFixture
{
    GameScope scope;
    std::vector<int32_t> made;
    PopupPanel* popup = nullptr;
    std::vector<int32_t> pressed; // the codes the callbacks saw

    ScriptRef<api::GameObject> Rect(const std::string& name, api::GameObject* parent = nullptr)
    {
        ::GameObject* go = CreateGameObject(name.c_str(), "RectTransform", nullptr);
        made.push_back(go->GetInstanceID());
        ScriptRef<api::GameObject> managed(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(go)));
        if (parent != nullptr)
            managed->get_transform()->SetParent(parent->get_transform().Get(), false);
        return managed;
    }

    PopupFixture()
    {
        PopupPanel::Pending().clear();
        ScriptRef<api::GameObject> canvas = Rect("Canvas");
        canvas->AddComponent<api::Canvas>();
        ScriptRef<api::GameObject> owner = Rect("Popup", canvas.Get());
        popup = static_cast<PopupPanel*>(bindingstest::AddScript(*static_cast<::GameObject*>(owner->get_nativeObject()), api::ScriptClassOf<PopupPanel>())
                                             ->GetInstance());
        popup->Root = Rect("Root", owner.Get());
        for (int i = 1; i <= 3; ++i)
            Rect("Label", Rect("Button" + std::to_string(i), popup->Root.Get()).Get())->AddComponent<api::UI::Text>();
        popup->MessageText = Rect("Message", popup->Root.Get())->AddComponent<api::UI::Text>();
        popup->TitleText = Rect("Title", popup->Root.Get())->AddComponent<api::UI::Text>();
        popup->Anchor1 = api::Vector3(0.0f, -100.0f, 0.0f);
        popup->Anchor2 = api::Vector3(-130.0f, -120.0f, 1.0f);
        popup->Anchor3 = api::Vector3(-200.0f, -140.0f, 2.0f);
        popup->Start();
    }
    ~PopupFixture()
    {
        PopupPanel::Pending().clear();
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }

    // A callback recording the code and answering done.
    std::function<bool(int32_t)> Answer(bool done)
    {
        return [this, done](int32_t code) {
            pressed.push_back(code);
            return done;
        };
    }
    bool Shown() { return popup->Root->get_activeSelf(); }
    std::string Message() { return Utf8(popup->MessageText->m_Text); }
    std::vector<std::string> Messages()
    {
        std::vector<std::string> all;
        for (const auto& request : PopupPanel::Pending())
            all.push_back(request->Message);
        return all;
    }
};
} // namespace popuppaneltests

using namespace popuppaneltests;

TEST(PopupPanel, ACallbackAnsweringFalseKeepsTheRequestShown)
{
    PopupFixture f;
    f.popup->Show(nullptr, "below", "", 0, 0);
    f.popup->Show(f.Answer(false), "ask", "Title", 1, 9);
    f.popup->Press(1);
    EXPECT_EQ(f.pressed, std::vector<int32_t>{ 2 }) << "the pressed slot's code";
    EXPECT_TRUE(f.Shown());
    EXPECT_EQ(f.Message(), "ask");
    EXPECT_EQ(Utf8(f.popup->TitleText->m_Text), "Title");
    EXPECT_EQ(f.Messages(), (std::vector<std::string>{ "below", "ask" }));
    EXPECT_EQ(PopupPanel::Pending().back()->Extra, 9);
}

TEST(PopupPanel, PendingRequestsStackAndComeBack)
{
    {
        SCOPED_TRACE("after Close with two pending, one Show and one completed press bring back the one shown before");
        PopupFixture f;
        f.popup->Show(nullptr, "first", "", 0, 0);
        f.popup->Show(nullptr, "second", "", 0, 0);
        f.popup->Close();
        EXPECT_FALSE(f.Shown());
        EXPECT_EQ(f.Messages().size(), 2u) << "Close keeps the pending requests";
        f.popup->Show(f.Answer(true), "third", "", 0, 0);
        EXPECT_EQ(f.Message(), "third");
        f.popup->OnButton(ScriptStringNew("Button1").Get());
        EXPECT_EQ(f.pressed, std::vector<int32_t>{ 1 });
        EXPECT_TRUE(f.Shown());
        EXPECT_EQ(f.Message(), "second");
        EXPECT_EQ(f.Messages(), (std::vector<std::string>{ "first", "second" }));
    }
    {
        SCOPED_TRACE("four shows keep the last three; completing them all hides the pop-up");
        PopupFixture f;
        for (const char* message : { "1", "2", "3", "4" })
            f.popup->Show(nullptr, message, "", 0, 0);
        EXPECT_EQ(f.Messages(), (std::vector<std::string>{ "2", "3", "4" }));
        EXPECT_EQ(f.Message(), "4");
        f.popup->OnButton(ScriptStringNew("Other").Get());
        EXPECT_EQ(f.Messages().size(), 3u) << "an unknown button name presses nothing";
        f.popup->Press(0);
        f.popup->Press(0);
        EXPECT_EQ(f.Message(), "2");
        f.popup->Press(0);
        EXPECT_FALSE(f.Shown());
        EXPECT_TRUE(PopupPanel::Pending().empty());
        f.popup->Press(0); // nothing pending: nothing happens
        EXPECT_FALSE(f.popup->ShowPrevious());
    }
}

TEST(PopupPanel, EachTypeShowsItsButtonSet)
{
    struct Slot
    {
        bool shown;
        int32_t code;
        const char* label;
        float x, y, z;
    };
    // Anchors: A1 (0, -100, 0), A2 (-130, -120, 1), A3 (-200, -140, 2).
    const struct
    {
        int32_t type;
        Slot slots[3];
    } cases[] = {
        { 0, { { true, 1, "OK", 0, -100, 0 }, { false, 0, "", 0, 0, 0 }, { false, 0, "", 0, 0, 0 } } },
        { 1, { { true, 1, "OK", 130, -120, 1 }, { true, 2, "Cancel", -130, -120, 1 }, { false, 0, "", 0, 0, 0 } } },
        { 2, { { true, 3, "Yes", -200, -140, 2 }, { true, 4, "No", 0, -120, 1 }, { true, 5, "Retry", 200, -120, 1 } } },
        { 3, { { true, 6, "Confirm", -200, -140, 2 }, { true, 7, "Later", -25, -120, 1 }, { true, 2, "Cancel", 150, -120, 1 } } },
        { 4, { { true, 6, "Confirm", 130, -120, 1 }, { true, 7, "Later", -130, -120, 1 }, { false, 0, "", 0, 0, 0 } } },
        { 5, { { true, 4, "No", -130, -120, 1 }, { true, 2, "Cancel", 130, -120, 1 }, { false, 0, "", 0, 0, 0 } } },
        { 7, { { true, 0, "", 0, -100, 0 }, { false, 0, "", 0, 0, 0 }, { false, 0, "", 0, 0, 0 } } },
    };
    PopupFixture f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        f.popup->Show(nullptr, "m", "t", 2, 0); // a full set first, so hiding shows
        f.popup->Show(nullptr, "m", "t", c.type, 0);
        for (size_t i = 0; i < 3; ++i)
        {
            const PopupButton& button = f.popup->Buttons[i];
            const Slot& slot = c.slots[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(button.Button->get_gameObject()->get_activeSelf(), slot.shown);
            EXPECT_EQ(button.Code, slot.code);
            EXPECT_EQ(Utf8(button.Label->m_Text), slot.label);
            if (!slot.shown)
                continue;
            const api::Vector3 at = button.Button->get_localPosition();
            EXPECT_FLOAT_EQ(at.x, slot.x);
            EXPECT_FLOAT_EQ(at.y, slot.y);
            EXPECT_FLOAT_EQ(at.z, slot.z);
        }
    }
}

TEST(PopupPanel, TheManagersMessageGoesToThePopupOnItsObject)
{
    PopupFixture f;
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<api::GameObject> previous = manager->popupObject;
    manager->popupObject = f.popup->get_gameObject();
    manager->ShowMessage("hello");
    manager->popupObject = previous;
    ASSERT_EQ(f.Messages(), std::vector<std::string>{ "hello" });
    EXPECT_TRUE(f.Shown());
    EXPECT_EQ(f.Message(), "hello");
    EXPECT_EQ(PopupPanel::Pending().back()->Type, 0);
    EXPECT_FALSE(PopupPanel::Pending().back()->Callback);
}

// A titled message shows in the pop-up with its title; pressing its button closes the message as
// CloseMessage does: the callback runs once and its answer keeps or lets go the pop-up, and a
// message without a callback closes on the press.
TEST(PopupPanel, TheManagersTitledMessageClosesThroughItsCallback)
{
    PopupFixture f;
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<api::GameObject> previous = manager->popupObject;
    manager->popupObject = f.popup->get_gameObject();
    int calls = 0;
    manager->ShowMessageWithTitleAndCallback("leave?", "Table", [&calls] {
        ++calls;
        return true;
    });
    EXPECT_TRUE(f.Shown());
    EXPECT_EQ(f.Message(), "leave?");
    EXPECT_EQ(Utf8(f.popup->TitleText->m_Text), "Table");
    f.popup->Press(0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(f.Shown());
    EXPECT_FALSE(manager->messageCallback) << "closing dropped the callback";

    manager->ShowMessageWithTitle("Note", "plain");
    EXPECT_TRUE(f.Shown());
    f.popup->Press(0);
    EXPECT_FALSE(f.Shown()) << "without a callback the press closes the message";
    manager->popupObject = previous;
}

// Messages queue in the pop-up: each press answers the message it shows with that message's own
// callback, a later message's callback taking none's place, and a callback that answers false
// keeps its message up and runs again at the next press.
TEST(PopupPanel, EachQueuedManagerMessageRunsItsOwnCallback)
{
    PopupFixture f;
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<api::GameObject> previous = manager->popupObject;
    manager->popupObject = f.popup->get_gameObject();
    std::vector<std::string> ran;
    int keepFirst = 1;
    manager->ShowMessageWithCallback("lost", [&] {
        ran.push_back("lost");
        return keepFirst-- <= 0;
    });
    manager->ShowMessageOfType("retry?", "Link", 2, [&] {
        ran.push_back("retry");
        return true;
    });
    manager->ShowMessageWithTitle("Note", "plain");
    // The newest message shows first; a press brings back the one under it.
    EXPECT_EQ(f.Message(), "plain");
    f.popup->Press(0);
    EXPECT_TRUE(ran.empty()) << "the plain message ran another message's callback";
    EXPECT_EQ(f.Message(), "retry?");
    f.popup->Press(0);
    EXPECT_EQ(ran, (std::vector<std::string>{ "retry" }));
    EXPECT_EQ(f.Message(), "lost");
    f.popup->Press(0);
    EXPECT_EQ(ran, (std::vector<std::string>{ "retry", "lost" }));
    EXPECT_TRUE(f.Shown());
    EXPECT_EQ(f.Message(), "lost") << "an answer of false keeps the message";
    f.popup->Press(0);
    EXPECT_EQ(ran, (std::vector<std::string>{ "retry", "lost", "lost" }));
    EXPECT_FALSE(f.Shown());
    manager->popupObject = previous;
}

// Closing the game-wide pop-up through the manager (a table's way out does) hides it the pop-up's
// own way: the next message of the game shows again, in the pop-up's object that stays active.
TEST(PopupPanel, TheManagersCloseLetsTheNextMessageShow)
{
    PopupFixture f;
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<api::GameObject> previous = manager->popupObject;
    manager->popupObject = f.popup->get_gameObject();
    manager->ShowMessage("first");
    ASSERT_TRUE(f.Shown());
    manager->ClosePopup();
    EXPECT_FALSE(f.Shown());
    EXPECT_FALSE(manager->IsPopupActive());
    manager->ShowMessage("second");
    EXPECT_TRUE(f.popup->Root->get_activeInHierarchy()) << "the message after a close is on screen";
    EXPECT_EQ(f.Message(), "second");
    manager->popupObject = previous;
}

// A message of a type reaches the pop-up with that type (its buttons), its title and callback.
TEST(PopupPanel, TheManagersTypedMessageKeepsItsType)
{
    PopupFixture f;
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<api::GameObject> previous = manager->popupObject;
    manager->popupObject = f.popup->get_gameObject();
    int calls = 0;
    manager->ShowMessageOfType("sure?", "Leave", 2, [&calls] {
        ++calls;
        return true;
    });
    ASSERT_FALSE(PopupPanel::Pending().empty());
    EXPECT_EQ(PopupPanel::Pending().back()->Type, 2);
    EXPECT_EQ(PopupPanel::Pending().back()->Title, "Leave");
    EXPECT_EQ(f.Message(), "sure?");
    f.popup->Press(0);
    EXPECT_EQ(calls, 1);
    manager->popupObject = previous;
}
