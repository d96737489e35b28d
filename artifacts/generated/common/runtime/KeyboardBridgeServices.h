// Points the keyboard entries of the input bindings' platform table at the engine's keyboard
// bridge (Runtime/Platform/iOS/KeyboardBridge.h), keeping the table's other entries. Once at
// start-up, after the shell's keyboard is known to the bridge. Main thread.
#pragma once

void InstallKeyboardBridgeInputServices();
