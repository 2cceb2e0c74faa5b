// State and helpers that the files of the Win32 layer share with each other,
// in namespace layer. Never included by the program: it sees only
// platform/win32.h, and the build keeps this header (and SDL) out of its reach.
#ifndef WATCH_PLATFORM_LAYER_INTERNAL_H
#define WATCH_PLATFORM_LAYER_INTERNAL_H

#include <SDL.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/win32.h"

// Error codes the layer reports that the program itself never names.
#define LAYER_ERROR_MOD_NOT_FOUND 126
#define LAYER_ERROR_INVALID_WINDOW_HANDLE 1400
#define LAYER_ERROR_CANNOT_FIND_WND_CLASS 1407
#define LAYER_ERROR_CLASS_HAS_WINDOWS 1412
#define LAYER_ERROR_NO_SYSTEM_RESOURCES 1450
#define LAYER_ERROR_NOT_ENOUGH_QUOTA 1816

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
    int outerX, outerY;                     // top-left of the outer (framed) window, screen px
    int clientWidth, clientHeight;          // client area size, px
    SDL_Window* sdlWindow;                  // the native window; NULL until one is needed
    bool sdlHasGl;                          // the native window was made for OpenGL
    bool visible;                           // shown (and not hidden again)
    bool shownBefore;                       // ShowWindow has shown it once
    bool minimized;                         // the last WM_SIZE was SIZE_MINIMIZED
    bool destroying;                        // DestroyWindow is running for it
    bool fullscreen;                        // made as a fullscreen window of the display mode
    PlatformDeviceContext* deviceContext;   // its own device context
    int pixelFormat;                        // format number set by SetPixelFormat, 0 before
    unsigned long nativeId;                 // X11 id of the native window, 0 when not X11
    bool nativeLost;                        // the native window was destroyed from outside
    bool lossTold;                          // WM_CLOSE was posted for that loss
};

// A device context: every window owns exactly one.
struct PlatformDeviceContext {
    HWND window;  // the window it draws to
};

// A rendering context.
struct PlatformRenderContext {
    SDL_GLContext glContext;  // the SDL/GLX context
    int pixelFormat;          // the pixel format it was made with
};

namespace layer {

// win32_faults.cpp ---------------------------------------------------------
// Counts a call of the public function `name` and tells whether a fault
// asked for by PlatformFailCall or WIN32_LAYER_FAIL makes this call fail.
bool ShouldFail(const char* name);
// Sets the last-error code without counting a call of SetLastError.
void SetError(DWORD errorCode);

// win32_window.cpp ---------------------------------------------------------
extern std::vector<PlatformWindow*> windows;  // every live window
// Whether the environment names an X11 or Wayland display to talk to.
bool DisplayNamed(void);
// Starts SDL's video subsystem once; false when there is no display.
bool EnsureVideo(void);
// The live window record behind a handle, or NULL for an invalid handle.
PlatformWindow* FindWindowRecord(HWND window);
// The live window whose native window has this SDL window id, or NULL.
HWND FindWindowBySdlId(Uint32 windowId);
// The live window owning this device context, or NULL for an invalid DC.
HWND FindWindowOfDc(HDC deviceContext);
// Calls the window procedure directly (what SendMessageA does, uncounted).
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the native window (hidden) for a window that has none, with OpenGL
// when asked; replaces a native window that lacks OpenGL. SDL's GL
// attributes must already be set. False when SDL cannot make it.
bool CreateNativeWindow(HWND window, bool opengl);
// Queues a posted message (what PostMessageA does, uncounted); false when
// the queue already holds as many as it takes.
bool QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Records where the native window (the client area) now is, screen px.
void NoteClientPosition(HWND window, int clientX, int clientY);
// Records a new client size from the native window and sends WM_SIZE.
void NoteClientSize(HWND window, int clientWidth, int clientHeight, WPARAM kind);
// Moves the keyboard focus to `window` (or nowhere for NULL), sending
// WM_KILLFOCUS and WM_SETFOCUS; returns the previous focus.
HWND MoveFocus(HWND window);
// The window that has the keyboard focus (NULL when none of ours).
HWND CurrentFocus(void);

// win32_input.cpp ----------------------------------------------------------
// Input message with the modifier state it was made under.
struct InputMessage {
    MSG msg;           // the message as PeekMessageA returns it
    Uint16 modifiers;  // SDL KMOD_* state when the event happened
};
extern std::deque<InputMessage> inputQueue;  // translated input, oldest first
// Turns every waiting SDL event into input messages (or direct sends for
// size and focus changes).
void PumpSdlEvents(void);
// Called by PeekMessageA when it hands out an input message: the key state
// that TranslateMessage uses follows the messages the program has taken.
void NoteInputTaken(const InputMessage& message);
// Forgets capture and pending input of a window being destroyed.
void ForgetWindowInput(HWND window);
// Applies the ShowCursor counter to SDL (after video starts).
void ApplyCursorVisibility(void);
// The virtual-key code of the key at `scancode` whose symbol on the active
// layout is `symbol` (SDL's keycode; 0 or an unknown code for none): letters,
// digits and punctuation by symbol, the digit row by a letter or digit
// symbol only, everything else by position. 0 for keys the layer ignores.
UINT VirtualKeyOfKey(SDL_Scancode scancode, SDL_Keycode symbol);

// win32_pixel_format.cpp ---------------------------------------------------
// Releases the current binding if it uses this window, which is being
// destroyed; the contexts made for it stay valid for wglDeleteContext.
void ForgetWindowContexts(HWND window);

// win32_display.cpp --------------------------------------------------------
// Whether a window of this style and outer rectangle should cover the display
// in the mode ChangeDisplaySettingsA switched to.
bool WantsFullscreen(DWORD style, int x, int y, int width, int height);

// win32_time.cpp -----------------------------------------------------------
// What GetTickCount returns, without counting a call: milliseconds of the
// monotonic clock plus the test offset, wrapping at 2^32.
DWORD TickCount(void);

}  // namespace layer

// win32_close_requests.cpp -------------------------------------------------
namespace layer {
// Turns SIGTERM, SIGINT and SIGHUP into close requests (once per process).
void CatchTerminationSignals(void);
// Posts WM_CLOSE to every window when a termination signal came or the
// display was lost since the last call; called by PeekMessageA.
void PostCloseRequests(void);
// Takes over Xlib's error handling, before SDL's video starts (once).
void CatchXErrors(void);
// Records the X11 id of a window's new native window and, for the first one,
// keeps a lost connection from ending the process.
void WatchNativeWindow(HWND window);
// Waits for the answers to every request made so far and returns the number
// of X protocol errors, to pass to XErrorsSince.
unsigned long XErrorMark(void);
// Waits for the X server to answer every request made so far and tells
// whether any of them failed since the mark was taken.
bool XErrorsSince(unsigned long mark);
// Whether the connection to the display broke: nothing is asked of it any more.
bool DisplayLost(void);
// An X event that SDL passed on: a native window destroyed from outside
// asks its window to close.
void NoteNativeEvent(const SDL_SysWMmsg& message);
// SDL's quit event, which it sends when its Wayland connection breaks.
void NoteQuitEvent(void);
}  // namespace layer

// win32_message_box.cpp ----------------------------------------------------
namespace layer {
// Ends the child process that shows a message box on screen, if one does,
// and has later boxes written to standard error; safe in a signal handler.
void EndMessageBoxes(void);
}  // namespace layer

#endif  // WATCH_PLATFORM_LAYER_INTERNAL_H
