/*
 * Checks how a text's font sizes survive being stored and loaded, and how FontUpdateTracker links
 * each font to the texts that use it. The first test writes one text to bytes, reads them into
 * another and compares the sizes. The tracker tests switch texts on and off, raise the font's
 * texture-rebuilt event by hand and read the recorded pings to see which texts asked for new
 * vertices. The tracker's state is static and outlives a test, so both tracker tests disable the
 * texts that have a font before they end.
 */
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace fontdatatests
{
ScriptRef<api::Font> ManagedFont(fonttest::FontScope& font)
{
    return ScriptRef<api::Font>(static_cast<api::Font*>(GetOrCreateScriptingWrapper(font.object)));
}

// A listener that records "<name>.Pinged" when the graphic asks for new vertices.
ScriptRef<api::EventCallback<>> VertsPinger(UIScope& scope, const char* name)
{
    ScriptRef<api::GameObject> go = scope.MakeObject(name);
    ScriptRef<Recorder> target = AddHandler(go.Get(), Handlers().hover);
    return api::EventCallback<>::Create(target.Get(), api::FindOwnMethod(Handlers().hover, "Pinged", 0));
}

struct TrackedText
{
    TrackedText(UICoreScope& scope, const char* name, api::Font* font)
    {
        go = scope.MakeRectObject(name);
        // Graphic::RebuildImpl raises NullReferenceException when the object has no canvas
        // renderer, so one is added before the text.
        go->AddComponent<api::CanvasRenderer>();
        text = go->AddComponent<Text>();
        // The font arrives after the component was added, so the tracking these tests count has to
        // follow from set_font and not from enabling alone.
        text->set_font(font);
    }
    ScriptRef<api::GameObject> go;
    ScriptRef<Text> text;
};
} // namespace fontdatatests

using namespace fontdatatests;

TEST(UIFontData, StoredSizesComeBackWithinTheirLimits)
{
    UICoreScope scope;
    struct Case
    {
        int32_t size, minSize, maxSize;
        int32_t loadedSize, loadedMin, loadedMax;
    };
    // The size is held to 0..300 first; then the minimum may not exceed it, and the maximum may
    // neither fall below it nor pass 300. In the first row 400 becomes 300 and the maximum of 40
    // is raised to 300; in the second the minimum of 20 drops to the size, 14.
    const Case cases[] = {
        { 400, 10, 40, 300, 10, 300 },
        { 14, 20, 40, 14, 14, 40 },
        { 14, 10, 10, 14, 10, 14 },
        { -3, 10, 500, 0, 0, 300 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.minSize << " " << c.maxSize);
        ScriptRef<api::GameObject> source = scope.MakeRectObject("Source");
        ScriptRef<Text> stored = source->AddComponent<Text>();
        // Written straight into the fields, so that no setter takes part in the out-of-range
        // values.
        stored->m_FontData->m_FontSize = c.size;
        stored->m_FontData->m_MinSize = c.minSize;
        stored->m_FontData->m_MaxSize = c.maxSize;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*static_cast<::Object*>(GetNativeObjectOfWrapper(stored.Get())), data, kSkipOwnerReference));

        // A second text does the loading, so the values checked can only come from the bytes and
        // not be left over from the source.
        ScriptRef<api::GameObject> target = scope.MakeRectObject("Target");
        ScriptRef<Text> loaded = target->AddComponent<Text>();
        ASSERT_TRUE(ReadObjectFromVector(*static_cast<::Object*>(GetNativeObjectOfWrapper(loaded.Get())), data, kSkipOwnerReference));
        EXPECT_EQ(c.loadedSize, loaded->m_FontData->m_FontSize);
        EXPECT_EQ(c.loadedMin, loaded->m_FontData->m_MinSize);
        EXPECT_EQ(c.loadedMax, loaded->m_FontData->m_MaxSize);
    }
}

TEST(UIFontUpdateTracker, AFontIsTrackedWhileAnyOfItsTextsIsAndTheEventListenedToWhileAnyFontIs)
{
    UICoreScope scope;
    fonttest::FontScope font;
    ScriptRef<api::Font> managed = ManagedFont(font);
    // Counts are compared with this starting value because the tracker is shared by the whole
    // process. If something were listening already, the checks of IsListening below would prove
    // nothing.
    const size_t fontsBefore = FontUpdateTracker::TrackedFontCount();
    ASSERT_FALSE(FontUpdateTracker::IsListening());

    TrackedText a(scope, "A", managed.Get());
    TrackedText b(scope, "B", managed.Get());
    EXPECT_EQ(2u, FontUpdateTracker::TrackedTextCount(managed.Get()));
    FontUpdateTracker::TrackText(a.text.Get());
    EXPECT_EQ(2u, FontUpdateTracker::TrackedTextCount(managed.Get())) << "a text is tracked once";
    EXPECT_TRUE(FontUpdateTracker::IsListening());

    a.text->set_enabled(false);
    b.text->set_enabled(false);
    EXPECT_EQ(fontsBefore, FontUpdateTracker::TrackedFontCount());
    EXPECT_FALSE(FontUpdateTracker::IsListening());

    a.text->set_enabled(true);
    EXPECT_TRUE(FontUpdateTracker::IsListening());
    // Only the first text was enabled again, hence 1 and not 2.
    EXPECT_EQ(1u, FontUpdateTracker::TrackedTextCount(managed.Get()));
    // One subscription: a single rebuild reaches the text once.
    a.text->RegisterDirtyVerticesCallback(VertsPinger(scope, "A").Get());
    // Rendering works off the requests still pending and clearing drops their pings, so the list
    // read below holds only what the rebuild event caused.
    scope.RenderCanvases();
    ClearReceived();
    api::Font::InvokeTextureRebuilt_Internal(managed.Get());
    EXPECT_EQ(std::vector<std::string>{ "A.Pinged" }, Received());
    a.text->set_enabled(false);
}

TEST(UIFontUpdateTracker, ATextWithoutAFontIsLeftOutAndARebuildReachesOnlyItsFontsTexts)
{
    UICoreScope scope;
    fonttest::FontScope fontA;
    fonttest::FontScope fontB;
    ScriptRef<api::Font> managedA = ManagedFont(fontA);
    ScriptRef<api::Font> managedB = ManagedFont(fontB);

    TrackedText none(scope, "None", nullptr);
    EXPECT_FALSE(FontUpdateTracker::IsListening());
    FontUpdateTracker::UntrackText(none.text.Get()); // nothing to untrack, nothing raised

    TrackedText a(scope, "A", managedA.Get());
    TrackedText b(scope, "B", managedB.Get());
    a.text->RegisterDirtyVerticesCallback(VertsPinger(scope, "A").Get());
    b.text->RegisterDirtyVerticesCallback(VertsPinger(scope, "B").Get());
    scope.RenderCanvases();
    ClearReceived();
    // Both texts have a listener but only the first font is raised; a "B.Pinged" in the list would
    // mean that the event reached another font's text.
    api::Font::InvokeTextureRebuilt_Internal(managedA.Get());
    EXPECT_EQ(std::vector<std::string>{ "A.Pinged" }, Received());
    a.text->set_enabled(false);
    b.text->set_enabled(false);
}
