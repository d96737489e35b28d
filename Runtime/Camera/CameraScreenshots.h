// The engine's side of screenshots: what a capture (renderglue::TakePendingScreenshot) asks of
// the screen, the device, the render target, the cameras and the textures. The cameras are the
// camera manager's on-screen cameras, the size the one they render at, the tiles of a super-size
// capture the manager's render of the main display. Main thread.
#pragma once

#include "Runtime/RenderGlue/Screenshot.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CameraScreenshotServices : public renderglue::ScreenshotServices
{
public:
    CameraScreenshotServices();
    ~CameraScreenshotServices() override;
    CameraScreenshotServices(const CameraScreenshotServices&) = delete;
    CameraScreenshotServices& operator=(const CameraScreenshotServices&) = delete;

    void GetScreenSize(int32_t& width, int32_t& height) override;
    bool ReadbackScreen(Image& image) override;
    void* GetActiveRenderTarget() override;
    void SetActiveRenderTarget(void* target) override;
    void GetCameraInstanceIDs(std::vector<int32_t>& ids) override;
    // Null once the camera is gone. The answer stays valid until the next call for that ID.
    renderglue::ScreenshotCamera* FindCamera(int32_t instanceID) override;
    void GetTextureInstanceIDs(std::vector<int32_t>& ids) override;
    renderglue::ScreenshotTexture* FindTexture(int32_t instanceID) override;
    void GetAnisoLimits(int32_t& minimum, int32_t& maximum) override;
    void SetAnisoLimits(int32_t minimum, int32_t maximum) override;
    void RenderCameras() override;

private:
    class CameraView;
    class TextureView;
    std::map<int32_t, std::unique_ptr<CameraView>> m_Cameras;
    std::map<int32_t, std::unique_ptr<TextureView>> m_Textures;
};

// Serves a pending screenshot request, if any, with the services above: the end of a rendered
// frame, with the frame's image still in the current target.
void TakePendingCameraScreenshot();
