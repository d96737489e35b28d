/*
 * Forwards the script-side canvas, canvas group and canvas renderer calls to the engine, each
 * through an internal call looked up by its full signature string. Properties keep no copy here: a
 * get or set goes straight to the engine. The state held on this side is one callback chain shared
 * by all canvases, changed under a lock and copied out before it is invoked. Vertex lists are
 * checked for null as a whole before the engine gets them. RegisterCanvasClasses has to run before
 * callbacks are created or added, because it stores the delegate class they are made with and
 * checked against.
 */
#include "ScriptApi/Rendering/Canvas.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"

#include <algorithm>
#include <mutex>

namespace OrvexEngine
{
namespace canvas_detail
{
// Null until RegisterCanvasClasses fills it. Create makes callbacks with this class and
// CheckWillRenderType compares against it, so both need registration first.
ScriptClass* s_WillRenderCanvases = nullptr;
// The published chain; a reference never released, so nothing is freed while the process exits.
ScriptStatic<ScriptDelegate> s_WillRender;
// Guards s_WillRender. It is held just long enough to copy or replace the chain, not while
// handlers run.
std::mutex s_WillRenderLock;

// Hands out a reference of its own to the chain, so the caller can go on using it after another
// thread has stored a different one.
ScriptRef<ScriptDelegate> CurrentChain()
{
    // The returned reference is copied before the guard is destroyed, so the copy is still made
    // under the lock.
    std::lock_guard<std::mutex> lock(s_WillRenderLock);
    return s_WillRender.ref;
}

using GetInt = int32_t(ScriptObject*);
using SetInt = void(ScriptObject*, int32_t);
using GetFloat = float(ScriptObject*);
using SetFloat = void(ScriptObject*, float);
using GetObject = ScriptObject*(ScriptObject*);
using SetObject = void(ScriptObject*, ScriptObject*);
using SetObjectAt = void(ScriptObject*, ScriptObject*, int32_t);
using Lists7 = void(ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*);

// A null list is refused before the engine sees any of them.
void RequireLists(std::initializer_list<const ScriptList*> lists)
{
    // Stops at the first null entry. Only the list pointers are tested; an empty list passes.
    for (const ScriptList* list : lists)
        if (list == nullptr)
            ScriptRaiseNullReference();
}

// A callback of another delegate type would be invoked with the wrong signature.
void CheckWillRenderType(const ScriptDelegate* callback)
{
    // Null passes and is left to combine or remove. The class must be exactly this one: a
    // Camera::CameraCallback, for instance, expects a camera, while this chain is invoked without
    // arguments.
    if (callback != nullptr && callback->m_Class != s_WillRenderCanvases)
        RaiseInvalidCast(callback->m_Class, s_WillRenderCanvases);
}
} // namespace canvas_detail

using namespace canvas_detail;

// ---- Canvas -----------------------------------------------------------------------------------------

ScriptClass* Canvas::WillRenderCanvases::GetScriptClass() { return s_WillRenderCanvases; }

// The cast down is valid because the delegate was just created with s_WillRenderCanvases as its
// class.
ScriptRef<Canvas::WillRenderCanvases> Canvas::WillRenderCanvases::Create(ScriptObject* target, ScriptMethod* method)
{
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(s_WillRenderCanvases, target, method);
    return ScriptRef<WillRenderCanvases>(static_cast<WillRenderCanvases*>(d.Get()));
}

// There is no argument array to pass: the delegate type is registered with an empty parameter list
// and a void return.
void Canvas::WillRenderCanvases::Invoke() { ScriptDelegateInvoke(this, nullptr); }

// Combining reads the old chain and stores a new one, so both steps sit under one lock. Otherwise
// two threads could start from the same chain A, store A+B and A+C, and lose one of the callbacks.
void Canvas::add_willRenderCanvases(WillRenderCanvases* callback)
{
    // Checked before the lock is taken, so a refused callback leaves the chain untouched and the
    // mutex free.
    CheckWillRenderType(callback);
    std::lock_guard<std::mutex> lock(s_WillRenderLock);
    s_WillRender.ref = ScriptDelegateCombine(s_WillRender.ref.Get(), callback);
}

// Takes the same lock as adding, for the same read-then-store reason. If no callback is left and
// the chain becomes null, SendWillRenderCanvases simply does nothing.
void Canvas::remove_willRenderCanvases(WillRenderCanvases* callback)
{
    CheckWillRenderType(callback);
    std::lock_guard<std::mutex> lock(s_WillRenderLock);
    s_WillRender.ref = ScriptDelegateRemove(s_WillRender.ref.Get(), callback);
}

// Invokes a copy of the chain with the lock already released. A handler may therefore add or
// remove callbacks: std::mutex is not recursive, so holding it here would block that handler on
// its own thread. Such a change goes into the stored chain and is seen by the next send, while
// this one carries on with its copy.
void Canvas::SendWillRenderCanvases()
{
    ScriptRef<ScriptDelegate> chain = CurrentChain();
    if (chain)
        static_cast<WillRenderCanvases*>(chain.Get())->Invoke();
}

// The string selects the engine function and the alias states its C++ signature. The compiler
// cannot compare the two, so they have to be changed together.
int32_t Canvas::get_renderMode() { return ORVEX_ICALL("OrvexEngine.Canvas::get_renderMode()", GetInt)(this); }
// Booleans come back as a 32-bit integer, and any non-zero value counts as true.
bool Canvas::get_isRootCanvas() { return ORVEX_ICALL("OrvexEngine.Canvas::get_isRootCanvas()", GetInt)(this) != 0; }

// The engine returns a plain ScriptObject pointer; AdoptResult turns it into a typed ScriptRef for
// the caller.
ScriptRef<Camera> Canvas::get_worldCamera()
{
    return AdoptResult<Camera>(ORVEX_ICALL("OrvexEngine.Canvas::get_worldCamera()", GetObject)(this));
}

float Canvas::get_scaleFactor() { return ORVEX_ICALL("OrvexEngine.Canvas::get_scaleFactor()", GetFloat)(this); }
void Canvas::set_scaleFactor(float value) { ORVEX_ICALL("OrvexEngine.Canvas::set_scaleFactor(System.Single)", SetFloat)(this, value); }
float Canvas::get_referencePixelsPerUnit() { return ORVEX_ICALL("OrvexEngine.Canvas::get_referencePixelsPerUnit()", GetFloat)(this); }

void Canvas::set_referencePixelsPerUnit(float value)
{
    ORVEX_ICALL("OrvexEngine.Canvas::set_referencePixelsPerUnit(System.Single)", SetFloat)(this, value);
}

bool Canvas::get_pixelPerfect() { return ORVEX_ICALL("OrvexEngine.Canvas::get_pixelPerfect()", GetInt)(this) != 0; }
int32_t Canvas::get_renderOrder() { return ORVEX_ICALL("OrvexEngine.Canvas::get_renderOrder()", GetInt)(this); }
bool Canvas::get_overrideSorting() { return ORVEX_ICALL("OrvexEngine.Canvas::get_overrideSorting()", GetInt)(this) != 0; }

void Canvas::set_overrideSorting(bool value)
{
    // Sent as exactly 0 or 1, since the boolean setters share the integer signature SetInt.
    ORVEX_ICALL("OrvexEngine.Canvas::set_overrideSorting(System.Boolean)", SetInt)(this, value ? 1 : 0);
}

int32_t Canvas::get_sortingOrder() { return ORVEX_ICALL("OrvexEngine.Canvas::get_sortingOrder()", GetInt)(this); }
void Canvas::set_sortingOrder(int32_t value) { ORVEX_ICALL("OrvexEngine.Canvas::set_sortingOrder(System.Int32)", SetInt)(this, value); }
int32_t Canvas::get_targetDisplay() { return ORVEX_ICALL("OrvexEngine.Canvas::get_targetDisplay()", GetInt)(this); }
int32_t Canvas::get_sortingLayerID() { return ORVEX_ICALL("OrvexEngine.Canvas::get_sortingLayerID()", GetInt)(this); }
void Canvas::set_sortingLayerID(int32_t value) { ORVEX_ICALL("OrvexEngine.Canvas::set_sortingLayerID(System.Int32)", SetInt)(this, value); }

ScriptRef<Canvas> Canvas::get_rootCanvas()
{
    return AdoptResult<Canvas>(ORVEX_ICALL("OrvexEngine.Canvas::get_rootCanvas()", GetObject)(this));
}

// No object is passed to the engine, so the result does not depend on any particular canvas.
ScriptRef<Material> Canvas::GetDefaultCanvasMaterial()
{
    return AdoptResult<Material>(ORVEX_ICALL("OrvexEngine.Canvas::GetDefaultCanvasMaterial()", ScriptObject*())());
}

ScriptRef<Material> Canvas::GetETC1SupportedCanvasMaterial()
{
    return AdoptResult<Material>(ORVEX_ICALL("OrvexEngine.Canvas::GetETC1SupportedCanvasMaterial()", ScriptObject*())());
}

// ---- CanvasGroup ------------------------------------------------------------------------------------

float CanvasGroup::get_alpha() { return ORVEX_ICALL("OrvexEngine.CanvasGroup::get_alpha()", GetFloat)(this); }
void CanvasGroup::set_alpha(float value) { ORVEX_ICALL("OrvexEngine.CanvasGroup::set_alpha(System.Single)", SetFloat)(this, value); }
bool CanvasGroup::get_interactable() { return ORVEX_ICALL("OrvexEngine.CanvasGroup::get_interactable()", GetInt)(this) != 0; }

void CanvasGroup::set_interactable(bool value)
{
    ORVEX_ICALL("OrvexEngine.CanvasGroup::set_interactable(System.Boolean)", SetInt)(this, value ? 1 : 0);
}

bool CanvasGroup::get_blocksRaycasts() { return ORVEX_ICALL("OrvexEngine.CanvasGroup::get_blocksRaycasts()", GetInt)(this) != 0; }

void CanvasGroup::set_blocksRaycasts(bool value)
{
    ORVEX_ICALL("OrvexEngine.CanvasGroup::set_blocksRaycasts(System.Boolean)", SetInt)(this, value ? 1 : 0);
}

bool CanvasGroup::get_ignoreParentGroups() { return ORVEX_ICALL("OrvexEngine.CanvasGroup::get_ignoreParentGroups()", GetInt)(this) != 0; }
// The answer is the same for every point and camera: both arguments are ignored, so the camera may
// be null. A group with blocksRaycasts off rejects all locations.
bool CanvasGroup::IsRaycastLocationValid(Vector2, Camera*) { return get_blocksRaycasts(); }

// ---- UIVertex ---------------------------------------------------------------------------------------

const Color32 UIVertex::defaultColor(255, 255, 255, 255);
// The same numbers are written out again in defaultVertex, as is the default colour, so a change
// here must be repeated there.
const Vector4 UIVertex::defaultTangent(1.0f, 0.0f, 0.0f, -1.0f);
// The values follow the field order of the table in RegisterCanvasClasses: position, normal,
// color, uv0 to uv3, tangent. The normal points along negative z.
const UIVertex UIVertex::defaultVertex{ Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f), Color32(255, 255, 255, 255),
                                        Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f),
                                        Vector4(1.0f, 0.0f, 0.0f, -1.0f) };

// ---- CanvasRenderer ---------------------------------------------------------------------------------

void CanvasRenderer::SetColor(Color color)
{
    // The colour travels by address, matching the Color& in the name. The by-value parameter lives
    // until the call returns, so the pointer is valid throughout. INTERNAL_CALL names list the
    // renderer as a parameter, while the other instance names leave it out although it is still
    // passed first.
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::INTERNAL_CALL_SetColor(OrvexEngine.CanvasRenderer,OrvexEngine.Color&)",
                void(ScriptObject*, const Color*))(this, &color);
}

Color CanvasRenderer::GetColor()
{
    // Filled in by the engine through the pointer, then returned by value.
    Color color;
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::INTERNAL_CALL_GetColor(OrvexEngine.CanvasRenderer,OrvexEngine.Color&)",
                void(ScriptObject*, Color*))(this, &color);
    return color;
}

void CanvasRenderer::EnableRectClipping(Rect rect)
{
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(OrvexEngine.CanvasRenderer,OrvexEngine.Rect&)",
                void(ScriptObject*, const Rect*))(this, &rect);
}

void CanvasRenderer::DisableRectClipping() { ORVEX_ICALL("OrvexEngine.CanvasRenderer::DisableRectClipping()", void(ScriptObject*))(this); }

void CanvasRenderer::set_hasPopInstruction(bool value)
{
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)", SetInt)(this, value ? 1 : 0);
}

int32_t CanvasRenderer::get_materialCount() { return ORVEX_ICALL("OrvexEngine.CanvasRenderer::get_materialCount()", GetInt)(this); }

void CanvasRenderer::set_materialCount(int32_t value)
{
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::set_materialCount(System.Int32)", SetInt)(this, value);
}

void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    // The index is forwarded unchanged. The slot should exist already, which is why the texture
    // overload raises the material count before calling this.
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::SetMaterial(OrvexEngine.Material,System.Int32)", SetObjectAt)(this, material, index);
}

// Shorthand for a single material with its texture. It writes slot 0 only and leaves the materials
// in higher slots as they are.
void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    // Guarantees that slot 0 exists without dropping others: a count of 0 becomes 1, a count of 3
    // stays 3.
    set_materialCount(std::max(1, get_materialCount()));
    // The literal 0 is an exact match for the index overload. Writing nullptr instead would select
    // this two-pointer overload again and recurse without end.
    SetMaterial(material, 0);
    SetTexture(texture);
}

// Pop materials have a count and slots of their own; the texture overload of SetMaterial does not
// touch them.
void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::set_popMaterialCount(System.Int32)", SetInt)(this, value);
}

void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::SetPopMaterial(OrvexEngine.Material,System.Int32)", SetObjectAt)(this, material, index);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::SetTexture(OrvexEngine.Texture)", SetObject)(this, texture);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::SetAlphaTexture(OrvexEngine.Texture)", SetObject)(this, texture);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::SetMesh(OrvexEngine.Mesh)", SetObject)(this, mesh);
}

void CanvasRenderer::Clear() { ORVEX_ICALL("OrvexEngine.CanvasRenderer::Clear()", void(ScriptObject*))(this); }
bool CanvasRenderer::get_cull() { return ORVEX_ICALL("OrvexEngine.CanvasRenderer::get_cull()", GetInt)(this) != 0; }
void CanvasRenderer::set_cull(bool value) { ORVEX_ICALL("OrvexEngine.CanvasRenderer::set_cull(System.Boolean)", SetInt)(this, value ? 1 : 0); }
int32_t CanvasRenderer::get_absoluteDepth() { return ORVEX_ICALL("OrvexEngine.CanvasRenderer::get_absoluteDepth()", GetInt)(this); }
bool CanvasRenderer::get_hasMoved() { return ORVEX_ICALL("OrvexEngine.CanvasRenderer::get_hasMoved()", GetInt)(this) != 0; }

// Works in two engine calls: AddUIVertexStream handles the seven vertex lists, then a second call
// is given the vertices and the index list.
void CanvasRenderer::SplitUIVertexStreams(ScriptList* verts, ScriptList* positions, ScriptList* colors, ScriptList* uv0S, ScriptList* uv1S,
                                          ScriptList* normals, ScriptList* tangents, ScriptList* indices)
{
    // AddUIVertexStream checks its own seven lists but knows nothing of indices. Testing all eight
    // here keeps a null index list from being noticed only after the first engine call has run.
    RequireLists({ verts, positions, colors, uv0S, uv1S, normals, tangents, indices });
    AddUIVertexStream(verts, positions, colors, uv0S, uv1S, normals, tangents);
    // The spelling inside the string is part of the name the function is looked up by, so it has
    // to stay letter for letter.
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::SplitIndiciesStreamsInternal(System.Object,System.Object)", void(ScriptObject*, ScriptObject*))(
        verts, indices);
}

// Unlike the split, this passes all eight lists in a single engine call, with the indices last.
void CanvasRenderer::CreateUIVertexStream(ScriptList* verts, ScriptList* positions, ScriptList* colors, ScriptList* uv0S, ScriptList* uv1S,
                                          ScriptList* normals, ScriptList* tangents, ScriptList* indices)
{
    RequireLists({ verts, positions, colors, uv0S, uv1S, normals, tangents, indices });
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,System.Object,"
                "System.Object,System.Object,System.Object,System.Object)",
                void(ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*))(
        verts, positions, colors, uv0S, uv1S, normals, tangents, indices);
}

// Runs the engine's split function on the vertex attributes and leaves indices alone. It is
// callable by itself as well as being the first half of SplitUIVertexStreams, hence its own null
// check.
void CanvasRenderer::AddUIVertexStream(ScriptList* verts, ScriptList* positions, ScriptList* colors, ScriptList* uv0S, ScriptList* uv1S,
                                       ScriptList* normals, ScriptList* tangents)
{
    RequireLists({ verts, positions, colors, uv0S, uv1S, normals, tangents });
    ORVEX_ICALL("OrvexEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,System.Object,"
                "System.Object,System.Object,System.Object)",
                Lists7)(verts, positions, colors, uv0S, uv1S, normals, tangents);
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterCanvasClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Kept in a local because the callback type below is registered with the canvas as its
    // enclosing class.
    ScriptClass* canvas = RegisterScriptClassOf<Canvas>(image, "OrvexEngine", "Canvas", ScriptClassOf<Behaviour>());
    ScriptClass* renderer = RegisterScriptClassOf<CanvasRenderer>(image, "OrvexEngine", "CanvasRenderer", ScriptClassOf<Component>());
    // Colour fades report to the renderer through a callback of its SetColor.
    EnsureScriptMethod<&CanvasRenderer::SetColor>(renderer, "SetColor", 1);
    ScriptClass* group = RegisterScriptClassOf<CanvasGroup>(image, "OrvexEngine", "CanvasGroup", ScriptClassOf<Behaviour>());
    // An interface has no parent and no fields, so it is given a null parent and the size of a
    // bare ScriptObject.
    ScriptClass* filter = ScriptRegisterClass(image, "OrvexEngine", "ICanvasRaycastFilter", nullptr, int32_t(sizeof(ScriptObject)));
    // Or-ing keeps the flags already set and gives the same result if repeated.
    filter->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
    // ScriptRegisterClass is not told the C++ type, so its class slot is filled by hand. The
    // callback type below needs the same step.
    ScriptClassSlot<ICanvasRaycastFilter>::klass = filter;
    // The filter is added only if the group does not list it yet, so a repeated registration
    // leaves no duplicate.
    if (std::find(group->interfaces.begin(), group->interfaces.end(), filter) == group->interfaces.end())
        group->interfaces.push_back(filter);
    // The 2 counts the point and the camera, not the group the method is called on.
    EnsureScriptMethod<&CanvasGroup::IsRaycastLocationValid>(group, "IsRaycastLocationValid", 2);

    const ScriptType voidType = ScriptTypeOf(c.voidClass);
    // The empty parameter list and void return must agree with WillRenderCanvases::Invoke, which
    // passes no arguments. From here on Create and the type check have their class.
    s_WillRenderCanvases = ScriptRegisterDelegateType(image, "OrvexEngine", "WillRenderCanvases", {}, voidType, canvas);
    ScriptClassSlot<Canvas::WillRenderCanvases>::klass = s_WillRenderCanvases;
    EnsureScriptMethod<&Canvas::SendWillRenderCanvases>(canvas, "SendWillRenderCanvases", 0);
    EnsureScriptMethod<&Canvas::ForceUpdateCanvases>(canvas, "ForceUpdateCanvases", 0);

    // The vertex's stored fields at their offsets after the 16-byte box header.
    ScriptClass* vertex = RegisterScriptValueTypeOf<UIVertex>(image, "OrvexEngine", "UIVertex");
    struct FieldRow
    {
        const char* name;
        ScriptClass* type;
        // Counted from the start of the vertex itself; the box header is added when the field is
        // registered.
        int32_t offset;
    };
    // Each offset is the previous one plus that field's size: color at 24 takes 4 bytes, so uv0
    // starts at 28; each uv takes 8, so tangent starts at 60 and ends at 76. The numbers are
    // written by hand, so moving or resizing a field of UIVertex means updating every row after
    // it.
    const FieldRow fields[] = {
        { "position", ScriptClassOf<Vector3>(), 0 }, { "normal", ScriptClassOf<Vector3>(), 12 }, { "color", ScriptClassOf<Color32>(), 24 },
        { "uv0", ScriptClassOf<Vector2>(), 28 },     { "uv1", ScriptClassOf<Vector2>(), 36 },    { "uv2", ScriptClassOf<Vector2>(), 44 },
        { "uv3", ScriptClassOf<Vector2>(), 52 },     { "tangent", ScriptClassOf<Vector4>(), 60 },
    };
    // Registered offsets count from the start of the boxed object: uv0 becomes 16 + 28 = 44 and
    // tangent 16 + 60 = 76.
    for (const FieldRow& f : fields)
        EnsureScriptField(vertex, f.name, ScriptTypeOf(f.type), kScriptFieldPublic, 16 + f.offset);
}
} // namespace OrvexEngine
