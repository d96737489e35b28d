// Cubemap: a cube texture kept as a Texture2D of six images (faces +X, -X, +Y, -Y, +Z, -Z), each
// with its mip chain, uploaded as one cube texture. Main thread.
//
// Done here: creation from code, the cube dimension, the upload. Not done here: the stored form
// beyond Texture2D's, face pixel access, seamless-edge fix-ups.
#pragma once

#include "Runtime/Textures/Texture2D.h"

#include <cstdint>

class Cubemap : public Texture2D
{
    ORVEX_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
public:
    static constexpr int32_t kClassID = 89;
    enum { kFaceCount = 6 };

    explicit Cubemap(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    TextureDimension GetDimension() const override { return kTexDimCube; }
    // Six images of one square size.
    bool InitCubemap(int32_t size, int32_t format, bool mipChain);
    void UploadTexture() override;
};
