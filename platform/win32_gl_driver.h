// The GL driver under the Win32 layer's pixel formats and contexts: GLX
// itself on X11 (the GLX backend), SDL's GL support under any other video
// driver (EGL on Wayland). Contexts are handed around as opaque pointers.
#ifndef WATCH_PLATFORM_WIN32_GL_DRIVER_H
#define WATCH_PLATFORM_WIN32_GL_DRIVER_H

#include <SDL.h>

#include "platform/x11_glx.h"

namespace layer {

// What a pixel format asks of the driver: at least these bits per channel
// and buffer, and double buffering when doubleBuffer is set.
using GlNeeds = glx::VisualNeeds;

// One GL driver's steps, which the functions below run on the driver chosen.
struct GlDriver {
    bool (*ready)(void);
    bool (*beginWindow)(const GlNeeds& needs);
    void (*endWindow)(void);
    Uint32 windowFlags;               // SDL window flags a GL window needs
    const char* foreignWindowOpenGl;  // SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL for a foreign window
    void* (*createContext)(SDL_Window* native, const GlNeeds& needs);
    void (*deleteContext)(void* context);
    bool (*makeCurrent)(SDL_Window* native, void* context);
    bool (*hasCurrent)(void);
    SDL_Window* (*currentWindow)(void);
    void (*swap)(SDL_Window* native);
    int (*setSwapInterval)(int interval);
    int (*swapInterval)(void);
};

// Chooses the driver once SDL's video runs: GLX when it runs on X11, SDL's
// GL support under any other video driver. Until then there is none: no
// context is current and nothing can be made.
void ChooseGlDriver(bool glx);

// Whether the display offers OpenGL at all, once SDL's video runs: GLX with
// an RGBA visual on X11; elsewhere SDL loads the GL driver for the display,
// which then stays loaded for the rest of the run.
bool GlDriverReady(void);
// Around making a native window for OpenGL: BeginGlWindow gives the window
// to be made what `needs` asks (its X visual, or SDL's GL attributes), false
// when the display has no such visual; EndGlWindow lets later windows have
// the display's default. GlWindowFlags are the SDL window flags it needs.
bool BeginGlWindow(const GlNeeds& needs);
void EndGlWindow(void);
Uint32 GlWindowFlags(void);
// Before SDL takes a foreign window over to draw on it with OpenGL.
void BeginForeignGlWindow(void);
// A context for the native window with at least what `needs` asks, or NULL;
// whatever was current stays current.
void* CreateGlContext(SDL_Window* native, const GlNeeds& needs);
void DeleteGlContext(void* context);
// Makes a context current on a native window; false when the driver refuses.
bool MakeGlCurrent(SDL_Window* native, void* context);
// Makes nothing current.
void ReleaseGlCurrent(void);
// Whether the driver has a context current on this thread, and the native
// window it draws to (NULL for none).
bool GlContextCurrent(void);
SDL_Window* GlCurrentWindow(void);
// Shows the back buffer of the native window whose context is current.
void SwapGlWindow(SDL_Window* native);
// Asks the current context for a swap interval: 0 when the driver took it,
// -1 when it has no swap control or refused. GlSwapInterval is the one it
// keeps, as the driver tells.
int SetGlSwapInterval(int interval);
int GlSwapInterval(void);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_GL_DRIVER_H
