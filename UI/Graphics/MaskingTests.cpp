/*
 * Exercises both kinds of masking through real canvas passes: stencil masks, which give graphics
 * shared material variants counted by the cache, and rect masks, which clip and cull their
 * targets. The helpers build a canvas root, images below a chosen parent and a material that the
 * stencil cache accepts. Most cases arrange a hierarchy, render the canvases so that pending
 * stencil depths and clip rectangles are worked out, and then look at materials, reference counts
 * or cull flags. The stencil request case calls the cache directly and renders nothing.
 */
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/MaskUtility.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Graphics/StencilMaterialCache.h"
#include "UI/Graphics/StencilShaderProperties.h"
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace maskingtests
{
// A canvas material whose shader has the stencil properties.
struct StencilMaterial
{
    // All six properties are needed, because Acquire hands back the base material as soon as one
    // is missing, and the mask tests would then see no variant at all.
    StencilMaterial()
    {
        SerializedShader parsed = shadertest::ShaderWith("UI/StencilTest", { { shadertest::SimplePass("Default") } });
        for (const char* property : { kStencilRefProperty, kStencilOpProperty, kStencilCompProperty, kStencilReadMaskProperty,
                                      kStencilWriteMaskProperty, kColorMaskProperty })
            shadertest::AddProperty(parsed, property, 0, 0.0f);
        ::Material* native = objects.MakeMaterial(objects.MakeShader(parsed));
        material = ScriptRef<api::Material>(static_cast<api::Material*>(GetOrCreateScriptingWrapper(native)));
    }
    // Declared before the material reference, so it is constructed first, as the constructor body
    // needs, and destroyed last.
    shadertest::Objects objects;
    ScriptRef<api::Material> material;
};

ScriptRef<api::GameObject> CanvasRoot(UICoreScope& scope)
{
    ScriptRef<api::GameObject> root = scope.MakeRectObject("Canvas");
    root->AddComponent<api::Canvas>();
    root->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(640.0f, 480.0f));
    return root;
}

// A 100 by 100 image. The tests read culling from the canvas renderer added here; the rect
// clipping tests pass a null material because they compare no variants.
ScriptRef<ui::Image> ImageUnder(UICoreScope& scope, const char* name, api::GameObject* parent, api::Material* material)
{
    ScriptRef<api::GameObject> go = scope.MakeRectObject(name, parent);
    go->AddComponent<api::CanvasRenderer>();
    go->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(100.0f, 100.0f));
    ScriptRef<ui::Image> image = go->AddComponent<ui::Image>();
    image->set_material(material);
    return image;
}
} // namespace maskingtests

using namespace maskingtests;

// A and B ask for the same base material at the same depth, so the cache must answer both with one
// entry of count 2. Disabling an image gives its reference back, which takes the count to 1 and
// then to 0.
TEST(UIMasking, GraphicsUnderOneMaskShareOneVariantUntilBothAreDisabled)
{
    UICoreScope scope;
    StencilMaterial base;
    ScriptRef<api::GameObject> root = CanvasRoot(scope);
    ScriptRef<ui::Image> maskImage = ImageUnder(scope, "Mask", root.Get(), base.material.Get());
    maskImage->get_gameObject()->AddComponent<Mask>();
    ScriptRef<ui::Image> a = ImageUnder(scope, "A", maskImage->get_gameObject().Get(), base.material.Get());
    ScriptRef<ui::Image> b = ImageUnder(scope, "B", maskImage->get_gameObject().Get(), base.material.Get());
    scope.RenderCanvases();

    // A plain pointer, so the test itself adds no reference to the variant.
    api::Material* variant = a->m_MaskMaterial.Get();
    ASSERT_NE(nullptr, variant);
    EXPECT_NE(base.material.Get(), variant);
    EXPECT_EQ(variant, b->m_MaskMaterial.Get());
    EXPECT_EQ(2, StencilMaterialCache::CountOf(variant));
    a->set_enabled(false);
    EXPECT_EQ(1, StencilMaterialCache::CountOf(variant));
    b->set_enabled(false);
    // The last release has destroyed the variant by now. CountOf compares addresses without
    // reading the material, so the old pointer can still be asked about.
    EXPECT_EQ(0, StencilMaterialCache::CountOf(variant));
}

// The loop runs from 0 to 8 and so makes nine masks, each the child of the one before; the
// innermost has eight enabled masks above it, one more level than the stencil bits can hold.
TEST(UIMasking, AMaskNestedEightDeepLogsAndRendersWithItsBaseMaterial)
{
    UICoreScope scope;
    StencilMaterial base;
    ScriptRef<api::GameObject> parent = CanvasRoot(scope);
    ScriptRef<ui::Image> image;
    for (int32_t depth = 0; depth <= 8; ++depth)
    {
        image = ImageUnder(scope, ("Mask" + std::to_string(depth)).c_str(), parent.Get(), base.material.Get());
        image->get_gameObject()->AddComponent<Mask>();
        parent = image->get_gameObject();
    }
    // Opened after the hierarchy is built, so the message has to come from the rendering below,
    // where the stencil depths are evaluated.
    LogCapture log;
    scope.RenderCanvases();
    EXPECT_TRUE(log.Contains("stencil mask with depth"));
    // After the loop the variable holds the innermost image, the one whose depth is 8.
    EXPECT_EQ(base.material.Get(), image->get_materialForRendering().Get());
}

TEST(UIMasking, StencilRequestsOfMasksAndUnmasks)
{
    UICoreScope scope;
    StencilMaterial base;
    api::Material* m = base.material.Get();
    // Id 0 with all colour channels written changes nothing about the material, so the base comes
    // back and no entry is made.
    EXPECT_EQ(m, StencilMaterialCache::Acquire(m, 0, StencilKeep, CompareAlways, ColorWriteAll).Get());
    ScriptRef<api::Material> first = StencilMaterialCache::Acquire(m, 1, StencilReplace, CompareAlways, ColorWriteNone);
    ScriptRef<api::Material> again = StencilMaterialCache::Acquire(m, 1, StencilReplace, CompareAlways, ColorWriteNone);
    EXPECT_EQ(first.Get(), again.Get());
    EXPECT_EQ(2, StencilMaterialCache::CountOf(first.Get()));
    // Only the operation differs from the first request, and that is enough for a separate
    // variant.
    EXPECT_NE(first.Get(), StencilMaterialCache::Acquire(m, 1, StencilZero, CompareAlways, ColorWriteNone).Get());
    // A material without the stencil properties is used unmasked, with a warning.
    LogCapture log;
    ScriptRef<api::Material> plain = api::Material::New(m);
    ::Material* bare = Object::Produce<::Material>();
    ScriptRef<api::Material> bareMaterial(static_cast<api::Material*>(GetOrCreateScriptingWrapper(bare)));
    EXPECT_EQ(bareMaterial.Get(), StencilMaterialCache::Acquire(bareMaterial.Get(), 1, StencilKeep, CompareEqual, ColorWriteAll).Get());
    EXPECT_TRUE(log.Contains("doesn't have _Stencil property"));
    // This copy never came from the cache. Releasing it must find no entry and leave the list as
    // it is.
    StencilMaterialCache::Release(plain.Get());
}

// The inner mask starts inside the outer one and is then moved 300 units sideways. Rectangles 100
// and 50 wide that overlapped before cannot still overlap after such a shift, as their widths add
// up to only 150. The inner clip rectangle must become invalid and its own targets culled, while
// the outer mask's direct target stays visible.
TEST(UIRectClipping, NestedRectMasksThatDoNotOverlapCullEveryInnerTarget)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> root = CanvasRoot(scope);
    ScriptRef<api::GameObject> outer = scope.MakeRectObject("Outer", root.Get());
    outer->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(100.0f, 100.0f));
    outer->AddComponent<RectMask2D>();
    ScriptRef<api::GameObject> inner = scope.MakeRectObject("Inner", outer.Get());
    inner->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(50.0f, 50.0f));
    ScriptRef<RectMask2D> innerMask = inner->AddComponent<RectMask2D>();
    ScriptRef<ui::Image> a = ImageUnder(scope, "A", inner.Get(), nullptr);
    ScriptRef<ui::Image> b = ImageUnder(scope, "B", inner.Get(), nullptr);
    ScriptRef<ui::Image> sibling = ImageUnder(scope, "Visible", outer.Get(), nullptr);
    scope.RenderCanvases();
    EXPECT_TRUE(innerMask->get_clipRectValid());
    EXPECT_FALSE(a->get_canvasRenderer()->get_cull());
    // The inner mask moves out of the outer one: nothing of it shows.
    inner->GetComponent<api::RectTransform>()->set_anchoredPosition(api::Vector2(300.0f, 0.0f));
    scope.RenderCanvases();
    // Culled targets stay registered. The sibling is not counted, since its nearest rect mask is
    // the outer one.
    EXPECT_EQ(2, innerMask->ClipTargetCount());
    EXPECT_FALSE(innerMask->get_clipRectValid());
    EXPECT_TRUE(a->get_canvasRenderer()->get_cull());
    EXPECT_TRUE(b->get_canvasRenderer()->get_cull());
    EXPECT_FALSE(sibling->get_canvasRenderer()->get_cull());

    // Disabling the inner mask hands its targets to the outer one and clears their cull flag.
    innerMask->set_enabled(false);
    // No render is needed here: disabling clears the target list and notifies the graphics below
    // at once, and they then find the nearest mask that is still enabled.
    EXPECT_EQ(0, innerMask->ClipTargetCount());
    EXPECT_EQ(outer->GetComponent<RectMask2D>().Get(), a->m_ParentMask.Get());
}

TEST(UIRectClipping, AGraphicOnAnObjectWithoutARectTransformHasNoClipParent)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> root = CanvasRoot(scope);
    root->AddComponent<RectMask2D>();
    // A plain transform under the mask: nothing of it can be clipped, and enabling it must not
    // look for a rectangle it does not have.
    LogCapture log;
    // The capture is already open, so an exception logged while the image is being added would be
    // seen as well.
    ScriptRef<api::GameObject> plain = scope.MakeObject("Plain", root.Get());
    ScriptRef<ui::Image> image = plain->AddComponent<ui::Image>();
    ASSERT_TRUE(image);
    EXPECT_FALSE(MaskUtility::FindClippingRectMask(image.Get(), nullptr));
    // Switching the component off and on makes it look for its clip parent again, this time on an
    // object that is already complete.
    image->set_enabled(false);
    image->set_enabled(true);
    EXPECT_FALSE(image->m_ParentMask);
    EXPECT_FALSE(log.Contains("NullReferenceException"));
}
