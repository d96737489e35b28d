// FadePanel: a panel that fades in and out through a canvas group: shown, its target is active
// and fades to full opacity in 0.3 s; hidden, its target goes and the group fades to nothing.
// Its sequence shows it, holds it, then hides it. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <memory>

namespace GameKits
{
class Tween;
}
namespace OrvexEngine
{
struct CanvasGroup;
}

namespace Game
{
struct FadePanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> target;
    ScriptRef<OrvexEngine::CanvasGroup> group;
    float holdSeconds = 1.5f; // how long the sequence keeps the panel up
    std::shared_ptr<GameKits::Tween> fadeTween;

    void Construct();
    void Show();
    void Hide();
    void PlaySequence();
};

ScriptClass* FadePanelClass();
} // namespace Game
