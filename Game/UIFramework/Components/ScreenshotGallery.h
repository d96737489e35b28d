// ScreenshotGallery: the table screens' screenshot panel. A capture reads the whole screen at the
// end of the frame into a new texture, makes a sprite of it and adds it as a thumbnail to a
// bounded list of pooled items (once full, the last item is reused at the front); a selected
// thumbnail shows large in the preview, and the panel opens and closes with a 0.3-second fill of
// its background. The gallery owns the textures and sprites of its captures: a capture that is
// not added, a capture whose item is reused and the gallery's remaining captures when it goes are
// destroyed. Each thumbnail is a SelectableImageItem (Game/Components/SmallComponents.h): its
// sprite, its toggle in the gallery's group, its outline pulsing while selected. Main thread.
#pragma once

#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"

#include <vector>

namespace Game
{
inline constexpr float kScreenshotFillSeconds = 0.3f;

struct ScreenshotGallery : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Image> panelImage;
    ScriptRef<OrvexEngine::Transform> container;
    ScriptRef<OrvexEngine::UI::Image> preview;
    int32_t maxItems; // 0 or less: nothing is added
    ScriptRef<OrvexEngine::UI::ToggleGroup> selectionGroup;
    ScriptRef<ScriptString> poolName;
    ScriptRef<OrvexEngine::Transform> itemPrefab;
    GameKits::TweenHandle fillTween;
    // The sprites of the captures this gallery made (each with its texture), still shown.
    std::vector<ScriptRef<OrvexEngine::Sprite>> captures;

    // Starts the capture coroutine: at the end of this frame, the screen becomes a thumbnail.
    void Capture();
    void Show();
    void Hide();
    void ShowLatest();
    void AddScreenshot(OrvexEngine::Sprite* sprite);
    void SetPreview(OrvexEngine::Sprite* sprite);
    // Raises key-not-found for a pool name the kit does not know.
    GameKits::SpawnPool* GetPool();
    // Destroys the captures still shown.
    void OnDestroy();

private:
    ScriptCoroutine CaptureScreen();
    void Fill(float end);
    // Destroys the sprite and its texture when this gallery made them.
    void ReleaseCapture(OrvexEngine::Sprite* sprite);
};

void RegisterScreenshotGalleryClasses();
} // namespace Game
