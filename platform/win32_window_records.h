// The records behind the Win32 layer's window handles: window classes,
// windows and their device contexts; the list of live windows, finding a
// window by handle, by device context or by its native window, sending a
// message to its procedure, the keyboard focus, the client area as the
// native window reports it, the frame Windows draws around it, and the
// desktop's scale between the program's units and SDL's.
#ifndef WATCH_PLATFORM_WIN32_WINDOW_RECORDS_H
#define WATCH_PLATFORM_WIN32_WINDOW_RECORDS_H

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "platform/x11_window.h"

namespace layer {

// A registered window class.
struct WindowClassRecord {
    std::string name;    // as registered; compared without regard to case
    ATOM atom;           // the value RegisterClassA returned
    UINT style;          // CS_* flags
    WNDPROC procedure;   // the class's window procedure
    HINSTANCE instance;  // the module that registered it
    HCURSOR cursor;      // the class cursor (may be NULL)
    int windowCount;     // windows of this class that still exist
};

// The frame Windows draws around a window with a caption or a sizing border:
// the outer size given to CreateWindowExA includes it, the client area (the
// native SDL window) does not. Pixels on each side.
const int frameLeft = 4;
const int frameRight = 4;
const int frameBottom = 4;
const int frameTop = 23;  // caption and top border together

}  // namespace layer

// The records behind the handle types: win32.h names them in the global
// namespace, as opaque structs, so they stay there.

// A window: the record behind an HWND.
struct PlatformWindow {
    layer::WindowClassRecord* windowClass;  // its class (kept while the window lives)
    WNDPROC procedure;                      // the window procedure
    DWORD style;                            // WS_* flags, as Windows normalises them
    DWORD exStyle;                          // WS_EX_* flags
    std::string title;                      // the window name
    int outerX, outerY;                     // top-left of the outer (framed) window, program units
    int clientWidth, clientHeight;          // client area size, the screen's own px
    double pixelRatio;                      // client px to one of SDL's window units
    SDL_Window* sdlWindow;                  // the native window; NULL until one is needed
    bool sdlHasGl;                          // the native window was made for OpenGL
    bool visible;                           // shown (and not hidden again)
    bool shownBefore;                       // ShowWindow has shown it once
    bool minimized;                         // the last WM_SIZE was SIZE_MINIMIZED
    bool destroying;                        // DestroyWindow is running for it
    bool fullscreen;                        // made as a fullscreen window of the display mode
    bool sizeAgain;                         // WM_SIZE is sent again at the next PeekMessageA
    bool iconDue;                           // the native window gets its icon after its first frame
    bool sizeCheckDue;                      // a foreign window's child: its size is read again
                                            // after its first frame
    bool firstFrameDue;                     // made for OpenGL, not swapped yet (see PeekMessageA)
    PlatformDeviceContext* deviceContext;   // its own device context
    int pixelFormat;                        // format number set by SetPixelFormat, 0 before
    unsigned long foreignId;                // X id of the foreign window it draws on, 0 for none
    layer::x11::WindowPart x11;             // the X11 backend's watch over the native window
};

// A device context: every window owns exactly one.
struct PlatformDeviceContext {
    HWND window;  // the window it draws to
};

namespace layer {

// Every live window, oldest first.
const std::vector<PlatformWindow*>& Windows(void);
// Adds a new window to the live ones; RemoveWindowRecord takes it out (and
// the focus from it), leaving the record to its owner to free.
void AddWindowRecord(PlatformWindow* record);
void RemoveWindowRecord(PlatformWindow* record);
// Whether a window style carries Windows' frame (caption or sizing border).
bool HasFrame(DWORD style);
// The live window record behind a handle, or NULL for an invalid handle.
PlatformWindow* FindWindowRecord(HWND window);
// The live window whose native window has this SDL window id, or NULL.
HWND FindWindowBySdlId(Uint32 windowId);
// The live window owning this device context, or NULL for an invalid DC.
HWND FindWindowOfDc(HDC deviceContext);
// Calls the window procedure directly (what SendMessageA does, uncounted).
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// How many of SDL's window units make one of the program's units, in which
// it gives window positions and gets mouse positions (so that a drag over
// the same distance on the screen turns the watch as far at any scale): the
// desktop's scale on X11, where SDL counts screen pixels, and 1 elsewhere
// (SDL counts a scaled Wayland output's logical units). Video's start sets it.
void SetWindowScale(double scale);
double WindowScale(void);
// A position in SDL's window units in the program's units (rounded down, so
// that a captured mouse left of or above the window stays negative).
int ToProgramUnits(int sdlUnits);
// A length in the program's units in the screen's own pixels.
int ToPixels(int programUnits);
// Takes the native window's size in pixels (and how many pixels it has to
// one of SDL's units) as the client size.
void NotePixelSize(PlatformWindow* record);
// Sends WM_SIZE with the client size again to the windows whose sizeAgain
// is set (and clears it).
void SendSizesAgain(void);
// Whether a shown window still waits for its first frame, which is then no
// longer waited for: each window answers true once at most.
bool TakeFirstFrameDue(void);
// Records where the native window (the client area) now is, in SDL's units.
void NoteClientPosition(HWND window, int clientX, int clientY);
// Records a new client size from the native window and sends WM_SIZE.
void NoteClientSize(HWND window, int clientWidth, int clientHeight, WPARAM kind);
// Moves the keyboard focus to `window` (or nowhere for NULL), sending
// WM_KILLFOCUS and WM_SETFOCUS; returns the previous focus.
HWND MoveFocus(HWND window);
// The window that has the keyboard focus (NULL when none of ours).
HWND CurrentFocus(void);
// The X id that a handle which is none of the layer's windows would name as
// a foreign window (another program's X11 window): the handle's value when
// that can be an X id, else 0.
unsigned long ForeignIdOf(HWND window);
// The live window that draws on the foreign window with this X id, or NULL.
PlatformWindow* FindChildOfForeign(unsigned long foreignId);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_WINDOW_RECORDS_H
