/*
 * Checks a table of UI and event classes against the menu path and order attached to each. The
 * library is registered once more before the attributes are read, so a registration that appended
 * instead of keeping what is there would show up as a count of two.
 */
#include "ScriptApi/Core/EditorMarks.h"
#include "UI/Core/Button.h"
#include "UI/Core/CanvasScaler.h"
#include "UI/Core/Dropdown.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/EventTrigger.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/EventSystem/TouchInputModule.h"
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
namespace api = OrvexEngine;
namespace es = OrvexEngine::EventSystems;
namespace ui = OrvexEngine::UI;

// The components say where the editing tools list them; the mark is read back from the class as
// any tool reads it, and registering the library again does not add a second one.
TEST(UIComponentMenu, EachComponentCarriesItsMenuPathAndOrderOnce)
{
    UICoreScope scope;
    struct Case
    {
        ScriptClass* klass;
        const char* path;
        int32_t order;
    };
    // The class pointers are taken before the repeated registration below, so the test also relies
    // on them staying valid across it. The scope has to exist before these lookups.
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
    };
    ui::RegisterUILibraryClasses();
    for (const Case& c : cases)
    {
        // Stops the test on a missing class, because the next line already reads its name.
        ASSERT_NE(nullptr, c.klass);
        SCOPED_TRACE(c.klass->name);
        ScriptRef<ScriptArray> marks = ScriptClassGetCustomAttributes(c.klass, api::ScriptClassOf<api::ComponentMenuAttribute>(), false);
        // Fatal for both 0 and 2 marks: element 0 is read next, and the cast there is unchecked,
        // relying on the lookup having filtered by attribute class.
        ASSERT_EQ(1u, ScriptArrayLength(marks.Get()));
        auto* mark = static_cast<api::ComponentMenuAttribute*>(marks->At<ScriptObject*>(0));
        EXPECT_EQ(c.path, ScriptStringToUtf8(mark->get_componentMenu()));
        EXPECT_EQ(c.order, mark->get_componentOrder());
    }
}
