// GUILayoutUtility: the recorded layout trees and the layout pass. In the layout event every
// automatically laid-out control records its size needs and gets a placeholder rectangle, groups
// open and close; at the end of the layout event the tree is measured and placed; the events that
// follow replay the same calls and take the rectangles back in order. One tree per script
// behaviour (by instance ID) and one per window (by window ID); caches are never removed.
// Main thread, inside OnGUI.
#pragma once

#include "ScriptApi/Imgui/GUILayoutGroup.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace OrvexEngine
{
struct GUIContent;
struct GUIStyle;

enum class GUILayoutGroupType
{
    Group,
    ScrollGroup,
};

// One recorded tree: the top-level group (while recording, the innermost open one), the stack of
// open groups and the holder of free groups (areas and windows' groups).
// The working cache's three references are re-pointed at a selected cache's members (the stack is
// one object shared by both).
typedef std::vector<std::shared_ptr<GUILayoutGroup>> GUILayoutGroupStack;
struct LayoutCache
{
    LayoutCache();
    std::shared_ptr<GUILayoutGroup> topLevel;
    std::shared_ptr<GUILayoutGroupStack> layoutGroups;
    std::shared_ptr<GUILayoutGroup> windows;
};

struct GUILayoutUtility
{
    // Points the working cache at the cache of the ID (made on first request).
    static LayoutCache& SelectCache(int32_t id, bool isWindow);
    // The working cache.
    static LayoutCache& Current();

    static void Begin(int32_t instanceID);
    static void BeginWindow(int32_t windowID, GUIStyle* style, const GUILayoutOptions* options);
    static void Layout();
    static void LayoutToScreen();
    static void LayoutFreeGroups(GUILayoutGroup& holder);
    static void LayoutTopGroup(GUILayoutGroup& group);

    static GUILayoutGroup* BeginLayoutGroup(GUIStyle* style, const GUILayoutOptions* options, GUILayoutGroupType type);
    static void EndLayoutGroup();
    static GUILayoutGroup* BeginLayoutArea(GUIStyle* style, GUILayoutGroupType type);

    static Rect GetRect(GUIContent* content, GUIStyle* style, const GUILayoutOptions* options);
    static Rect GetRect(float width, float height, GUIStyle* style, const GUILayoutOptions* options);
    static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style, const GUILayoutOptions* options);

    // The style that marks spacers (its stretch-width flag cleared on every access).
    static ScriptRef<GUIStyle> get_spaceStyle();
    // The space style as it stands, for identity tests (null before its first use).
    static GUIStyle* PeekSpaceStyle();
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect r);
};
} // namespace OrvexEngine
