/*
 * Adapts the engine's cameras, textures, render target and device to the interface through which
 * renderglue takes a screenshot. TakePendingCameraScreenshot is the entry point: it builds a
 * services object on the stack and hands it to renderglue, which calls back into it. Cameras and
 * textures are first listed as instance IDs, then looked up one at a time through ViewOf, which
 * wraps the live object in a small forwarding view. The views are cached by ID in the services
 * object's two maps and are destroyed with it.
 */
#include "Runtime/Camera/CameraScreenshots.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace camerascreenshots_detail
{
renderglue::ViewportRect ToViewport(const Rectf& r) { return renderglue::ViewportRect{ r.x, r.y, r.width, r.height }; }

// The view of the object with this ID, found again at each call: a camera or texture may die
// while the tiles render, and its view goes with it.
template<class T, class View>
View* ViewOf(std::map<int32_t, std::unique_ptr<View>>& views, int32_t instanceID, T* View::*target)
{
    // The cast also yields null when the ID now belongs to an object of another type, so that case
    // is handled like a dead object.
    T* object = dynamic_pptr_cast<T>(Object::IDToPointer(instanceID));
    if (object == nullptr)
    {
        // Destroys the view, so a pointer returned earlier for this ID dangles from here on.
        // Erasing an ID that was never looked up does nothing.
        views.erase(instanceID);
        return nullptr;
    }
    // Indexing inserts an empty slot for a new ID, which is filled just below. For example, the
    // first lookup of ID 42 creates a view, a second returns the same address with its target
    // refreshed, and a lookup after the object dies erases it and returns null.
    std::unique_ptr<View>& view = views[instanceID];
    if (view == nullptr)
        view = std::make_unique<View>();
    (*view).*target = object;
    return view.get();
}
} // namespace camerascreenshots_detail

using namespace camerascreenshots_detail;

// Forwards each call to the camera with no null check, so it may be used only after ViewOf has set
// the pointer.
class CameraScreenshotServices::CameraView : public renderglue::ScreenshotCamera
{
public:
    Camera* camera = nullptr;
    renderglue::ViewportRect GetNormalizedViewportRect() const override { return ToViewport(camera->GetNormalizedViewportRect()); }
    void SetNormalizedViewportRect(const renderglue::ViewportRect& r) override { camera->SetNormalizedViewportRect(Rectf(r.x, r.y, r.width, r.height)); }
    renderglue::ViewportRect GetPixelRect() const override { return ToViewport(camera->GetPixelRect()); }
    void ResetProjectionMatrix() override { camera->ResetProjectionMatrix(); }
    Matrix4x4f GetProjectionMatrix() const override { return camera->GetProjectionMatrix(); }
    void SetCustomProjectionMatrix(const Matrix4x4f& m) override { camera->SetProjectionMatrix(m); }
    bool IsOrthographic() const override { return camera->GetOrthographic(); }
};

class CameraScreenshotServices::TextureView : public renderglue::ScreenshotTexture
{
public:
    Texture* texture = nullptr;
    float GetMipMapBias() const override { return texture->GetSettings().m_MipBias; }
    void SetMipMapBias(float bias) override { texture->SetMipMapBias(bias); }
    bool HasMipMap() const override { return texture->HasMipMap(); }
    bool Is2D() const override { return texture->GetDimension() == kTexDim2D; }
    void ApplySettings() override { texture->ApplySettings(); }
};

CameraScreenshotServices::CameraScreenshotServices() = default;
// Defaulted here rather than in the header because destroying the maps' unique_ptrs needs the
// complete view types, which are defined only above.
CameraScreenshotServices::~CameraScreenshotServices() = default;

// The size the on-screen cameras render at, which is the frame's image: the rectangle
// (0, 0, width, height) rounded as every pixel rectangle is.
void CameraScreenshotServices::GetScreenSize(int32_t& width, int32_t& height)
{
    int32_t w = 0, h = 0;
    // Without a registered callback the size stays 0 by 0.
    if (GetCameraScreenServices().screenSize != nullptr)
        GetCameraScreenServices().screenSize(w, h);
    const RectInt rounded = RoundRectToRectInt(Rectf(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)));
    width = rounded.width;
    height = rounded.height;
}

bool CameraScreenshotServices::ReadbackScreen(Image& image)
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr || !image.IsValidImage())
        return false;
    // The image's own dimensions decide how much is read, starting at the origin, so the caller
    // must size it beforehand.
    return device->ReadPixelsToImage(image, 0, 0, image.width, image.height, 0, 0);
}

void* CameraScreenshotServices::GetActiveRenderTarget() { return RenderTexture::GetActive(); }

// The cast from void* is unchecked: pass only null or a RenderTexture pointer, such as one
// GetActiveRenderTarget returned.
void CameraScreenshotServices::SetActiveRenderTarget(void* target) { RenderTexture::SetActive(static_cast<RenderTexture*>(target)); }

void CameraScreenshotServices::GetCameraInstanceIDs(std::vector<int32_t>& ids)
{
    const std::vector<int32_t>& onscreen = GetCameraManager().GetOnscreenCameras();
    // Appends, keeping whatever the caller's list already held. The copy also stays unchanged if
    // the manager's list changes later.
    ids.insert(ids.end(), onscreen.begin(), onscreen.end());
}

renderglue::ScreenshotCamera* CameraScreenshotServices::FindCamera(int32_t instanceID)
{
    return ViewOf(m_Cameras, instanceID, &CameraView::camera);
}

void CameraScreenshotServices::GetTextureInstanceIDs(std::vector<int32_t>& ids)
{
    dynamic_array<int32_t> found(kMemTempAlloc);
    Object::FindInstanceIDsOfType(Texture::GetTypeStatic(), found);
    ids.insert(ids.end(), found.begin(), found.end());
}

renderglue::ScreenshotTexture* CameraScreenshotServices::FindTexture(int32_t instanceID)
{
    return ViewOf(m_Textures, instanceID, &TextureView::texture);
}

void CameraScreenshotServices::GetAnisoLimits(int32_t& minimum, int32_t& maximum) { Texture::GetGlobalAnisoLimits(minimum, maximum); }

void CameraScreenshotServices::SetAnisoLimits(int32_t minimum, int32_t maximum) { Texture::SetGlobalAnisoLimits(minimum, maximum); }

// A tile renders the main display's cameras as the frame did; the off-screen cameras' targets
// already hold this frame's images.
void CameraScreenshotServices::RenderCameras() { GetCameraManager().RenderCameras(0); }

void TakePendingCameraScreenshot()
{
    if (!renderglue::IsScreenshotRequested())
        return;
    // Lives for one capture only, so no view or cached object pointer carries over to a later
    // frame.
    CameraScreenshotServices services;
    renderglue::TakePendingScreenshot(services);
}
