// OrvexEngine.Screen, Display, Cursor and Handheld: screen size and orientation, display sizes,
// the idle timer, vibration.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/PlatformInputServices.h"

namespace screen_bindings
{
// The entries are function slots the platform may leave unset. Each caller tests its slot first
// and falls back to zero or to doing nothing.
const PlatformInputServices& Services() { return GetPlatformInputServices(); }

enum { kAutoRotation = 5, kVibrationSound = 4095 };

int32_t get_width() { return Services().screenWidth ? Services().screenWidth() : 0; }
int32_t get_height() { return Services().screenHeight ? Services().screenHeight() : 0; }
float get_dpi() { return Services().screenDpi ? Services().screenDpi() : 0.0f; }
// 0 stands in when the platform gives no orientation, as it does for the sizes and the dpi.
int32_t get_orientation() { return Services().screenOrientation ? Services().screenOrientation() : 0; }

void set_orientation(int32_t orientation)
{
    // The platform gets the raw value and a flag for auto rotation: 5 is passed as (5, true), 3 as
    // (3, false).
    if (Services().requestOrientation)
        Services().requestOrientation(orientation, orientation == kAutoRotation);
}

// -1 means never sleep.
void set_sleepTimeout(int32_t timeout)
{
    // Only the comparison with -1 is passed on: -1 sends true, while 0 or 30 send false and let
    // the idle timer run.
    if (Services().setIdleTimerDisabled)
        Services().setIdleTimerDisabled(timeout == -1);
}

// A constant: no platform service is asked, so scripts read 0 in every state.
int32_t get_lockState() { return 0; }

// The display is an opaque native handle, passed on as an integer and never dereferenced here.
// Both sizes are zeroed first, so without the service the script reads 0 by 0 and not whatever its
// variables held.
void GetSystemExtImpl(void* display, int32_t* width, int32_t* height)
{
    *width = *height = 0;
    if (Services().displaySystemSize)
        Services().displaySystemSize(reinterpret_cast<intptr_t>(display), *width, *height);
}

// The same contract as GetSystemExtImpl, answered by a slot of its own: a platform may supply one
// size and not the other.
void GetRenderingExtImpl(void* display, int32_t* width, int32_t* height)
{
    *width = *height = 0;
    if (Services().displayRenderingSize)
        Services().displayRenderingSize(reinterpret_cast<intptr_t>(display), *width, *height);
}

// The coordinates are ignored. The outputs are still written, so the caller never reads unset
// values next to the 0 result.
int32_t RelativeMouseAtImpl(int32_t /*x*/, int32_t /*y*/, int32_t* outX, int32_t* outY)
{
    *outX = 0;
    *outY = 0;
    return 0;
}

void Vibrate()
{
    // Vibration is played as a system sound; without that service the call does nothing.
    if (Services().playSystemSound)
        Services().playSystemSound(kVibrationSound);
}
} // namespace screen_bindings

void RegisterScreenBindings()
{
    using namespace screen_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Screen::get_width", get_width),
        BINDING("OrvexEngine.Screen::get_height", get_height),
        BINDING("OrvexEngine.Screen::get_dpi", get_dpi),
        BINDING("OrvexEngine.Screen::get_orientation", get_orientation),
        BINDING("OrvexEngine.Screen::set_orientation", set_orientation),
        BINDING("OrvexEngine.Screen::set_sleepTimeout", set_sleepTimeout),
        BINDING("OrvexEngine.Cursor::get_lockState", get_lockState),
        BINDING("OrvexEngine.Display::GetSystemExtImpl", GetSystemExtImpl),
        BINDING("OrvexEngine.Display::GetRenderingExtImpl", GetRenderingExtImpl),
        BINDING("OrvexEngine.Display::RelativeMouseAtImpl", RelativeMouseAtImpl),
        BINDING("OrvexEngine.Handheld::Vibrate", screen_bindings::Vibrate), // the platform layer has a Vibrate too
    };
    RegisterBindingTable(entries);
}
