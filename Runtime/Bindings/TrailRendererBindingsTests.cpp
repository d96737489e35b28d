/*
 * Checks the trail renderer's script calls through the same lookup by name that scripts use. The
 * null receivers are tried first; then a real component is made, and each value written through a
 * setter is read back through its getter.
 */
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Renderers/TrailRenderer.h"

#include <gtest/gtest.h>

using namespace bindingstest;

TEST(TrailRendererBindings, LifetimeAndEndWidthsRoundTripAndANullTrailRaises)
{
    BindingsScope host;
    auto getTime = Resolve<float(ScriptObject*)>("OrvexEngine.TrailRenderer::get_time()");
    auto setTime = Resolve<void(ScriptObject*, float)>("OrvexEngine.TrailRenderer::set_time(System.Single)");
    auto getStart = Resolve<float(ScriptObject*)>("OrvexEngine.TrailRenderer::get_startWidth()");
    auto setStart = Resolve<void(ScriptObject*, float)>("OrvexEngine.TrailRenderer::set_startWidth(System.Single)");
    auto getEnd = Resolve<float(ScriptObject*)>("OrvexEngine.TrailRenderer::get_endWidth()");
    auto setEnd = Resolve<void(ScriptObject*, float)>("OrvexEngine.TrailRenderer::set_endWidth(System.Single)");
    // Stops the test at once, since calling a function that was not found would crash the whole
    // run.
    ASSERT_TRUE(getTime && setTime && getStart && setStart && getEnd && setEnd);
    // One getter and one setter stand for the six calls, which share the same receiver check.
    EXPECT_EQ("System.NullReferenceException", Catch([&] { getTime(nullptr); }).className);
    EXPECT_EQ("System.NullReferenceException", Catch([&] { setEnd(nullptr, 1.0f); }).className);

    TrailRenderer* trail = static_cast<TrailRenderer*>(AddComponent(*host.Make("trail"), TrailRenderer::GetTypeStatic()));
    ScriptObject* self = Managed(trail);
    ASSERT_NE(self, nullptr);
    setTime(self, 3.5f);
    EXPECT_FLOAT_EQ(getTime(self), 3.5f);
    // Read from the component as well: a getter and a setter that agreed on the wrong value would
    // pass the check above.
    EXPECT_FLOAT_EQ(trail->GetTime(), 3.5f);
    // The end width never moves the start width, whatever the curve held before.
    setStart(self, 0.4f);
    setEnd(self, 0.1f);
    EXPECT_FLOAT_EQ(getStart(self), 0.4f);
    EXPECT_FLOAT_EQ(getEnd(self), 0.1f);
    // The start is changed again after the end was set, to show that neither order of the two
    // calls disturbs the other width.
    setStart(self, 0.6f);
    EXPECT_FLOAT_EQ(getEnd(self), 0.1f);
}
