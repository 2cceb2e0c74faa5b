// The start-up baseline: the watch's first frame drawn by a raw X11 and GLX
// program, without SDL or the Win32 layer's windows. It opens the display,
// chooses a visual like the watch's pixel format (double-buffered RGBA, 8 bits
// a channel, at least 16 depth bits), makes and maps the watch's window (its
// 792 x 573 client area) and a context, then does the watch's own start-up GL
// work through its scene code: the GL state, both textures from the embedded
// resources, the quadric, the case, crystal, dial and gear lists, one lit
// frame, and the swap; then it ends. With WIN32_LAYER_REPORT_FIRST_SWAP set it
// reports the moment the swap returned, as the watch does.
//
// Only the scene, geometry and asset code of the watch is linked, with the
// layer's resource lookup and local time; the few program globals and the
// message box it needs are defined here.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "core/shared_state.h"
#include "scene/scene.h"

int64_t elapsedMs = 0;            // the frame loop's clock: 0 for the first frame
HINSTANCE appInstance = nullptr;  // the resources are the executable's own

// The texture loader's failure boxes, on standard error.
int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    fprintf(stderr, "%s: %s\n", caption, text);
    return IDOK;
}

// The watch's client area: its 800 x 600 outer window less the frame, px.
static const int clientWidth = 792;
static const int clientHeight = 573;

// Writes the moment the swap returned, in nanoseconds of CLOCK_MONOTONIC, to
// the file WIN32_LAYER_REPORT_FIRST_SWAP names.
static void ReportSwap(void) {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = getenv("WIN32_LAYER_REPORT_FIRST_SWAP");
    FILE* report = path != nullptr ? fopen(path, "w") : nullptr;
    if (report != nullptr) {
        fprintf(report, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        fclose(report);
    }
}

// Whether the event is the MapNotify of `window`.
static Bool IsMapNotify(Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "startup_baseline: no X display\n");
        return 1;
    }
    int attributes[] = {
        GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
        8,        GLX_DEPTH_SIZE,   16,           None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (visual == nullptr) {
        fprintf(stderr, "startup_baseline: no OpenGL visual\n");
        return 1;
    }
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes windowAttributes = {};
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    windowAttributes.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask;
    Window window =
        XCreateWindow(display, root, 0, 0, clientWidth, clientHeight, 0, visual->depth, InputOutput,
                      visual->visual, CWColormap | CWEventMask, &windowAttributes);
    XStoreName(display, window, "Velquist by Orvella");
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (context == nullptr || !glXMakeCurrent(display, window, context)) {
        fprintf(stderr, "startup_baseline: no OpenGL context\n");
        return 1;
    }
    XMapWindow(display, window);
    XEvent event;
    XIfEvent(display, &event, IsMapNotify, reinterpret_cast<XPointer>(&window));

    glViewport(0, 0, clientWidth, clientHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<GLdouble>(clientWidth) / clientHeight, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    InitScene();
    DrawFrame();
    glXSwapBuffers(display, window);
    ReportSwap();
    return 0;
}
