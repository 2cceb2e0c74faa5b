// The GLX backend of the Win32 layer: visuals, contexts, swaps and swap
// control on SDL's X11 connection, through GLX (linked directly; the GL
// driver behind it is the one the X11 backend loaded for that connection
// while SDL's video started).
#include "platform/x11_glx.h"

#include "platform/x11_connection.h"
#include "platform/x11_window.h"

#include <cstring>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// What the backend learned of GLX on SDL's connection, once.
static struct {
    // Set only once a live connection was there to ask, so a call to Offered before SDL's video
    // starts answers false without settling the matter.
    bool asked = false;    // Offered has looked
    bool offered = false;  // the server offers GLX with an RGBA visual
    bool extensionsRead = false;
    bool extSwapControl = false;   // GLX_EXT_swap_control
    bool mesaSwapControl = false;  // GLX_MESA_swap_control
    bool sgiSwapControl = false;   // GLX_SGI_swap_control
    // GLX_SGI_swap_control has no query of its own, so SwapInterval answers from this; only an
    // interval the driver accepted is stored.
    int sgiInterval = 0;           // the interval last given through GLX_SGI_swap_control
} glxState;

// SDL's connection and the screen SDL makes its windows on (the one
// DISPLAY names), or false without a live connection.
static bool Connection(Display** display, int* screen) {
    *display = layer::x11::Connection();
    // On false, display is NULL and screen is left as the caller had it.
    if (*display == nullptr) {
        return false;
    }
    *screen = DefaultScreen(*display);
    return true;
}

// The visual attributes glXChooseVisual takes for `needs`.
static void VisualAttributes(const layer::glx::VisualNeeds& needs, int (&attributes)[16]) {
    // The most that is written is 1 for GLX_RGBA, 6 pairs making 12, 1 for GLX_DOUBLEBUFFER and
    // the closing None: 15 of the 16 places. Another pair would need a larger array, here and in
    // ChooseVisual.
    int count = 0;
    const int pairs[][2] = {
        {GLX_RED_SIZE, needs.redBits},     {GLX_GREEN_SIZE, needs.greenBits},
        {GLX_BLUE_SIZE, needs.blueBits},   {GLX_ALPHA_SIZE, needs.alphaBits},
        {GLX_DEPTH_SIZE, needs.depthBits}, {GLX_STENCIL_SIZE, needs.stencilBits}};
    // GLX_RGBA and GLX_DOUBLEBUFFER are flags in this list: their presence alone means true, and a
    // value after them would be read as the next attribute.
    attributes[count++] = GLX_RGBA;
    for (const auto& pair : pairs) {
        attributes[count++] = pair[0];
        attributes[count++] = pair[1];
    }
    // Left out, the flag makes glXChooseVisual consider single-buffered visuals only.
    if (needs.doubleBuffer) {
        attributes[count++] = GLX_DOUBLEBUFFER;
    }
    attributes[count] = None;
}

// Whether a visual is an RGBA OpenGL one with at least what `needs` asks.
static bool VisualHas(Display* display, XVisualInfo* visual, const layer::glx::VisualNeeds& needs) {
    // glXGetConfig, unlike glXChooseVisual, gives a value for every attribute, so the flags stand
    // here as a wanted 1.
    const int wanted[][2] = {{GLX_USE_GL, 1},
                             {GLX_RGBA, 1},
                             {GLX_RED_SIZE, needs.redBits},
                             {GLX_GREEN_SIZE, needs.greenBits},
                             {GLX_BLUE_SIZE, needs.blueBits},
                             {GLX_ALPHA_SIZE, needs.alphaBits},
                             {GLX_DEPTH_SIZE, needs.depthBits},
                             {GLX_STENCIL_SIZE, needs.stencilBits},
                             {GLX_DOUBLEBUFFER, needs.doubleBuffer ? 1 : 0}};
    for (const auto& pair : wanted) {
        int value = 0;
        // A need of 0 is met by whatever the visual has, so a double-buffered visual passes when
        // doubleBuffer is false.
        if (pair[1] == 0) {
            continue;  // nothing to check
        }
        // glXGetConfig returns 0 on success. The values are minimums: for a need of 24 depth bits,
        // a visual with 32 passes and one with 16 fails.
        if (glXGetConfig(display, visual, pair[0], &value) != 0 || value < pair[1]) {
            return false;
        }
    }
    return true;
}

// The visual of an X window, or NULL (XFree it).
static XVisualInfo* VisualOfWindow(Display* display, Window window) {
    XWindowAttributes attributes = {};
    // Zero means the request failed, as it does for a window that no longer exists.
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return nullptr;
    }
    // A visual id is looked up together with its screen, so the match is the window's own visual;
    // with no match XGetVisualInfo returns NULL, which is why the count goes unread.
    XVisualInfo wanted = {};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    wanted.screen = XScreenNumberOfScreen(attributes.screen);
    int count = 0;
    return XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &wanted, &count);
}

// Whether a GLX extension is among the ones the connection's screen offers.
static bool Offers(const char* extensions, const char* name) {
    const size_t length = std::strlen(name);
    // Only a whole, space-separated name counts. Looking for GLX_EXT_swap_control (20 characters)
    // in a list holding GLX_EXT_swap_control_tear finds the text, but '_' follows it, so the
    // search goes on after those 20 characters. A NULL list offers nothing.
    for (const char* at = extensions; at != nullptr && (at = std::strstr(at, name)) != nullptr;
         at += length) {
        const bool starts = at == extensions || at[-1] == ' ';
        if (starts && (at[length] == ' ' || at[length] == '\0')) {
            return true;
        }
    }
    return false;
}

// Reads which swap controls the driver offers, once.
static void ReadExtensions(Display* display, int screen) {
    if (glxState.extensionsRead) {
        return;
    }
    glxState.extensionsRead = true;
    const char* extensions = glXQueryExtensionsString(display, screen);
    glxState.extSwapControl = Offers(extensions, "GLX_EXT_swap_control");
    glxState.mesaSwapControl = Offers(extensions, "GLX_MESA_swap_control");
    glxState.sgiSwapControl = Offers(extensions, "GLX_SGI_swap_control");
}

// A GLX function the driver may offer, by name; NULL when it does not.
template <typename Function>
static Function GlxFunction(const char* name) {
    // glXGetProcAddressARB may return an address even for a function the driver does not support,
    // so a non-NULL result proves nothing by itself: the callers look at the extension's flag
    // first.
    return reinterpret_cast<Function>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Which visual comes back does not matter; the query is made for the loading it sets off. It runs
// on the driver's thread, so it works on the connection it is handed and leaves glxState alone.
void layer::glx::LoadDriver(Display* display) {
    int rgba[] = {GLX_RGBA, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), rgba);
    if (visual != nullptr) {
        XFree(visual);
    }
}

bool layer::glx::Offered(void) {
    Display* display = nullptr;
    int screen = 0;
    if (!glxState.asked && Connection(&display, &screen)) {
        glxState.asked = true;
        int rgba[] = {GLX_RGBA, None};
        // GLX itself is asked after first, so that no visual is requested from a server without
        // it.
        XVisualInfo* visual =
            layer::x11::GlxOffered() ? glXChooseVisual(display, screen, rgba) : nullptr;
        glxState.offered = visual != nullptr;
        if (visual != nullptr) {
            XFree(visual);
        }
    }
    return glxState.offered;
}

unsigned long layer::glx::ChooseVisual(const VisualNeeds& needs) {
    Display* display = nullptr;
    int screen = 0;
    if (!Connection(&display, &screen)) {
        return 0;
    }
    int attributes[16];
    VisualAttributes(needs, attributes);
    XVisualInfo* visual = glXChooseVisual(display, screen, attributes);
    if (visual == nullptr) {
        return 0;
    }
    // The id is copied out before XFree releases the structure holding it.
    const unsigned long id = visual->visualid;
    XFree(visual);
    return id;
}

void* layer::glx::CreateContext(SDL_Window* native, const VisualNeeds& needs) {
    Display* display = nullptr;
    unsigned long window = 0;
    if (!layer::x11::NativeWindowIds(native, &display, &window)) {
        return nullptr;
    }
    // The context is made for the visual the window already has, since glXMakeCurrent fails with
    // BadMatch when the two do not fit.
    XVisualInfo* visual = VisualOfWindow(display, window);
    if (visual == nullptr) {
        return nullptr;
    }
    // The context shares no display lists or textures with another, and True asks for direct
    // rendering, which GLX may decline while still giving a context.
    GLXContext context = VisualHas(display, visual, needs)
                             ? glXCreateContext(display, visual, nullptr, True)
                             : nullptr;
    XFree(visual);
    return context;
}

void layer::glx::DestroyContext(void* context) {
    Display* display = layer::x11::Connection();
    // Once the connection is lost no request can be made on it, so the handle is simply dropped.
    if (display != nullptr && context != nullptr) {
        glXDestroyContext(display, static_cast<GLXContext>(context));
    }
}

bool layer::glx::MakeCurrent(SDL_Window* native, void* context) {
    // Either argument being NULL means release, not only both. With no connection left there is
    // nothing to release, and that counts as success.
    if (native == nullptr || context == nullptr) {
        Display* display = layer::x11::Connection();
        return display == nullptr || glXMakeCurrent(display, None, nullptr) == True;
    }
    Display* display = nullptr;
    unsigned long window = 0;
    return layer::x11::NativeWindowIds(native, &display, &window) &&
           glXMakeCurrent(display, window, static_cast<GLXContext>(context)) == True;
}

bool layer::glx::HasCurrent(void) {
    return glXGetCurrentContext() != nullptr;
}

SDL_Window* layer::glx::CurrentWindow(void) {
    // The drawable's X id is looked up among the watched windows, so a current context on any
    // other drawable gives NULL here while HasCurrent says true.
    return glXGetCurrentContext() != nullptr
               ? layer::x11::WatchedWindowOfId(glXGetCurrentDrawable())
               : nullptr;
}

void layer::glx::SwapBuffers(SDL_Window* native) {
    Display* display = nullptr;
    unsigned long window = 0;
    if (layer::x11::NativeWindowIds(native, &display, &window)) {
        glXSwapBuffers(display, window);
    }
}

int layer::glx::SetSwapInterval(int interval) {
    Display* display = nullptr;
    int screen = 0;
    // GLX_EXT_swap_control sets the interval on a drawable, the other two on the current context;
    // without a current drawable none can be used.
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!Connection(&display, &screen) || drawable == None) {
        return -1;
    }
    ReadExtensions(display, screen);
    // The first extension offered settles the choice: if its function is missing or refuses, the
    // result is -1 and the next one is not tried.
    if (glxState.extSwapControl) {
        using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
        const auto swapInterval = GlxFunction<SwapIntervalExt>("glXSwapIntervalEXT");
        if (swapInterval == nullptr) {
            return -1;
        }
        // glXSwapIntervalEXT returns nothing, and a refusal arrives later as an X protocol error.
        // The mark must be taken before the call; both it and ErrorsSince wait for the server.
        const unsigned long mark = layer::x11::ErrorMark();
        swapInterval(display, drawable, interval);
        return layer::x11::ErrorsSince(mark) ? -1 : 0;
    }
    if (glxState.mesaSwapControl) {
        using SwapIntervalMesa = int (*)(unsigned int);
        const auto swapInterval = GlxFunction<SwapIntervalMesa>("glXSwapIntervalMESA");
        return swapInterval != nullptr && swapInterval(static_cast<unsigned>(interval)) == 0 ? 0
                                                                                             : -1;
    }
    if (glxState.sgiSwapControl) {
        using SwapIntervalSgi = int (*)(int);
        const auto swapInterval = GlxFunction<SwapIntervalSgi>("glXSwapIntervalSGI");
        // This function refuses 0. After an accepted 2, a call with 0 returns -1 and leaves
        // sgiInterval, and so SwapInterval, at 2.
        if (swapInterval == nullptr || swapInterval(interval) != 0) {
            return -1;
        }
        glxState.sgiInterval = interval;
        return 0;
    }
    return -1;
}

int layer::glx::SwapInterval(void) {
    Display* display = nullptr;
    int screen = 0;
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!Connection(&display, &screen) || drawable == None) {
        return 0;
    }
    ReadExtensions(display, screen);
    // The order of extensions must match SetSwapInterval's, or the interval would be read through
    // a different control than the one that set it.
    if (glxState.extSwapControl) {
        // Starts at 0 so that a query that fills in nothing reads as no wait.
        unsigned int value = 0;
        glXQueryDrawable(display, drawable, GLX_SWAP_INTERVAL_EXT, &value);
        return static_cast<int>(value);
    }
    if (glxState.mesaSwapControl) {
        using GetSwapIntervalMesa = int (*)(void);
        const auto swapInterval = GlxFunction<GetSwapIntervalMesa>("glXGetSwapIntervalMESA");
        return swapInterval != nullptr ? swapInterval() : 0;
    }
    return glxState.sgiSwapControl ? glxState.sgiInterval : 0;
}
