/*
 * Shares one raw view pointer; while it is null, at first or after a null is set, the static
 * headless view is used.
 */
#include "Classes/UI/MainOrvexView.h"

namespace mainorvexview_detail
{
uikit::View* s_View = nullptr;
}

uikit::View* MainOrvexView()
{
    using namespace mainorvexview_detail;
    if (s_View == nullptr)
    {
        static uikit::View headless(uikit::Rect{ 0, 0, 320, 480 });
        s_View = &headless;
    }
    return s_View;
}

void SetMainOrvexView(uikit::View* view)
{
    mainorvexview_detail::s_View = view;
}
