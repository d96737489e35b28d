// Drawing with a GUI style on a recording device: the state a control shows (a state counts only
// with a background, normal is the fallback, the disabled GUI draws normal at half alpha), the
// background nine-sliced by the border and grown by the overflow, the content laid out by its
// image position and alignment, the text in the padded rectangle, and the clip-texture matrix.
#include "Runtime/IMGUI/GUIStyleDraw.h"

#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshCache.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/TextRendering/Testing/TextElementTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// The comma expression runs the three registrations during static initialisation, so the classes
// are known before a test body makes an object. The bool only gives them a declaration to run
// from.
static const bool s_GUIStyleDrawTestsClasses = (guitest::RegisterGUITestClasses(), renderlooptest::RegisterRenderLoopTestClasses(),
                                                AddClassRegistrationFunction(&RegisterTextRenderingClasses), true);

namespace guistyledrawtests
{
// Copies the vertices of the newest chunk, so call it straight after the draw under test and only
// once something has been drawn: back() on an empty list is undefined. The bytes are reinterpreted
// as GUITextureVertex, which holds for the style's textured quads and not for chunks of another
// vertex layout.
std::vector<GUITextureVertex> DrawnStyleVertices(guitest::GUIScene& scene)
{
    const gfxtest::ChunkRecordingVBO::Chunk& chunk = *scene.device.VBO().chunks.back();
    std::vector<GUITextureVertex> out(static_cast<size_t>(chunk.committedVertices));
    std::memcpy(out.data(), chunk.vertices.data(), out.size() * sizeof(GUITextureVertex));
    return out;
}

// A repaint event of display 0 with its clip stack begun (the root record: everything visible).
struct RepaintScope
{
    // Display 0's state is shared by the whole process, so the constructor sets the fields the
    // tests depend on instead of trusting what an earlier test left there.
    explicit RepaintScope(Vector2f mouse = Vector2f(0, 0)) : state(GetGUIDisplayState(0))
    {
        // The hook and the repaint type both go in before BeginFrame, because the clip matrix is
        // loaded through this hook on repaint events; installed later, the root record would not
        // reach the device.
        SetGUIClipRepaintHook(&ApplyGUIClipToDevice);
        event.type = kGUIEventRepaint;
        event.mousePosition = mouse;
        // The state is given the address of this object's own member, so the scope has to stay
        // where it was built until its destructor takes the pointer back.
        state.SetCurrentEvent(&event);
        state.GetClipStack().BeginFrame(event);
        state.enabled = 1;
        state.color = state.backgroundColor = state.contentColor = ColorRGBA(1, 1, 1, 1);
    }
    ~RepaintScope()
    {
        // Clears records a test pushed and did not pop. The event member still exists while this
        // body runs, so the stack is emptied before the current event is set to null.
        state.GetClipStack().ClearStack();
        state.enabled = 1;
        state.SetCurrentEvent(nullptr);
        SetGUIClipRepaintHook(nullptr);
    }
    GUIDisplayState& state;
    GUIEvent event;
};

// The view borrows the string's characters without copying them, so the string must outlive every
// use of the view. The length counts UTF-16 units, not characters.
GUIContentView TextContent(const std::u16string& text)
{
    GUIContentView content;
    content.text = reinterpret_cast<const uint16_t*>(text.data());
    content.length = int32_t(text.size());
    return content;
}
} // namespace guistyledrawtests

using namespace guistyledrawtests;

TEST(GUIStyleDraw, AStateCountsOnlyWithABackgroundAndTheDisabledGUIShowsNormal)
{
    GUIStyleValue style;
    style.states[1].background = 11; // hover
    style.states[2].background = 12; // active
    style.states[3].background = 0;  // focused: none, falls back to hover
    style.states[4].background = 14; // on normal
    RepaintScope scope;
    struct Case
    {
        const char* name;
        bool hover, active, on, focus, enabled;
        int32_t state;
    };
    // Each row pins one rule. Active needs hover as well, or the state stays 0. Focus without a
    // background of its own takes hover's, even with the hover flag off. On and hovered asks for 4
    // + 1 = 5, which has no background, and drops to 4 rather than to the plain hover state 1.
    const Case cases[] = {
        { "idle", false, false, false, false, true, 0 },
        { "hovered", true, false, false, false, true, 1 },
        { "hovered and active", true, true, false, false, true, 2 },
        { "active without hover", false, true, false, false, true, 0 },
        { "focused without its background: hover", false, false, false, true, true, 1 },
        { "disabled and active: normal", true, true, false, false, false, 0 },
        { "on and hovered without on-hover: on normal", true, false, true, false, true, 4 },
        { "on, disabled: on normal", true, true, true, false, false, 4 },
    };
    // The states' backgrounds must resolve: give them real textures.
    guitest::GUIScene scene;
    // Replaces the made-up IDs above. State 3 keeps 0 and states 5 to 7 stay unset, which the
    // fallback rows depend on.
    for (int32_t index : { 1, 2, 4 })
        style.states[index].background = scene.MakeTexture(4, 4)->GetInstanceID();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scope.state.enabled = c.enabled ? 1 : 0;
        GUIStyleDrawFlags flags;
        flags.isHover = c.hover;
        flags.isActive = c.active;
        flags.on = c.on;
        flags.hasKeyboardFocus = c.focus;
        EXPECT_EQ(c.state, SelectGUIStyleState(style, scope.state, flags));
    }
    GUIStyleValue bare;
    GUIStyleDrawFlags hover;
    hover.isHover = true;
    scope.state.enabled = 1;
    // Index 0 comes back although normal has no background either: it is the last resort and needs
    // none.
    EXPECT_EQ(0, SelectGUIStyleState(bare, scope.state, hover)) << "a hover state without a background never shows";
}

TEST(GUIStyleDraw, TheBackgroundIsNineSlicedGrownByTheOverflowAndTintedHalfAlphaWhenDisabled)
{
    guitest::GUIScene scene;
    Texture2D* normal = scene.MakeTexture(64, 64);
    Texture2D* active = scene.MakeTexture(32, 32);
    GUIStyleValue style;
    style.states[0].background = normal->GetInstanceID();
    style.states[2].background = active->GetInstanceID();
    style.border = RectOffsetValue{ 4, 4, 4, 4 };
    // The four sides differ so that a swapped pair shows up in the corner positions; the order is
    // left, right, top, bottom.
    style.overflow = RectOffsetValue{ 1, 2, 3, 4 };
    struct Case
    {
        const char* name;
        bool enabled;
        // Also tells which texture was drawn, since the two differ in width: 4 / 32 = 0.125 for
        // active, 4 / 64 = 0.0625 for normal.
        float firstInnerU; // one border over the drawn texture's width
        Color32 colour;
    };
    const Case cases[] = {
        { "pressed", true, 4.0f / 32.0f, Color32(255, 128, 0, 255) },
        { "pressed while disabled: normal at half alpha", false, 4.0f / 64.0f, Color32(255, 128, 0, 128) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RepaintScope scope;
        scope.state.enabled = c.enabled ? 1 : 0;
        // Green 0.5 becomes 127.5 and rounds to 128. The disabled row halves alpha 1 to 0.5, which
        // rounds to 128 in the same way.
        scope.state.color = ColorRGBA(1, 0.5f, 0, 1);
        GUIStyleDrawFlags flags;
        flags.isHover = flags.isActive = true;
        // The content is empty, so no text or image follows and the newest chunk is the
        // background.
        DrawGUIStyle(style, scope.state, Rectf(10, 20, 100, 50), GUIContentView(), flags);
        const std::vector<GUITextureVertex> v = DrawnStyleVertices(scene);
        // Nine slices share a grid of 4 x 4 vertices.
        ASSERT_EQ(16u, v.size());
        // Rows from the bottom: the first vertex is the grown rectangle's lower left.
        EXPECT_EQ(9.0f, v[0].x);
        // y grows downwards: the bottom edge is 20 + 50 + 4 = 74 and the top edge, checked below,
        // 20 - 3 = 17. In x, the left edge is 10 - 1 = 9, the first inner column 9 + 4 = 13 and
        // the right edge 110 + 2 = 112.
        EXPECT_EQ(74.0f, v[0].y);
        EXPECT_EQ(13.0f, v[1].x);
        EXPECT_EQ(112.0f, v[15].x);
        EXPECT_EQ(17.0f, v[15].y);
        EXPECT_FLOAT_EQ(c.firstInnerU, v[1].u);
        EXPECT_EQ(c.colour, v[0].color);
    }
    RepaintScope scope;
    // The baseline for both checks below; neither draw may add a chunk.
    const size_t chunks = scene.device.VBO().chunks.size();
    GUIStyleValue bare;
    DrawGUIStyle(bare, scope.state, Rectf(0, 0, 10, 10), GUIContentView(), GUIStyleDrawFlags());
    EXPECT_EQ(chunks, scene.device.VBO().chunks.size()) << "no background, no draw";
    // Wholly below the visible rectangle: culled before anything is drawn.
    GUIEvent& event = scope.event;
    scope.state.GetClipStack().Push(event, Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    // Uses the style that has a normal background, so a missing chunk can come only from culling:
    // the rectangle starts at y 200, below the clip's end at 100.
    DrawGUIStyle(style, scope.state, Rectf(10, 200, 50, 20), GUIContentView(), GUIStyleDrawFlags());
    EXPECT_EQ(chunks, scene.device.VBO().chunks.size()) << "culled below the clip";
}

TEST(GUIStyleDraw, ContentLayoutPlacesImageAndTextByImagePositionAndAlignment)
{
    struct Case
    {
        const char* name;
        Rectf area;
        Vector2f image, text;
        int32_t imagePosition, alignment;
        // An empty rectangle is expected for the part that the image position leaves out.
        Rectf imageRect, textRect;
    };
    // In the centred row the text starts at 75 + 20 + 1 = 96, and each part is centred vertically
    // by itself: (100 - 20) / 2 = 40 and (100 - 10) / 2 = 45. With the image above, the narrower
    // image is centred over the text even for upper left alignment, (40 - 20) / 2 = 10, and there
    // is no gap between them. Lower right gives 10 + 100 - 40 = 70 and 10 + 50 - 10 = 50.
    const Case cases[] = {
        // min(40 / 50, (80 - 60) / 100) = 0.2: the image shrinks to 20 x 10; the text starts a
        // pixel right of it.
        { "image left, shrunk", Rectf(0, 0, 80, 40), Vector2f(100, 50), Vector2f(60, 10), 0, 0, Rectf(0, 0, 20, 10), Rectf(21, 0, 60, 10) },
        { "image left, centred", Rectf(0, 0, 200, 100), Vector2f(20, 20), Vector2f(30, 10), 0, 4, Rectf(75, 40, 20, 20), Rectf(96, 45, 30, 10) },
        { "image above", Rectf(0, 0, 100, 100), Vector2f(20, 20), Vector2f(40, 10), 1, 0, Rectf(10, 0, 20, 20), Rectf(0, 20, 40, 10) },
        { "text only, lower right", Rectf(10, 10, 100, 50), Vector2f(20, 20), Vector2f(40, 10), 3, 8, Rectf(), Rectf(70, 50, 40, 10) },
        { "image only, capped at its size", Rectf(0, 0, 100, 100), Vector2f(20, 30), Vector2f(0, 0), 2, 0, Rectf(0, 0, 20, 30), Rectf() },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const GUIContentLayout l = LayoutGUIContent(c.area, c.image, c.text, c.imagePosition, c.alignment, Vector2f(0, 0));
        EXPECT_EQ(c.imageRect, l.imageRect);
        EXPECT_EQ(c.textRect, l.textRect);
    }
}

TEST(GUIStyleDraw, TheClipTextureMatrixMapsTheRectangleOntoTheInnerTexels)
{
    struct Case
    {
        const char* name;
        Rectf rect;
        Vector2f point, texel; // texel coordinates of the point, in 0..1
    };
    // For x the scale is 0.875 / 100 = 0.00875 and the translation 0.0625 - 10 * 0.00875 = -0.025.
    // So 10 maps to 0.0625 (1/16), 110 to 0.9375 (15/16), and 0 to -0.025, off the texture's left
    // edge.
    const Case cases[] = {
        { "left top corner", Rectf(10, 20, 100, 50), Vector2f(10, 20), Vector2f(0.0625f, 0.0625f) },
        { "right bottom corner", Rectf(10, 20, 100, 50), Vector2f(110, 70), Vector2f(0.9375f, 0.9375f) },
        { "outside to the left", Rectf(10, 20, 100, 50), Vector2f(0, 45), Vector2f(0.0625f - 0.0875f, 0.5f) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vector3f t = MakeClipTextureMatrix(c.rect).MultiplyPoint3(Vector3f(c.point.x, c.point.y, 0));
        EXPECT_NEAR(c.texel.x, t.x, 1e-5f);
        EXPECT_NEAR(c.texel.y, t.y, 1e-5f);
    }
    EXPECT_TRUE(std::isinf(MakeClipTextureMatrix(Rectf(0, 0, 0, 10)).Get(0, 0))) << "a zero-wide rectangle scales by infinity";

    guitest::GUIScene scene;
    // With identity passed in, the loaded matrix is the plain clip matrix, so its scale can be
    // compared directly.
    SetClipTextureMatrix(Rectf(10, 20, 100, 50), Matrix4x4f::identity);
    EXPECT_EQ(Rectf(10, 20, 100, 50), GetLastClipTextureRect());
    const Matrix4x4f& loaded = scene.device.GetBuiltinParamValues().GetMatrix(14);
    EXPECT_NEAR(0.875f / 100.0f, loaded.Get(0, 0), 1e-7f);
    // A z scale of 0 keeps a vertex's depth out of the lookup.
    EXPECT_EQ(0.0f, loaded.Get(2, 2));
}

// The content's text sits in the rectangle less the padding, where the alignment puts it, in the
// world position the clip texture is looked up at.
TEST(GUIStyleDraw, TheTextIsPlacedInThePaddedRectangleByTheAlignment)
{
    struct Case
    {
        const char* name;
        int32_t alignment;
    };
    const Case cases[] = { { "upper left", 0 }, { "middle centre", 4 }, { "lower right", 8 } };
    // Another test may have started the module already; this one shuts it down only if it started
    // it.
    const bool hadTextModule = GetTextRenderingModule() != nullptr;
    if (!hadTextModule)
        TextRendering::InitializeTextRenderingModule();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case starts with an empty list of applied passes, so the count
        // below belongs to this draw alone.
        guitest::GUIScene scene;
        Font* font = textelementtest::MakeStaticFont(scene);
        GUIStyleValue style;
        style.font = font->GetInstanceID();
        style.alignment = c.alignment;
        style.padding = RectOffsetValue{ 10, 20, 5, 15 };
        const std::u16string text = u"ab";
        const Rectf position(100, 50, 200, 80); // padded: x 110..280, y 55..115
        {
            // The inner scope ends the repaint before measuring; the device keeps what it
            // recorded.
            RepaintScope scope;
            DrawGUIStyle(style, scope.state, position, TextContent(text), GUIStyleDrawFlags());
        }
        // The style has no background, so the text is the single pass.
        ASSERT_EQ(1u, scene.device.applied.size());
        EXPECT_EQ("text", scene.device.applied[0].pass);
        // The mesh's vertices through the draw's view.
        TextMeshCacheSettings settings;
        // These settings have to match the ones the style draws with, or the mesh measured here
        // would be laid out differently from the one drawn. The remainder by 3 turns the nine-way
        // anchor into a column: 4 gives 1 (centre), 8 gives 2 (right).
        settings.anchor = c.alignment;
        settings.alignment = c.alignment % 3;
        settings.richText = true;
        settings.pixelCorrect = true;
        settings.tabSize = 16.0f;
        Mesh* mesh = TextMeshCache::GetTextMesh(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), font, settings)->GetMesh();
        dynamic_array<Vector3f> vertices(kMemTempAlloc);
        mesh->GetVertices(vertices);
        ASSERT_FALSE(vertices.empty());
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const Vector3f& v : vertices)
        {
            // Through the world matrix alone: the clip texture is looked up there.
            const Vector3f p = scene.device.applied.back().world.MultiplyPoint3(v);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // All of the text must lie inside the padding, whichever the alignment.
        EXPECT_GE(minX, 110.0f);
        EXPECT_LE(maxX, 280.0f);
        EXPECT_GE(minY, 55.0f);
        EXPECT_LE(maxY, 115.0f);
        const int32_t column = c.alignment % 3;
        // Left edge, centre (110 + 280) / 2 = 195 and right edge of the padded rectangle, each
        // compared with the same point of the text. The tolerance of 2 allows for glyph quads that
        // do not meet the edge exactly. The row is checked only by the bounds above.
        const float expected[3] = { 110.0f, 195.0f, 280.0f };
        const float measured[3] = { minX, (minX + maxX) / 2, maxX };
        EXPECT_NEAR(expected[column], measured[column], 2.0f);
    }
    if (!hadTextModule)
        TextRendering::CleanupTextRenderingModule();
}
