// The legacy GUI's internal calls: an element's rectangle with and without a camera, a GUI
// texture's tint, texture and inset, the layer's hit test, and a GUI text's text, colour and
// material instance (the same one on the second read).
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/Testing/TextElementTestSupport.h"

#include <gtest/gtest.h>

// Calls the legacy GUI's script entry points by name, as the script side would, and checks the
// results against the native objects in a small test scene. The comma expression does the class
// registration while this static is initialised, so it has run before a test body builds a scene;
// the value itself is just a constant true.
static const bool s_GUIElementBindingsTestsClasses =
    (guitest::RegisterGUITestClasses(), AddClassRegistrationFunction(&RegisterTextRenderingClasses), true);

using namespace bindingstest;

// Both expected sizes follow from an 800 by 600 screen: the layer's camera covers 0.5 of each
// axis, giving 400 by 300, and a call without a camera gives the full 800 by 600.
TEST(GUIElementBindings, AnElementsRectangleIsForTheCameraOrTheWholeScreen)
{
    BindingsScope host;
    guitest::GUIScene scene;
    GUILayer& layer = scene.MakeLayer(Rectf(0, 0, 0.5f, 0.5f));
    GUITexture& element = scene.MakeElement(scene.MakeTexture(4, 4));
    typedef void RectCall(ScriptObject*, ScriptObject*, ScriptRect*);
    // The lookup name carries the parameter list in parentheses, while the registered name stops
    // at the method, so a changed script signature has to be changed here too.
    auto getRect = Resolve<RectCall>("OrvexEngine.GUIElement::INTERNAL_CALL_GetScreenRect(OrvexEngine.GUIElement,OrvexEngine.Camera,OrvexEngine.Rect&)");
    // Stops the test here, since the calls below would otherwise go through a null function
    // pointer.
    ASSERT_NE(nullptr, getRect);
    ScriptRect r{};
    getRect(Managed(&element), Managed(&scene.CameraOf(layer)), &r);
    EXPECT_EQ(400.0f, r.width);
    EXPECT_EQ(300.0f, r.height);
    getRect(Managed(&element), nullptr, &r);
    EXPECT_EQ(800.0f, r.width);
    EXPECT_EQ(600.0f, r.height);
    // The null element raises before the rectangle is written; the null camera in the same call is
    // a valid argument.
    EXPECT_EQ("System.NullReferenceException", Catch([&] { getRect(nullptr, nullptr, &r); }).className);
}

TEST(GUIElementBindings, AGUITexturesTintTextureAndInset)
{
    BindingsScope host;
    guitest::GUIScene scene;
    // Starts without a texture, so the check below can show that no property sheet exists yet.
    GUITexture& element = scene.MakeElement(nullptr);
    ScriptObject* self = Managed(&element);
    typedef void ColorCall(ScriptObject*, ColorRGBA*);
    typedef void RectCall(ScriptObject*, ScriptRect*);
    typedef void TextureCall(ScriptObject*, ScriptObject*);
    auto setColor = Resolve<ColorCall>("OrvexEngine.GUITexture::INTERNAL_set_color(OrvexEngine.Color&)");
    auto getColor = Resolve<ColorCall>("OrvexEngine.GUITexture::INTERNAL_get_color(OrvexEngine.Color&)");
    auto setInset = Resolve<RectCall>("OrvexEngine.GUITexture::INTERNAL_set_pixelInset(OrvexEngine.Rect&)");
    auto getInset = Resolve<RectCall>("OrvexEngine.GUITexture::INTERNAL_get_pixelInset(OrvexEngine.Rect&)");
    auto setTexture = Resolve<TextureCall>("OrvexEngine.GUITexture::set_texture(OrvexEngine.Texture)");
    ColorRGBA colour(0.25f, 0.5f, 0.75f, 1.0f), read;
    setColor(self, &colour);
    getColor(self, &read);
    EXPECT_EQ(colour, read);
    // Four different values, so that two swapped fields would fail the comparison.
    ScriptRect inset{ 1, 2, 3, 4 }, back{};
    setInset(self, &inset);
    getInset(self, &back);
    EXPECT_EQ(Rectf(1, 2, 3, 4), Rectf(back.x, back.y, back.width, back.height));
    // Setting the tint and the inset has not built a sheet; setting the texture does.
    EXPECT_EQ(nullptr, element.GetPropertySheet());
    Texture2D* texture = scene.MakeTexture(8, 8);
    setTexture(self, Managed(texture));
    EXPECT_EQ(texture, element.GetTexture());
    EXPECT_NE(nullptr, element.GetPropertySheet()) << "a texture set from script builds the sheet";
    setTexture(self, nullptr);
    EXPECT_EQ(nullptr, element.GetTexture());
}

TEST(GUIElementBindings, TheLayersHitTestReturnsTheElementsScriptObject)
{
    BindingsScope host;
    guitest::GUIScene scene;
    GUILayer& layer = scene.MakeLayer();
    GUITexture& element = scene.MakeElement(scene.MakeTexture(4, 4), Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 1));
    scene.Render(layer);
    typedef ScriptObject* HitCall(ScriptObject*, const Vector3f*);
    auto hitTest = Resolve<HitCall>("OrvexEngine.GUILayer::INTERNAL_CALL_HitTest(OrvexEngine.GUILayer,OrvexEngine.Vector3&)");
    // On the 800 by 600 screen the first point is the centre, inside the element, and the second
    // lies near a corner, outside it. The z of 5 does not stop the hit.
    const Vector3f inside(400, 300, 5), outside(10, 10, 0);
    ScriptRef<ScriptObject> hit = Adopt(hitTest(Managed(&layer), &inside));
    EXPECT_EQ(&element, OptionalNative<GUIElement>(hit.Get()));
    EXPECT_EQ(nullptr, Adopt(hitTest(Managed(&layer), &outside)).Get());
}

TEST(GUIElementBindings, AGUITextsTextColourAndItsOwnMaterial)
{
    BindingsScope host;
    guitest::GUIScene scene;
    Font* font = textelementtest::MakeStaticFont(scene);
    GameObject* go = scene.Keep(CreateGameObject("Text", "Transform", nullptr));
    // The cast holds because the component was added with GUIText's own type.
    GUIText& text = *static_cast<GUIText*>(AddComponent(*go, GUIText::GetTypeStatic()));
    text.SetFont(font);
    ScriptObject* self = Managed(&text);
    typedef void TextCall(ScriptObject*, ScriptString*);
    typedef void ColorCall(ScriptObject*, const ColorRGBA*);
    typedef ScriptObject* MaterialCall(ScriptObject*);
    auto setText = Resolve<TextCall>("OrvexEngine.GUIText::set_text(System.String)");
    auto setColor = Resolve<ColorCall>("OrvexEngine.GUIText::INTERNAL_set_color(OrvexEngine.Color&)");
    auto getMaterial = Resolve<MaterialCall>("OrvexEngine.GUIText::get_material()");
    // The accented letter checks the conversion from 16-bit script characters. The temporary
    // reference lasts until the end of the statement, so the string is held throughout the call.
    setText(self, ScriptStringNew("héllo").Get());
    EXPECT_EQ(core::string("héllo"), text.GetText());
    // Channels are clamped to 0..1 and rounded to bytes: 2.0 becomes 255, 0.5 * 255 = 127.5
    // becomes 128, -1.0 becomes 0 and 0.2 * 255 becomes 51.
    const ColorRGBA colour(2.0f, 0.5f, -1.0f, 0.2f);
    setColor(self, &colour);
    EXPECT_EQ(Color32(255, 128, 0, 51), text.GetColor());

    ScriptRef<ScriptObject> first = Adopt(getMaterial(self));
    Material* instance = OptionalNative<Material>(first.Get());
    ASSERT_NE(nullptr, instance);
    EXPECT_NE(font->GetDefaultMaterial(), PPtr<Material>(instance)) << "the element's own copy";
    EXPECT_EQ(instance, text.GetMaterial());
    ScriptRef<ScriptObject> second = Adopt(getMaterial(self));
    EXPECT_EQ(instance, OptionalNative<Material>(second.Get())) << "the second read returns the stored instance";
    // The first read made this material, so the test hands it to the scene, as it did with the
    // game object.
    scene.Keep(instance);
    EXPECT_EQ("System.NullReferenceException", Catch([&] { getMaterial(nullptr); }).className);
}
