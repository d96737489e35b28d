// Fuzz target: the first byte picks the reader (streamed, byte-swapped streamed, name-checked,
// byte-swapped name-checked), the rest is read as a stored MeshRenderer on a game object whose
// mesh filter names a mesh of four submeshes; then the renderer is used as loading and a camera
// would (awake, the cached mesh and bounds under the read static batch range, the material
// slots, a node queued and released).
#include "Runtime/Meshes/Renderers/MeshRenderer.h"

#include "Runtime/Meshes/Renderers/MeshRendererFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* s_Tree = meshrendererfuzz::StartFuzzEngine<MeshRenderer>();
    meshrendererfuzz::ReadAndExercise(data, size, *s_Tree, false);
    return 0;
}
