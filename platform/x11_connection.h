// The X11 backend's connection: SDL's X11 connection and what the layer
// knows of it. Xlib's error and I/O error handlers (protocol errors are
// recorded and shown instead of ending the process), the connections SDL
// opens adopted as they open, the connection opened before SDL's video and
// handed to it, the GL driver's load on a thread of its own meanwhile with
// a watch over the socket, the connection's loss, error marks around a
// request, the desktop's Xft.dpi and its X core fonts. The surface and the
// backend's other files call down into it; it calls only the POSIX backend.
//
// The program puts its own XOpenDisplay, XCloseDisplay, XOpenIM,
// XGetAtomName and XIfEvent in front of Xlib's (defined in
// x11_connection.cpp, reaching Xlib's own through dlsym(RTLD_NEXT)): every
// connection SDL opens while its video starts is adopted the moment it
// exists, SDL's first opening is handed the connection opened early, SDL's
// closing of its connection waits for the GL driver's load on it, there is
// no input method, an atom the server does not know has the empty name
// rather than none, and a window being shown is not waited for until the
// window manager maps it. They take effect only where SDL calls Xlib
// through the process's symbol scope, that is, an SDL whose X11 driver
// links libX11 directly (Debian's does; the sdl_links_xlib test checks the
// library the layer loads). An SDL built
// to load libX11 itself (SDL_VIDEO_DRIVER_X11_DYNAMIC) would look Xlib's
// functions up in libX11 and pass ours by, and one without its X11 driver
// has no X11 video at all: the layer is not built against either.
#ifndef WATCH_PLATFORM_X11_CONNECTION_H
#define WATCH_PLATFORM_X11_CONNECTION_H

#include <SDL.h>

#include <string>
#include <vector>

#if !defined(SDL_VIDEO_DRIVER_X11)
#error "The layer needs an SDL with its X11 video driver"
#endif
#if defined(SDL_VIDEO_DRIVER_X11_DYNAMIC)
#error "The layer needs an SDL that links libX11 directly, not one that loads it"
#endif

struct _XDisplay;  // Xlib's Display

namespace layer {
namespace x11 {

// Has Xlib make every connection safe to use from several threads. Before
// the process's first other Xlib call: the connection opened for SDL is
// used by the GL driver's thread and by the main thread at once.
void InitThreads(void);
// Takes over Xlib's error handling, once: X protocol errors are recorded and
// shown instead of ending the process.
void CatchErrors(void);
// While true, each X connection opened (SDL's, as its video starts) is
// adopted at once: its loss, even during the opening, is recorded instead of
// ending the process.
void AdoptConnections(bool adopting);
// While connections are adopted: opens the connection that SDL's video will
// be handed when it opens its first, and returns it (NULL when it could not
// be opened, or SDL's connection exists already).
_XDisplay* OpenConnectionEarly(void);
// Runs load(connection) on a thread of its own on the connection opened
// early, with a watch over the connection's socket meanwhile, so that a
// server dying then is noticed even while both threads wait on it.
// WaitForDriverThread waits for it to end (at once when none runs) and
// closes the early connection if SDL did not take it.
void StartDriverThread(void (*load)(_XDisplay* connection));
void WaitForDriverThread(void);
// Whether the connection broke, as recorded or as the server's socket shows
// (a hang-up the GL driver may meet before Xlib does).
// Asynchronous-signal-safe.
bool ConnectionBroken(void);
// Records the loss that ConnectionBroken found.
void NoteConnectionBroken(void);
// Whether the connection to the X display broke: nothing is asked of it any more.
bool DisplayLost(void);
// Waits for the server to answer every request made so far; false when the
// connection is (now found) broken.
bool DisplayAnswers(void);
// Whether the X server offers GLX on SDL's connection, asked once (false
// without the connection).
bool GlxOffered(void);
// Waits for the answers to every request made so far and returns the number
// of X protocol errors, to pass to ErrorsSince.
unsigned long ErrorMark(void);
// Waits for the X server to answer every request made so far and tells
// whether any of them failed since the mark was taken.
bool ErrorsSince(unsigned long mark);
// SDL's X11 connection (NULL before SDL's video has opened it and once it is
// lost); the connection and X window behind a native window (false for a
// non-X11 one).
_XDisplay* Connection(void);
bool NativeWindowIds(SDL_Window* native, _XDisplay** display, unsigned long* window);
// The connection of SDL's windows, from its first window on: its loss does
// not end the process.
void UseConnectionOfWindows(_XDisplay* display);
// While true on this thread, SDL's wait for a window's MapNotify
// (XIfEvent) takes the event only when it is there already: a window
// manager that starts the window minimized, on another desktop or not at
// all never sends it.
void TakeMapWithoutWaiting(bool showing);
// Whom an X protocol error that names no window (BadWindow, BadDrawable,
// GLX's bad drawables) is told to first: windowGone(id) answers whether the
// error is accounted for (a watched window destroyed from outside), and
// then it is not shown.
void OnNoSuchWindow(bool (*windowGone)(unsigned long id));
// A connection of the caller's own to the display DISPLAY names, with the
// backend's handling of its loss, whose protocol errors are neither counted
// nor shown (its questions tell of them); NULL without an X display.
_XDisplay* OpenQuietConnection(void);
// The desktop's scale from Xft.dpi in the X resource database (192 gives
// 2), or 0 when it does not say or there is no X display.
double XftScale(void);
// The name of an installed X core font (Latin-1, regular) of about `pixels`
// pixels, "" when there is none or no X display.
std::string FontOfPixelSize(int pixels);
// Of X core font names, the one whose pixel size (the seventh field of the
// name) is the largest not above `pixels`, else the smallest above it; ""
// when none has a size of its own (scalable fonts' names say 0).
std::string FontNearestPixelSize(const std::vector<std::string>& names, int pixels);

}  // namespace x11
}  // namespace layer

#endif  // WATCH_PLATFORM_X11_CONNECTION_H
