#include "Runtime/UI/Canvas.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/UI/CanvasMaterials.h"
#include "Runtime/UI/RectTransformUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace canvastests
{
void RegisterCanvasTestsClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterCameraClasses);
    AddClassRegistrationFunction(&RegisterMeshClasses);
    AddClassRegistrationFunction(&RegisterUIClasses);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterCanvasTestsClasses);

std::vector<std::string> s_Dimensions;

// Notes each rectangle-dimensions notice its game object receives.
class CanvasTestsDimensionsListener : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasTestsDimensionsListener, Component)
public:
    explicit CanvasTestsDimensionsListener(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    static void OnDimensions(void* receiver, int32_t, MessageData&)
    {
        s_Dimensions.push_back(static_cast<Component*>(receiver)->GetGameObject().GetName());
    }
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kRectTransformDimensionsChange, &OnDimensions, nullptr);
    }
};
ORVEX_DEFINE_OBJECT_CLASS(CanvasTestsDimensionsListener)

void RegisterCanvasTestsListener()
{
    RegisterObjectClass<CanvasTestsDimensionsListener>(
        "CanvasTestsDimensionsListener", 94901, ObjectClassOptions{ .initializeClass = &CanvasTestsDimensionsListener::InitializeClass });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterCanvasTestsListener);

struct RecordingUser : AssetUser
{
    std::vector<std::string>* heard = nullptr;
    const char* name = "";
    AssetUserListNode node;
    void OnAssetDeleted() override { heard->push_back(std::string(name) + ":deleted"); }
    void OnAssetChanged() override { heard->push_back(std::string(name) + ":changed"); }
};

std::vector<std::string> FieldNames(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    std::vector<std::string> names;
    for (TypeTreeIterator i = tree.Root().FirstChild(); !i.IsNull(); i = i.NextSibling())
        names.push_back(std::string(i.Name()) + ":" + i.Type());
    return names;
}

class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 800; }
    int32_t GetHeight() const override { return 600; }
};

// Game objects with rect transforms, destroyed with the scope; an 800 x 600 screen meanwhile.
class CanvasScene
{
public:
    CanvasScene()
    {
        LogCapture quiet;
        EnsureObjectModel();
        SetScreenManager(new FixedScreen());
    }
    ~CanvasScene()
    {
        for (auto i = m_Made.rbegin(); i != m_Made.rend(); ++i)
            if (Object* o = Object::IDToPointer(*i))
                DestroyObjectHighLevel(o, true);
        DestroyScreenManager();
    }
    CanvasScene(const CanvasScene&) = delete;
    CanvasScene& operator=(const CanvasScene&) = delete;

    GameObject& Make(const char* name, GameObject* parent, const char* component = nullptr, const char* second = nullptr)
    {
        GameObject* go = CreateGameObject(name, "RectTransform", component, second, nullptr);
        m_Made.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->GetTransform().SetParent(&parent->GetTransform());
        return *go;
    }
    UI::Canvas& MakeCanvas(const char* name, GameObject* parent = nullptr)
    {
        return *Make(name, parent, "Canvas").QueryComponent<UI::Canvas>();
    }

private:
    std::vector<int32_t> m_Made;
};

template<class T>
T& Get(GameObject& go)
{
    return *go.QueryComponent<T>();
}

const std::vector<UI::Canvas*>& Roots() { return UI::GetCanvasManager().GetRootCanvases(); }
bool HasChild(const UI::Canvas& parent, const UI::Canvas& child)
{
    return std::find(parent.GetChildren().begin(), parent.GetChildren().end(), &child) != parent.GetChildren().end();
}

// A mesh of n one-triangle submeshes over three vertices.
void MakeSubMeshes(Mesh& mesh, uint32_t n)
{
    const Vector3f p[3] = { { 0, 0, 0 }, { 10, 0, 0 }, { 0, 10, 0 } };
    mesh.SetVertices(p, 3);
    mesh.SetSubMeshCount(n);
    const uint16_t indices[3] = { 0, 1, 2 };
    for (uint32_t i = 0; i < n; ++i)
        mesh.SetIndices(indices, 3, i, kPrimitiveTriangles, Mesh::kIndices16Bit);
}
} // namespace canvastests

using namespace canvastests;

// Each class is found by its name, in namespace "UI", with its base and its stored fields.
TEST(CanvasClasses, RegisteredWithTheirRecordsAndFields)
{
    CanvasScene scene;
    struct Case
    {
        const char* name;
        const RuntimeTypeInfo* record;
        const RuntimeTypeInfo* base;
        int32_t classID;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        { "Canvas", UI::Canvas::GetTypeStatic(), Behaviour::GetTypeStatic(), 223,
          { "m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_RenderMode:int", "m_Camera:PPtr<Camera>", "m_PlaneDistance:float",
            "m_PixelPerfect:bool", "m_ReceivesEvents:bool", "m_OverrideSorting:bool", "m_OverridePixelPerfect:bool",
            "m_SortingBucketNormalizedSize:float", "m_AdditionalShaderChannelsFlag:int", "m_SortingLayerID:int", "m_SortingOrder:SInt16",
            "m_TargetDisplay:SInt8" } },
        { "CanvasRenderer", UI::CanvasRenderer::GetTypeStatic(), Component::GetTypeStatic(), 222, { "m_GameObject:PPtr<GameObject>" } },
        { "CanvasGroup", UI::CanvasGroup::GetTypeStatic(), Behaviour::GetTypeStatic(), 225,
          { "m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_Alpha:float", "m_Interactable:bool", "m_BlocksRaycasts:bool",
            "m_IgnoreParentGroups:bool" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RuntimeTypeInfo* found = GetTypeRegistry().FindTypeByName(c.name, true);
        ASSERT_EQ(c.record, found);
        EXPECT_STREQ("UI", found->classNamespace);
        EXPECT_EQ(c.base, found->base);
        EXPECT_EQ(c.classID, found->persistentTypeID);
        Object* object = Object::Produce(found);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(c.fields, FieldNames(*object));
        Object::DestroyAndFree(object);
    }
}

// A canvas's own fields survive a streamed round trip, and data stored before version 3 gets
// the extra channels that were then always on.
TEST(CanvasClasses, CanvasFieldsRoundTripAndOldDataGetsTheOldChannels)
{
    CanvasScene scene;
    UI::Canvas& canvas = scene.MakeCanvas("canvas");
    EXPECT_EQ(UI::kRenderModeWorldSpace, canvas.GetRenderMode());
    canvas.m_RenderMode = 0;
    canvas.m_PlaneDistance = 7;
    canvas.m_PixelPerfect = true;
    canvas.m_AdditionalShaderChannelsFlag = 3;
    canvas.m_SortingOrder = -5;
    canvas.m_TargetDisplay = 2;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(canvas, data, kSkipOwnerReference));

    struct Case
    {
        int16_t storedVersion;
        int32_t channels;
    };
    for (const Case& c : { Case{ 3, 3 }, Case{ 2, 25 } })
    {
        SCOPED_TRACE(c.storedVersion);
        TypeTree tree;
        GenerateTypeTree(canvas, tree, kSkipOwnerReference);
        tree.Nodes()[0].m_Version = c.storedVersion;
        auto* copy = static_cast<UI::Canvas*>(Object::Produce(UI::Canvas::GetTypeStatic()));
        MemoryCacheReader reader(data);
        ReadObjectSafe(*copy, tree, reader, 0, data.size(), kSkipOwnerReference);
        EXPECT_EQ(0, copy->m_RenderMode);
        EXPECT_EQ(7.0f, copy->m_PlaneDistance);
        EXPECT_TRUE(copy->m_PixelPerfect);
        EXPECT_EQ(c.channels, copy->m_AdditionalShaderChannelsFlag);
        EXPECT_EQ(-5, copy->m_SortingOrder);
        EXPECT_EQ(2, copy->m_TargetDisplay);
        Object::DestroyAndFree(copy);
    }
}

// Destroyed normally, the canvas's cleanup step tells every user once, in list order, and
// leaves them out of the list; freed without the cleanup step, the users are only unlinked.
TEST(CanvasClasses, AssetUsersHearOfTheCleanupAndNeverKeepLinksIntoAFreedCanvas)
{
    CanvasScene scene;
    struct Case
    {
        bool cleanup;
        std::vector<std::string> heard;
    };
    const Case cases[] = { { true, { "a:deleted", "b:deleted" } }, { false, {} } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cleanup);
        std::vector<std::string> heard;
        RecordingUser a, b;
        a.heard = b.heard = &heard;
        a.name = "a";
        b.name = "b";
        a.node.user = &a;
        b.node.user = &b;
        if (c.cleanup)
        {
            auto* canvas = static_cast<UI::Canvas*>(Object::Produce(UI::Canvas::GetTypeStatic()));
            canvas->GetAssetUsers().PushBack(a.node);
            canvas->GetAssetUsers().PushBack(b.node);
            Object::DestroyAndFree(canvas); // runs the cleanup step
        }
        else
        {
            UI::Canvas canvas(kMemDefault);
            canvas.GetAssetUsers().PushBack(a.node);
            canvas.GetAssetUsers().PushBack(b.node);
        }
        EXPECT_EQ(c.heard, heard);
        EXPECT_FALSE(a.node.IsInList());
        EXPECT_FALSE(b.node.IsInList());
    }
}

// Scale and pixels per unit never drop below 0.0001 and act on the root; NaN is ignored.
TEST(Canvas, ScaleValuesAreClampedAndActOnTheRoot)
{
    CanvasScene scene;
    UI::Canvas& root = scene.MakeCanvas("root");
    UI::Canvas& nested = scene.MakeCanvas("nested", root.GetGameObjectPtr());
    ASSERT_EQ(&root, nested.GetParentCanvas());
    struct Case
    {
        float set;
        float scale;
    };
    const Case cases[] = { { 2, 2 }, { 0, 0.0001f }, { -3, 0.0001f }, { std::nanf(""), 0.0001f }, { 1.5f, 1.5f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        nested.SetScaleFactor(c.set);
        nested.SetReferencePixelsPerUnit(c.set);
        EXPECT_EQ(c.scale, root.GetScaleFactor());
        EXPECT_EQ(c.scale, nested.GetScaleFactor());
        if (!std::isnan(c.set))
        {
            EXPECT_EQ(c.scale, root.GetReferencePixelsPerUnit());
        }
    }
}

// A nested canvas sits among its parent's children; overriding sorting moves it to the root
// list and back; disabling a canvas takes it out of both.
TEST(Canvas, NestedCanvasesMoveBetweenTheirParentAndTheRootList)
{
    CanvasScene scene;
    UI::Canvas& root = scene.MakeCanvas("root");
    UI::Canvas& nested = scene.MakeCanvas("nested", root.GetGameObjectPtr());
    EXPECT_TRUE(HasChild(root, nested));
    EXPECT_EQ(static_cast<int>(Roots().size()), nested.GetRenderOrder());
    EXPECT_FALSE(nested.IsRootCanvas());
    EXPECT_EQ(&root, &nested.GetRootCanvas());

    nested.SetOverrideSorting(true);
    EXPECT_FALSE(HasChild(root, nested));
    EXPECT_TRUE(UI::GetCanvasManager().IsRootCanvas(nested));
    EXPECT_EQ(&root, nested.GetParentCanvas());

    nested.SetOverrideSorting(false);
    EXPECT_TRUE(HasChild(root, nested));
    EXPECT_FALSE(UI::GetCanvasManager().IsRootCanvas(nested));

    root.SetEnabled(false);
    EXPECT_FALSE(UI::GetCanvasManager().IsRootCanvas(root));
    EXPECT_EQ(nullptr, nested.GetParentCanvas()); // it became a root on its own
    EXPECT_TRUE(UI::GetCanvasManager().IsRootCanvas(nested));
    root.SetEnabled(true);
    EXPECT_EQ(&root, nested.GetParentCanvas());
    EXPECT_FALSE(UI::GetCanvasManager().IsRootCanvas(nested));
}

// Overlays come before camera canvases, which come before world canvases; overlays by sorting
// order, then by instance ID; camera canvases farther away first.
TEST(Canvas, RootListKeepsDrawOrder)
{
    CanvasScene scene;
    cameratest::EnsureCameraObjectModel();
    GameObject* cameraObject = CreateGameObject("camera", "Transform", "Camera", nullptr);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    UI::Canvas& world = scene.MakeCanvas("world");
    UI::Canvas& nearCamera = scene.MakeCanvas("near");
    UI::Canvas& farCamera = scene.MakeCanvas("far");
    UI::Canvas& overlayLate = scene.MakeCanvas("late");
    UI::Canvas& overlayA = scene.MakeCanvas("a");
    UI::Canvas& overlayB = scene.MakeCanvas("b");
    for (UI::Canvas* c : { &nearCamera, &farCamera })
    {
        c->m_RenderMode = UI::kRenderModeScreenSpaceCamera;
        c->m_Camera = camera;
    }
    nearCamera.m_PlaneDistance = 10;
    farCamera.m_PlaneDistance = 50;
    for (UI::Canvas* c : { &overlayLate, &overlayA, &overlayB })
        c->m_RenderMode = UI::kRenderModeScreenSpaceOverlay;
    overlayLate.SetSortingOrder(5);
    UI::GetCanvasManager().SortRootCanvases();
    UI::Canvas* lowerID = overlayA.GetInstanceID() < overlayB.GetInstanceID() ? &overlayA : &overlayB;
    UI::Canvas* higherID = lowerID == &overlayA ? &overlayB : &overlayA;
    const std::vector<UI::Canvas*> expected{ lowerID, higherID, &overlayLate, &farCamera, &nearCamera, &world };
    std::vector<UI::Canvas*> listed;
    for (UI::Canvas* c : Roots())
        if (std::find(expected.begin(), expected.end(), c) != expected.end())
            listed.push_back(c);
    EXPECT_EQ(expected, listed);

    // A camera canvas whose camera is gone lays out and sorts as an overlay.
    DestroyObjectHighLevel(cameraObject, true);
    EXPECT_EQ(UI::kRenderModeScreenSpaceOverlay, nearCamera.GetRenderMode());
}

// A root overlay covers the screen at its scale; a camera canvas sits in front of its camera,
// unless the camera is below the canvas.
TEST(Canvas, RootLayoutCoversTheScreenOrFacesTheCamera)
{
    CanvasScene scene;
    UI::Canvas& overlay = scene.MakeCanvas("overlay");
    overlay.m_RenderMode = UI::kRenderModeScreenSpaceOverlay;
    overlay.SetScaleFactor(2);
    auto& rect = static_cast<RectTransform&>(*overlay.GetTransformPtr());
    EXPECT_EQ(Vector2f(400, 300), rect.GetSizeDelta());
    EXPECT_EQ(Vector2f(400, 300), rect.GetAnchoredPosition());
    EXPECT_EQ(Vector3f(400, 300, 0), rect.GetPosition());
    EXPECT_EQ(Vector3f(2, 2, 2), rect.GetLocalScale());

    cameratest::EnsureCameraObjectModel();
    GameObject* cameraObject = CreateGameObject("camera", "Transform", "Camera", nullptr);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    cameraObject->GetTransform().SetPosition(Vector3f(1, 2, 3));
    UI::Canvas& facing = scene.MakeCanvas("facing");
    facing.m_RenderMode = UI::kRenderModeScreenSpaceCamera;
    facing.m_Camera = camera;
    facing.m_PlaneDistance = 10;
    facing.UpdateCanvasRectTransform(true);
    EXPECT_EQ(Vector3f(1, 2, 13), facing.GetTransformPtr()->GetPosition());

    // Under its own canvas the camera would chase the canvas: the canvas stays.
    cameraObject->GetTransform().SetParent(facing.GetTransformPtr());
    const Vector3f before = facing.GetTransformPtr()->GetPosition();
    cameraObject->GetTransform().SetLocalPosition(Vector3f(0, 0, 0));
    facing.UpdateCanvasRectTransform(true);
    EXPECT_EQ(before, facing.GetTransformPtr()->GetPosition());
    DestroyObjectHighLevel(cameraObject, true);
}

// The group alpha setter clamps to 0..1; a disabled group stores without counting; nested
// groups multiply unless the inner one ignores its parents, which also drops the seed.
TEST(CanvasGroup, AlphaIsClampedAndMultipliesDownTheTree)
{
    CanvasScene scene;
    GameObject& outer = scene.Make("outer", nullptr, "CanvasGroup");
    GameObject& inner = scene.Make("inner", &outer, "CanvasGroup");
    GameObject& leaf = scene.Make("leaf", &inner);
    UI::CanvasGroup& outerGroup = Get<UI::CanvasGroup>(outer);
    UI::CanvasGroup& innerGroup = Get<UI::CanvasGroup>(inner);

    struct SetCase
    {
        float set;
        float stored;
    };
    for (const SetCase& c : { SetCase{ 1.5f, 1.0f }, SetCase{ -0.2f, 0.0f }, SetCase{ 0.5f, 0.5f } })
    {
        SCOPED_TRACE(c.set);
        outerGroup.SetAlpha(c.set);
        EXPECT_EQ(c.stored, outerGroup.GetAlpha());
    }
    innerGroup.SetAlpha(0.5f);

    struct Case
    {
        bool ignoreParents;
        bool outerEnabled;
        float seed;
        float alpha;
    };
    const Case cases[] = { { false, true, 1, 0.25f }, { false, true, 0.5f, 0.125f }, { true, true, 0.5f, 0.5f }, { false, false, 1, 0.5f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ignoreParents << c.outerEnabled << c.seed);
        innerGroup.SetIgnoreParentGroups(c.ignoreParents);
        outerGroup.SetEnabled(c.outerEnabled);
        EXPECT_EQ(c.alpha, UI::GroupAlpha(&leaf.GetTransform(), nullptr, c.seed));
    }
    // The stop transform ends the walk before the outer group.
    outerGroup.SetEnabled(true);
    innerGroup.SetIgnoreParentGroups(false);
    EXPECT_EQ(0.5f, UI::GroupAlpha(&leaf.GetTransform(), &outer.GetTransform(), 1));
}

// The fields each setter changes reach the render item on sync; extra submeshes and missing
// materials limit what is drawn; bad material indices are refused.
TEST(CanvasRenderer, SyncCopiesTheChangesIntoItsItem)
{
    CanvasScene scene;
    UI::Canvas& canvas = scene.MakeCanvas("canvas");
    GameObject& element = scene.Make("element", canvas.GetGameObjectPtr(), "CanvasRenderer");
    UI::CanvasRenderer& renderer = Get<UI::CanvasRenderer>(element);
    meshtest::MeshScope mesh;
    mesh->SetName("tenfold");
    MakeSubMeshes(*mesh, 10);

    {
        LogCapture log;
        renderer.SetMaterial(nullptr, 0);
        EXPECT_EQ(1u, log.Count("Failed setting material. Index is out of bounds."));
        renderer.SetMesh(mesh.mesh);
        EXPECT_EQ(1u, log.Count("Mesh 'tenfold' has more than the 8 submeshes. Extra submeshes will be ignored."));
    }
    renderer.AttachToCanvas(canvas);
    struct Case
    {
        int materials;
        int32_t drawn;
    };
    for (const Case& c : { Case{ 10, 8 }, Case{ 3, 3 } })
    {
        SCOPED_TRACE(c.materials);
        renderer.SetMaterialCount(c.materials);
        renderer.SetColor(ColorRGBA(1, 0, 0, 0.5f));
        renderer.SyncToRenderItems();
        const UI::CanvasRenderItem& item = canvas.GetRenderData().renderItems[0];
        EXPECT_EQ(c.drawn, item.subMeshCount);
        EXPECT_EQ(0.5f, item.color[3]);
        EXPECT_NE(nullptr, item.meshData);
        EXPECT_EQ(0, renderer.GetDirtyFlags());
    }
    // The same colour again still queues the renderer.
    renderer.SetColor(ColorRGBA(1, 0, 0, 0.5f));
    ASSERT_NE(nullptr, UI::GetCanvasManager().FindDirtyRenderers(canvas));
    EXPECT_EQ(1u, std::count(UI::GetCanvasManager().FindDirtyRenderers(canvas)->begin(), UI::GetCanvasManager().FindDirtyRenderers(canvas)->end(), &renderer));
}

// Culling takes the renderer's vertices and indices out of the canvas totals and puts the same
// back; a pop instruction counts them twice.
TEST(CanvasRenderer, CountsFollowCullAndPopInstruction)
{
    CanvasScene scene;
    UI::Canvas& canvas = scene.MakeCanvas("canvas");
    GameObject& element = scene.Make("element", canvas.GetGameObjectPtr(), "CanvasRenderer");
    UI::CanvasRenderer& renderer = Get<UI::CanvasRenderer>(element);
    meshtest::MeshScope mesh;
    MakeSubMeshes(*mesh, 2);
    renderer.SetMaterialCount(2);
    renderer.SetMesh(mesh.mesh);
    renderer.AttachToCanvas(canvas);
    renderer.SyncToRenderItems();
    const UI::CanvasRenderData& data = canvas.GetRenderData();
    const int32_t vertices = data.vertexCount, indices = data.indexCount;
    EXPECT_EQ(6, indices);
    EXPECT_GT(vertices, 0);

    renderer.SetCull(true);
    renderer.SyncToRenderItems();
    EXPECT_EQ(0, data.vertexCount);
    EXPECT_EQ(0, data.indexCount);
    renderer.SetCull(false);
    renderer.SyncToRenderItems();
    EXPECT_EQ(vertices, data.vertexCount);
    EXPECT_EQ(indices, data.indexCount);

    renderer.SetHasPopInstruction(true);
    renderer.SetMesh(mesh.mesh);
    renderer.SyncToRenderItems();
    EXPECT_EQ(2 * vertices, data.vertexCount);
    EXPECT_EQ(2 * indices, data.indexCount);
}

// Destroying a renderer frees its item's mesh reference and unlinks its slot from the canvas.
TEST(CanvasRenderer, DestroyedRendererLeavesNoSlotBehind)
{
    CanvasScene scene;
    UI::Canvas& canvas = scene.MakeCanvas("canvas");
    GameObject& element = scene.Make("element", canvas.GetGameObjectPtr(), "CanvasRenderer");
    UI::CanvasRenderer& renderer = Get<UI::CanvasRenderer>(element);
    meshtest::MeshScope mesh;
    MakeSubMeshes(*mesh, 1);
    renderer.SetMesh(mesh.mesh);
    renderer.AttachToCanvas(canvas);
    renderer.SyncToRenderItems();
    ASSERT_EQ(1u, canvas.GetRenderData().rendererSlots.size());
    DestroyObjectHighLevel(&element, true);
    EXPECT_EQ(nullptr, canvas.GetRenderData().rendererSlots[0]);
    EXPECT_EQ(nullptr, canvas.GetRenderData().renderItems[0].meshData);
    EXPECT_EQ(nullptr, UI::GetCanvasManager().FindDirtyRenderers(canvas));
}

// A renderer moved under a pixel-perfect screen canvas hears of its new dimensions on the move
// itself: the test asks the canvas it found under its new parent, not the one it had before.
TEST(CanvasRenderer, AMoveUnderAPixelPerfectCanvasSendsTheDimensionsNotice)
{
    CanvasScene scene;
    UI::Canvas& sharp = scene.MakeCanvas("sharp");
    sharp.m_RenderMode = UI::kRenderModeScreenSpaceOverlay;
    sharp.m_PixelPerfect = true;
    UI::Canvas& soft = scene.MakeCanvas("soft");
    soft.m_RenderMode = UI::kRenderModeScreenSpaceOverlay;
    soft.m_PixelPerfect = false;
    GameObject& element = scene.Make("element", soft.GetGameObjectPtr(), "CanvasRenderer", "CanvasTestsDimensionsListener");
    struct Case
    {
        const char* name;
        UI::Canvas* to;
        bool heard;
    } cases[] = { { "onto the pixel-perfect canvas", &sharp, true }, { "back onto the plain one", &soft, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Dimensions.clear();
        element.GetTransform().SetParent(&c.to->GetGameObject().GetTransform());
        EXPECT_EQ(c.heard, std::count(s_Dimensions.begin(), s_Dimensions.end(), std::string("element")) > 0);
    }
}

// Overlay hit tests count the rect's corners as inside; snapping on a scale-2 canvas lands on
// half units from the canvas origin; world canvases never snap.
TEST(RectTransformUtility, HitTestAndPixelSnapping)
{
    CanvasScene scene;
    UI::Canvas& canvas = scene.MakeCanvas("canvas");
    canvas.m_RenderMode = UI::kRenderModeScreenSpaceOverlay;
    canvas.m_PixelPerfect = true;
    canvas.SetScaleFactor(2);
    GameObject& element = scene.Make("element", canvas.GetGameObjectPtr());
    auto& rect = static_cast<RectTransform&>(element.GetTransform());
    rect.SetSizeDelta(Vector2f(10, 10));
    rect.SetAnchoredPosition(Vector2f(0, 0));

    const Vector3f corner = rect.TransformPoint(Vector3f(rect.GetRect().x, rect.GetRect().y, 0));
    EXPECT_TRUE(UI::RectangleContainsScreenPoint(&rect, Vector2f(corner.x, corner.y), nullptr));
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(&rect, Vector2f(corner.x - 1, corner.y), nullptr));
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(nullptr, Vector2f(0, 0), nullptr));

    const RectTransformRect canvasRect = static_cast<RectTransform*>(canvas.GetTransformPtr())->GetRect();
    const Matrix4x4f toCanvas = canvas.GetTransformPtr()->GetWorldToLocalMatrix();
    const Vector2f snapped = UI::PixelAdjustPoint(Vector2f(0.3f, 0.1f), &rect, &canvas);
    const Vector3f inCanvas = toCanvas.MultiplyPoint3(rect.TransformPoint(Vector3f(snapped.x, snapped.y, 0)));
    for (float v : { inCanvas.x - canvasRect.x, inCanvas.y - canvasRect.y })
        EXPECT_NEAR(0, std::fmod(std::fabs(v) + 1e-4f, 0.5f), 1e-3f) << v;

    canvas.m_RenderMode = UI::kRenderModeWorldSpace;
    EXPECT_EQ(Vector2f(0.3f, 0.1f), UI::PixelAdjustPoint(Vector2f(0.3f, 0.1f), &rect, &canvas));
    const Rectf unchanged = UI::PixelAdjustRect(&rect, &canvas);
    EXPECT_EQ(rect.GetRect().x, unchanged.x);
    EXPECT_EQ(rect.GetRect().width, unchanged.width);
}

// Outside a quad the distance is to the nearest edge, measured to an end point past the edge.
TEST(RectTransformUtility, PointInQuadDistance)
{
    const Vector2f quad[4] = { { 0, 0 }, { 0, 2 }, { 2, 2 }, { 2, 0 } };
    struct Case
    {
        Vector2f point;
        float distance;
    };
    const Case cases[] = { { { 1, 1 }, 0 }, { { 3, 1 }, 1 }, { { -3, -4 }, 5 }, { { 1, 2.5f }, 0.5f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_FLOAT_EQ(c.distance, UI::PointInQuadDistance(quad, c.point));
    }
}

// Without its shader a default material takes the error shader and keeps its name; it is made
// once, and made again after it was destroyed.
TEST(CanvasMaterials, DefaultsFallBackToTheErrorShaderAndAreMadeOnce)
{
    shadertest::ShaderDeviceScope device;
    shadertest::Objects objects;
    shadertest::ErrorShaderScope error(objects);
    shadertest::MapperScope mapper(objects);
    ASSERT_NE(nullptr, error.errorShader);
    struct Case
    {
        Material* (*get)();
        const char* name;
    };
    for (const Case& c : { Case{ &UI::GetDefaultCanvasMaterial, "Default UI Material" }, Case{ &UI::GetETC1SupportedCanvasMaterial, "ETC1 Supported UI Material" } })
    {
        SCOPED_TRACE(c.name);
        Material* material = c.get();
        ASSERT_NE(nullptr, material);
        EXPECT_STREQ(c.name, material->GetName());
        EXPECT_EQ(error.errorShader, material->GetShader());
        EXPECT_EQ(61u, material->GetHideFlags());
        EXPECT_EQ(material, c.get());
    }
    UI::ReleaseDefaultCanvasMaterials();
}

// A destroyed hierarchy is freed on the deletion thread while the main thread goes on adding
// and removing canvases and cameras: the objects leave the canvas manager's lists and the list of
// cameras on the main thread, with their clean-up, so the thread's destructors touch nothing the
// main thread changes meanwhile (ThreadSanitizer runs this).
TEST(CanvasDeletionThread, DestroyedCanvasesAndCamerasLeaveTheListsOnTheMainThread)
{
    CanvasScene scene;
    cameratest::EnsureCameraObjectModel();
    struct ThreadScope
    {
        ThreadScope() { InitBatchDeleteThread(); }
        ~ThreadScope() { ShutdownBatchDeleteThread(); }
    } deletion;
    std::vector<int32_t> destroyed;
    for (int i = 0; i < 40; ++i)
    {
        GameObject* root = CreateGameObject("doomed", "RectTransform", "Canvas", nullptr);
        GameObject* child = CreateGameObject("nested", "RectTransform", "Canvas", "CanvasRenderer", nullptr);
        child->GetTransform().SetParent(&root->GetTransform());
        GameObject* eye = CreateGameObject("eye", "Transform", "Camera", nullptr);
        eye->GetTransform().SetParent(&root->GetTransform());
        destroyed.push_back(root->QueryComponent<UI::Canvas>()->GetInstanceID());
        destroyed.push_back(child->QueryComponent<UI::Canvas>()->GetInstanceID());
        DestroyObjectHighLevel(root);
        // The main thread's own changes while the thread frees the last hierarchy.
        UI::Canvas& kept = scene.MakeCanvas("kept");
        kept.SetEnabled(false);
        kept.SetEnabled(true);
        GameObject* other = CreateGameObject("other eye", "Transform", "Camera", nullptr);
        DestroyObjectHighLevel(other);
    }
    WaitForBatchDeletesToComplete();
    for (UI::Canvas* c : Roots())
        EXPECT_EQ(destroyed.end(), std::find(destroyed.begin(), destroyed.end(), c->GetInstanceID()));
    EXPECT_EQ(40, static_cast<int>(std::count_if(Roots().begin(), Roots().end(), [](UI::Canvas* c) { return std::strcmp(c->GetName(), "kept") == 0; })));
}
