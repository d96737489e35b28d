// GUILayout: the immediate-mode controls without rectangles: each asks the layout utility for its
// rectangle (a placeholder in the layout event, the laid-out rectangle after it) and draws with the
// fixed-rectangle control. Labels, buttons, a text field with a maximum length, spaces, horizontal
// and vertical runs, areas, scroll views and windows, and the size options. Main thread, inside
// OnGUI.
#pragma once

#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUILayoutEntry.h"

#include <cstdint>

namespace OrvexEngine
{
// Adapts a window callback to automatic layout: its body lays the window's top-level group out
// over the user's rectangle, then calls the user's callback (the title is not kept).
struct AutoLayoutWindow : ScriptObject
{
    ScriptRef<GUI::WindowFunction> callback;
    Rect screenRect;
    GUILayoutOptions* options; // owned; null when none were given
    ScriptRef<GUIStyle> style;

    ~AutoLayoutWindow();
    static ScriptRef<AutoLayoutWindow> New(GUI::WindowFunction* callback, Rect screenRect, GUIContent* content, const GUILayoutOptions* options,
                                           GUIStyle* style);
    void DoWindow(int32_t windowID);
};

struct GUILayout
{
    static void Label(ScriptString* text, const GUILayoutOptions* options = nullptr);
    static bool Button(ScriptString* text, const GUILayoutOptions* options = nullptr);
    static ScriptRef<ScriptString> TextField(ScriptString* text, int32_t maxLength, const GUILayoutOptions* options = nullptr);
    static void Space(float pixels);
    static void FlexibleSpace();

    static void BeginHorizontal(const GUILayoutOptions* options = nullptr);
    static void BeginHorizontal(GUIContent* content, GUIStyle* style, const GUILayoutOptions* options);
    static void EndHorizontal();
    static void BeginVertical(const GUILayoutOptions* options = nullptr);
    static void BeginVertical(GUIContent* content, GUIStyle* style, const GUILayoutOptions* options);
    static void EndVertical();

    static void BeginArea(Rect screenRect);
    static void BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style);
    static void EndArea();

    static Vector2 BeginScrollView(Vector2 scrollPosition, const GUILayoutOptions* options = nullptr);
    static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical, GUIStyle* horizontalScrollbar,
                                   GUIStyle* verticalScrollbar, GUIStyle* background, const GUILayoutOptions* options);
    static void EndScrollView() { EndScrollView(true); }
    static void EndScrollView(bool handleScrollWheel);

    static Rect Window(int32_t id, Rect screenRect, GUI::WindowFunction* callback, ScriptString* text, const GUILayoutOptions* options = nullptr);
    static Rect Window(int32_t id, Rect screenRect, GUI::WindowFunction* callback, GUIContent* content, GUIStyle* style,
                       const GUILayoutOptions* options);

    static GUILayoutOption Width(float width) { return GUILayoutOption::Float(GUILayoutOption::fixedWidth, width); }
    static GUILayoutOption Height(float height) { return GUILayoutOption::Float(GUILayoutOption::fixedHeight, height); }
    static GUILayoutOption MinWidth(float width) { return GUILayoutOption::Float(GUILayoutOption::minWidth, width); }
    static GUILayoutOption MaxWidth(float width) { return GUILayoutOption::Float(GUILayoutOption::maxWidth, width); }
    static GUILayoutOption MinHeight(float height) { return GUILayoutOption::Float(GUILayoutOption::minHeight, height); }
    static GUILayoutOption MaxHeight(float height) { return GUILayoutOption::Float(GUILayoutOption::maxHeight, height); }
    static GUILayoutOption ExpandWidth(bool expand) { return GUILayoutOption::Int(GUILayoutOption::stretchWidth, expand ? 1 : 0); }
    static GUILayoutOption ExpandHeight(bool expand) { return GUILayoutOption::Int(GUILayoutOption::stretchHeight, expand ? 1 : 0); }
};

void RegisterGUILayoutClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
