// What the card rooms' test tables build on: an input manager for their frames (the rooms read
// keys in their update), the game scope, and named objects and texts under a parent. Main thread.
#pragma once

#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/InputScope.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace roomtesting
{
struct RoomTableScope
{
    gametest::InputScope keys;
    gametest::GameScope scope;

    ScriptRef<OrvexEngine::GameObject> Child(const std::string& name, OrvexEngine::GameObject* parent)
    {
        ScriptRef<OrvexEngine::GameObject> child = scope.MakeObject(name.c_str());
        if (parent != nullptr)
            child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }
    ScriptRef<OrvexEngine::UI::Text> TextOn(const char* name, OrvexEngine::GameObject* parent)
    {
        return Child(name, parent)->AddComponent<OrvexEngine::UI::Text>();
    }
};
} // namespace roomtesting
