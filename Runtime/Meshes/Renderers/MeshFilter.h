// The mesh filter: names the mesh a game object's mesh renderer draws, and pushes it into the
// renderer whenever the reference or the set of components changes. Main thread.
#pragma once

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Serialize/SerializedValueTypes.h"

class MeshFilter : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshFilter, Component)
public:
    static constexpr int32_t kClassID = 33;

    explicit MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MeshFilter() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void BeforeComponentDestroyed() override;

    // "m_Mesh" after the component's fields (an older "m_LodMesh" reads into it).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    int32_t GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh, hands it to the renderer and sends "OnMeshFilterChanged".
    void SetSharedMesh(int32_t meshID);
    void SetSharedMesh(Mesh* mesh);
    // The renderer's mesh becomes this filter's when it differs; "OnMeshFilterChanged" follows.
    void AssignMeshToRenderer();
    // The mesh the script member "mesh" returns: this filter's own instance of its mesh. A
    // statically batched renderer keeps its batch fields across the switch.
    Mesh* GetInstantiatedMesh();

    static void InitializeClass();

private:
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}
