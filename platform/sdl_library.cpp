// The SDL backend of the Win32 layer: SDL itself, loaded from Debian's
// libSDL2-2.0.so.0 when the layer first calls it, rather than with the
// program. Debian's SDL links some forty libraries (audio, Wayland, input);
// loaded with the program they cost the start-up twice: mapping them before
// main, and a GL driver that resolves its symbols past each of them on its
// way to its own. Loaded here, with RTLD_LOCAL, SDL and its libraries stay
// out of the program's global symbol scope. Their functions are bound when
// first called (lazy binding): most of the audio libraries' never are, and
// the load is shorter by the lookups (about 0.6 ms), which the GL driver's
// load on its own thread waits for.
//
// Each SDL function the layer calls is defined below with SDL's own
// declaration (its header checks the signature) and forwards to SDL's. A
// call the layer starts making fails to link until it is added here. SDL's
// references to Xlib still find the program's own (the XOpenDisplay that the
// X11 backend puts in front of Xlib's): the program's scope comes first.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>

// The library: loaded on the first call. A system without it (or with an
// SDL older than 2.26, which lacks a function below) ends the program as the
// dynamic loader would have: a line on standard error, exit code 127.
static void* SdlFunction(const char* name) {
    static void* const library = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    void* function = library != nullptr ? dlsym(library, name) : nullptr;
    if (function == nullptr) {
        const char* why = dlerror();
        std::fprintf(stderr, "%s: cannot load SDL's %s from libSDL2-2.0.so.0: %s\n",
                     program_invocation_short_name, name, why != nullptr ? why : "not found");
        std::fflush(stderr);
        _exit(127);
    }
    return function;
}

#define FORWARD(result, name, parameters, arguments)                                \
    extern "C" result SDLCALL name parameters {                                     \
        using Function = result(SDLCALL*) parameters;                               \
        static const Function sdl = reinterpret_cast<Function>(SdlFunction(#name)); \
        return sdl arguments;                                                       \
    }

FORWARD(int, SDL_CaptureMouse, (SDL_bool enabled), (enabled))
FORWARD(SDL_Window*, SDL_CreateWindow,
        (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))
FORWARD(SDL_Window*, SDL_CreateWindowFrom, (const void* data), (data))
FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window))
FORWARD(Uint8, SDL_EventState, (Uint32 type, int state), (type, state))
FORWARD(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))
FORWARD(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))
FORWARD(int, SDL_GL_GetAttribute, (SDL_GLattr attr, int* value), (attr, value))
FORWARD(SDL_GLContext, SDL_GL_GetCurrentContext, (void), ())
FORWARD(SDL_Window*, SDL_GL_GetCurrentWindow, (void), ())
FORWARD(int, SDL_GL_GetSwapInterval, (void), ())
FORWARD(int, SDL_GL_LoadLibrary, (const char* path), (path))
FORWARD(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))
FORWARD(void, SDL_GL_ResetAttributes, (void), ())
FORWARD(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
FORWARD(int, SDL_GL_SetSwapInterval, (int interval), (interval))
FORWARD(void, SDL_GL_SwapWindow, (SDL_Window * window), (window))
FORWARD(void, SDL_GL_UnloadLibrary, (void), ())
FORWARD(SDL_DisplayMode*, SDL_GetClosestDisplayMode,
        (int displayIndex, const SDL_DisplayMode* mode, SDL_DisplayMode* closest),
        (displayIndex, mode, closest))
FORWARD(int, SDL_GetCurrentDisplayMode, (int displayIndex, SDL_DisplayMode* mode),
        (displayIndex, mode))
FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), ())
FORWARD(int, SDL_GetDesktopDisplayMode, (int displayIndex, SDL_DisplayMode* mode),
        (displayIndex, mode))
FORWARD(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
FORWARD(Uint32, SDL_GetGlobalMouseState, (int* x, int* y), (x, y))
FORWARD(SDL_Keycode, SDL_GetKeyFromScancode, (SDL_Scancode scancode), (scancode))
FORWARD(SDL_Window*, SDL_GetKeyboardFocus, (void), ())
FORWARD(SDL_Keymod, SDL_GetModState, (void), ())
FORWARD(int, SDL_GetNumVideoDisplays, (void), ())
FORWARD(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
FORWARD(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))
FORWARD(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
FORWARD(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
FORWARD(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
FORWARD(void, SDL_GetWindowSizeInPixels, (SDL_Window * window, int* w, int* h), (window, w, h))
FORWARD(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info), (window, info))
FORWARD(void, SDL_HideWindow, (SDL_Window * window), (window))
FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags))
FORWARD(int, SDL_PeepEvents,
        (SDL_Event * events, int numevents, SDL_eventaction action, Uint32 minType, Uint32 maxType),
        (events, numevents, action, minType, maxType))
FORWARD(void, SDL_PumpEvents, (void), ())
FORWARD(void, SDL_Quit, (void), ())
FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
FORWARD(void, SDL_RaiseWindow, (SDL_Window * window), (window))
FORWARD(void, SDL_SetEventFilter, (SDL_EventFilter filter, void* userdata), (filter, userdata))
FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
FORWARD(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
FORWARD(int, SDL_SetWindowInputFocus, (SDL_Window * window), (window))
FORWARD(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
FORWARD(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
FORWARD(int, SDL_ShowCursor, (int toggle), (toggle))
FORWARD(int, SDL_ShowMessageBox, (const SDL_MessageBoxData* messageboxdata, int* buttonid),
        (messageboxdata, buttonid))
FORWARD(void, SDL_ShowWindow, (SDL_Window * window), (window))
FORWARD(void, SDL_StopTextInput, (void), ())
FORWARD(void, SDL_UnionRect, (const SDL_Rect* A, const SDL_Rect* B, SDL_Rect* result),
        (A, B, result))
FORWARD(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
FORWARD(Uint32, SDL_WasInit, (Uint32 flags), (flags))
