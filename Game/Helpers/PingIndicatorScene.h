// The ping indicator laid out from the art kit at the top right of a screen: the four signal
// icons (best first, all hidden until a round trip is measured) and the time beside them. A
// scene that shows it names its canvas kPingCanvasName (a canvas over the screen's own, under
// nothing but the header's pop-ups) and carries a PingIndicatorScene, which builds the indicator,
// resolves the session's server host and starts the pings. Main thread.
#pragma once

#include "Game/Helpers/SmallHelpers.h"

namespace OrvexEngine
{
struct GameObject;
}

namespace Game
{
inline constexpr const char kPingCanvasName[] = "Ping Canvas";
// The indicator's node, its icons' and its text's names (the road finds them by path).
inline constexpr const char kPingIndicatorName[] = "Ping";
inline constexpr const char kPingTextName[] = "Time";
// From the canvas's top right corner: the icons' place (x, y, side) and the text's right edge.
inline constexpr float kPingIconPlace[3] = { -12.0f, -12.0f, 26.0f };
inline constexpr float kPingTextWidth = 80.0f;

// The indicator on the canvas, its icons hidden and its text empty.
ScriptRef<PingIndicator> BuildPingIndicator(OrvexEngine::GameObject* canvas);

struct PingIndicatorScene : OrvexEngine::MonoBehaviour
{
    ScriptRef<PingIndicator> indicator; // made by Start

    // Builds the indicator on the scene's ping canvas (none there: on this object), replaces the
    // session's host by its address and starts the pings.
    void Start();
};

void RegisterPingIndicatorSceneClass();
} // namespace Game
