// The leaf records of the automatic layout: GUILayoutOption (a size hint given with a control),
// GUILayoutEntry (one control's size limits, stretch weights, style and, once placed, its
// rectangle) and GUIWordWrapEntry (content whose height follows its width). The layout event
// records one entry per control; the events after it take the rectangles back in order. Entries
// are plain C++ objects owned by their group (nothing finds them by name). Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Imgui/GUIContent.h"
#include "ScriptApi/Math/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct GUIStyle;

struct GUILayoutOption
{
    enum Type : int32_t
    {
        fixedWidth = 0,
        fixedHeight = 1,
        minWidth = 2,
        maxWidth = 3,
        minHeight = 4,
        maxHeight = 5,
        stretchWidth = 6,
        stretchHeight = 7,
        alignStart = 8,
        alignMiddle = 9,
        alignEnd = 10,
        alignJustify = 11,
        equalSize = 12,
        spacing = 13,
    };
    int32_t type = 0;
    // The boxed value: a float for codes 0-5, an int for 6, 7 and 13 (the other kind raises
    // InvalidCastException where it is read).
    bool isInt = false;
    float floatValue = 0.0f;
    int32_t intValue = 0;

    static GUILayoutOption Float(int32_t type, float value) { return GUILayoutOption{ type, false, value, 0 }; }
    static GUILayoutOption Int(int32_t type, int32_t value) { return GUILayoutOption{ type, true, 0.0f, value }; }
    float AsFloat() const;
    int32_t AsInt() const;
};
typedef std::vector<GUILayoutOption> GUILayoutOptions;

// Four integer margins (left, right, top, bottom).
struct GUILayoutMargin
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    int32_t horizontal() const { return left + right; }
    int32_t vertical() const { return top + bottom; }
};

class GUILayoutEntry
{
public:
    GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style);
    GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style, const GUILayoutOptions* options);
    virtual ~GUILayoutEntry();
    GUILayoutEntry(const GUILayoutEntry&) = delete;
    GUILayoutEntry& operator=(const GUILayoutEntry&) = delete;

    GUIStyle* get_style() const { return m_Style.Get(); }
    void set_style(GUIStyle* style);

    virtual std::string ToString() const;
    // The entry's run-time type name, as its text form gives it.
    virtual const char* TypeName() const { return "GUILayoutEntry"; }
    virtual GUILayoutMargin GetMargin() const;
    virtual void CalcWidth() {}
    virtual void CalcHeight() {}
    virtual void SetHorizontal(float x, float width);
    virtual void SetVertical(float y, float height);
    virtual void ApplyStyleSettings(GUIStyle* style);
    virtual void ApplyOptions(const GUILayoutOptions* options);

    float minWidth, maxWidth, minHeight, maxHeight;
    Rect rect = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t stretchWidth = 0;
    int32_t stretchHeight = 0;

    // The text forms' indentation.
    static int32_t s_IndentationSpaces;

protected:
    ScriptRef<GUIStyle> m_Style;
};

// Content whose height depends on its width: its width limits come from the style's minimum and
// maximum width, its heights from the style's height for the placed width.
class GUIWordWrapEntry : public GUILayoutEntry
{
public:
    GUIWordWrapEntry(GUIStyle* style, GUIContent* content, const GUILayoutOptions* options);
    const char* TypeName() const override { return "GUIWordWrapEntry"; }
    void CalcWidth() override;
    void CalcHeight() override;

    ScriptRef<GUIContent> content;
    float forcedMinHeight = 0.0f;
    float forcedMaxHeight = 0.0f;
};
} // namespace OrvexEngine
