// Where a table's parts lie as its canvas lays them out: a rect transform's rectangle in world
// space, where a text's glyphs lie and on how many lines, and whether one rectangle lies inside
// another or clear of it.
#pragma once

#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace tabletest
{
// A rectangle in world space: the smallest and largest corner.
struct Box
{
    float left, bottom, right, top;
};

inline Box WorldBox(OrvexEngine::Transform* transform)
{
    namespace api = OrvexEngine;
    ScriptRef<ScriptArray> corners = ScriptArrayNew(api::ScriptClassOf<api::Vector3>(), 4);
    static_cast<api::RectTransform*>(transform)->GetWorldCorners(corners.Get());
    Box box{ 1e9f, 1e9f, -1e9f, -1e9f };
    for (size_t i = 0; i < 4; ++i)
    {
        const api::Vector3 corner = corners->At<api::Vector3>(i);
        box.left = std::min(box.left, corner.x);
        box.right = std::max(box.right, corner.x);
        box.bottom = std::min(box.bottom, corner.y);
        box.top = std::max(box.top, corner.y);
    }
    return box;
}

// Where a text's glyphs lie as its rect lays them out (wrapped, shrunk to fit, cut as the text
// says): the box round every glyph's quad in world space.
inline Box DrawnBox(OrvexEngine::UI::Text* text)
{
    namespace api = OrvexEngine;
    ScriptRef<api::Transform> transform = text->get_transform();
    const api::Rect rect = static_cast<api::RectTransform*>(transform.Get())->get_rect();
    ScriptRef<api::TextGenerator> generator = api::TextGenerator::New();
    generator->Populate(text->get_text().Get(), text->GetGenerationSettings(api::Vector2(rect.m_Width, rect.m_Height)));
    ScriptRef<ScriptList> vertices = generator->get_vertices();
    const float unit = 1.0f / text->get_pixelsPerUnit();
    Box box{ 1e9f, 1e9f, -1e9f, -1e9f };
    for (size_t v = 0; v < size_t(vertices->m_Size); ++v)
    {
        const api::Vector3 local = api::ValueListAt<api::UIVertex>(vertices.Get(), v).position;
        const api::Vector3 world = transform->TransformPoint(api::Vector3{ local.x * unit, local.y * unit, 0.0f });
        box.left = std::min(box.left, world.x);
        box.right = std::max(box.right, world.x);
        box.bottom = std::min(box.bottom, world.y);
        box.top = std::max(box.top, world.y);
    }
    return box;
}

// The height of the first line a text lays out in its rect (shrunk to fit as the text says), or,
// given a size, the text's first line at that fixed size: a text shrunk below a size lays out a
// lower line than that size does. 0 when nothing is laid out.
inline float FirstLineHeight(OrvexEngine::UI::Text* text, int32_t fixedSize = 0)
{
    namespace api = OrvexEngine;
    ScriptRef<api::Transform> transform = text->get_transform();
    const api::Rect rect = static_cast<api::RectTransform*>(transform.Get())->get_rect();
    api::TextGenerationSettings settings = text->GetGenerationSettings(api::Vector2(rect.m_Width, rect.m_Height));
    if (fixedSize > 0)
    {
        settings.bestFit = false;
        settings.fontSize = fixedSize;
        settings.verticalWrap = api::VerticalWrapMode::Overflow;
    }
    ScriptRef<api::TextGenerator> generator = api::TextGenerator::New();
    generator->Populate(text->get_text().Get(), settings);
    ScriptRef<ScriptList> lines = generator->get_lines();
    if (!lines || lines->m_Size == 0)
        return 0.0f;
    return float(api::ValueListAt<api::UILineInfo>(lines.Get(), 0).height) / text->get_pixelsPerUnit();
}

// How a text lays out in its rect (wrapped, shrunk to fit, cut as the text says): its lines and
// the characters laid out on them; a line cut off the rect, and its characters, are not among
// them.
struct DrawnLayout
{
    int32_t lines, characters;
};

inline DrawnLayout LaidOut(OrvexEngine::UI::Text* text)
{
    namespace api = OrvexEngine;
    ScriptRef<api::Transform> transform = text->get_transform();
    const api::Rect rect = static_cast<api::RectTransform*>(transform.Get())->get_rect();
    ScriptRef<api::TextGenerator> generator = api::TextGenerator::New();
    generator->Populate(text->get_text().Get(), text->GetGenerationSettings(api::Vector2(rect.m_Width, rect.m_Height)));
    return DrawnLayout{ generator->get_lineCount(), generator->get_visibleCharacterCount() };
}

// A glyph's quad reaches a pixel or two past the line it is laid out on (its bearing, its
// descent): the box a text's glyphs may fill is its rect grown by that much.
inline constexpr float kGlyphSlack = 2.0f;

inline Box Grown(const Box& box, float by) { return Box{ box.left - by, box.bottom - by, box.right + by, box.top + by }; }

inline ::testing::AssertionResult Inside(const Box& inner, const Box& outer)
{
    if (inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom && inner.top <= outer.top)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "[" << inner.left << ", " << inner.right << "] x [" << inner.bottom << ", " << inner.top << "] is not inside ["
                                         << outer.left << ", " << outer.right << "] x [" << outer.bottom << ", " << outer.top << "]";
}

inline ::testing::AssertionResult Apart(const Box& a, const Box& b)
{
    if (a.right <= b.left || b.right <= a.left || a.top <= b.bottom || b.top <= a.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "[" << a.left << ", " << a.right << "] x [" << a.bottom << ", " << a.top << "] overlaps [" << b.left << ", "
                                         << b.right << "] x [" << b.bottom << ", " << b.top << "]";
}
} // namespace tabletest
