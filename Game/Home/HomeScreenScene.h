// HomeScreenScene: the home scene's objects for a HomeScreen, made in code for a scene that has
// nothing else (the built player's content names one behaviour a line): the ten panels, the five
// tab rows with their tabs, the three content sections, the two switches with their buttons, the
// labels, sliders, schedule list, notice badge, the notice panel with its row pool, row template
// and detail box, and the refresh button; then the HomeScreen over them. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct HomeScreen;

// Builds the objects under root and adds a HomeScreen wired to them on root (it starts with the
// next frame while root is active). The scene's behaviour does so at its Start.
HomeScreen* BuildHomeScreen(OrvexEngine::GameObject* root);

// The pool the built notice panel takes its rows from.
inline constexpr const char kHomeNoticePoolName[] = "HomeNoticeRows";

struct HomeScreenScene : OrvexEngine::MonoBehaviour
{
    void Start();
};

void RegisterHomeScreenSceneClass();
} // namespace Game
