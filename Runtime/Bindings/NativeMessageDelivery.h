// The delivery of the native send-message queue (Runtime/Core/NativeSendMessage.h) over the
// object model and the script host: objects found by path as GameObject.Find finds them,
// messages sent to their behaviours as GameObject.SendMessage sends them, values made as
// script objects. The player installs it at start-up; main thread.
#pragma once

void InstallNativeMessageDelivery();
