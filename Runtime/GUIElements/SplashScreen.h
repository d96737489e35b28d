// The start-up splash: the logos the player settings list, each shown for a set time with a
// fade in and out and an optional zoom, over a background colour or picture, optionally with the
// engine's logo beneath them, then a fade-out of the whole screen; and the development watermark
// of debug builds. Timing is the launch clock the time manager reads (GetPlatformElapsedSeconds).
// The frame driver draws it after each frame's rendering, starts the fade-out once the first
// scene may activate and holds the timing while that scene loads. Main thread.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

#include <cstdint>

class Sprite;
class Texture;

// One quad in pixel coordinates through pass 0 of the GUI-texture material: the rectangle's
// (x, y) corner shows (u, v) of the UV rectangle, and the material's doubled vertex colour gives
// the colour back.
void DrawGUITextureQuad(const Rectf& screenRect, Texture* texture, const ColorRGBA& colour, const Rectf& uvRect);

class SplashSequence
{
public:
    enum State : int32_t
    {
        kNotStarted = 0,
        kShowingLogos = 1,
        kFadingOut = 2,
        kFinished = 3,
    };
    // What is on show while logos show: a listed logo, the engine's logo alone, or nothing (a
    // listed sprite that is missing, or an empty list without the engine's logo).
    static constexpr int32_t kEngineLogoAlone = -2;
    static constexpr int32_t kNoLogo = -1;
    static constexpr float kFadeOutSeconds = 0.5f;
    static constexpr float kMinimumLogoSeconds = 2.0f;

    // The player settings ask for a splash at all.
    static bool IsEnabled();

    void Begin();
    // Moves to the next logo, the fade-out or the end when the current one's time is up.
    void Advance();
    // Advances; true once finished, and before the start when the splash is disabled.
    bool IsFinished();
    void BeginFadeOut();
    bool IsFadingOrDone() const { return m_State >= kFadingOut; }
    // While paused no time passes for the splash.
    void SetPaused(bool paused);
    // Advances and draws over the whole screen; clear: the target is cleared to the background
    // colour first.
    void Draw(bool clear);

    State GetState() const { return m_State; }
    // An index into the listed logos, kEngineLogoAlone or kNoLogo.
    int32_t GetShownLogo() const { return m_Shown; }
    double GetTotalTime() const { return m_TotalTime; }
    bool DrawsEngineLogoUnderneath() const { return m_EngineLogoUnderneath; }
    // Back to the state before Begin (tests, and a player that starts again).
    void Reset();

private:
    struct Logo
    {
        Texture* texture = nullptr;
        Rectf uv{ 0, 0, 1, 1 };
        float aspect = 1.0f;
        ColorRGBA tint{ 1, 1, 1, 1 };
        bool present = false;
    };

    void SelectLogo(int32_t index);
    void SelectEngineLogo(float listedDuration);
    void Enter(State state, double duration);
    void DrawBackground(float width, float height, double now);
    void DrawLogo(const Logo& logo, const Rectf& area, double start, double end, float sizeFactor, bool zoom, double now);

    State m_State = kNotStarted;
    double m_StateStart = 0.0;
    double m_SequenceStart = 0.0;
    double m_Duration = 0.0;
    double m_TotalTime = 0.0;
    bool m_Paused = false;
    double m_PauseTime = 0.0;
    float m_BackgroundZoom = 0.0f;
    float m_LogoZoom = 0.0f;
    int32_t m_Shown = kNoLogo;
    int32_t m_ListIndex = kNoLogo; // the listed logo on show, whatever it shows
    int32_t m_LogoCount = 0; // the listed logos Begin took; 0 without the engine's logo sprite
    bool m_EngineLogoUnderneath = false;
    Logo m_Current;
    Logo m_EngineLogo;
};

SplashSequence& GetSplashSequence();

// The per-frame entry: the watermark in debug builds, then the splash until it is finished.
void DrawSplashAndWatermarks();
