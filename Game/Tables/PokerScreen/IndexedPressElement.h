// IndexedPressElement: the framework's press element (a pointer event source that sends its
// prefixed press, click and release messages through the scene's hub) carrying a number set in
// the scene, so that the code holding several like elements can tell them apart. Main thread.
#pragma once

#include "Game/UIFramework/Core/UIEventSources.h"

namespace Game::TableViews
{
struct IndexedPressElement : PointerEventSource
{
    int32_t index = 0; // a scene value

    int32_t GetIndex() const { return index; }
};

ScriptClass* IndexedPressElementClass();
} // namespace Game::TableViews
