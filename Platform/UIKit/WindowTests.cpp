/*
 * Checks a window's two jobs as seen from outside: showing presented pixels, and passing touches,
 * appearance and resizes on to the root controller's view. The first test feeds small RGBA frames
 * in and reads them back. The second installs a recording view and controller, then compares the
 * calls they logged with the calls made on the window. Screen bounds are shared through
 * Screen::Main(), so the second test saves them and puts them back.
 */
#include "Platform/UIKit/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace windowtests_detail
{
// Logs one (phase, identifier) pair per touch, not per call, so a delivery with no touches leaves
// no trace in the log.
struct RecordingView : uikit::ResponderView
{
    using uikit::ResponderView::ResponderView;
    std::vector<std::pair<int, int64_t>> touches; // phase, identifier
    int layouts = 0;
    void TouchesBegan(const std::vector<uikit::Touch>& t) override { Record(0, t); }
    void TouchesMoved(const std::vector<uikit::Touch>& t) override { Record(1, t); }
    void TouchesEnded(const std::vector<uikit::Touch>& t) override { Record(2, t); }
    void TouchesCancelled(const std::vector<uikit::Touch>& t) override { Record(3, t); }
    void LayoutSubviews() override { ++layouts; }
    void Record(int phase, const std::vector<uikit::Touch>& t)
    {
        for (const uikit::Touch& touch : t)
            touches.emplace_back(phase, touch.identifier);
    }
};

struct AppearingController : uikit::ViewController
{
    int appearances = 0;
    void ViewWillAppear(bool) override { ++appearances; }
};
} // namespace windowtests_detail
using namespace windowtests_detail;

TEST(Window, PresentedPixelsAreShownTopRowFirst)
{
    uikit::Window window(uikit::Rect{ 0, 0, 2, 2 });
    std::vector<uint8_t> shown;
    int32_t w = 0, h = 0;
    EXPECT_FALSE(window.ReadShownPixels(shown, &w, &h)) << "nothing presented yet";
    // Two rows of 2 x RGBA: the first row in memory is the bottom one (as GL reads back).
    const uint8_t bottomFirst[16] = { 1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255 };
    // With true the rows are swapped: memory rows (1, 2) and (3, 4) read back as (3, 4) and (1,
    // 2). With false, below, the order is kept.
    window.PresentPixels(bottomFirst, 2, 2, true);
    ASSERT_TRUE(window.ReadShownPixels(shown, &w, &h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    const std::vector<uint8_t> topFirst = { 3, 3, 3, 255, 4, 4, 4, 255, 1, 1, 1, 255, 2, 2, 2, 255 };
    EXPECT_EQ(shown, topFirst);
    window.PresentPixels(bottomFirst, 2, 2, false);
    ASSERT_TRUE(window.ReadShownPixels(shown, &w, &h));
    EXPECT_EQ(shown, std::vector<uint8_t>(bottomFirst, bottomFirst + 16));
    // Neither a null buffer nor a zero width may raise the count, which stays at the two real
    // frames above.
    window.PresentPixels(nullptr, 2, 2, false);
    window.PresentPixels(bottomFirst, 0, 2, false);
    EXPECT_EQ(window.PresentCount(), 2u) << "empty frames are not presented";
}

TEST(Window, TouchesAndLayoutGoToTheRootControllersView)
{
    uikit::Window window(uikit::Rect{ 0, 0, 320, 480 });
    RecordingView view(uikit::Rect{ 0, 0, 320, 480 });
    AppearingController controller;
    uikit::Touch t;
    t.identifier = 5;
    window.DeliverTouches(uikit::TouchPhase::Began, { t }); // no root yet: dropped
    controller.SetView(&view);
    window.SetRootViewController(&controller);
    // Setting the same controller again must not announce a second appearance.
    window.SetRootViewController(&controller);
    EXPECT_EQ(controller.appearances, 1) << "appears when it becomes the root, once";
    EXPECT_EQ(view.Superview(), &window);
    window.DeliverTouches(uikit::TouchPhase::Began, { t });
    window.DeliverTouches(uikit::TouchPhase::Moved, { t });
    window.DeliverTouches(uikit::TouchPhase::Cancelled, { t });
    window.DeliverTouches(uikit::TouchPhase::Ended, {});
    EXPECT_EQ(view.touches, (std::vector<std::pair<int, int64_t>>{ { 0, 5 }, { 1, 5 }, { 3, 5 } }));

    const uikit::Rect screen = uikit::Screen::Main().Bounds();
    int resized = 0;
    window.SetResizeHandler([&](int32_t w, int32_t h) {
        ++resized;
        EXPECT_EQ(w, 480);
        EXPECT_EQ(h, 320);
        EXPECT_EQ(view.layouts, 0) << "the handler runs before the layout";
    });
    window.Resize(480, 320);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(view.layouts, 1);
    EXPECT_EQ(view.Frame(), (uikit::Rect{ 0, 0, 480, 320 }));
    EXPECT_EQ(uikit::Screen::Main().Bounds(), (uikit::Rect{ 0, 0, 480, 320 }));
    uikit::Screen::Main().SetBounds(screen);
    // Locals are destroyed in reverse order, so the controller and view go before the window;
    // detaching them here keeps the window from holding pointers to dead objects.
    window.SetRootViewController(nullptr);
}
} // namespace
