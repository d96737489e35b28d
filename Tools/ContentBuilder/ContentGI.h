// The content's realtime GI: the quads of the scene that realtime GI lights ("giquad" lines),
// each its own GI system, all of them side by side in one shared atlas, with one probe set of
// a probe in front of each quad. Baking here is the layout, not a precompute: each system gets
// one input point per output texel facing the camera, and the solver lights them from the
// environment. The lightmap settings get the scene mapping and the GI switches, the light
// probes their positions and probe set, every quad's renderer its place in the atlas, and the
// data folder the system and probe-set files in the scene's GI folder. Main thread.
#pragma once

#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Math/Color.h"

#include <string>
#include <vector>

class LightmapSettings;
class LightProbes;
class MeshRenderer;

struct ContentGIQuad
{
    MeshRenderer* renderer = nullptr;
    std::string name;       // names the system's hashes
    float position[3] = {}; // where its probe stands (in front of it)
};

// Output (and albedo) texels on a side of one system, and the atlas side they share.
constexpr int32_t kContentGISystemSide = 8;
int32_t GetContentGIAtlasSize(size_t quadCount);

// The hashes of a quad's system: the data files' and the kit's identifier.
Hash128 GetContentGISystemHash(const std::string& quadName);
Hash128 GetContentGIInputHash(const std::string& quadName);
extern const Hash128 kContentGIAtlasHash;
extern const Hash128 kContentGIProbeSetHash;

// Fills the settings, the probes and the renderers, and writes the files under
// <dataFolder>/<the scene's GI folder>; false with the reason in *error.
bool BakeContentGI(const std::vector<ContentGIQuad>& quads, const std::string& dataFolder, const std::string& scenePath, LightmapSettings& settings,
                   LightProbes& probes, std::string* error);
