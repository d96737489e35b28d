// The two default canvas materials the script side asks for: "Default UI Material" over the
// "UI/Default" shader and "ETC1 Supported UI Material" over "UI/DefaultETC1", each made on first
// request (with the error shader when its own is missing) and kept until the canvas class is
// cleaned up. Main thread.
#pragma once

class Material;

namespace UI
{
Material* GetDefaultCanvasMaterial();
Material* GetETC1SupportedCanvasMaterial();
// Destroys the materials made so far.
void ReleaseDefaultCanvasMaterials();
} // namespace UI
