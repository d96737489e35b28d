// The remaining functions between the engine and the shell: the player-settings values the
// shell reads when it sets up its views, display link and sensors; the device strings, folders
// and processor count the engine asks of the shell (each answered by the engine itself from the
// system when the shell leaves its entry empty); opening a URL; the web transport's header
// dictionaries; and the keyboard toolbar's touch-view hook. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>

class PlayerSettings;
// Where the settings queries read from (the loaded player settings; null restores that).
void SetShellSettingsSourceForTests(const PlayerSettings* (*source)());

// What the shell tells about the device; every entry may be empty.
struct ShellDeviceServices
{
    const char* (*deviceModel)() = nullptr;      // the machine identifier
    const char* (*deviceName)() = nullptr;       // the user-visible name
    const char* (*systemName)() = nullptr;
    const char* (*systemVersion)() = nullptr;
    const char* (*uniqueIdentifier)() = nullptr;
    const char* (*documentsPath)() = nullptr;
    const char* (*cachesPath)() = nullptr;
    int32_t (*processorCount)() = nullptr;
    int32_t (*deviceGeneration)() = nullptr;
    // The shell's four fallback fonts for Chinese, Japanese and Korean text, in the order of the
    // user's first preferred language; asked before the desktop's own fallback families.
    const char* const* (*cjkFallbackFontNames)() = nullptr;
    // Opens an accepted URL (http or https); none: the engine starts the desktop's opener.
    bool (*openURL)(const char* url) = nullptr;
};
void SetShellDeviceServices(const ShellDeviceServices& services);
const ShellDeviceServices& GetShellDeviceServices();

// The device generation number of the shell's device table (0 when it has none).
int32_t GetDeviceGeneration();

// Whether the text is a URL the engine lets out: http or https with a host, at most 8 KiB, no
// spaces or control characters.
bool IsOpenableURL(const char* text);
// The desktop opener started by EngineOpenURL when the shell has none ("xdg-open"); tests
// point it at a harmless program. It gets the URL as its one argument, never through a shell.
void SetURLOpenerProgram(const char* program);

// The keyboard text the shell hands over, as an engine string (null gives the empty string).
core::string PlatformStringToEngine(const char* utf8);

// The web transport's header dictionary (names compare without regard to case; setting a name
// again replaces its value).
void* EngineCreateHeaderDictionary(int32_t capacity);
void EngineSetHeaderValue(void* dictionary, const core::string& name, const core::string& value);
void EngineReleaseHeaderDictionary(void* dictionary);
// The value under a name, or null.
const char* EngineGetHeaderValue(const void* dictionary, const char* name);

extern "C" {
bool EngineUseAnimatedAutorotation();
int EngineGetAccelerometerFrequency();
int EngineGetBackgroundBehavior();
bool EngineDeferSystemGesturesTop();
bool EngineDeferSystemGesturesLeft();
bool EngineDeferSystemGesturesBottom();
bool EngineDeferSystemGesturesRight();
bool EngineHideHomeIndicator();

int GetProcessorCount();
const char* EngineGetDeviceModel();
const char* EngineGetDeviceName();
const char* EngineGetSystemName();
const char* EngineGetSystemVersion();
const char* EngineGetDeviceUniqueIdentifier();
const char* EngineGetDocumentsPath();
const char* EngineGetCachesPath();

// Asks the system to open the URL; false when it is refused (see IsOpenableURL) or no opener
// could be started.
bool EngineOpenURL(const char* utf8);

// The keyboard toolbar's view joins the touch processing with the mode (see SetTouchViewMode).
void EngineSetTouchViewMode(const void* view, int mode);
}
