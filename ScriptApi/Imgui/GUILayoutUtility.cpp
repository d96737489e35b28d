/*
 * Records the layout calls of a behaviour or window as a tree, sizes and places the tree, then
 * gives the rectangles back in call order. Begin or BeginWindow selects a cache and, in the layout
 * event, starts a new tree in it; the group, area and GetRect calls fill that tree. Layout or
 * LayoutToScreen must run before later events replay the calls, since those read the placed
 * rectangles through each group's cursor. The calls share one working cache, whose top level is
 * the innermost open group.
 */
#include "ScriptApi/Imgui/GUILayoutUtility.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUIContent.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Input/Input.h"

#include <algorithm>
#include <unordered_map>

namespace OrvexEngine
{
namespace guilayoututility_detail
{
// Made by the class initialisation; never freed (nothing is released while the process exits).
struct LayoutStatics
{
    // Two maps keep the trees of a behaviour and a window apart when their IDs are the same
    // number.
    std::unordered_map<int32_t, std::unique_ptr<LayoutCache>> storedLayouts;
    std::unordered_map<int32_t, std::unique_ptr<LayoutCache>> storedWindows;
    // Shares its objects with the selected cache, but opening a group moves only this topLevel.
    // The stored cache's topLevel stays at the root, so the next SelectCache starts from the root
    // again.
    LayoutCache current;
    ScriptStatic<GUIStyle> spaceStyle;
};
LayoutStatics& GetLayoutStatics()
{
    static LayoutStatics* statics = new LayoutStatics();
    return *statics;
}

const Rect kLayoutPlaceholder(0.0f, 0.0f, 1.0f, 1.0f);

EventType LayoutEventType()
{
    ScriptRef<Event> current = Event::get_current();
    if (!current)
        ScriptRaiseNullReference();
    return current->get_type();
}

// The minimum is tested first.
float ClampLayoutSize(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

std::shared_ptr<GUILayoutGroup> MakeLayoutGroup(GUILayoutGroupType type)
{
    if (type == GUILayoutGroupType::ScrollGroup)
        return std::make_shared<GUILayoutScrollGroup>();
    return std::make_shared<GUILayoutGroup>();
}

// The top level is null once EndLayoutGroup has closed the root itself; a control or group that
// follows such an extra close raises here.
GUILayoutGroup& CurrentTopLevel()
{
    LayoutCache& current = GetLayoutStatics().current;
    if (!current.topLevel)
        ScriptRaiseNullReference();
    return *current.topLevel;
}

// After the layout event: the group the layout event recorded at the holder's cursor, its own
// cursor at its start; another entry there raises ArgumentException (the calls differ).
std::shared_ptr<GUILayoutGroup> TakeRecordedGroup(GUILayoutGroup& holder, EventType eventType)
{
    // Read before GetNext, which moves the cursor on. GetNext gives a plain pointer, and the index
    // is needed to fetch the shared one from the entries.
    const int32_t at = holder.GetCursor();
    if (dynamic_cast<GUILayoutGroup*>(holder.GetNext()) == nullptr)
    {
        const std::string message = "GUILayout: Mismatched LayoutGroup." + std::to_string(int32_t(eventType));
        RaiseScriptException(ScriptGetCorlibClasses().argumentException, message.c_str());
    }
    std::shared_ptr<GUILayoutGroup> g = std::static_pointer_cast<GUILayoutGroup>(holder.entries[size_t(at)]);
    // Several events may replay one tree, so the group's children have to be handed out from the
    // first again each time it is opened.
    g->ResetCursor();
    return g;
}

// The group becomes the innermost open one.
GUILayoutGroup* OpenLayoutGroup(LayoutCache& current, const std::shared_ptr<GUILayoutGroup>& g)
{
    current.layoutGroups->push_back(g);
    current.topLevel = g;
    return g.get();
}

// Both caches get the same new objects, so what is recorded through the working cache is still
// there when the stored one is selected later. The stack is cleared in place because both already
// share it.
void ResetLayoutTrees(LayoutCache& cache, LayoutCache& current, const std::shared_ptr<GUILayoutGroup>& top)
{
    cache.topLevel = current.topLevel = top;
    cache.layoutGroups->clear();
    cache.layoutGroups->push_back(top);
    cache.windows = current.windows = std::make_shared<GUILayoutGroup>();
}
} // namespace guilayoututility_detail

using namespace guilayoututility_detail;

LayoutCache::LayoutCache()
    : topLevel(std::make_shared<GUILayoutGroup>()), layoutGroups(std::make_shared<GUILayoutGroupStack>()), windows(std::make_shared<GUILayoutGroup>())
{
    layoutGroups->push_back(topLevel);
}

LayoutCache& GUILayoutUtility::Current() { return GetLayoutStatics().current; }

LayoutCache& GUILayoutUtility::SelectCache(int32_t id, bool isWindow)
{
    LayoutStatics& s = GetLayoutStatics();
    auto& stored = isWindow ? s.storedWindows : s.storedLayouts;
    std::unique_ptr<LayoutCache>& cache = stored[id];
    if (!cache)
        cache = std::make_unique<LayoutCache>();
    s.current.topLevel = cache->topLevel;
    s.current.layoutGroups = cache->layoutGroups;
    s.current.windows = cache->windows;
    return *cache;
}

void GUILayoutUtility::Begin(int32_t instanceID)
{
    LayoutCache& cache = SelectCache(instanceID, false);
    if (LayoutEventType() == EventType::Layout)
        ResetLayoutTrees(cache, GetLayoutStatics().current, std::make_shared<GUILayoutGroup>());
}

void GUILayoutUtility::BeginWindow(int32_t windowID, GUIStyle* style, const GUILayoutOptions* options)
{
    LayoutCache& cache = SelectCache(windowID, true);
    // In later events the recorded group already carries its style, options and window ID, so
    // selecting the cache is enough.
    if (LayoutEventType() != EventType::Layout)
        return;
    std::shared_ptr<GUILayoutGroup> top = std::make_shared<GUILayoutGroup>();
    top->set_style(style);
    top->windowID = windowID;
    if (options != nullptr)
        top->ApplyOptions(options);
    ResetLayoutTrees(cache, GetLayoutStatics().current, top);
}

void GUILayoutUtility::Layout()
{
    LayoutCache& current = GetLayoutStatics().current;
    GUILayoutGroup& top = CurrentTopLevel();
    // A window ID of -1 marks a tree that is not a window's. It is placed at the origin, no larger
    // than its content's maximum or the screen in points: 800 pixels at 2 pixels per point allow
    // 400, but content of at most 55 gets 55.
    if (top.windowID == -1)
    {
        const float ppp = GUIUtility::get_pixelsPerPoint();
        top.CalcWidth();
        top.SetHorizontal(0.0f, std::min(float(Screen::get_width()) / ppp, top.maxWidth));
        top.CalcHeight();
        top.SetVertical(0.0f, std::min(float(Screen::get_height()) / ppp, top.maxHeight));
    }
    else
        LayoutTopGroup(top);
    LayoutFreeGroups(*current.windows);
}

void GUILayoutUtility::LayoutToScreen()
{
    LayoutCache& current = GetLayoutStatics().current;
    GUILayoutGroup& top = CurrentTopLevel();
    const float ppp = GUIUtility::get_pixelsPerPoint();
    top.CalcWidth();
    // Unlike Layout, this gives the group the whole screen size even where its content's maximum
    // is smaller.
    top.SetHorizontal(0.0f, float(Screen::get_width()) / ppp);
    top.CalcHeight();
    top.SetVertical(0.0f, float(Screen::get_height()) / ppp);
    LayoutFreeGroups(*current.windows);
}

void GUILayoutUtility::LayoutFreeGroups(GUILayoutGroup& holder)
{
    for (const std::shared_ptr<GUILayoutEntry>& entry : holder.entries)
    {
        GUILayoutGroup* group = dynamic_cast<GUILayoutGroup*>(entry.get());
        if (group == nullptr)
            RaiseScriptException(ScriptGetCorlibClasses().invalidCastException, "Specified cast is not valid.");
        LayoutTopGroup(*group);
    }
    // The replaying events take the areas from this holder in order, so its cursor must be back at
    // the first.
    holder.ResetCursor();
}

void GUILayoutUtility::LayoutTopGroup(GUILayoutGroup& g)
{
    if (!g.isWindow)
    {
        // Saved first because CalcWidth overwrites both limits with the measured ones. The
        // content's maximum is then held within the limits set before: with 200 to 200 set and
        // content of at most 80, the width is 200. The heights below work the same way.
        const float minW = g.minWidth, maxW = g.maxWidth;
        g.CalcWidth();
        g.SetHorizontal(g.rect.m_XMin, ClampLayoutSize(g.maxWidth, minW, maxW));
        const float minH = g.minHeight, maxH = g.maxHeight;
        g.CalcHeight();
        g.SetVertical(g.rect.m_YMin, ClampLayoutSize(g.maxHeight, minH, maxH));
        return;
    }
    g.CalcWidth();
    const Rect r = Internal_GetWindowRect(g.windowID);
    // A window keeps its present size as far as the content allows: 100 wide with content of 120
    // to 300 becomes 120. The placed rectangle then goes back to the window through
    // Internal_MoveWindow.
    g.SetHorizontal(r.m_XMin, ClampLayoutSize(r.m_Width, g.minWidth, g.maxWidth));
    g.CalcHeight();
    g.SetVertical(r.m_YMin, ClampLayoutSize(r.m_Height, g.minHeight, g.maxHeight));
    Internal_MoveWindow(g.windowID, g.rect);
}

GUILayoutGroup* GUILayoutUtility::BeginLayoutGroup(GUIStyle* style, const GUILayoutOptions* options, GUILayoutGroupType type)
{
    LayoutCache& current = GetLayoutStatics().current;
    const EventType eventType = LayoutEventType();
    std::shared_ptr<GUILayoutGroup> g;
    if (eventType == EventType::Layout || eventType == EventType::Used)
    {
        g = MakeLayoutGroup(type);
        g->set_style(style);
        if (options != nullptr)
            g->ApplyOptions(options);
        // Must come before OpenLayoutGroup, which makes the new group the top level; afterwards it
        // would be added to itself.
        CurrentTopLevel().Add(g);
    }
    else
        g = TakeRecordedGroup(CurrentTopLevel(), eventType);
    return OpenLayoutGroup(current, g);
}

void GUILayoutUtility::EndLayoutGroup()
{
    LayoutCache& current = GetLayoutStatics().current;
    if (current.layoutGroups->empty())
        RaiseScriptException(ScriptGetCorlibClasses().invalidOperationException, "Stack empty.");
    current.layoutGroups->pop_back();
    current.topLevel = current.layoutGroups->empty() ? nullptr : current.layoutGroups->back();
}

GUILayoutGroup* GUILayoutUtility::BeginLayoutArea(GUIStyle* style, GUILayoutGroupType type)
{
    LayoutCache& current = GetLayoutStatics().current;
    const EventType eventType = LayoutEventType();
    std::shared_ptr<GUILayoutGroup> g;
    if (eventType == EventType::Layout || eventType == EventType::Used)
    {
        g = MakeLayoutGroup(type);
        g->set_style(style);
        // The area goes to the holder of free groups and takes no room in the group around it. It
        // still joins the same stack of open groups, so EndLayoutGroup closes it too.
        current.windows->Add(g);
    }
    else
        g = TakeRecordedGroup(*current.windows, eventType);
    return OpenLayoutGroup(current, g);
}

Rect GUILayoutUtility::GetRect(GUIContent* content, GUIStyle* style, const GUILayoutOptions* options)
{
    GUIUtility::CheckOnGUI();
    const EventType type = LayoutEventType();
    if (type == EventType::Used)
        return kLayoutPlaceholder;
    if (type == EventType::Layout)
    {
        if (style == nullptr)
            ScriptRaiseNullReference();
        // The height of such content is known only once its width is placed, so the entry keeps
        // the content and measures during the layout pass.
        if (style->get_isHeightDependantOnWidth())
            CurrentTopLevel().Add(std::make_shared<GUIWordWrapEntry>(style, content, options));
        else
        {
            // 0 stands for a limit that was not given. When an option appears twice, the last one
            // counts.
            Vector2 constraints(0.0f, 0.0f);
            if (options != nullptr)
                for (const GUILayoutOption& option : *options)
                {
                    if (option.type == GUILayoutOption::maxWidth)
                        constraints.x = option.AsFloat();
                    else if (option.type == GUILayoutOption::maxHeight)
                        constraints.y = option.AsFloat();
                }
            const Vector2 size = style->CalcSizeWithConstraints(content, constraints);
            CurrentTopLevel().Add(std::make_shared<GUILayoutEntry>(size.x, size.x, size.y, size.y, style, options));
        }
        return kLayoutPlaceholder;
    }
    // Content, style and options play no part in a replay; the recorded entry at the cursor
    // decides the rectangle.
    return CurrentTopLevel().GetNext()->rect;
}

Rect GUILayoutUtility::GetRect(float width, float height, GUIStyle* style, const GUILayoutOptions* options)
{
    return GetRect(width, width, height, height, style, options);
}

Rect GUILayoutUtility::GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style, const GUILayoutOptions* options)
{
    const EventType type = LayoutEventType();
    if (type == EventType::Used)
        return kLayoutPlaceholder;
    if (type == EventType::Layout)
    {
        CurrentTopLevel().Add(std::make_shared<GUILayoutEntry>(minWidth, maxWidth, minHeight, maxHeight, style, options));
        return kLayoutPlaceholder;
    }
    return CurrentTopLevel().GetNext()->rect;
}

ScriptRef<GUIStyle> GUILayoutUtility::get_spaceStyle()
{
    ScriptStatic<GUIStyle>& space = GetLayoutStatics().spaceStyle;
    if (!space.ref)
        space.ref = GUIStyle::New();
    space.ref->set_stretchWidth(false);
    return space.ref;
}

GUIStyle* GUILayoutUtility::PeekSpaceStyle() { return GetLayoutStatics().spaceStyle.ref.Get(); }

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    Rect r;
    ORVEX_ICALL("OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,OrvexEngine.Rect&)", void(int32_t, Rect*))(windowID, &r);
    return r;
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect r)
{
    ORVEX_ICALL("OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,OrvexEngine.Rect&)", void(int32_t, Rect*))(windowID, &r);
}
} // namespace OrvexEngine
