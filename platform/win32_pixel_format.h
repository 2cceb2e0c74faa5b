// Pixel formats and OpenGL contexts of the Win32 layer, as the rest of the
// layer sees them.
#ifndef WATCH_PLATFORM_WIN32_PIXEL_FORMAT_H
#define WATCH_PLATFORM_WIN32_PIXEL_FORMAT_H

#include "platform/win32.h"

namespace layer {

// Releases the current binding if it uses this window, which is being
// destroyed; the contexts made for it stay valid for wglDeleteContext.
void ForgetWindowContexts(HWND window);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_PIXEL_FORMAT_H
