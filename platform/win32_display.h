// Display modes of the Win32 layer: the mode ChangeDisplaySettingsA switched
// to, which fullscreen windows take.
#ifndef WATCH_PLATFORM_WIN32_DISPLAY_H
#define WATCH_PLATFORM_WIN32_DISPLAY_H

#include "platform/win32.h"

namespace layer {

// Whether a window of this style and outer rectangle should cover the display
// in the mode ChangeDisplaySettingsA switched to.
bool WantsFullscreen(DWORD style, int x, int y, int width, int height);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_DISPLAY_H
