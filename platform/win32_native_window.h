// The native window behind a window of the Win32 layer: an SDL window, made
// hidden once it is known whether it needs OpenGL.
#ifndef WATCH_PLATFORM_WIN32_NATIVE_WINDOW_H
#define WATCH_PLATFORM_WIN32_NATIVE_WINDOW_H

#include "platform/win32.h"

namespace layer {

// Makes the native window (hidden) for a window that has none, with OpenGL
// when asked; replaces a native window that lacks OpenGL. What the pixel
// format asks of the GL driver must already be given (BeginGlWindow).
// False when SDL cannot make it.
bool CreateNativeWindow(HWND window, bool opengl);
// Gives a native window made for OpenGL the executable's icon once its
// first frame is shown (window managers follow the icon of a mapped window):
// its 700 KB to the X server are not on the way to that frame. Nothing for
// any other window, or after the first frame. Called at every swap, with a
// window the caller has found live: nothing is looked up.
void GiveIconAfterFirstFrame(HWND window);
// After the first frame of a foreign window's child, its size is read once
// more and WM_SIZE sent again with it at the next PeekMessageA: a resize
// the program heard before its window was set up is not left behind.
// Nothing for any other window or frame. Called at every swap, like
// GiveIconAfterFirstFrame.
void CheckSizeAfterFirstFrame(HWND window);
// Destroys a window's native window, if it has one.
void DestroyNativeWindow(HWND window);
// Whether the native window is gone from under the layer: destroyed by
// another program, or lost with the display.
bool NativeWindowLost(HWND window);
// Whether a handle that is none of the layer's windows names a foreign
// window that is there, and its size, px. A foreign window one of the
// layer's windows draws on is known from that window's native events; any
// other is asked of the X server.
bool ForeignWindowSize(HWND window, int* width, int* height);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_NATIVE_WINDOW_H
