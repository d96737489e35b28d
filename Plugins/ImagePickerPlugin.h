// The photo picker plugin: the C entry script code calls (through the script runtime's
// internal-call table, under its own name) to pick a photo, and the one that says whether a
// picker is there. The picker saves the photo as a PNG file and answers later through the native
// send-message queue to the bridge object: its picked method with the path, or its failed method
// with a message (Platform/ImagePicker).
#pragma once

#include <cstdint>

extern "C"
{
// Texts are UTF-8; a null text counts as empty (the pick then fails, answered as any failure).
void Picker(const char* title, const char* outputName, int32_t maxSize);
// 1 when a picker can pick (a picture folder is configured), else 0.
int32_t PickerIsAvailable();
}

inline constexpr const char kPickerCall[] = "Picker";
inline constexpr const char kPickerAvailableCall[] = "PickerIsAvailable";
// The object the picker answers and its two methods (the game's bridge carries these names).
inline constexpr const char kPickerReceiverObject[] = "ImagePickerBridge";
inline constexpr const char kPickerPickedMethod[] = "OnPicked";
inline constexpr const char kPickerFailedMethod[] = "OnFailed";
// Registers both entries under their names; an internal-call registration thunk.
void RegisterPickerInternalCalls();
