// The web backend's windows: the records behind HWND and HDC, and what the
// queue, input and context files of the backend ask of them. Every window
// draws on the page's one canvas; the program makes one window at a time.
#ifndef WATCH_PLATFORM_WEB_WEB_WINDOW_H
#define WATCH_PLATFORM_WEB_WEB_WINDOW_H

#include <string>

#include "platform/win32.h"

// What a window's device context refers to.
struct PlatformDeviceContext {
    HWND window;      // the window it belongs to
    int pixelFormat;  // 0 until SetPixelFormat
};

struct PlatformWindow {
    WNDPROC procedure;                         // the class's window procedure
    std::string className;                     // as registered
    std::string title;                         // shown as the page's title
    bool shown = false;                        // ShowWindow has shown it
    bool destroying = false;                   // DestroyWindow is under way
    PlatformDeviceContext deviceContext = {};  // its own DC (every window owns one)
};

namespace layer {
namespace web {

// The live window of this handle, or nullptr.
HWND FindWindow(HWND window);
// The window the canvas shows (the newest live one), or nullptr.
HWND CanvasWindow(void);
// Sends a message straight to a live window's procedure (0 for none).
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The canvas's drawing size in device pixels, as the client area gives it.
void CanvasPixelSize(int* width, int* height);
// Follows a change of the page's device pixel ratio (the browser's zoom, or
// a move to another screen): the canvas is drawn at the new ratio and its
// window gets WM_SIZE with the new client size.
void FollowPixelRatio(void);
// The canvas's CSS selector for Emscripten's html5 calls.
extern const char* const canvasSelector;

}  // namespace web
}  // namespace layer

#endif  // WATCH_PLATFORM_WEB_WEB_WINDOW_H
