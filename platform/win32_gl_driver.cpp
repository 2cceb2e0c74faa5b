// The GL driver under the Win32 layer's pixel formats and contexts. On X11
// the layer makes its GL windows with the visual GLX picks and its contexts
// through GLX itself (see platform/x11_glx.h for why); under another video
// driver SDL's GL support does both, from the GL attributes set for each
// window and context.
#include "platform/win32_gl_driver.h"

#include <cstdio>
#include <cstring>

#include "platform/test_seam.h"
#include "platform/win32_video.h"
#include "platform/x11_glx.h"

// Whether GLX serves: SDL's video runs on X11. Asked once video runs (the
// driver stays for the rest of the run).
static bool UsesGlx(void) {
    static int x11 = -1;
    if (x11 < 0 && layer::VideoStarted()) {
        const char* driver = SDL_GetCurrentVideoDriver();
        x11 = driver != nullptr && std::strcmp(driver, "x11") == 0 ? 1 : 0;
    }
    return x11 == 1;
}

// Sets SDL's GL attributes for `needs`: the minimum channel, depth and
// stencil sizes, the buffering, and a legacy context.
static void UseSdlAttributes(const layer::GlNeeds& needs) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, needs.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, needs.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, needs.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, needs.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, needs.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, needs.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, needs.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);  // neither core nor ES
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
}

// Whether SDL's current context has at least what `needs` asks: its
// channel, depth and stencil bits and its buffering.
static bool SdlContextHas(const layer::GlNeeds& needs) {
    struct Need {
        SDL_GLattr attribute;
        int atLeast;
    };
    const Need wanted[] = {
        {SDL_GL_RED_SIZE, needs.redBits},     {SDL_GL_GREEN_SIZE, needs.greenBits},
        {SDL_GL_BLUE_SIZE, needs.blueBits},   {SDL_GL_ALPHA_SIZE, needs.alphaBits},
        {SDL_GL_DEPTH_SIZE, needs.depthBits}, {SDL_GL_STENCIL_SIZE, needs.stencilBits},
    };
    for (const Need& need : wanted) {
        int value = 0;
        if (need.atLeast == 0) {
            continue;  // nothing to check, and GL may refuse to size a buffer it lacks
        }
        if (SDL_GL_GetAttribute(need.attribute, &value) != 0 || value < need.atLeast) {
            return false;
        }
    }
    int doubleBuffer = 0;
    if (SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer) != 0) {
        return false;
    }
    return !needs.doubleBuffer || doubleBuffer != 0;
}

// SDL's context for a native window, checked against `needs`; SDL makes a
// new context current, so whatever was current is made current again.
static void* CreateSdlContext(SDL_Window* native, const layer::GlNeeds& needs) {
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    UseSdlAttributes(needs);  // SDL picks the context's config from them
    SDL_GLContext context = SDL_GL_CreateContext(native);
    if (context != nullptr && !SdlContextHas(needs)) {
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (previousContext != nullptr) {
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    } else if (SDL_GL_GetCurrentContext() != nullptr) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
    return context;
}

bool layer::GlDriverReady(void) {
    return UsesGlx() ? layer::glx::Offered() : SDL_GL_LoadLibrary(nullptr) == 0;
}

bool layer::BeginGlWindow(const GlNeeds& needs) {
    if (!UsesGlx()) {
        UseSdlAttributes(needs);
        return true;
    }
    const unsigned long visual = layer::glx::ChooseVisual(needs);
    if (visual == 0) {
        return false;
    }
    char id[32];
    std::snprintf(id, sizeof(id), "0x%lx", visual);
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
    return true;
}

void layer::EndGlWindow(void) {
    if (UsesGlx()) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "");
    }
}

Uint32 layer::GlWindowFlags(void) {
    return UsesGlx() ? 0 : SDL_WINDOW_OPENGL;
}

void layer::BeginForeignGlWindow(void) {
    // GLX draws on a foreign window in its own visual; SDL's GL support has
    // to be told that the window is for OpenGL.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, UsesGlx() ? "0" : "1");
}

void* layer::CreateGlContext(SDL_Window* native, const GlNeeds& needs) {
    return UsesGlx() ? layer::glx::CreateContext(native, needs) : CreateSdlContext(native, needs);
}

void layer::DeleteGlContext(void* context) {
    if (UsesGlx()) {
        layer::glx::DestroyContext(context);
    } else {
        SDL_GL_DeleteContext(context);
    }
}

bool layer::MakeGlCurrent(SDL_Window* native, void* context) {
    return UsesGlx() ? layer::glx::MakeCurrent(native, context)
                     : SDL_GL_MakeCurrent(native, context) == 0;
}

void layer::ReleaseGlCurrent(void) {
    if (!layer::GlContextCurrent()) {
        return;
    }
    if (UsesGlx()) {
        layer::glx::MakeCurrent(nullptr, nullptr);
    } else {
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
}

bool layer::GlContextCurrent(void) {
    if (!layer::VideoStarted()) {
        return false;
    }
    return UsesGlx() ? layer::glx::HasCurrent() : SDL_GL_GetCurrentContext() != nullptr;
}

SDL_Window* layer::GlCurrentWindow(void) {
    if (!layer::GlContextCurrent()) {
        return nullptr;
    }
    return UsesGlx() ? layer::glx::CurrentWindow() : SDL_GL_GetCurrentWindow();
}

void layer::SwapGlWindow(SDL_Window* native) {
    if (UsesGlx()) {
        layer::glx::SwapBuffers(native);
    } else {
        SDL_GL_SwapWindow(native);
    }
}

int layer::SetGlSwapInterval(int interval) {
    return UsesGlx() ? layer::glx::SetSwapInterval(interval) : SDL_GL_SetSwapInterval(interval);
}

int layer::GlSwapInterval(void) {
    if (!layer::GlContextCurrent()) {
        return 0;
    }
    return UsesGlx() ? layer::glx::SwapInterval() : SDL_GL_GetSwapInterval();
}

int PlatformDriverHasContext(void) {
    return layer::GlContextCurrent() ? 1 : 0;
}

void* PlatformDriverWindow(void) {
    return layer::GlCurrentWindow();
}

int PlatformDriverSwapInterval(void) {
    return layer::GlSwapInterval();
}
