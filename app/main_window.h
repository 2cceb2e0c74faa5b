// The program's one window (or the screen saver's in its place), its device
// context and OpenGL rendering context, the projection that follows its size,
// and its window procedure.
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

// The screen saver's window, made in the same steps as the program's: the
// class (with `procedure` and no cursor), the window with these styles and
// outer rectangle (px, WS_CLIPSIBLINGS and WS_CLIPCHILDREN added) under
// `parent` (nullptr for a top-level window), its 32-bit pixel format and
// rendering context, shown, projection and scene. A top-level window also
// takes the foreground and the focus; a child leaves them where they are.
// False after a failure, which has been reported in a message box and
// cleaned up. DestroyMainWindow(false) releases it.
bool CreateSaverWindow(WNDPROC procedure, DWORD exStyle, DWORD style, int x, int y, int width,
                       int height, HWND parent);

// When fullscreen, first returns to the desktop's display mode and shows the
// cursor; then releases the context, device context, window and class, in
// that order. Each failure is reported and the teardown goes on.
void DestroyMainWindow(bool fullscreen);

// The teardown of a window that is gone already (a screen saver's preview,
// which its parent, another program's window, took along): releases the
// rendering context as DestroyMainWindow does, then the class, quietly,
// since the system may hold it a while longer for the window it destroyed.
void ReleaseLostWindow();

// Viewport over the whole area and a 45 degree perspective (near 1, far 100).
void ResizeViewport(int width, int height);

// The window procedure. WM_KEYDOWN and WM_KEYUP go to the key table
// (app/key_table.h), the mouse messages to the view control.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
