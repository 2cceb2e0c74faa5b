// The program's one window, its device context and OpenGL rendering context,
// the projection that follows its size, and its window procedure.
#ifndef WATCH_APP_MAIN_WINDOW_H
#define WATCH_APP_MAIN_WINDOW_H

#include "platform/win32.h"

// Registers the class, switches the display mode when fullscreen (going on
// windowed if that fails), creates the window, its pixel format and
// rendering context, shows it, fits the projection and sets up the scene.
// width, height: the window's outer size, px; colorBits: colour depth.
// False after a failure, which has been reported in a message box and
// cleaned up.
bool CreateMainWindow(int width, int height, bool fullscreen, int colorBits);

// When fullscreen, first returns to the desktop's display mode and shows the
// cursor; then releases the context, device context, window and class, in
// that order. Each failure is reported and the teardown goes on.
void DestroyMainWindow(bool fullscreen);

// Viewport over the whole area and a 45 degree perspective (near 1, far 100).
void ResizeViewport(int width, int height);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
