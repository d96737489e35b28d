/*
 * Ties an effect to the graphic beside it: enabling, disabling or animating the effect goes
 * through SetGraphicDirty, which marks that graphic's vertices for a rebuild. It also runs the
 * mesh form of the call through a temporary vertex helper and registers the classes.
 */
#include "UI/Core/BaseMeshEffect.h"

namespace OrvexEngine::UI
{
ScriptRef<Graphic> BaseMeshEffect::get_graphic()
{
    // A found graphic is kept; while there is none the lookup runs again on each call, so a
    // graphic added later is still picked up.
    if (Object::CompareObjects(m_Graphic.Get(), nullptr))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void BaseMeshEffect::SetGraphicDirty()
{
    ScriptRef<Graphic> graphic = get_graphic();
    if (!Object::CompareObjects(graphic.Get(), nullptr))
        graphic->SetVerticesDirty();
}

void BaseMeshEffect::OnEnable()
{
    UIBehaviour::OnEnable();
    SetGraphicDirty();
}

void BaseMeshEffect::OnDisable()
{
    SetGraphicDirty();
    UIBehaviour::OnDisable();
}

void BaseMeshEffect::OnDidApplyAnimationProperties()
{
    SetGraphicDirty();
    UIBehaviour::OnDidApplyAnimationProperties();
}

void BaseMeshEffect::ModifyMeshOfMeshImpl(Mesh* mesh)
{
    ScriptRef<VertexHelper> vh = VertexHelper::New(mesh);
    struct Release
    {
        VertexHelper* helper;
        ~Release() { helper->Dispose(); }
    } release{ vh.Get() };
    ModifyMesh(vh.Get());
    // The result is written back before release goes out of scope, because Dispose gives the
    // helper's lists away. If ModifyMesh raises, this step is skipped and the mesh keeps its old
    // contents.
    vh->FillMesh(mesh);
}

void RegisterMeshEffectClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    RegisterInterfaceClass<IMeshModifier>(ns, "IMeshModifier");
    ScriptClass* effect = RegisterAbstractUIClass<BaseMeshEffect>(ns, "BaseMeshEffect", ScriptClassOf<UIBehaviour>());
    AddUIField(effect, "m_Graphic", &BaseMeshEffect::m_Graphic, FieldStorage::kNotSerialized, ScriptTypeOf(ScriptClassOf<Graphic>()));
    AddMessage<BaseMeshEffect, &BaseMeshEffect::OnEnable>(effect, "OnEnable");
    AddMessage<BaseMeshEffect, &BaseMeshEffect::OnDisable>(effect, "OnDisable");
    AddMessage<BaseMeshEffect, &BaseMeshEffect::OnDidApplyAnimationProperties>(effect, "OnDidApplyAnimationProperties");
    ImplementInterface<IMeshModifier, BaseMeshEffect>(effect);
}
} // namespace OrvexEngine::UI
