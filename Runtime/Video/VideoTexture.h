// Video textures as far as the audio module drives them: the process-wide list of every video
// texture in creation order, the per-texture operations (stop, pause, the per-frame update, the
// playing and updated-this-frame flags, four optional hooks) and the two classes the audio
// module registers: BaseVideoTexture (237, abstract) and WebCamTexture (158). Video playback
// itself (decoding, camera capture, the writer of the sources' sample feeds) is not here yet.
// Stands on the texture classes. Main thread only.
#pragma once

#include "Runtime/Textures/Texture.h"

#include <vector>

class BaseVideoTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(BaseVideoTexture, Texture)
public:
    static constexpr int32_t kClassID = 237;

    explicit BaseVideoTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~BaseVideoTexture() override;

    // The operations the audio module's interface drives, in its order.
    virtual void Play() { m_IsPlaying = true; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual void Pause() { m_IsPlaying = false; }
    // Per rendered frame while playing: the next picture; sets the updated-this-frame flag.
    virtual void UpdateVideoTexture() { m_UpdatedThisFrame = true; }
    // Optional hooks; no video texture of this program does anything in them.
    virtual void ReleaseTextureHook(int32_t /*argument*/) {}
    virtual void ReleaseTextureHookB() {}
    virtual void NotifyHookA() {}
    virtual void NotifyHookB() {}

    bool IsPlaying() const { return m_IsPlaying; }
    bool WasUpdatedThisFrame() const { return m_UpdatedThisFrame; }
    void ClearUpdatedThisFrame() { m_UpdatedThisFrame = false; }

private:
    bool m_IsPlaying = false;
    bool m_UpdatedThisFrame = false;
};

// The camera-capture side of a video texture: nothing captures on this machine.
class BaseWebCamTexture : public BaseVideoTexture
{
public:
    explicit BaseWebCamTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : BaseVideoTexture(label, mode) {}
};

// Registered with BaseVideoTexture as its base (BaseWebCamTexture has no type record of its own).
class WebCamTexture : public BaseWebCamTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(WebCamTexture, BaseVideoTexture)
public:
    static constexpr int32_t kClassID = 158;

    explicit WebCamTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : BaseWebCamTexture(label, mode) {}

    bool ExtractImage(ImageReference&, BlitMode, int32_t) override { return false; }
    int32_t GetDataWidth() const override { return 0; }
    int32_t GetDataHeight() const override { return 0; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
};

// Every live video texture, in creation order (a copy: a texture may go while the caller walks).
std::vector<BaseVideoTexture*> GetVideoTextures();
