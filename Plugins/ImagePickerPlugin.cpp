/*
 * Passes script calls on to the image picker, with null texts turned into empty ones and the
 * bridge object named as receiver, and puts both entries into the internal-call table under the
 * names the header gives.
 */
#include "Plugins/ImagePickerPlugin.h"

#include "Platform/ImagePicker/ImagePicker.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <string>

extern "C" void Picker(const char* title, const char* outputName, int32_t maxSize)
{
    const imagepicker::PickerReceiver receiver{ kPickerReceiverObject, kPickerPickedMethod, kPickerFailedMethod };
    imagepicker::ShowPicker(receiver, title != nullptr ? title : "", outputName != nullptr ? outputName : "", maxSize);
}

extern "C" int32_t PickerIsAvailable()
{
    return imagepicker::IsPickerAvailable() ? 1 : 0;
}

void RegisterPickerInternalCalls()
{
    RegisterInternalCall(kPickerCall, reinterpret_cast<const void*>(&Picker));
    RegisterInternalCall(kPickerAvailableCall, reinterpret_cast<const void*>(&PickerIsAvailable));
}
