// The GL driver under the Win32 layer's pixel formats and contexts: two
// tables of the driver's steps, chosen once when video starts. On X11 the
// layer makes its GL windows with the visual GLX picks and its contexts
// through GLX itself (see platform/x11_glx.h for why); under another video
// driver SDL's GL support does both, from the GL attributes set for each
// window and context.
#include "platform/win32_gl_driver.h"

#include <cstdio>

#include "platform/test_seam.h"
#include "platform/x11_glx.h"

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

// GLX's window steps: the window is made with the visual GLX picks for
// `needs`, named to SDL for the next window it makes.
static bool BeginGlxWindow(const layer::GlNeeds& needs) {
    const unsigned long visual = layer::glx::ChooseVisual(needs);
    if (visual == 0) {
        return false;
    }
    char id[32];
    std::snprintf(id, sizeof(id), "0x%lx", visual);
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
    return true;
}
static void EndGlxWindow(void) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "");
}

// SDL's GL steps, where they differ from SDL's own calls in form.
static bool SdlGlReady(void) {
    return SDL_GL_LoadLibrary(nullptr) == 0;
}
static bool BeginSdlWindow(const layer::GlNeeds& needs) {
    UseSdlAttributes(needs);
    return true;
}
static void EndSdlWindow(void) {}
static bool MakeSdlCurrent(SDL_Window* native, void* context) {
    return SDL_GL_MakeCurrent(native, context) == 0;
}
static bool SdlHasCurrent(void) {
    return SDL_GL_GetCurrentContext() != nullptr;
}

// The two GL drivers, as GLFW's context functions are: one table each.
// GLX's windows take the visual GLX picks and draw on a foreign window in
// its own visual; SDL's GL support has to be told that a window, foreign or
// its own, is for OpenGL.
static const layer::GlDriver glxDriver = {
    layer::glx::Offered,       BeginGlxWindow,           EndGlxWindow,
    0,                         "0",                      layer::glx::CreateContext,
    layer::glx::DestroyContext, layer::glx::MakeCurrent, layer::glx::HasCurrent,
    layer::glx::CurrentWindow, layer::glx::SwapBuffers,  layer::glx::SetSwapInterval,
    layer::glx::SwapInterval,
};
static const layer::GlDriver sdlDriver = {
    SdlGlReady,         BeginSdlWindow,       EndSdlWindow,           SDL_WINDOW_OPENGL,
    "1",                CreateSdlContext,     SDL_GL_DeleteContext,   MakeSdlCurrent,
    SdlHasCurrent,      SDL_GL_GetCurrentWindow, SDL_GL_SwapWindow,  SDL_GL_SetSwapInterval,
    SDL_GL_GetSwapInterval,
};

// The driver chosen when video started; NULL before.
static const layer::GlDriver* glDriver = nullptr;

void layer::ChooseGlDriver(bool glx) {
    glDriver = glx ? &glxDriver : &sdlDriver;
}

bool layer::GlDriverReady(void) {
    return glDriver != nullptr && glDriver->ready();
}

bool layer::BeginGlWindow(const GlNeeds& needs) {
    return glDriver != nullptr && glDriver->beginWindow(needs);
}

void layer::EndGlWindow(void) {
    if (glDriver != nullptr) {
        glDriver->endWindow();
    }
}

Uint32 layer::GlWindowFlags(void) {
    return glDriver != nullptr ? glDriver->windowFlags : 0;
}

void layer::BeginForeignGlWindow(void) {
    if (glDriver != nullptr) {
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, glDriver->foreignWindowOpenGl);
    }
}

void* layer::CreateGlContext(SDL_Window* native, const GlNeeds& needs) {
    return glDriver != nullptr ? glDriver->createContext(native, needs) : nullptr;
}

void layer::DeleteGlContext(void* context) {
    if (glDriver != nullptr) {
        glDriver->deleteContext(context);
    }
}

bool layer::MakeGlCurrent(SDL_Window* native, void* context) {
    return glDriver != nullptr && glDriver->makeCurrent(native, context);
}

void layer::ReleaseGlCurrent(void) {
    if (layer::GlContextCurrent()) {
        glDriver->makeCurrent(nullptr, nullptr);
    }
}

bool layer::GlContextCurrent(void) {
    return glDriver != nullptr && glDriver->hasCurrent();
}

SDL_Window* layer::GlCurrentWindow(void) {
    return layer::GlContextCurrent() ? glDriver->currentWindow() : nullptr;
}

void layer::SwapGlWindow(SDL_Window* native) {
    if (glDriver != nullptr) {
        glDriver->swap(native);
    }
}

int layer::SetGlSwapInterval(int interval) {
    return glDriver != nullptr ? glDriver->setSwapInterval(interval) : -1;
}

int layer::GlSwapInterval(void) {
    return layer::GlContextCurrent() ? glDriver->swapInterval() : 0;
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
