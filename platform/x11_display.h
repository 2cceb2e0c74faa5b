// The X11 backend of the Win32 layer: every Xlib call the layer makes, on
// the connection SDL's X11 driver opened. The surface calls down into it;
// it calls nothing of the surface. What it learns from the server (a window
// destroyed by another client, a broken connection) it records for the
// surface to ask about. With another video driver (Wayland), every query
// answers as for a healthy display and every request does nothing.
#ifndef WATCH_PLATFORM_X11_DISPLAY_H
#define WATCH_PLATFORM_X11_DISPLAY_H

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace layer {
namespace x11 {

// Takes over Xlib's error handling, before SDL's video starts (once): X
// protocol errors are recorded and shown instead of ending the process.
void CatchErrors(void);
// While true, each X connection opened (SDL's, as its video starts) is
// adopted at once: its loss, even during the opening, is recorded instead of
// ending the process.
void AdoptConnections(bool adopting);
// While connections are adopted, before SDL's X11 video starts:
// OpenConnectionEarly opens the connection that SDL's video will be handed
// when it opens its first; LoadGlDriverEarly loads the GL driver for it on a
// thread of its own, while SDL's video starts. WaitForGlDriver waits for
// that load to end (at once when none runs) and closes the connection if SDL
// did not take it; the layer's GL calls come after it.
// InternAtomsAhead asks for the atoms that SDL's video and its windows and
// this backend intern one at a time, on that connection, in one round trip:
// Xlib keeps them, and the later calls for them wait for no answer.
void OpenConnectionEarly(void);
void LoadGlDriverEarly(void);
void InternAtomsAhead(void);
void WaitForGlDriver(void);
// Whether the connection broke, as recorded or as the server's socket shows
// (a hang-up the GL driver may meet before Xlib does).
// Asynchronous-signal-safe.
bool ConnectionBroken(void);
// Records the loss that ConnectionBroken found.
void NoteConnectionBroken(void);
// Waits for the server to answer every request made so far; false when the
// connection is (now found) broken.
bool DisplayAnswers(void);
// Whether the X server offers GLX on SDL's connection, asked once (false
// without the connection).
bool GlxOffered(void);
// Starts watching a native window SDL has just made, under the window's
// title (for the line that tells of its loss); the first one also keeps a
// broken connection from ending the process. Nothing for a non-X11 window.
void WatchWindow(SDL_Window* native, const char* title);
// Stops watching a native window that is about to be destroyed.
void ForgetWindow(SDL_Window* native);
// Whether another X client destroyed this native window.
bool WindowLost(SDL_Window* native);
// Whether the window's loss has yet to be passed on as a close request;
// NoteLossTold records that it has been.
bool LossUntold(SDL_Window* native);
void NoteLossTold(SDL_Window* native);
// Waits for the answers to every request made so far and returns the number
// of X protocol errors, to pass to ErrorsSince.
unsigned long ErrorMark(void);
// Waits for the X server to answer every request made so far and tells
// whether any of them failed since the mark was taken.
bool ErrorsSince(unsigned long mark);
// Whether the connection to the X display broke: nothing is asked of it any more.
bool DisplayLost(void);
// For the GLX backend: SDL's X11 connection (NULL before SDL's video has
// opened it and once it is lost); the connection and X window behind a
// native window (false for a non-X11 one); the watched native window of an
// X window id (NULL for none).
_XDisplay* Connection(void);
bool NativeWindowIds(SDL_Window* native, _XDisplay** display, unsigned long* window);
SDL_Window* WatchedWindowOfId(unsigned long id);
// An X event SDL passed on: a watched window destroyed from outside is lost.
void NoteEvent(const SDL_SysWMmsg& message);
// Sets WM_CLASS (res_name and res_class) of a native window to `className`,
// before the window is first mapped.
void SetClassName(SDL_Window* native, const char* className);
// Whether X would give the keyboard focus to the native window now: X
// refuses it (BadMatch) to a window that is not viewable, that is, not mapped
// together with every window it sits in. Right after the window is shown, a
// window manager may not yet have mapped the frame it put the window in.
// Windows that are not X11 ones count as focusable: their compositor decides.
bool CanTakeFocusNow(SDL_Window* native);
// Sets a native window's _NET_WM_ICON to `icon`: for each image its width,
// height and then its pixels as 0xAARRGGBB, row by row from the top.
void SetIcon(SDL_Window* native, const std::vector<unsigned long>& icon);
// Raises a native window and asks the window manager to activate it, with
// the server's present time; false (nothing done) for a non-X11 window.
bool Activate(SDL_Window* native);
// The desktop's scale from Xft.dpi in the X resource database (192 gives
// 2), or 0 when it does not say or there is no X display.
double XftScale(void);
// The name of an installed X core font (Latin-1, regular) of about `pixels`
// pixels, "" when there is none or no X display.
std::string FontOfPixelSize(int pixels);

// Foreign windows: other programs' X windows, which the layer draws on. The
// queries use a connection of the backend's own to the display DISPLAY
// names, opened on first use (SDL's exists only once video runs); with no X
// display they find no window.
// The root window of the default screen, or 0 when there is no X display.
unsigned long RootWindowId(void);
// Whether the X window `id` exists; its size in px when it does.
bool ForeignWindowSize(unsigned long id, int* width, int* height);
// Has SDL's connection told of a foreign window's resizes and of its
// destruction, as of the layer's own windows (StructureNotifyMask, beside
// whatever that connection selected on it already; its owner's selections
// are its own).
void FollowForeignWindow(SDL_Window* native);

}  // namespace x11
}  // namespace layer

#endif  // WATCH_PLATFORM_X11_DISPLAY_H
