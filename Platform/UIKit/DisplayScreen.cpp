#include "Platform/UIKit/DisplayScreen.h"

#include <algorithm>

namespace uikit
{
namespace displayscreen_detail
{
std::vector<DisplayScreen*>& List()
{
    static std::vector<DisplayScreen*> screens{ &DisplayScreen::Main() };
    return screens;
}

std::vector<ScreenObserver*>& Observers()
{
    static std::vector<ScreenObserver*> observers;
    return observers;
}
} // namespace displayscreen_detail

ScreenMode DisplayScreen::PreferredMode() const
{
    if (!IsMain())
        return m_Preferred;
    const Rect b = Bounds();
    return ScreenMode{ b.width * Scale(), b.height * Scale() };
}

DisplayScreen& DisplayScreen::Main()
{
    static DisplayScreen main(Rect{ 0, 0, 0, 0 }, 1.0);
    return main;
}

const std::vector<DisplayScreen*>& DisplayScreen::Screens() { return displayscreen_detail::List(); }

void AddScreenObserver(ScreenObserver* observer)
{
    std::vector<ScreenObserver*>& o = displayscreen_detail::Observers();
    if (std::find(o.begin(), o.end(), observer) == o.end())
        o.push_back(observer);
}

void RemoveScreenObserver(ScreenObserver* observer)
{
    std::vector<ScreenObserver*>& o = displayscreen_detail::Observers();
    o.erase(std::remove(o.begin(), o.end(), observer), o.end());
}

void ConnectScreen(DisplayScreen& screen)
{
    std::vector<DisplayScreen*>& list = displayscreen_detail::List();
    if (screen.IsMain() || std::find(list.begin(), list.end(), &screen) != list.end())
        return;
    list.push_back(&screen);
    // A copy: an observer may add or remove observers while it is told.
    const std::vector<ScreenObserver*> observers = displayscreen_detail::Observers();
    for (ScreenObserver* o : observers)
        o->ScreenDidConnect(screen);
}

void DisconnectScreen(DisplayScreen& screen)
{
    std::vector<DisplayScreen*>& list = displayscreen_detail::List();
    if (screen.IsMain() || std::find(list.begin(), list.end(), &screen) == list.end())
        return;
    const std::vector<ScreenObserver*> observers = displayscreen_detail::Observers();
    for (ScreenObserver* o : observers)
        o->ScreenDidDisconnect(screen);
    list.erase(std::find(list.begin(), list.end(), &screen));
}
} // namespace uikit
