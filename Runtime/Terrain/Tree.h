// Tree (class 193): the component of a tree prefab, or of a tree placed as an ordinary game
// object. Before its renderer is drawn it brings the renderer's wind properties up to date: the
// tree wind of its wind asset through the tree-wind manager when the material asks for wind,
// else the legacy wind vector of the wind zones. Inside a terrain the tree render set reads the
// wind asset and animates the terrain's copies itself. Main thread.
#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Terrain/SpeedTreeWind.h"

class Renderer;
class SpeedTreeWindAsset;
struct SpeedTreeLocalWind;

class Tree : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Tree, Component)
public:
    static constexpr int32_t kClassID = 193;

    explicit Tree(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Tree() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    uint32_t ComputeMessageMask() const override;
    // Clears the mesh renderer's wind and gives the local wind back.
    void CleanupBeforeDestroy() override;
    static void InitializeClass();

    int32_t GetSpeedTreeWindAssetID() const { return m_SpeedTreeWindAsset.GetInstanceID(); }
    void SetSpeedTreeWindAsset(SpeedTreeWindAsset* asset);
    SpeedTreeWindAsset* GetSpeedTreeWindAsset() const;

    // The message handlers.
    void OnWillRenderObject();
    void OnBecameVisible();

    float GetLastWindTime() const { return m_LastWindTime; }
    const RendererWindState& GetWindState() const { return m_WindState; }
    SpeedTreeLocalWind* GetLocalWind() const { return m_LocalWind; }

private:
    // Whether the tree wind is valid for the renderer this frame.
    bool UpdateSpeedTreeWind(Renderer& renderer, const SpeedTreeWindAsset& asset);

    PPtr<SpeedTreeWindAsset> m_SpeedTreeWindAsset;
    float m_LastWindTime = -1.0f; // -1: never, or reset
    SpeedTreeLocalWind* m_LocalWind = nullptr;
    RendererWindState m_WindState;
};
