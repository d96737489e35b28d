/*
 * Keeps at most one loading indicator alive, through a file-level pointer that both C functions
 * and Current() use. ShowActivityIndicator creates and scales it, then Show attaches and centres
 * it; HideActivityIndicator stops, detaches and deletes it.
 */
#include "Classes/UI/ActivityIndicator.h"

#include "Classes/UI/SplashScreen.h"

namespace activityindicator_detail
{
ActivityIndicator* s_Indicator = nullptr;

// The system's indicator sizes: the large style 37 points, the others 20.
double IndicatorSize(int style) { return style == 0 ? 37 : 20; }
} // namespace activityindicator_detail

ActivityIndicator::ActivityIndicator(int style)
    : uikit::View(uikit::Rect{ 0, 0, activityindicator_detail::IndicatorSize(style), activityindicator_detail::IndicatorSize(style) })
    , m_Style(style)
{
}

ActivityIndicator::~ActivityIndicator()
{
    // Another instance being destroyed must not unregister the one on screen.
    if (activityindicator_detail::s_Indicator == this)
        activityindicator_detail::s_Indicator = nullptr;
}

ActivityIndicator* ActivityIndicator::Current() { return activityindicator_detail::s_Indicator; }

void ActivityIndicator::Show(uikit::View* parent)
{
    m_Parent = parent;
    if (parent != nullptr)
        parent->AddSubview(this);
    m_Animating = true;
    LayoutSubviews();
}

void ActivityIndicator::LayoutSubviews()
{
    if (m_Parent == nullptr)
        return;
    const uikit::Rect bounds = m_Parent->Bounds();
    uikit::Rect frame = Frame();
    // Half the parent less half the indicator: a 320-point wide parent and the 37-point style give
    // x = 160 - 18.5 = 141.5.
    frame.x = bounds.width / 2 - frame.width / 2;
    frame.y = bounds.height / 2 - frame.height / 2;
    SetFrame(frame);
}

extern "C" void ShowActivityIndicator(uikit::View* parent, int style)
{
    using namespace activityindicator_detail;
    // A negative style shows nothing, and a second call while one is up leaves the first in place.
    if (style < 0 || s_Indicator != nullptr)
        return;
    s_Indicator = new ActivityIndicator(style);
    s_Indicator->SetContentScaleFactor(GetSplashEnvironment().screenScale);
    s_Indicator->Show(parent);
}

extern "C" void HideActivityIndicator()
{
    using namespace activityindicator_detail;
    if (s_Indicator == nullptr)
        return;
    s_Indicator->StopAnimating();
    s_Indicator->RemoveFromSuperview();
    // The destructor resets s_Indicator, which lets the next show create a new one.
    delete s_Indicator;
}
