// OrientationSetting: the persistent behaviour that keeps the screen orientation, two background
// images and the canvas scaler on its object in step with the main camera's shape, and keeps the
// player's choice in the preferences (1 portrait, 0 landscape). ApplySaved is the start-up entry
// that turns the screen to the stored choice. Each frame Refresh follows the shape; the
// preferences are written only when the layout changes. Main thread.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Math/Vector.h"

#include <functional>

namespace OrvexEngine
{
struct Sprite;
}

namespace Game
{
struct OrientationSetting : PersistentSingleton<OrientationSetting>
{
    // Screen orientations asked of the engine.
    static constexpr int32_t kScreenPortrait = 1;
    static constexpr int32_t kScreenLandscapeLeft = 3;
    // No layout applied yet (set at creation, so the first Refresh applies and saves one).
    static constexpr int32_t kNoLayout = -1;

    // ---- Fields, in declaration order (all stored) ----
    ScriptRef<OrvexEngine::GameObject> imageObjectA;
    ScriptRef<OrvexEngine::GameObject> imageObjectB;
    ScriptRef<OrvexEngine::Sprite> spriteBTall;
    ScriptRef<OrvexEngine::Sprite> spriteBWide;
    ScriptRef<OrvexEngine::Sprite> spriteATall;
    ScriptRef<OrvexEngine::Sprite> spriteAWide;
    OrvexEngine::Vector2 tallReferenceSize;
    OrvexEngine::Vector2 wideReferenceSize;
    int32_t layoutState; // 1 wide, 0 tall, kNoLayout before the first Refresh

    void Construct();
    // Stores 0 first when nothing is stored, then asks for portrait (stored non-zero) or
    // landscape, and logs the stored value.
    static void ApplySaved();
    // The engine's per-frame entry.
    void Update();
    // Wide when the main camera's aspect is above 1: sprites and scaler follow; the orientation
    // is asked for and saved when the layout changes. Without a main camera the null-reference
    // error.
    void Refresh();
    // Portrait when layoutState is non-zero, else landscape.
    void Apply();
    // Asks for landscape; 0.5 s later calls back and saves the other orientation than the
    // layout's at the call (portrait after a tall layout, landscape otherwise).
    void RotateToLandscape(std::function<void()> callback);
    // 1 wide; any other value tall. A missing image object is passed over.
    void ApplySprites(int32_t wide);
    // 1: the wide reference size matching the width; otherwise the tall one matching the height.
    // Without a canvas scaler on the object the null-reference error.
    void ApplyScaler(int32_t wide);

private:
    static void Store(int32_t portrait);
    ScriptCoroutine Rotation(std::function<void()> callback, int32_t state);
};

void RegisterOrientationSettingClass();
} // namespace Game
