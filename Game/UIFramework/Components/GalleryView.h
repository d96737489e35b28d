// GalleryView: the view of the picture panel (panel 12): up to five pictures of a PictureSet as a
// row of thumbnails with one large preview; a touched thumbnail shows large, and the layout and
// the thumbnails' cell size follow the camera's orientation. GalleryThumbnail is one thumbnail
// (its image, toggle and click callbacks). Main thread.
#pragma once

#include "Game/UIFramework/Core/UIPanel.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"

#include <functional>
#include <vector>

namespace Game
{
inline constexpr int32_t kGalleryMaxPictures = 5;

// The data a gallery shows: its first field, a list of textures (Object[]: an entry that is no
// texture ends the pictures there).
struct PictureSet : ScriptObject
{
    ScriptRef<ScriptArray> textures;

    static ScriptRef<PictureSet> New(size_t count);
};

// The tables' and rooms' capture history handed to the gallery's panel: the history itself (newest
// first), so an opening shows the captures taken until then. A capture destroyed since it was
// listed ends the pictures there, as an entry that is no texture does.
struct CaptureListArgument : ScriptObject
{
    const std::vector<ScriptRef<OrvexEngine::Texture2D>>* captures;

    static ScriptRef<CaptureListArgument> New(const std::vector<ScriptRef<OrvexEngine::Texture2D>>* list);
    // The panel argument without a value (no list).
    static ScriptRef<CaptureListArgument> New();
};

struct GalleryThumbnail : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Image> image;   // a scene value
    ScriptRef<OrvexEngine::UI::Toggle> toggle; // a scene value
    std::vector<std::function<void(OrvexEngine::UI::Image*)>> clicked;

    // The click: every callback with the thumbnail's image, in the order they were added.
    void OnClick();
    // When it wakes, a tap that turns its toggle on is its click (a thumbnail made from another
    // listens to its own toggle).
    void Awake();
    void OnToggled(bool on);
};

struct GalleryView : ViewBehaviour
{
    ScriptRef<OrvexEngine::GameObject> landscapeLayout;
    ScriptRef<OrvexEngine::GameObject> portraitLayout;
    ScriptRef<OrvexEngine::Component> thumbTemplate; // its object is the new thumbnails' prefab
    ScriptRef<OrvexEngine::UI::Image> preview;
    ScriptRef<OrvexEngine::Component> thumbGrid; // its children are the thumbnails; has the grid
    ScriptRef<OrvexEngine::UI::ToggleGroup> thumbGroup;

    // The panel's content hook: Show.
    void OnShow(ScriptObject* data);
    // Lays out for the orientation, then shows the set's first five pictures (anything but a
    // PictureSet or a CaptureListArgument raises the invalid-cast error; null only lays out).
    void Show(ScriptObject* data);
    void OnThumbnailClicked(OrvexEngine::UI::Image* clicked);
    // Click sound, then the UI manager closes panel 12.
    void Close();
    // Hides the loading overlay (and its first object).
    void Start();
};

void RegisterGalleryViewClasses();
} // namespace Game
