/*
 * Positions a container's children by writing their local positions, as a grid or as a single
 * column. Arrange counts the inactive children and picks the mode from CellWidth. The grid gives
 * each child a cell, active or not, while the column first resizes and moves the container to suit
 * the viewport and then places only the active children. The registration at the end describes the
 * class to the script runtime, where Start leads to Arrange.
 */
#include "Game/UIFramework/Components/ChildListLayout.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Components/RectLayout.h"
#include "Runtime/Mono/EngineScriptClasses.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace api = OrvexEngine;

namespace childlistlayout_detail
{
// The layout's products are 32-bit integer products, wrapping as the integers do.
int32_t Times(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
} // namespace childlistlayout_detail

using childlistlayout_detail::Times;

// Sets only the defaults that are not zero; the other fields are not touched here.
void ChildListLayout::Construct()
{
    RowHeight = 50;
    TopMargin = 30;
}

void ChildListLayout::Arrange()
{
    ScriptRef<api::Transform> container = get_transform();
    const int32_t childCount = container->get_childCount();
    int32_t inactive = 0;
    for (int32_t i = 0; i < childCount; ++i)
        if (!container->GetChild(i)->get_gameObject()->get_activeSelf())
            ++inactive;
    // The width of at least 1 that selects the grid also keeps ArrangeGrid from dividing by zero.
    if (CellWidth >= 1)
        ArrangeGrid();
    else
        ArrangeColumn(childCount - inactive);
}

// Fills rows from left to right and goes down in negative y. With a width of 300 and cells of 100
// by 50, three fit in a row, so the fourth child lands at (0, -50).
void ChildListLayout::ArrangeGrid()
{
    ScriptRef<api::Transform> container = get_transform();
    const int32_t cellsPerRow = int32_t(std::floor(AvailableWidth / float(CellWidth)));
    int32_t column = 0;
    int32_t row = 0;
    const int32_t childCount = container->get_childCount();
    for (int32_t i = 0; i < childCount; ++i)
    {
        // Checked before placing, so when not even one cell fits (cellsPerRow is 0) the first
        // child already moves to row 1, and each child gets a row of its own.
        if (column >= cellsPerRow)
        {
            ++row;
            column = 0;
        }
        container->GetChild(i)->set_localPosition(api::Vector3(float(Times(column, CellWidth)), -float(Times(row, RowHeight)), 0.0f));
        ++column;
    }
}

void ChildListLayout::ArrangeColumn(int32_t activeCount)
{
    ScriptRef<api::RectTransform> container = RectLayout::AsRectTransform(get_transform().Get());
    // Both checks come before the first write, so a raised error leaves the container and its
    // children as they were.
    if (!container)
        RaiseInvalidCastError("Specified cast is not valid: the list's transform is not a RectTransform.");
    if (!Viewport)
        ScriptRaiseNullReference();
    const int32_t contentHeight = Times(RowHeight, activeCount);
    // The container is never shorter than the viewport: 3 rows of 50 in a viewport of 400 give
    // 400, 10 rows in one of 300 give 500.
    const float containerHeight = std::max(Viewport->get_rect().get_height(), float(contentHeight));
    container->set_sizeDelta(api::Vector2(container->get_rect().get_width(), containerHeight));
    const api::Vector3 position = container->get_position();
    container->set_position(api::Vector3(position.x, -float(contentHeight), position.z));
    // Read after the resize above, so it compares the new height; equal heights count as fitting.
    const bool fits = container->get_sizeDelta().y <= Viewport->get_sizeDelta().y;

    int32_t row = 0;
    const int32_t childCount = container->get_childCount();
    for (int32_t i = 0; i < childCount; ++i)
    {
        ScriptRef<api::Transform> child = container->GetChild(i);
        if (!child->get_gameObject()->get_activeSelf())
            continue;
        const float rowOffset = float(TopMargin) + float(Times(row, RowHeight));
        // Rows hang from the container's top edge: at height 400 with a margin of 30 they start at
        // 370, then 320. Centred rows start from half a height instead, 400 / 2 - 30 = 170 when
        // they fit, or 500 / 2 - 30 = 220 for 500 of content.
        float top = container->get_rect().get_height();
        if (Centred)
            top = fits ? Viewport->get_sizeDelta().y * 0.5f : float(contentHeight) * 0.5f;
        child->set_localPosition(api::Vector3(float(LeftOffset), top - rowOffset, child->get_localPosition().z));
        ++row;
    }
    // Replaces the position set before the loop, now in local space: 500 of content puts y at
    // -250. The children move along, since their positions are relative to the container.
    if (Centred && !fits)
        container->set_localPosition(api::Vector3(0.0f, -float(contentHeight) * 0.5f, 0.0f));
}

void RegisterChildListLayoutClass()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
    // A class that is already registered is left alone, so repeated calls add nothing twice.
    if (ScriptClassFromName(gameImage, "", "ChildListLayout") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = api::RegisterScriptClassOf<ChildListLayout>(gameImage, "", "ChildListLayout", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "RowHeight", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&ChildListLayout::RowHeight));
    ScriptAddField(klass, "CellWidth", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&ChildListLayout::CellWidth));
    ScriptAddField(klass, "Viewport", ScriptTypeOf(api::ScriptClassOf<api::RectTransform>()), kScriptFieldPublic,
                   ScriptFieldOffset(&ChildListLayout::Viewport));
    ScriptAddField(klass, "AvailableWidth", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&ChildListLayout::AvailableWidth));
    ScriptAddField(klass, "LeftOffset", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&ChildListLayout::LeftOffset));
    ScriptAddField(klass, "TopMargin", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&ChildListLayout::TopMargin));
    ScriptAddField(klass, "Centred", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&ChildListLayout::Centred));
    ScriptAddVoidMethod<ChildListLayout, &ChildListLayout::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<ChildListLayout, &ChildListLayout::Start>(klass, "Start");
    ScriptAddVoidMethod<ChildListLayout, &ChildListLayout::Arrange>(klass, "Arrange");
}
} // namespace Game
