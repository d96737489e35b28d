#include "Platform/UIKit/Screen.h"

#include <algorithm>

namespace uikit
{
namespace screen_detail
{
std::vector<Screen*>& List()
{
    static std::vector<Screen*> screens{ &Screen::MainScreen() };
    return screens;
}

std::vector<ScreenObserver*>& Observers()
{
    static std::vector<ScreenObserver*> observers;
    return observers;
}
} // namespace screen_detail

Screen& Screen::MainScreen()
{
    static Screen main(Rect{ 0, 0, 320, 480 }, 1.0);
    return main;
}

const std::vector<Screen*>& Screen::Screens() { return screen_detail::List(); }

void AddScreenObserver(ScreenObserver* observer)
{
    std::vector<ScreenObserver*>& o = screen_detail::Observers();
    if (std::find(o.begin(), o.end(), observer) == o.end())
        o.push_back(observer);
}

void RemoveScreenObserver(ScreenObserver* observer)
{
    std::vector<ScreenObserver*>& o = screen_detail::Observers();
    o.erase(std::remove(o.begin(), o.end(), observer), o.end());
}

void ConnectScreen(Screen& screen)
{
    std::vector<Screen*>& list = screen_detail::List();
    if (&screen == &Screen::MainScreen() || std::find(list.begin(), list.end(), &screen) != list.end())
        return;
    list.push_back(&screen);
    // A copy: an observer may add or remove observers while it is told.
    const std::vector<ScreenObserver*> observers = screen_detail::Observers();
    for (ScreenObserver* o : observers)
        o->ScreenDidConnect(screen);
}

void DisconnectScreen(Screen& screen)
{
    std::vector<Screen*>& list = screen_detail::List();
    auto it = std::find(list.begin(), list.end(), &screen);
    if (&screen == &Screen::MainScreen() || it == list.end())
        return;
    const std::vector<ScreenObserver*> observers = screen_detail::Observers();
    for (ScreenObserver* o : observers)
        o->ScreenDidDisconnect(screen);
    list.erase(std::find(list.begin(), list.end(), &screen));
}
} // namespace uikit
