/*
 * Checks how the two fitters size a rect, and how LayoutUtility chooses among several layout
 * elements on one object. The fitter tests build a canvas, a parent and a child through Parented,
 * put the fitter on the child and read what became of its rect. AspectRatioFitter results are read
 * right after a setter call, while ContentSizeFitter results are read after RenderCanvases, since
 * that fitter only marks its rect dirty. FixedElement feeds known sizes to the layout code, and
 * ControllerProbe logs the layout calls that reach its object in the shared Received() list.
 */
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace layoutfittertests
{
// A layout element with fixed answers (negative: no opinion).
struct FixedElement : es::UIBehaviour
{
    float minWidth, preferredWidth, flexibleWidth, minHeight, preferredHeight, flexibleHeight;
    int32_t priority;
    // Fills all seven fields, so call it straight after adding the component. Minimum comes before
    // preferred and width before height; both flexible sizes become -1, which means no opinion.
    void Set(float minW, float prefW, float minH, float prefH, int32_t layoutPriority = 1)
    {
        minWidth = minW;
        preferredWidth = prefW;
        minHeight = minH;
        preferredHeight = prefH;
        flexibleWidth = flexibleHeight = -1.0f;
        priority = layoutPriority;
    }
    // Nothing to compute in either pass, because the getters return the stored fields.
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return minWidth; }
    float get_preferredWidth() { return preferredWidth; }
    float get_flexibleWidth() { return flexibleWidth; }
    float get_minHeight() { return minHeight; }
    float get_preferredHeight() { return preferredHeight; }
    float get_flexibleHeight() { return flexibleHeight; }
    int32_t get_layoutPriority() { return priority; }
};

// A self controller that records "<object>.SetLayoutHorizontal" and "...Vertical".
struct ControllerProbe : es::UIBehaviour
{
    void SetLayoutHorizontal() { Received().push_back(scriptapitest::Utf8(get_gameObject()->get_name()) + ".SetLayoutHorizontal"); }
    void SetLayoutVertical() { Received().push_back(scriptapitest::Utf8(get_gameObject()->get_name()) + ".SetLayoutVertical"); }
};

struct Classes
{
    ScriptClass* element;
    ScriptClass* probe;
};

// Registers both test components with the script runtime on the first call; later calls return the
// same pointers, since the static local is initialised once.
const Classes& FitterTestClasses()
{
    static const Classes classes = [] {
        Classes c{};
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        c.element = ScriptRegisterClass(image, "UITests", "FixedElement", api::ScriptClassOf<es::UIBehaviour>(), int32_t(sizeof(FixedElement)));
        ScriptBindNativeClass<FixedElement>(c.element);
        es::RegisterClassOps(c.element, es::ClassOpsOf<FixedElement>());
        // The C++ struct does not derive from ILayoutElement, so this call is what ties its
        // getters to the interface.
        es::ImplementInterface<ILayoutElement, FixedElement>(c.element);
        c.probe = ScriptRegisterClass(image, "UITests", "ControllerProbe", api::ScriptClassOf<es::UIBehaviour>(), int32_t(sizeof(ControllerProbe)));
        ScriptBindNativeClass<ControllerProbe>(c.probe);
        es::RegisterClassOps(c.probe, es::ClassOpsOf<ControllerProbe>());
        // Both controller interfaces are entered, just as RegisterLayoutFitterClasses does for the
        // fitters themselves.
        es::ImplementInterface<ILayoutSelfController, ControllerProbe>(c.probe);
        es::ImplementInterface<ILayoutController, ControllerProbe>(c.probe);
        return c;
    }();
    return classes;
}

ScriptRef<api::RectTransform> FitterRectOf(api::GameObject* go) { return go->GetComponent<api::RectTransform>(); }

// A parent of the size under a canvas, and a child rect on it.
struct Parented
{
    // With parentIsRect false the parent comes from MakeObject and parentSize is ignored, which
    // leads the fitter into the zero-size branch of GetParentSize.
    Parented(UICoreScope& scope, Vector2 parentSize, bool parentIsRect = true)
    {
        canvas = scope.MakeRectObject("Canvas");
        canvas->AddComponent<api::Canvas>();
        parent = parentIsRect ? scope.MakeRectObject("Parent", canvas.Get()) : scope.MakeObject("Parent", canvas.Get());
        if (parentIsRect)
            FitterRectOf(parent.Get())->set_sizeDelta(parentSize);
        child = scope.MakeRectObject("Child", parent.Get());
        rect = FitterRectOf(child.Get());
    }
    ScriptRef<api::GameObject> canvas, parent, child;
    ScriptRef<api::RectTransform> rect;
};

// Compares the computed rect instead of sizeDelta, so the check also holds for stretched anchors:
// a child 100 wide, stretched over a parent 200 wide, has a sizeDelta.x of -100.
void ExpectRectSize(Vector2 expected, api::RectTransform* rect)
{
    EXPECT_FLOAT_EQ(expected.x, rect->get_rect().get_width());
    EXPECT_FLOAT_EQ(expected.y, rect->get_rect().get_height());
}
} // namespace layoutfittertests

using namespace layoutfittertests;
using Aspect = AspectRatioFitter::AspectMode;

TEST(UIAspectRatioFitter, FittingInOrEnvelopingTheParentStretchesAndSizesByTheRatio)
{
    UICoreScope scope;
    struct Case
    {
        Aspect mode;
        bool parentIsRect;
        Vector2 size;
    };
    // The ratio is 1 and a parent rect is 200 by 100. Fitting inside takes the height, 100, for
    // both sides; enveloping takes the width, 200. Without a parent rect both parent sides count
    // as 0, so the size delta is 0 too.
    const Case cases[] = {
        { Aspect::FitInParent, true, Vector2(100, 100) },
        { Aspect::EnvelopeParent, true, Vector2(200, 200) },
        { Aspect::FitInParent, false, Vector2(0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.parentIsRect);
        Parented p(scope, Vector2(200, 100), c.parentIsRect);
        // Starts away from the centre, so the zero position expected below has to come from the
        // fitter.
        p.rect->set_anchoredPosition(Vector2(7, 9));
        ScriptRef<AspectRatioFitter> fitter = p.child->AddComponent<AspectRatioFitter>();
        fitter->set_aspectRatio(1.0f);
        fitter->set_aspectMode(c.mode);
        EXPECT_EQ(Vector2(0, 0), p.rect->get_anchorMin());
        EXPECT_EQ(Vector2(1, 1), p.rect->get_anchorMax());
        EXPECT_EQ(Vector2(0, 0), p.rect->get_anchoredPosition());
        if (c.parentIsRect)
            ExpectRectSize(c.size, p.rect.Get());
        else
            EXPECT_EQ(c.size, p.rect->get_sizeDelta());
    }
}

TEST(UIAspectRatioFitter, OneSideDrivesTheOtherAndAnUnchangedModeDoesNothing)
{
    UICoreScope scope;
    Parented p(scope, Vector2(400, 400));
    p.rect->set_sizeDelta(Vector2(300, 50));
    ScriptRef<AspectRatioFitter> fitter = p.child->AddComponent<AspectRatioFitter>();
    fitter->set_aspectRatio(2.0f);
    // The width stays at 300 and the height becomes 300 / 2 = 150.
    fitter->set_aspectMode(Aspect::WidthControlsHeight);
    ExpectRectSize(Vector2(300, 150), p.rect.Get());

    // A ratio written behind the setters' back shows only when something makes the fitter update.
    fitter->m_AspectRatio = 3.0f;
    // The mode is the same as before, so the setter skips SetDirty. An update would have used the
    // new ratio and given a height of 300 / 3 = 100.
    fitter->set_aspectMode(Aspect::WidthControlsHeight);
    ExpectRectSize(Vector2(300, 150), p.rect.Get());

    // In None mode neither the ratio change nor the new size makes the fitter write to the rect,
    // so 300 by 50 stands. Choosing HeightControlsWidth then gives a width of 50 * 2 = 100.
    fitter->set_aspectMode(Aspect::None);
    fitter->set_aspectRatio(2.0f);
    p.rect->set_sizeDelta(Vector2(300, 50));
    ExpectRectSize(Vector2(300, 50), p.rect.Get());
    fitter->set_aspectMode(Aspect::HeightControlsWidth);
    ExpectRectSize(Vector2(100, 50), p.rect.Get());
}

TEST(UIContentSizeFitter, TheRectTakesItsElementsMinimumOrPreferredSizeInTheLayoutPass)
{
    UICoreScope scope;
    using Fit = ContentSizeFitter::FitMode;
    struct Case
    {
        Fit horizontal;
        Fit vertical;
        Vector2 size;
    };
    // The element reports widths of 60 and 120 and heights of 15 and 25, as minimum and preferred.
    // An unconstrained axis keeps its starting 33 or 44, so the last row, minimum width with
    // preferred height, gives 60 by 25.
    const Case cases[] = {
        { Fit::Unconstrained, Fit::Unconstrained, Vector2(33, 44) },
        { Fit::PreferredSize, Fit::Unconstrained, Vector2(120, 44) },
        { Fit::Unconstrained, Fit::MinSize, Vector2(33, 15) },
        { Fit::MinSize, Fit::PreferredSize, Vector2(60, 25) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.horizontal) << " " << int(c.vertical));
        Parented p(scope, Vector2(400, 400));
        p.rect->set_sizeDelta(Vector2(33, 44));
        AddComponentOf<FixedElement>(p.child.Get(), FitterTestClasses().element)->Set(60, 120, 15, 25);
        ScriptRef<ContentSizeFitter> fitter = p.child->AddComponent<ContentSizeFitter>();
        fitter->set_horizontalFit(c.horizontal);
        fitter->set_verticalFit(c.vertical);
        // The setters have only queued a rebuild; the new size is applied during this call.
        scope.RenderCanvases();
        ExpectRectSize(c.size, p.rect.Get());
    }
}

TEST(UIContentSizeFitter, DisablingTheFitterStillQueuesALayoutPassOfItsRect)
{
    UICoreScope scope;
    Parented p(scope, Vector2(400, 400));
    AddComponentOf<ControllerProbe>(p.child.Get(), FitterTestClasses().probe);
    ScriptRef<ContentSizeFitter> fitter = p.child->AddComponent<ContentSizeFitter>();
    // These passes work off the rebuilds queued while the objects were set up, and ClearReceived
    // drops their records, so whatever is logged afterwards stems from the disabling.
    scope.RenderCanvases();
    scope.RenderCanvases();
    ClearReceived();
    fitter->set_enabled(false);
    scope.RenderCanvases();
    // One pair means one pass, with the horizontal call before the vertical one.
    const std::vector<std::string> expected = { "Child.SetLayoutHorizontal", "Child.SetLayoutVertical" };
    EXPECT_EQ(expected, Received());
}

TEST(UILayoutUtility, TheHighestPriorityWithAnOpinionWinsAndTheLargestAmongEquals)
{
    UICoreScope scope;
    struct Element
    {
        float preferredWidth;
        float minWidth;
        int32_t priority;
    };
    struct Case
    {
        const char* name;
        std::vector<Element> elements;
        float preferredWidth;
    };
    // Element rows hold preferred width, minimum width and priority. A negative answer is passed
    // over even at a higher priority, so { -1, 0, 2 } leaves the 80 of priority 1 in force. In the
    // last row the preferred 20 is raised to the minimum of 70.
    const Case cases[] = {
        { "no element", {}, 0.0f },
        { "one", { { 50, 0, 1 } }, 50.0f },
        { "equal priorities: the largest", { { 50, 0, 1 }, { 80, 0, 1 } }, 80.0f },
        { "a higher priority beats a larger answer", { { 80, 0, 1 }, { 30, 0, 2 } }, 30.0f },
        { "no opinion at the higher priority", { { 80, 0, 1 }, { -1, 0, 2 } }, 80.0f },
        { "never below the minimum", { { 20, 70, 1 } }, 70.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<api::GameObject> go = scope.MakeRectObject("Element");
        for (const Element& e : c.elements)
            AddComponentOf<FixedElement>(go.Get(), FitterTestClasses().element)->Set(e.minWidth, e.preferredWidth, 0, 0, e.priority);
        EXPECT_EQ(c.preferredWidth, LayoutUtility::GetPreferredWidth(FitterRectOf(go.Get()).Get()));
        api::Object::DestroyImmediate(go.Get());
    }
    // A null rect is accepted and counts as having no element.
    EXPECT_EQ(0.0f, LayoutUtility::GetPreferredWidth(nullptr));
}
