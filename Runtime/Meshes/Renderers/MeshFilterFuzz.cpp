// Fuzz target: the first byte picks the reader (streamed, byte-swapped streamed, name-checked,
// byte-swapped name-checked), the rest is read as a stored MeshFilter on a game object with a
// mesh renderer; then the filter hands its mesh over as loading does, the script member's own
// instance is taken and the renderer is used as a camera would.
#include "Runtime/Meshes/Renderers/MeshFilter.h"

#include "Runtime/Meshes/Renderers/MeshRendererFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* s_Tree = meshrendererfuzz::StartFuzzEngine<MeshFilter>();
    meshrendererfuzz::ReadAndExercise(data, size, *s_Tree, true);
    return 0;
}
