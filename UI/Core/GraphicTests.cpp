/*
 * Checks how a UI graphic asks for rebuilds, follows its canvas, picks its material and main
 * texture, and loads a renamed field. Most tests use Watched, whose listeners write the dirty
 * callbacks into the record that Received returns, beside the graphic's own calls such as
 * UpdateGeometry. The rebuild tests change the graphic, run RenderCanvases so that queued work
 * happens, and compare the record. Everything in the scope shares that record, so it is cleared
 * before the change being measured.
 */
#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "UI/Testing/UICoreTestSupport.h"

#include <cstring>

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace graphictests
{
// A listener object whose Pinged method records "<name>.Pinged".
ScriptRef<api::EventCallback<>> Listener(UIScope& scope, const char* name)
{
    ScriptRef<api::GameObject> go = scope.MakeObject(name);
    ScriptRef<Recorder> target = AddHandler(go.Get(), Handlers().hover);
    for (ScriptMethod* m : Handlers().hover->methods)
        if (m->name == "Pinged")
            return api::EventCallback<>::Create(target.Get(), m);
    return nullptr;
}

// A graphic on its own object with its three dirty callbacks listening ("Layout", "Verts",
// "Material"), its first pass done.
struct Watched
{
    Watched(UICoreScope& scope, const char* name, api::GameObject* parent = nullptr)
    {
        go = scope.MakeObject(name, parent);
        graphic = AddGraphic(go.Get());
        graphic->RegisterDirtyLayoutCallback(Listener(scope, "Layout").Get());
        graphic->RegisterDirtyVerticesCallback(Listener(scope, "Verts").Get());
        graphic->RegisterDirtyMaterialCallback(Listener(scope, "Material").Get());
        // Setting up the graphic already asks for rebuilds, so one pass spends those requests and
        // the record is emptied after it. A test then sees only what its own change causes. The
        // listeners hear this pass too, which is why the clearing comes last.
        scope.RenderCanvases();
        ClearReceived();
    }
    ScriptRef<api::GameObject> go;
    ScriptRef<RecordingGraphic> graphic;
};

ScriptRef<api::Canvas> AddCanvas(UIScope& scope, const char* name)
{
    ScriptRef<api::GameObject> go = scope.MakeObject(name);
    return go->AddComponent<api::Canvas>();
}

ScriptRef<api::Material> NewMaterial()
{
    ::Material* material = Object::Produce<::Material>();
    return ScriptRef<api::Material>(static_cast<api::Material*>(GetOrCreateScriptingWrapper(material)));
}
} // namespace graphictests

using namespace graphictests;

TEST(UIGraphic, AColourChangeRequestsAVertexRebuildOnlyWhenAComponentDiffers)
{
    UICoreScope scope;
    Watched w(scope, "Image");
    EXPECT_EQ(api::Color(1, 1, 1, 1), w.graphic->get_color());
    struct Case
    {
        api::Color color;
        std::vector<std::string> events;
    };
    // The cases build on each other: each colour is set over the one before. The first equals the
    // starting white and the third repeats the second, so neither may leave an entry. The second
    // differs only in alpha and the fourth only in red: one component is enough. The callback
    // precedes the pass, and UpdateGeometry runs in it, hence their order.
    const Case cases[] = {
        { api::Color(1, 1, 1, 1), {} },
        { api::Color(1, 1, 1, 0.5f), { "Verts.Pinged", "Image.UpdateGeometry" } },
        { api::Color(1, 1, 1, 0.5f), {} },
        { api::Color(0, 1, 1, 0.5f), { "Verts.Pinged", "Image.UpdateGeometry" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.color.r + c.color.a);
        ClearReceived();
        w.graphic->set_color(c.color);
        scope.RenderCanvases();
        EXPECT_EQ(c.events, Received());
    }
}

TEST(UIGraphic, AnInactiveGraphicMarksNothingDirty)
{
    UICoreScope scope;
    struct Case
    {
        const char* what;
        std::function<void(Watched&)> deactivate;
    };
    const Case cases[] = {
        { "a disabled component", [](Watched& w) { w.graphic->set_enabled(false); } },
        { "an inactive object", [](Watched& w) { w.go->SetActive(false); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Watched w(scope, "Image");
        c.deactivate(w);
        // Whatever the deactivation itself queued or recorded is spent here and then cleared, so
        // that it cannot be mistaken for a request by the inactive graphic.
        scope.RenderCanvases();
        ClearReceived();
        w.graphic->SetAllDirty();
        w.graphic->set_color(api::Color(0, 0, 0, 1));
        EXPECT_FALSE(w.graphic->m_VertsDirty);
        EXPECT_FALSE(w.graphic->m_MaterialDirty);
        scope.RenderCanvases();
        EXPECT_TRUE(Received().empty());
        EXPECT_EQ(api::Color(0, 0, 0, 1), w.graphic->get_color()) << "the value itself is still stored";
    }
}

TEST(UIGraphic, ASizeChangeDuringTheLayoutPassAsksForVerticesOnly)
{
    UICoreScope scope;
    Watched w(scope, "Image");
    w.graphic->OnRectTransformDimensionsChange();
    EXPECT_EQ((std::vector<std::string>{ "Verts.Pinged", "Layout.Pinged" }), Received()) << "outside a pass: vertices and layout";
    // Spends the vertex and layout requests just made; otherwise the next pass would rebuild the
    // graphic for them and the counts below would prove nothing.
    scope.RenderCanvases();

    ScriptRef<RecordingElement> layout = AddElement(scope.MakeObject("Layout").Get());
    // The element is a way into the running layout pass: its Rebuild:1 entry triggers the size
    // change from inside. The lambda captures the local w by reference, so it is taken out again
    // before the test ends.
    OnReceive() = [&](const std::string&, const char* operation, es::BaseEventData*) {
        if (std::string(operation) == "Rebuild:1")
            w.graphic->OnRectTransformDimensionsChange();
    };
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(layout.Get());
    ClearReceived();
    scope.RenderCanvases();
    OnReceive() = nullptr;
    const std::vector<std::string> received = Received();
    EXPECT_EQ(1u, std::count(received.begin(), received.end(), "Verts.Pinged"));
    EXPECT_EQ(0u, std::count(received.begin(), received.end(), "Layout.Pinged"));
    EXPECT_EQ(1u, std::count(received.begin(), received.end(), "Image.UpdateGeometry")) << "rebuilt in the same pass";
}

TEST(UIGraphic, ReparentingMovesTheGraphicFromTheOldCanvasSetToTheNewOne)
{
    UICoreScope scope;
    ScriptRef<api::Canvas> first = AddCanvas(scope, "First");
    ScriptRef<api::Canvas> second = AddCanvas(scope, "Second");
    Watched w(scope, "Image", first->get_gameObject().Get());
    EXPECT_EQ(first.Get(), w.graphic->get_canvas().Get());
    ASSERT_EQ(1, GraphicRegistry::GetGraphicsForCanvas(first.Get()).Count());
    // Taken while the first canvas has a set and the second has no graphic. The move adds one set
    // and drops one, so the total stays the same; a first canvas that kept its emptied set would
    // make it one higher. The total also shows that asking for the first canvas's graphics
    // afterwards adds no set.
    const size_t canvases = GraphicRegistry::instance().CanvasCount();

    w.graphic->get_transform()->SetParent(second->get_transform().Get());
    EXPECT_EQ(second.Get(), w.graphic->get_canvas().Get());
    EXPECT_EQ(0, GraphicRegistry::GetGraphicsForCanvas(first.Get()).Count());
    EXPECT_EQ("System.ArgumentNullException", scriptapitest::Catch([] { GraphicRegistry::GetGraphicsForCanvas(nullptr); }).className)
        << "no canvas is refused, not answered with the empty set";
    EXPECT_EQ(canvases, GraphicRegistry::instance().CanvasCount()) << "the emptied set went with its canvas";
    const IndexedSet<ScriptRef<Graphic>>& now = GraphicRegistry::GetGraphicsForCanvas(second.Get());
    ASSERT_EQ(1, now.Count());
    EXPECT_EQ(static_cast<Graphic*>(w.graphic.Get()), now[0].Get());
    const std::vector<std::string> received = Received();
    for (const char* request : { "Layout.Pinged", "Verts.Pinged" })
        EXPECT_EQ(1u, std::count(received.begin(), received.end(), request)) << request;
    // A maskable graphic marks its material once more, to find its stencil depth again.
    EXPECT_EQ(2u, std::count(received.begin(), received.end(), "Material.Pinged"));
}

TEST(UIGraphic, TheMaterialFallsBackToTheDefaultAndModifiersApplyInComponentOrder)
{
    UICoreScope scope;
    ScriptRef<api::Material> fallback = NewMaterial();
    DefaultCanvasMaterial() = fallback.Get();
    Watched w(scope, "Image");
    EXPECT_EQ(fallback.Get(), w.graphic->get_material().Get());

    ScriptRef<api::Material> custom = NewMaterial();
    w.graphic->set_material(custom.Get());
    EXPECT_EQ(std::vector<std::string>{ "Material.Pinged" }, Received());
    EXPECT_EQ(custom.Get(), w.graphic->get_material().Get());
    EXPECT_EQ(custom.Get(), w.graphic->get_materialForRendering().Get()) << "no modifiers: the material itself";

    ScriptRef<api::Material> masked = NewMaterial();
    ScriptRef<ReplacingModifier> modifier = AddComponentOf<ReplacingModifier>(w.go.Get(), Core().modifier);
    modifier->replacement = masked;
    EXPECT_EQ(masked.Get(), w.graphic->get_materialForRendering().Get());

    // The wrapper is still referenced by custom, and no setter is called on the graphic. The
    // getter therefore has to notice that the material is destroyed; comparing its reference with
    // null would not be enough.
    DestroyObjectHighLevel(static_cast<::Object*>(custom->get_nativeObject()), true);
    EXPECT_EQ(fallback.Get(), w.graphic->get_material().Get()) << "a destroyed material counts as none";
}

TEST(UIGraphic, AMaterialStoredUnderItsFormerNameLoads)
{
    UICoreScope scope;
    Watched source(scope, "Source");
    ScriptRef<api::Material> custom = NewMaterial();
    source.graphic->set_material(custom.Get());
    ::MonoBehaviour* native = static_cast<::MonoBehaviour*>(GetNativeObjectOfWrapper(source.graphic.Get()));
    // The tree describes the fields and the vector holds their bytes. Both are made with the same
    // flags, as is the read below, since differing flags could leave a field in one and not in the
    // other.
    TypeTree tree;
    GenerateTypeTree(*native, tree, kSkipOwnerReference);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*native, data, kSkipOwnerReference));
    // Counted so that the test fails if no node carries the current name: without a rename the
    // load would succeed and show nothing about the former name. Only the tree changes; the bytes
    // stay as written.
    size_t renamed = 0;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
        if (std::strcmp(tree.GetString(tree.NodeAt(i).m_NameStrOffset), "m_Material") == 0)
        {
            tree.SetNodeString(tree.NodeAt(i).m_NameStrOffset, "m_Mat");
            ++renamed;
        }
    ASSERT_EQ(1u, renamed);
    Watched loaded(scope, "Loaded");
    MemoryCacheReader reader(data);
    ReadObjectSafe(*static_cast<::MonoBehaviour*>(GetNativeObjectOfWrapper(loaded.graphic.Get())), tree, reader, 0, data.size(),
                   kSkipOwnerReference);
    // The field is read directly, because get_material would answer the default material if
    // nothing had been loaded. The loaded graphic was given no material here, so custom can only
    // have come from the data.
    EXPECT_EQ(custom.Get(), loaded.graphic->m_Material.Get());
}

namespace graphictests
{
// The engine's white texture as this program's tests choose it: the texture whose instance ID is
// set while it lives, else the engine's own (none here: the built-in textures are not made).
int32_t s_WhiteTextureID = 0;
// Looking the texture up by instance ID at each call lets a destroyed one come out as null, where
// a kept pointer would dangle.
ScriptObject* ChosenWhiteTexture()
{
    ::Object* chosen = s_WhiteTextureID != 0 ? ::Object::IDToPointer(s_WhiteTextureID) : nullptr;
    return ReturnObject(chosen != nullptr ? chosen : GetWhiteTexture());
}

::Object* NativeOf(api::Object* object) { return static_cast<::Object*>(object->get_nativeObject()); }
} // namespace graphictests

// The main texture of a plain graphic is the class-wide white texture as the last enabling left
// it: a graphic never enabled hands out none, an enabling fetches it only when it is missing or
// destroyed, and a texture destroyed meanwhile is not replaced by reading the main texture.
TEST(UIGraphic, TheMainTextureIsTheWhiteTextureTheLastEnablingFetched)
{
    UICoreScope scope;
    scriptapitest::FakedNative whiteTexture("OrvexEngine.Texture2D::get_whiteTexture()", &ChosenWhiteTexture);
    Graphic::ForgetWhiteTextureForTests();
    ScriptRef<api::Texture2D> first = api::Texture2D::New(2, 2);
    ScriptRef<api::Texture2D> second = api::Texture2D::New(2, 2);
    s_WhiteTextureID = first->GetInstanceID();

    ScriptRef<api::GameObject> idle = scope.MakeObject("Idle");
    // The object is made inactive before the component is added, so the graphic is never enabled
    // and fetches nothing.
    idle->SetActive(false);
    ScriptRef<RecordingGraphic> never = AddGraphic(idle.Get());
    EXPECT_TRUE(api::Object::CompareObjects(never->get_mainTexture().Get(), nullptr)) << "no graphic enabled yet: no white texture";

    Watched a(scope, "A");
    EXPECT_EQ(first.Get(), never->get_mainTexture().Get()) << "one texture for every graphic";
    EXPECT_EQ(first.Get(), a.graphic->get_mainTexture().Get());

    s_WhiteTextureID = second->GetInstanceID();
    Watched b(scope, "B");
    EXPECT_EQ(first.Get(), b.graphic->get_mainTexture().Get()) << "a live white texture is kept";

    DestroyObjectHighLevel(NativeOf(first.Get()), true);
    EXPECT_TRUE(api::Object::CompareObjects(a.graphic->get_mainTexture().Get(), nullptr)) << "reading does not fetch";
    Watched c(scope, "C");
    // Read through A although C did the fetching: the texture belongs to the class, and the ID has
    // named the second one since before B was made.
    EXPECT_EQ(second.Get(), a.graphic->get_mainTexture().Get()) << "the next enabling fetches it again";

    DestroyObjectHighLevel(NativeOf(second.Get()), true);
    // The ID is static and outlives the test, so it goes back to 0, which means no chosen texture.
    s_WhiteTextureID = 0;
}
