// Which event types the immediate-mode GUI's controls see: the display filter (switch and clip)
// and the per-control filter, where the hot control keeps the pointer and the keyboard control
// the keys.
#include "Runtime/PlayerLoop/GUIEventFilter.h"

#include <gtest/gtest.h>

// Runs both filters over one table, so each row shows what the display lets through next to what
// one control gets.
TEST(GUIEventFilter, TheDisplayAndEachControlSeeTheTypesTheirStateLetsThrough)
{
    enum : int32_t
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseDrag = 3,
        KeyDown = 4,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        DragPerform = 10,
        Ignore = 11,
        Used = 12,
        ContextClick = 16,
        MouseEnterWindow = 20,
        // Above 21, the highest type the filter knows, to reach the early return for unknown
        // types.
        Beyond = 30,
    };
    struct Case
    {
        const char* name;
        GUIEventFilterState state;
        int32_t type;
        int32_t control;
        // The two columns agree in the rows without a hot control, where the control filter hands
        // over to the display filter. They part once a control is held: for a drag outside the
        // clip, the display still reports the drag because it is not pointer-bound, while control
        // 8 gets an ignore.
        int32_t display; // FilterGUIEventType
        int32_t seen;    // FilterGUIEventTypeForControl
    };
    // The values are, in order, the GUI switch, pointer inside the clip, hot control and keyboard
    // control.
    const GUIEventFilterState open{ true, true, 0, 0 };
    const GUIEventFilterState disabled{ false, true, 0, 0 };
    const GUIEventFilterState outside{ true, false, 0, 0 };
    // The pointer is outside the clip, so a control gets pointer and key events only by being hot
    // (7) or, for keys and the wheel, by holding the keyboard (9). Control 8 is neither.
    const GUIEventFilterState held{ true, false, 7, 9 };
    // The pointer is inside here, so an ignored drag can only come from the switch, which is
    // tested before the hot control is looked at.
    const GUIEventFilterState heldDisabled{ false, true, 7, 9 };
    const Case cases[] = {
        { "open: everything", open, MouseDown, 1, MouseDown, MouseDown },
        { "disabled: repaint passes", disabled, Repaint, 1, Repaint, Repaint },
        { "disabled: layout passes", disabled, Layout, 1, Layout, Layout },
        { "disabled: used passes", disabled, Used, 1, Used, Used },
        { "disabled: a press is ignored", disabled, MouseDown, 1, Ignore, Ignore },
        { "disabled: a key is ignored", disabled, KeyDown, 1, Ignore, Ignore },
        { "outside the clip: a press is hidden", outside, MouseDown, 1, Ignore, Ignore },
        { "outside the clip: a release is hidden", outside, MouseUp, 1, Ignore, Ignore },
        { "outside the clip: a drop is hidden", outside, DragPerform, 1, Ignore, Ignore },
        { "outside the clip: a context click is hidden", outside, ContextClick, 1, Ignore, Ignore },
        { "outside the clip: a drag is not pointer-bound", outside, MouseDrag, 1, MouseDrag, MouseDrag },
        { "outside the clip: keys pass", outside, KeyDown, 1, KeyDown, KeyDown },
        { "held: the hot control keeps the drag", held, MouseDrag, 7, MouseDrag, MouseDrag },
        { "held: another control loses the drag", held, MouseDrag, 8, MouseDrag, Ignore },
        { "held: window entry goes to the hot control", held, MouseEnterWindow, 7, MouseEnterWindow, MouseEnterWindow },
        { "held: the keyboard control keeps its keys", held, KeyDown, 9, KeyDown, KeyDown },
        { "held: the keyboard control gets no drag", held, MouseDrag, 9, MouseDrag, Ignore },
        { "held: the hot control gets the wheel", held, ScrollWheel, 7, ScrollWheel, ScrollWheel },
        { "held: another control loses the wheel", held, ScrollWheel, 8, ScrollWheel, Ignore },
        { "held: repaint reaches everyone", held, Repaint, 8, Repaint, Repaint },
        { "held: types past the GUI's own pass", held, Beyond, 8, Beyond, Beyond },
        { "held and disabled: even the hot control loses the pointer", heldDisabled, MouseDrag, 7, Ignore, Ignore },
        { "held and disabled: repaint still passes", heldDisabled, Repaint, 7, Repaint, Repaint },
    };
    for (const Case& c : cases)
    {
        // Names the row in a failure message, since all rows share the two checks below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.display, FilterGUIEventType(c.state, c.type));
        EXPECT_EQ(c.seen, FilterGUIEventTypeForControl(c.state, c.type, c.control));
    }
}
