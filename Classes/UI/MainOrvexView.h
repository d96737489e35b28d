// The game view the shell's overlays (the keyboard's editors among them) are added to. Until the
// view controller installs its own, a headless 320 x 480 root view stands in.
#pragma once

#include "Platform/UIKit/UIKit.h"

uikit::View* MainOrvexView();
void SetMainOrvexView(uikit::View* view);
