// The GLX backend of the Win32 layer: OpenGL on the layer's X11 windows
// through GLX itself, on SDL's X11 connection. SDL's own GL support would
// first make a probe window and context to learn the driver's extensions
// (about 5 ms on the way to the first frame); the layer needs none of what
// it learns. The surface calls down into it; it calls only the X11 backend's
// connection and window files.
// With another video driver it is not used: SDL's GL support (EGL on
// Wayland) serves there.
#ifndef WATCH_PLATFORM_X11_GLX_H
#define WATCH_PLATFORM_X11_GLX_H

#include <SDL.h>

struct _XDisplay;  // Xlib's Display

namespace layer {
namespace glx {

// What a pixel format asks of a visual: at least these bits per channel
// and buffer, and double buffering when doubleBuffer is set.
struct VisualNeeds {
    int redBits, greenBits, blueBits, alphaBits;
    int depthBits, stencilBits;
    bool doubleBuffer;
};

// Loads the GL driver for a connection: the first GLX request on it makes
// GL's dispatch library load Mesa's GLX and DRI driver (LLVM with it) and set
// the driver up for the connection's screens, about half of the time to the
// first frame. The X11 start runs it on a thread of its own on the
// connection SDL's video is then handed, while SDL's video starts on it;
// the windows and contexts later find the driver ready for that connection.
void LoadDriver(_XDisplay* connection);
// Whether SDL's X11 connection offers GLX with an RGBA visual (asked once).
bool Offered(void);
// The id of the X visual, on the screen SDL makes its windows on, that GLX
// picks for `needs`; 0 when there is none.
unsigned long ChooseVisual(const VisualNeeds& needs);
// A legacy (compatibility) context for the native window's own visual, or
// NULL when that visual does not have what `needs` asks or the driver
// refuses. Nothing is made current.
void* CreateContext(SDL_Window* native, const VisualNeeds& needs);
void DestroyContext(void* context);
// Makes `context` current on the native window; with NULL for both,
// releases the current one. False when the driver refuses.
bool MakeCurrent(SDL_Window* native, void* context);
// Whether a context is current on this thread, and the native window it
// draws to (NULL for none or one that is not the layer's).
bool HasCurrent(void);
SDL_Window* CurrentWindow(void);
// Shows the native window's back buffer.
void SwapBuffers(SDL_Window* native);
// Asks the current context to wait for `interval` refreshes at each swap
// (GLX_EXT_swap_control, else GLX_MESA_swap_control, else
// GLX_SGI_swap_control, which cannot turn the wait off): 0 when the driver
// took it, -1 when it offers no swap control or refused.
int SetSwapInterval(int interval);
// The interval the current context keeps, as the driver tells (0 when it
// offers no swap control).
int SwapInterval(void);

}  // namespace glx
}  // namespace layer

#endif  // WATCH_PLATFORM_X11_GLX_H
