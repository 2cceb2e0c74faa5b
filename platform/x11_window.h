// The X11 backend's windows: the watch over the layer's native windows (a
// window destroyed by another client, by its DestroyNotify or by an error
// that names it), WM_CLASS, _NET_WM_ICON, whether a window can take the
// focus, activation with the server's time, showing a window without
// waiting for its map, the pointer's position, and foreign windows (another
// program's, which the layer draws on). What it learns it records on the
// window's own X11 part, for the surface to read. Every request does
// nothing for a native window that is not an X11 one (Wayland's).
#ifndef WATCH_PLATFORM_X11_WINDOW_H
#define WATCH_PLATFORM_X11_WINDOW_H

#include <SDL.h>

#include <string>
#include <vector>

struct SDL_SysWMmsg;

namespace layer {
namespace x11 {

// The X11 side of a window record, which the watch fills in.
struct WindowPart {
    SDL_Window* native = nullptr;  // the watched native window, NULL when none is watched
    unsigned long id = 0;          // its X window id
    std::string title;             // the window's title, for the line that tells of its loss
    bool lost = false;             // another client destroyed it
    bool lossTold = false;         // the surface has passed the loss on as a close request
};

// Starts watching a native window SDL has just made, under the window's
// title (for the line that tells of its loss), in `part`; the first one also
// keeps a broken connection from ending the process. Nothing for a non-X11
// window.
void WatchWindow(SDL_Window* native, const char* title, WindowPart* part);
// Stops watching the window of `part` (about to be destroyed), which is
// then as new.
void ForgetWindow(WindowPart* part);
// The watched native window of an X window id (NULL for none).
SDL_Window* WatchedWindowOfId(unsigned long id);
// An X event SDL passed on: a watched window destroyed from outside is lost.
void NoteEvent(const SDL_SysWMmsg* message);
// Shows a native window through SDL without waiting for the window manager
// to map it: SDL's X11 driver waits for the window's MapNotify, which a
// manager that starts it minimized, on another desktop or not at all never
// sends. The window counts as shown at once; its map comes when it comes.
void ShowNativeWindow(SDL_Window* native);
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
// The pointer's position on the root window of SDL's connection, as the
// server has it now (a pointer warped by another client included); false
// without an X11 connection or when the server does not answer.
bool PointerPosition(int* x, int* y);

// Foreign windows: other programs' X windows, which the layer draws on. The
// queries use a connection of the backend's own to the display DISPLAY
// names, opened on first use (SDL's exists only once video runs); with no X
// display they find no window.
// The root window of the default screen, or 0 when there is no X display.
unsigned long RootWindowId(void);
// Whether the X window `id` exists; its size in px when it does.
bool ForeignWindowSize(unsigned long id, int* width, int* height);
// Whether the foreign window last found to exist (the host a screen saver
// draws in) has gone since: the run it was for is over.
bool ForeignHostGone(void);
// Has SDL's connection told of a foreign window's resizes and of its
// destruction, as of the layer's own windows (StructureNotifyMask, beside
// whatever that connection selected on it already; its owner's selections
// are its own).
// Then, the request made, its size in px on that same connection: a resize
// before the request is in that size and one after it comes as an event, so
// none goes unnoticed. False when the size cannot be read.
bool FollowForeignWindow(SDL_Window* native, int* width, int* height);

}  // namespace x11
}  // namespace layer

#endif  // WATCH_PLATFORM_X11_WINDOW_H
