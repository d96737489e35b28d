// GUILayoutGroup and GUILayoutScrollGroup: the inner nodes of the layout tree. A group is a
// vertical or horizontal run of child entries; it measures its children first (CalcWidth,
// CalcHeight: minimum and maximum sizes, stretch sums, collapsed margins) and then places them
// (SetHorizontal, SetVertical: interpolation between minimum and maximum, stretch shares,
// spacing, whole units with ties to even). A scroll group reports small limits outward, so the
// layout can give it less room than its content needs, reserves the room of its scroll bars and
// records the size its content got. Main thread.
#pragma once

#include "ScriptApi/Imgui/GUILayoutEntry.h"

#include <memory>
#include <vector>

namespace OrvexEngine
{
class GUILayoutGroup : public GUILayoutEntry
{
public:
    GUILayoutGroup();
    const char* TypeName() const override { return "GUILayoutGroup"; }

    void Add(std::shared_ptr<GUILayoutEntry> entry) { entries.push_back(std::move(entry)); }
    // The child at the cursor, the cursor advanced; past the last child an ArgumentException
    // (the controls of this event differ from those the layout event recorded).
    GUILayoutEntry* GetNext();
    void ResetCursor() { m_Cursor = 0; }
    int32_t GetCursor() const { return m_Cursor; }

    std::string ToString() const override;
    GUILayoutMargin GetMargin() const override { return m_Margin; }
    void CalcWidth() override;
    void CalcHeight() override;
    void SetHorizontal(float x, float width) override;
    void SetVertical(float y, float height) override;
    void ApplyStyleSettings(GUIStyle* style) override;
    void ApplyOptions(const GUILayoutOptions* options) override;

    std::vector<std::shared_ptr<GUILayoutEntry>> entries;
    bool isVertical = true;
    bool resetCoords = false;
    float spacing = 0.0f;
    bool isWindow = false;
    int32_t windowID = -1;
    int32_t stretchableCountX = 100;
    int32_t stretchableCountY = 100;
    bool userSpecifiedWidth = false;  // a fixed, minimum or maximum width option: read by the height pass
    bool userSpecifiedHeight = false; // a height option: read by the width pass
    float childMinWidth = 100.0f, childMaxWidth = 100.0f;
    float childMinHeight = 100.0f, childMaxHeight = 100.0f;

protected:
    // The group's own placement rules, without a scroll group's.
    void GroupSetHorizontal(float x, float width);
    void GroupSetVertical(float y, float height);
    void GroupCalcWidth();
    void GroupCalcHeight();

    GUILayoutMargin m_Margin;
    int32_t m_Cursor = 0;
};

class GUILayoutScrollGroup : public GUILayoutGroup
{
public:
    const char* TypeName() const override { return "GUILayoutScrollGroup"; }
    void CalcWidth() override;
    void SetHorizontal(float x, float width) override;
    void CalcHeight() override;
    void SetVertical(float y, float height) override;

    float calcMinWidth = 0.0f, calcMaxWidth = 0.0f;
    float calcMinHeight = 0.0f, calcMaxHeight = 0.0f;
    float clientWidth = 0.0f, clientHeight = 0.0f;
    bool allowHorizontalScroll = true;
    bool allowVerticalScroll = true;
    bool needsHorizontalScrollbar = false;
    bool needsVerticalScrollbar = false;
    ScriptRef<GUIStyle> horizontalScrollbar;
    ScriptRef<GUIStyle> verticalScrollbar;

private:
    float HorizontalBarSize() const;
    float VerticalBarSize() const;
};

// Whether the entry is a spacer: its style is the layout's shared space style.
bool IsGUILayoutSpace(const GUILayoutEntry& entry);
} // namespace OrvexEngine
