/*
 * Checks the editor metadata attached to the registered UI classes by reading it back through the
 * script reflection calls. Both tests work from tables: each row names a class or field and the
 * values expected on it, and the loop fetches the attributes of one type, requires exactly one,
 * and compares its contents. The library has to be registered before any class or field is looked
 * up.
 */
#include "ScriptApi/Core/EditorMarks.h"
#include "UI/Core/Button.h"
#include "UI/Core/CanvasScaler.h"
#include "UI/Core/ColorBlock.h"
#include "UI/Core/Dropdown.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/EventTrigger.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/EventSystem/TouchInputModule.h"
#include "UI/Layout/LayoutGroup.h"
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
namespace api = OrvexEngine;
namespace es = OrvexEngine::EventSystems;
namespace ui = OrvexEngine::UI;

// The components say where the editing tools list them; the mark is read back from the class as
// any tool reads it, and registering the library again does not add a second one.
TEST(UIEditorMarks, EachComponentCarriesItsMenuPathAndOrderOnce)
{
    // Opened before the table is built, because its rows already resolve script classes.
    UICoreScope scope;
    struct Case
    {
        ScriptClass* klass;
        const char* path;
        int32_t order;
    };
    // The order is compared for every row, so a component expected at 0 fails as well if it gains
    // another number.
    const Case cases[] = {
        { api::ScriptClassOf<es::EventSystem>(), "Event/Event System", 0 },
        { api::ScriptClassOf<es::StandaloneInputModule>(), "Event/Standalone Input Module", 0 },
        { api::ScriptClassOf<es::TouchInputModule>(), "Event/Touch Input Module", 0 },
        { api::ScriptClassOf<es::EventTrigger>(), "Event/Event Trigger", 0 },
        { api::ScriptClassOf<ui::Button>(), "UI/Button", 30 },
        { api::ScriptClassOf<ui::Dropdown>(), "UI/Dropdown", 35 },
        { api::ScriptClassOf<ui::CanvasScaler>(), "Layout/Canvas Scaler", 101 },
        { api::ScriptClassOf<ui::ContentSizeFitter>(), "Layout/Content Size Fitter", 141 },
        { api::ScriptClassOf<ui::AspectRatioFitter>(), "Layout/Aspect Ratio Fitter", 142 },
        { api::ScriptClassOf<ui::HorizontalLayoutGroup>(), "Layout/Horizontal Layout Group", 0 },
        { api::ScriptClassOf<ui::VerticalLayoutGroup>(), "Layout/Vertical Layout Group", 0 },
        { api::ScriptClassOf<ui::GridLayoutGroup>(), "Layout/Grid Layout Group", 0 },
    };
    // Runs after the rows have taken their class pointers, so the loop also shows that those
    // pointers still describe the registered classes. A mark added twice would make the length 2
    // and fail the row.
    ui::RegisterUILibraryClasses();
    for (const Case& c : cases)
    {
        // Has to come before the trace, which reads the name through this pointer.
        ASSERT_NE(nullptr, c.klass);
        SCOPED_TRACE(c.klass->name);
        ScriptRef<ScriptArray> marks = ScriptClassGetCustomAttributes(c.klass, api::ScriptClassOf<api::ComponentMenuAttribute>(), false);
        // An ASSERT leaves the whole test, so element 0 is not read from an empty array, but the
        // rows after a failing one are not checked either. The EXPECT lines below let the loop go
        // on.
        ASSERT_EQ(1u, ScriptArrayLength(marks.Get()));
        auto* mark = static_cast<api::ComponentMenuAttribute*>(marks->At<ScriptObject*>(0));
        EXPECT_EQ(c.path, ScriptStringToUtf8(mark->get_componentMenu()));
        EXPECT_EQ(c.order, mark->get_componentOrder());
    }
}

// The inspector's help texts and limits ride on the stored fields they describe.
TEST(UIEditorMarks, StoredFieldsCarryTheirTooltipsAndRanges)
{
    UICoreScope scope;
    ui::RegisterUILibraryClasses();
    ScriptClass* scaler = api::ScriptClassOf<ui::CanvasScaler>();
    struct Case
    {
        const char* field;
        const char* tooltip;
    };
    // Fields are found by their registered names, so a renamed field needs its row changed too.
    // The texts must match character for character. Adjacent literals are joined without a
    // separator, which is why a piece such as "and if it's " ends in a space.
    const Case tooltips[] = {
        { "m_UiScaleMode", "Determines how UI elements in the Canvas are scaled." },
        { "m_ReferencePixelsPerUnit",
          "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI." },
        { "m_ScaleFactor", "Scales all UI elements in the Canvas by this factor." },
        { "m_ReferenceResolution",
          "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, and if it's "
          "smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode." },
        { "m_ScreenMatchMode",
          "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference resolution." },
        { "m_MatchWidthOrHeight", "Determines if the scaling is using the width or height as reference, or a mix in between." },
        { "m_PhysicalUnit", "The physical unit to specify positions and sizes in." },
        { "m_FallbackScreenDPI", "The DPI to assume if the screen DPI is not known." },
        { "m_DefaultSpriteDPI",
          "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference Pixels Per Unit' "
          "setting." },
        { "m_DynamicPixelsPerUnit", "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text." },
    };
    for (const Case& c : tooltips)
    {
        // Puts the field name into a failure message, since the assertions are the same for every
        // row.
        SCOPED_TRACE(c.field);
        ScriptRef<ScriptArray> marks = ScriptFieldGetCustomAttributes(ScriptClassGetField(scaler, c.field), api::ScriptClassOf<api::TooltipAttribute>());
        ASSERT_EQ(1u, ScriptArrayLength(marks.Get()));
        EXPECT_EQ(c.tooltip, ScriptStringToUtf8(static_cast<api::TooltipAttribute*>(marks->At<ScriptObject*>(0))->tooltip.Get()));
    }

    struct RangeCase
    {
        ScriptClass* klass;
        const char* field;
        float min;
        float max;
    };
    // The class is part of the row because the fields belong to different classes.
    // m_MatchWidthOrHeight is in the tooltip table as well: it carries both attributes, and asking
    // for one attribute type still has to return a single mark.
    const RangeCase ranges[] = {
        { scaler, "m_MatchWidthOrHeight", 0.0f, 1.0f },
        { api::ScriptClassOf<ui::ColorBlock>(), "m_ColorMultiplier", 1.0f, 5.0f },
    };
    for (const RangeCase& c : ranges)
    {
        SCOPED_TRACE(c.field);
        ScriptRef<ScriptArray> marks = ScriptFieldGetCustomAttributes(ScriptClassGetField(c.klass, c.field), api::ScriptClassOf<api::RangeAttribute>());
        ASSERT_EQ(1u, ScriptArrayLength(marks.Get()));
        auto* range = static_cast<api::RangeAttribute*>(marks->At<ScriptObject*>(0));
        // Exact comparison suits these limits, since 0, 1 and 5 have exact float representations.
        // A limit such as 0.1 would have to be written as a float literal on both sides.
        EXPECT_EQ(c.min, range->min);
        EXPECT_EQ(c.max, range->max);
    }
}
