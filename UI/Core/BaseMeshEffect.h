// Mesh effects: components beside a graphic that rewrite its vertices before they reach the
// canvas renderer (shadows, outlines, gradients). IMeshModifier is the modification call;
// BaseMeshEffect is the effects' base: it finds the graphic on its object, asks it for a vertex
// rebuild whenever the effect is switched on or off or animated, and adapts the older
// mesh-based call to the vertex-helper one every effect implements. Main thread.
#pragma once

#include "UI/Core/Graphic.h"
#include "UI/Layout/VertexHelper.h"

namespace OrvexEngine::UI
{
struct IMeshModifier
{
    struct Ops
    {
        // The mesh form (deprecated).
        void (*ModifyMeshOfMesh)(ScriptObject* self, Mesh* mesh);
        void (*ModifyMesh)(ScriptObject* self, VertexHelper* verts);

        template<class T>
        static void Fill(Ops& ops)
        {
            // The interface still dispatches the mesh form to the implementer's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            ops.ModifyMeshOfMesh = [](ScriptObject* s, Mesh* m) { static_cast<T*>(s)->ModifyMesh(m); };
#pragma GCC diagnostic pop
            ops.ModifyMesh = [](ScriptObject* s, VertexHelper* v) { static_cast<T*>(s)->ModifyMesh(v); };
        }
    };
};

struct BaseMeshEffect;

struct BaseMeshEffectOps : EventSystems::UIBehaviourOps
{
    void (*ModifyMeshOfMesh)(BaseMeshEffect* self, Mesh* mesh);
    void (*ModifyMesh)(BaseMeshEffect* self, VertexHelper* verts);

    template<class T>
    static void Fill(BaseMeshEffectOps& ops)
    {
        EventSystems::UIBehaviourOps::Fill<T>(ops);
        ops.ModifyMeshOfMesh = [](BaseMeshEffect* s, Mesh* m) { static_cast<T*>(s)->ModifyMeshOfMeshImpl(m); };
        ops.ModifyMesh = [](BaseMeshEffect* s, VertexHelper* v) { static_cast<T*>(s)->ModifyMeshImpl(v); };
    }
};

struct BaseMeshEffect : EventSystems::UIBehaviour
{
    using Ops = BaseMeshEffectOps;

    // Not stored: the graphic on this object, found at first use.
    ScriptRef<Graphic> m_Graphic;

    ScriptRef<Graphic> get_graphic();

    [[deprecated("use IMeshModifier.ModifyMesh (VertexHelper verts) instead")]] void ModifyMesh(Mesh* mesh)
    {
        GetOpsAs<Ops>().ModifyMeshOfMesh(this, mesh);
    }
    void ModifyMesh(VertexHelper* verts) { GetOpsAs<Ops>().ModifyMesh(this, verts); }
    // A vertex helper over the mesh, the effect's own modification, the result written back; the
    // helper is released also when either step raises.
    void ModifyMeshOfMeshImpl(Mesh* mesh);
    // Each effect implements this.

    // Behaviour messages: each asks the graphic (when there is one) for a vertex rebuild.
    void OnEnable();
    void OnDisable();
    void OnDidApplyAnimationProperties();

private:
    void SetGraphicDirty();
};

// Retired declarations kept so that older code names them; neither may be used.
struct [[deprecated("Use BaseMeshEffect instead")]] BaseVertexEffect
{
    [[deprecated("Use BaseMeshEffect.ModifyMeshes instead")]] void ModifyVertices(ScriptList* vertices) = delete;
};
struct [[deprecated("Use IMeshModifier instead")]] IVertexModifier
{
    [[deprecated("use IMeshModifier.ModifyMesh (VertexHelper verts)  instead")]] void ModifyVertices(ScriptList* verts) = delete;
};

void RegisterMeshEffectClasses();
} // namespace OrvexEngine::UI
