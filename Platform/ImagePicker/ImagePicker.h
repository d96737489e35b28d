// The photo picker of a device without a photo library: it takes the picture from a configured
// folder (the first PNG or JPEG file by name), scales it down to fit the maximum size (never up,
// keeping its proportions), writes it as a PNG file and answers the receiving object through the
// native send-message queue: the picked method with the file's path, or the failed method with a
// message. Without a folder it is not available (IsPickerAvailable), and the game answers itself.
// Configuration on the main thread; a pick runs on the thread that asks for it.
#pragma once

#include <cstdint>
#include <string>

namespace imagepicker
{
// The folder pictures are taken from; empty (the start value): none.
void SetPickerFolder(std::string folder);
const std::string& GetPickerFolder();
bool IsPickerAvailable();
// Where picked files are written; empty (the start value): the system's temporary directory.
void SetPickerOutputDirectory(std::string directory);

// The largest side a picture may have to be read at all (a larger one fails to pick).
inline constexpr int32_t kMaxSourceSide = 16384;

struct PickResult
{
    bool picked = false;
    std::string text; // the written file's path, or the failure message
};

// Picks without answering anyone. The output name is a file name (no directory part); the
// maximum size must be positive.
PickResult PickImage(const std::string& outputName, int32_t maxSize);

struct PickerReceiver
{
    std::string objectName;
    std::string pickedMethod;
    std::string failedMethod;
};
// Picks and queues the answer for the receiver (delivered at the next frame). The title is
// what a dialog would show; nothing shows one here.
void ShowPicker(const PickerReceiver& receiver, const std::string& title, const std::string& outputName, int32_t maxSize);
} // namespace imagepicker
