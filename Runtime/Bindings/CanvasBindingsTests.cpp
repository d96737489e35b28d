// Canvas and terrain calls as scripts make them: values inherited from the root or the sorting
// canvas, the 16-bit sorting order, the vertex stream conversions (their checks before any
// write), and the terrain data's alphamap resolution.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/UI/Canvas.h"

#include <functional>
#include <string>
#include <vector>

using namespace bindingstest;

namespace canvasbindingstests
{
// The tests below create canvases and terrain through the engine's type system, so the classes of
// those modules have to be registered on top of what the bindings scope offers.
void RegisterCanvasBindingsTestClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterUIClasses);
    AddClassRegistrationFunction(&RegisterTerrainClasses);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterCanvasBindingsTestClasses);

// A fixed screen size, so that nothing a canvas derives from the screen depends on the machine
// running the tests.
class Screen800x600 : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 800; }
    int32_t GetHeight() const override { return 600; }
};

// A bindings scope with a screen, for tests that make canvases. It remembers the objects it makes
// and destroys them at the end, so a test only keeps references and must not use them after the
// scope.
struct CanvasScope : BindingsScope
{
    // Installed in the constructor, so the screen is there before the first canvas can be made.
    // The destructor takes it down again.
    CanvasScope() { SetScreenManager(new Screen800x600()); }
    ~CanvasScope()
    {
        // Newest first, so a nested canvas goes before the parent it was attached to. An object
        // that is already gone is looked up as null and skipped. This body runs before the base
        // scope is torn down, while the bindings host still exists.
        for (auto i = made.rbegin(); i != made.rend(); ++i)
            if (Object* o = Object::IDToPointer(*i))
                DestroyObjectHighLevel(o, true);
        DestroyScreenManager();
    }
    UI::Canvas& MakeCanvas(const char* name, UI::Canvas* parent = nullptr)
    {
        // The names after the first are the components to add, and the null pointer ends the list.
        GameObject* go = CreateGameObject(name, "RectTransform", "Canvas", nullptr);
        made.push_back(go->GetInstanceID());
        // Attaching the transform is what makes the canvas nested; the canvas finds its parent
        // through the hierarchy.
        if (parent != nullptr)
            go->GetTransform().SetParent(&parent->GetGameObjectPtr()->GetTransform());
        return *go->QueryComponent<UI::Canvas>();
    }
    // Instance IDs rather than pointers, since a test or a destroyed parent may have removed an
    // object before the scope ends.
    std::vector<int32_t> made;
};

// The script side's typed lists, as the canvas library makes them.
struct Lists
{
    // The sizes must equal those of the native structs, because values are copied in and read back
    // as raw memory: 8, 12 and 16 bytes are two, three and four floats, and a Color32 is four
    // bytes.
    ScriptClass* vertex = ScriptRegisterValueType(GetEngineScriptImage(), "OrvexEngine", "UIVertex", int32_t(sizeof(UIVertex)));
    ScriptClass* vector2 = ScriptRegisterValueType(GetEngineScriptImage(), "OrvexEngine", "Vector2", 8);
    ScriptClass* vector3 = ScriptRegisterValueType(GetEngineScriptImage(), "OrvexEngine", "Vector3", 12);
    ScriptClass* vector4 = ScriptRegisterValueType(GetEngineScriptImage(), "OrvexEngine", "Vector4", 16);
    ScriptClass* color32 = ScriptRegisterValueType(GetEngineScriptImage(), "OrvexEngine", "Color32", 4);
    ScriptClass* int32 = ScriptGetCorlibClasses().int32;

    // Builds the generic list class for the given element. Lists of different elements are thus
    // different classes, which the refusal test relies on when it passes a Vector2 list for
    // positions.
    ScriptRef<ScriptObject> New(ScriptClass* element) const { return ScriptObjectNew(ScriptClassInflate(ScriptGetCorlibClasses().list, { element })); }
    template<class T>
    void Fill(const ScriptRef<ScriptObject>& list, ScriptClass* element, const std::vector<T>& values) const
    {
        // The cast is unchecked, and the values are taken as elements of the class passed in. The
        // list must come from New with that same class, and T must have its layout.
        FillScriptingList(static_cast<ScriptList*>(list.Get()), element, values.data(), values.size());
    }
};
ScriptList* L(const ScriptRef<ScriptObject>& list) { return static_cast<ScriptList*>(list.Get()); }
template<class T>
T Item(const ScriptRef<ScriptObject>& list, size_t i)
{
    // Reads the backing array directly and does not look at the list's size. The array can be
    // longer than the list, so the tests assert the size before they read items.
    return reinterpret_cast<const T*>(L(list)->m_Items->Elements())[i];
}

using CreateStream = void(ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*);
using SplitStreams = void(ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*);
// The lookup goes by the whole signature. All parameters are plain System.Object, so the signature
// says nothing about the lists' element types and the native side has to check them.
const char* const kCreateName =
    "OrvexEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,System.Object,System.Object,System.Object,"
    "System.Object,System.Object)";
const char* const kSplitName =
    "OrvexEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,System.Object,System.Object,System.Object,"
    "System.Object)";
} // namespace canvasbindingstests

using namespace canvasbindingstests;

TEST(CanvasBindings, NestedCanvasesAnswerTheirRootsScaleAndTheirSortingCanvassOrder)
{
    CanvasScope scope;
    UI::Canvas& root = scope.MakeCanvas("root");
    UI::Canvas& nested = scope.MakeCanvas("nested", &root);
    auto setOrder = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.Canvas::set_sortingOrder(System.Int32)");
    auto getOrder = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Canvas::get_sortingOrder()");
    auto setScale = Resolve<void(ScriptObject*, float)>("OrvexEngine.Canvas::set_scaleFactor(System.Single)");
    auto getScale = Resolve<float(ScriptObject*)>("OrvexEngine.Canvas::get_scaleFactor()");
    auto rootCanvas = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Canvas::get_rootCanvas()");
    auto isRoot = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Canvas::get_isRootCanvas()");
    // The parent link is asserted first, as each inherited value below depends on it.
    ASSERT_EQ(&root, nested.GetParentCanvas());

    // 40000 does not fit in a signed 16-bit number and wraps: 40000 - 65536 = -25536.
    setOrder(Managed(&root), 40000);
    EXPECT_EQ(-25536, getOrder(Managed(&root))) << "kept in 16 bits";
    // The nested canvas does not override sorting, so the binding walks up to the root and reads
    // the order there.
    EXPECT_EQ(-25536, getOrder(Managed(&nested))) << "a nested canvas sorts with its root";
    setScale(Managed(&root), 2.5f);
    EXPECT_EQ(2.5f, getScale(Managed(&nested)));
    EXPECT_EQ(Managed(&root), Adopt(rootCanvas(Managed(&nested))).Get());
    EXPECT_EQ(0, isRoot(Managed(&nested)));
    EXPECT_EQ(1, isRoot(Managed(&root)));

    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    // Only the root is given a camera, so the answer for the nested canvas has to come from the
    // root.
    root.m_Camera = PPtr<Camera>(&camera);
    auto worldCamera = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Canvas::get_worldCamera()");
    EXPECT_EQ(Managed(&camera), Adopt(worldCamera(Managed(&nested))).Get()) << "the root's camera";
    const Raised raised = Catch([&] { getOrder(nullptr); });
    EXPECT_EQ("System.NullReferenceException", raised.className);
}

TEST(CanvasBindings, VertexStreamsBecomeRecordsByIndexWithTheUnusedCoordinatesZero)
{
    BindingsScope host;
    Lists lists;
    auto create = Resolve<CreateStream>(kCreateName);
    auto split = Resolve<SplitStreams>(kSplitName);
    auto splitIndices = Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.CanvasRenderer::SplitIndiciesStreamsInternal(System.Object,System.Object)");
    ScriptRef<ScriptObject> vertices = lists.New(lists.vertex), positions = lists.New(lists.vector3), colors = lists.New(lists.color32),
                            uv0 = lists.New(lists.vector2), uv1 = lists.New(lists.vector2), normals = lists.New(lists.vector3),
                            tangents = lists.New(lists.vector4), indices = lists.New(lists.int32);
    // The two vertices differ in the component checked for each stream, so taking a value from the
    // wrong one shows up.
    lists.Fill(positions, lists.vector3, std::vector<Vector3f>{ { 1, 2, 3 }, { 4, 5, 6 } });
    lists.Fill(colors, lists.color32, std::vector<Color32>{ { 10, 20, 30, 40 }, { 50, 60, 70, 80 } });
    lists.Fill(uv0, lists.vector2, std::vector<Vector2f>{ { 0.25f, 0.5f }, { 0.75f, 1 } });
    lists.Fill(uv1, lists.vector2, std::vector<Vector2f>{ { 2, 3 }, { 4, 5 } });
    lists.Fill(normals, lists.vector3, std::vector<Vector3f>{ { 0, 0, -1 }, { 0, 1, 0 } });
    lists.Fill(tangents, lists.vector4, std::vector<Vector4f>{ { 1, 0, 0, -1 }, { 0, 0, 1, 1 } });
    // A vertex list already longer than the result keeps its items array.
    std::vector<UIVertex> stale(4);
    // The bytes 0x7F make every float of the old records non-zero. The zeros expected later in uv2
    // and uv3 must therefore have been written by the call and cannot be left over from before.
    std::memset(stale.data(), 0x7F, sizeof(UIVertex) * stale.size());
    lists.Fill(vertices, lists.vertex, stale);
    ScriptArray* keptItems = L(vertices)->m_Items.Get();
    // Read after the list was filled, so the single step expected below belongs to the create call
    // alone.
    const int32_t version = L(vertices)->m_Version;
    // Both indices name the second vertex. Copying by position instead of by index would put the
    // first vertex, with x 1 instead of 4, into record 0.
    lists.Fill(indices, lists.int32, std::vector<int32_t>{ 1, 1 });

    create(vertices.Get(), positions.Get(), colors.Get(), uv0.Get(), uv1.Get(), normals.Get(), tangents.Get(), indices.Get());
    // The list shrinks from four records to two while keeping its longer array, so the size and
    // not the array tells how many records are valid.
    ASSERT_EQ(2, L(vertices)->m_Size);
    EXPECT_EQ(version + 1, L(vertices)->m_Version);
    EXPECT_EQ(keptItems, L(vertices)->m_Items.Get());
    for (size_t i = 0; i < 2; ++i)
    {
        const UIVertex v = Item<UIVertex>(vertices, i);
        EXPECT_EQ(4.0f, v.position.x);
        EXPECT_EQ(1.0f, v.normal.y);
        EXPECT_EQ(50, v.color.r);
        EXPECT_EQ(0.75f, v.uv0.x);
        EXPECT_EQ(5.0f, v.uv1.y);
        EXPECT_EQ(0.0f, v.uv2.x);
        EXPECT_EQ(0.0f, v.uv2.y);
        EXPECT_EQ(0.0f, v.uv3.x);
        EXPECT_EQ(0.0f, v.uv3.y);
        EXPECT_EQ(1.0f, v.tangent.w);
    }

    // And back: each stream from the records, and the indices 0..n-1.
    ScriptRef<ScriptObject> p2 = lists.New(lists.vector3), c2 = lists.New(lists.color32), a2 = lists.New(lists.vector2), b2 = lists.New(lists.vector2),
                            n2 = lists.New(lists.vector3), t2 = lists.New(lists.vector4);
    // Both records are copies of the second source vertex, so each output stream holds that
    // vertex's values at index 0 and at index 1 alike.
    split(vertices.Get(), p2.Get(), c2.Get(), a2.Get(), b2.Get(), n2.Get(), t2.Get());
    ASSERT_EQ(2, L(p2)->m_Size);
    EXPECT_EQ(6.0f, Item<Vector3f>(p2, 1).z);
    EXPECT_EQ(80, Item<Color32>(c2, 0).a);
    EXPECT_EQ(1.0f, Item<Vector2f>(a2, 0).y);
    EXPECT_EQ(4.0f, Item<Vector2f>(b2, 1).x);
    EXPECT_EQ(1.0f, Item<Vector3f>(n2, 0).y);
    EXPECT_EQ(1.0f, Item<Vector4f>(t2, 0).z);

    // Six vertices give the indices 0 to 5. None gives an empty list, whose version is still
    // expected to be 1: the call counts as a change even when it adds nothing.
    for (const size_t count : { size_t(6), size_t(0) })
    {
        SCOPED_TRACE(count);
        lists.Fill(vertices, lists.vertex, std::vector<UIVertex>(count));
        ScriptRef<ScriptObject> out = lists.New(lists.int32);
        splitIndices(vertices.Get(), out.Get());
        ASSERT_EQ(int32_t(count), L(out)->m_Size);
        EXPECT_EQ(1, L(out)->m_Version);
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(int32_t(i), Item<int32_t>(out, i));
    }
}

TEST(CanvasBindings, StreamCallsRefuseBadListsAndIndicesBeforeWritingAnything)
{
    BindingsScope host;
    Lists lists;
    auto create = Resolve<CreateStream>(kCreateName);
    auto split = Resolve<SplitStreams>(kSplitName);
    ScriptRef<ScriptObject> vertices = lists.New(lists.vertex), positions = lists.New(lists.vector3), colors = lists.New(lists.color32),
                            uv0 = lists.New(lists.vector2), uv1 = lists.New(lists.vector2), normals = lists.New(lists.vector3),
                            tangents = lists.New(lists.vector4), indices = lists.New(lists.int32);
    // Three of everything but one tangent: index 1 names a vertex the tangents lack.
    lists.Fill(positions, lists.vector3, std::vector<Vector3f>(3));
    lists.Fill(colors, lists.color32, std::vector<Color32>(3));
    lists.Fill(uv0, lists.vector2, std::vector<Vector2f>(3));
    lists.Fill(uv1, lists.vector2, std::vector<Vector2f>(3));
    lists.Fill(normals, lists.vector3, std::vector<Vector3f>(3));
    lists.Fill(tangents, lists.vector4, std::vector<Vector4f>(1));
    // Two records that no refused call may touch; their count and the list's version are compared
    // after each case.
    lists.Fill(vertices, lists.vertex, std::vector<UIVertex>(2));
    ScriptRef<ScriptObject> wrongKind = lists.New(lists.vector2);
    struct Case
    {
        const char* call;
        std::vector<int32_t> indices;
        // A stored call, because the last case runs the split while the others run the create.
        std::function<void()> run;
        const char* exception;
    };
    auto createWith = [&](ScriptObject* positionList) {
        // The position list is captured by value, since the parameter ends when createWith
        // returns. The other lists are captured by reference and live as long as the test.
        return [&, positionList] { create(vertices.Get(), positionList, colors.Get(), uv0.Get(), uv1.Get(), normals.Get(), tangents.Get(), indices.Get()); };
    };
    // With a single tangent the only valid index is 0, and 3 is one past the end of the longer
    // streams. The first three cases begin with a good index, so checking each index only as it is
    // copied would write a record before reaching the bad one.
    const Case cases[] = {
        { "index past the shortest stream", { 0, 1 }, createWith(positions.Get()), "System.ArgumentException" },
        { "negative index", { 0, -1 }, createWith(positions.Get()), "System.ArgumentException" },
        { "index past every stream", { 0, 3 }, createWith(positions.Get()), "System.ArgumentException" },
        { "null stream list", { 0 }, createWith(nullptr), "System.ArgumentNullException" },
        { "a list of another record", { 0 }, createWith(wrongKind.Get()), "System.ArgumentException" },
        { "not a list", { 0 }, createWith(static_cast<ScriptObject*>(L(positions)->m_Items.Get())),
          "System.ArgumentException" },
        { "split into a null list", {}, [&] { split(vertices.Get(), positions.Get(), colors.Get(), uv0.Get(), nullptr, normals.Get(), tangents.Get()); },
          "System.ArgumentNullException" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Filled just before each run, as the stored calls read the shared index list only when
        // they are run. The split case does not use it.
        lists.Fill(indices, lists.int32, c.indices);
        // Both versions are taken after the refill and before the call, so any difference
        // afterwards comes from the call.
        const int32_t version = L(vertices)->m_Version;
        const int32_t positionsVersion = L(positions)->m_Version;
        const Raised raised = Catch(c.run);
        EXPECT_EQ(c.exception, raised.className);
        EXPECT_EQ(2, L(vertices)->m_Size);
        EXPECT_EQ(version, L(vertices)->m_Version) << "the vertex list is untouched";
        // This matters for the split, where positions is an output. The null list is its fifth
        // argument, so all lists have to be checked before the first one is written.
        EXPECT_EQ(positionsVersion, L(positions)->m_Version);
    }
}

TEST(TerrainBindings, TheDataAnswersItsAlphamapResolutionAndTheFormatsLimits)
{
    BindingsScope host;
    TerrainData* data = Object::Produce<TerrainData>();
    // 512 lies between the minimum of 16 and the maximum of 2048 checked below, so it is kept as
    // given.
    data->SetAlphamapResolution(512);
    GameObject* go = host.Make("Ground");
    Terrain* terrain = static_cast<Terrain*>(AddComponent(*go, Terrain::GetTypeStatic()));
    auto resolution = Resolve<float(ScriptObject*)>("OrvexEngine.TerrainData::GetAlphamapResolutionInternal()");
    auto terrainData = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Terrain::GetTerrainDataInternal()");
    // The binding answers a float, and 512 is exact in one, so plain equality is enough.
    EXPECT_EQ(512.0f, resolution(Managed(data)));
    // A terrain that has been given no data answers null and raises nothing.
    EXPECT_EQ(nullptr, terrainData(Managed(terrain)));
    terrain->SetTerrainData(data);
    EXPECT_EQ(Managed(data), Adopt(terrainData(Managed(terrain))).Get());
    struct Case
    {
        const char* call;
        int32_t value;
    };
    // Limits that belong to the format and not to one terrain, so the calls take no receiver.
    // Scripts read these numbers, and a change to one in the engine has to be repeated here.
    const Case limits[] = {
        { "OrvexEngine.TerrainData::Internal_GetMaximumResolution()", 34816 },
        { "OrvexEngine.TerrainData::Internal_GetMinimumDetailResolutionPerPatch()", 8 },
        { "OrvexEngine.TerrainData::Internal_GetMaximumDetailResolutionPerPatch()", 1000 },
        { "OrvexEngine.TerrainData::Internal_GetMaximumDetailPatchCount()", 10000 },
        { "OrvexEngine.TerrainData::Internal_GetMinimumAlphamapResolution()", 16 },
        { "OrvexEngine.TerrainData::Internal_GetMaximumAlphamapResolution()", 2048 },
        { "OrvexEngine.TerrainData::Internal_GetMinimumBaseMapResolution()", 16 },
        { "OrvexEngine.TerrainData::Internal_GetMaximumBaseMapResolution()", 2048 },
    };
    for (const Case& c : limits)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.value, Resolve<int32_t()>(c.call)());
    }
    // The terrain still refers to the data when it is freed. It has to answer null afterwards and
    // not a wrapper for an object that no longer exists.
    Object::DestroyAndFree(data);
    EXPECT_EQ(nullptr, terrainData(Managed(terrain))) << "the data is gone";
}
