/*
 * Drives the two colour setters of a script line renderer the way a script would, through the
 * registered call table, and reads the outcome from the native gradient. The start setter is first
 * given a null receiver, then both are given a live line's script object.
 */
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Renderers/LineRenderer.h"

#include <gtest/gtest.h>

using namespace bindingstest;

TEST(LineRendererBindings, EndColoursReachTheGradientThroughEightBitsAndANullLineRaises)
{
    BindingsScope host;
    typedef void ColorCall(ScriptObject*, const ColorRGBA*);
    auto setStart = Resolve<ColorCall>("OrvexEngine.LineRenderer::INTERNAL_set_startColor(OrvexEngine.Color&)");
    auto setEnd = Resolve<ColorCall>("OrvexEngine.LineRenderer::INTERNAL_set_endColor(OrvexEngine.Color&)");
    ASSERT_NE(setStart, nullptr);
    ASSERT_NE(setEnd, nullptr);
    const ColorRGBA colour(0.5f, 0.25f, 1.0f, 1.0f);
    const Raised none = Catch([&] { setStart(nullptr, &colour); });
    EXPECT_EQ("System.NullReferenceException", none.className);

    LineRenderer* line = static_cast<LineRenderer*>(AddComponent(*host.Make("line"), LineRenderer::GetTypeStatic()));
    ScriptObject* self = Managed(line);
    ASSERT_NE(self, nullptr);
    setStart(self, &colour);
    setEnd(self, &colour);
    const Gradient& g = line->GetParameters().colorGradient;
    // Keys hold eight bits a channel: 0.5 * 255 = 127.5 is kept as 128 and 0.25 * 255 = 63.75 as
    // 64.
    EXPECT_FLOAT_EQ(g.GetKey(0).r, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(g.GetKey(0).g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(g.GetKey(g.GetNumColorKeys() - 1).b, 1.0f);
}
