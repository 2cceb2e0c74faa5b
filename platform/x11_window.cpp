// The X11 backend's windows: the watch over the layer's native windows,
// WM_CLASS, the icon, the focus, activation, and foreign windows. A watched
// window's X11 part is found from its X id through Xlib's context table
// (XSaveContext), so that an error or a DestroyNotify naming it marks it
// lost wherever it comes from.
#include "platform/x11_window.h"

#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// What the watch knows besides each window's own part.
static struct {
    Display* display = nullptr;         // the connection of the watched windows, once one is
    XContext parts = 0;                 // X window id -> its WindowPart, on that connection
    bool windowLostBefore = false;      // another client destroyed one of the windows
    Display* foreignDisplay = nullptr;  // the backend's own connection, for foreign windows
    bool foreignDisplayTried = false;   // it has been opened, or could not be
    unsigned long foreignHost = 0;      // the foreign window last found to exist, 0 for none
} windowState;

// The watched window's part of an X id, or NULL.
static layer::x11::WindowPart* PartOfId(unsigned long id) {
    XPointer part = nullptr;
    if (windowState.display == nullptr || id == 0 ||
        XFindContext(windowState.display, static_cast<XID>(id), windowState.parts, &part) != 0) {
        return nullptr;
    }
    return reinterpret_cast<layer::x11::WindowPart*>(part);
}

// Marks a watched window that another X client destroyed: the surface asks
// it to close and stops drawing to it.
static void NoteWindowLost(layer::x11::WindowPart* watched) {
    if (watched->lost) {
        return;
    }
    watched->lost = true;
    windowState.windowLostBefore = true;
    std::fprintf(stderr, "The window \"%s\" was destroyed by another program; closing.\n",
                 watched->title.c_str());
    std::fflush(stderr);
}

// Told of each X protocol error that names no window (see OnNoSuchWindow):
// a watched window's is its loss. After a loss, the error is its echo: SDL
// and GL go on asking after the window for a moment, under ids of their
// own too.
static bool NoteWindowGone(unsigned long id) {
    layer::x11::WindowPart* watched = PartOfId(id);
    if (watched != nullptr) {
        NoteWindowLost(watched);
        return true;
    }
    return windowState.windowLostBefore;
}

// SDL's event filter: an X event SDL passed on is noted here and goes no
// further; every other event is queued as usual.
static int SDLCALL TakeWindowManagerEvent(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) {
        return 1;
    }
    if (event->syswm.msg != nullptr) {
        layer::x11::NoteEvent(event->syswm.msg);
    }
    return 0;
}

void layer::x11::WatchWindow(SDL_Window* native, const char* title, WindowPart* part) {
    Display* display = nullptr;
    unsigned long id = 0;
    if (!layer::x11::NativeWindowIds(native, &display, &id)) {
        return;
    }
    if (windowState.display == nullptr) {
        windowState.display = display;
        windowState.parts = XUniqueContext();
        layer::x11::UseConnectionOfWindows(display);
        layer::x11::OnNoSuchWindow(NoteWindowGone);
        // For DestroyNotify: every X event becomes one of SDL's window
        // manager events, taken as SDL makes it and never queued (a queue
        // of them would make SDL's dropping of stale expose, move and size
        // events look through all of them for each new one).
        SDL_SetEventFilter(TakeWindowManagerEvent, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    *part = WindowPart();
    part->native = native;
    part->id = id;
    part->title = title;
    XSaveContext(display, static_cast<XID>(id), windowState.parts, reinterpret_cast<XPointer>(part));
}

void layer::x11::ForgetWindow(WindowPart* part) {
    if (part->native != nullptr && windowState.display != nullptr) {
        XDeleteContext(windowState.display, static_cast<XID>(part->id), windowState.parts);
    }
    *part = WindowPart();
}

SDL_Window* layer::x11::WatchedWindowOfId(unsigned long id) {
    const WindowPart* watched = PartOfId(id);
    return watched != nullptr ? watched->native : nullptr;
}

void layer::x11::NoteEvent(const SDL_SysWMmsg* message) {
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& event = message->msg.x11.event;
    if (event.type == DestroyNotify) {
        WindowPart* watched = PartOfId(event.xdestroywindow.window);
        if (watched != nullptr) {
            NoteWindowLost(watched);
        }
    }
}

void layer::x11::ShowNativeWindow(SDL_Window* native) {
    layer::x11::TakeMapWithoutWaiting(true);
    SDL_ShowWindow(native);
    layer::x11::TakeMapWithoutWaiting(false);
    // The map request has reached the server (and, under a window manager,
    // gone on to it as a request) before the show counts as done.
    Display* display = nullptr;
    unsigned long id = 0;
    if (!layer::x11::DisplayLost() && layer::x11::NativeWindowIds(native, &display, &id)) {
        XSync(display, False);
    }
}

void layer::x11::SetClassName(SDL_Window* native, const char* className) {
    Display* display = nullptr;
    unsigned long id = 0;
    if (!layer::x11::NativeWindowIds(native, &display, &id)) {
        return;
    }
    std::vector<char> name(className, className + std::strlen(className) + 1);
    XClassHint hint;
    hint.res_name = name.data();
    hint.res_class = name.data();
    XSetClassHint(display, id, &hint);
    XFlush(display);
}

bool layer::x11::CanTakeFocusNow(SDL_Window* native) {
    Display* display = nullptr;
    unsigned long id = 0;
    if (!layer::x11::NativeWindowIds(native, &display, &id)) {
        return true;
    }
    XWindowAttributes attributes = {};
    return XGetWindowAttributes(display, id, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// The connection for questions about foreign windows, opened on first use
// with the backend's error handling; NULL without an X display or once the
// display is lost.
static Display* ForeignDisplay(void) {
    if (!windowState.foreignDisplayTried) {
        windowState.foreignDisplayTried = true;
        windowState.foreignDisplay = layer::x11::OpenQuietConnection();
    }
    return layer::x11::DisplayLost() ? nullptr : windowState.foreignDisplay;
}

unsigned long layer::x11::RootWindowId(void) {
    Display* display = ForeignDisplay();
    return display != nullptr ? static_cast<unsigned long>(DefaultRootWindow(display)) : 0;
}

bool layer::x11::ForeignWindowSize(unsigned long id, int* width, int* height) {
    Display* display = ForeignDisplay();
    XWindowAttributes attributes = {};
    if (display == nullptr || id == 0 ||
        XGetWindowAttributes(display, static_cast<Window>(id), &attributes) == 0) {
        return false;  // BadWindow, which RecordXError passes over for this connection
    }
    *width = attributes.width;
    *height = attributes.height;
    windowState.foreignHost = id;
    return true;
}

bool layer::x11::ForeignHostGone(void) {
    Display* display = ForeignDisplay();
    XWindowAttributes attributes = {};
    return windowState.foreignHost != 0 && display != nullptr &&
           XGetWindowAttributes(display, static_cast<Window>(windowState.foreignHost),
                                &attributes) == 0;
}

bool layer::x11::FollowForeignWindow(SDL_Window* native, int* width, int* height) {
    Display* display = nullptr;
    unsigned long id = 0;
    XWindowAttributes attributes = {};
    if (layer::x11::DisplayLost() || !layer::x11::NativeWindowIds(native, &display, &id) ||
        XGetWindowAttributes(display, id, &attributes) == 0) {
        return false;
    }
    XSelectInput(display, id, attributes.your_event_mask | StructureNotifyMask);
    // The size SDL read when it took the window may be older than the
    // selection: the window's owner may have resized it in between.
    if (XGetWindowAttributes(display, id, &attributes) == 0) {
        return false;
    }
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

void layer::x11::SetIcon(SDL_Window* native, const std::vector<unsigned long>& icon) {
    Display* display = nullptr;
    unsigned long id = 0;
    if (icon.empty() || !layer::x11::NativeWindowIds(native, &display, &id)) {
        return;
    }
    // Format 32 takes the values as longs, whatever their width.
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                    static_cast<int>(icon.size()));
    XFlush(display);
}

// Matches the PropertyNotify that appending nothing to the timestamp
// property of one window causes.
struct TimestampProbe {
    Window window;
    Atom property;
};
static Bool IsTimestampEvent(Display*, XEvent* event, XPointer argument) {
    const TimestampProbe* probe = reinterpret_cast<const TimestampProbe*>(argument);
    return event->type == PropertyNotify && event->xproperty.window == probe->window &&
           event->xproperty.atom == probe->property;
}

bool layer::x11::Activate(SDL_Window* native) {
    Display* display = nullptr;
    unsigned long id = 0;
    if (layer::x11::DisplayLost() || !layer::x11::NativeWindowIds(native, &display, &id)) {
        return false;
    }
    // The server's present time, as the time of the change it reports for a
    // property of the window (SDL's windows listen for property changes):
    // window managers refuse or log a request that carries no time at all.
    TimestampProbe probe = {id, XInternAtom(display, "WIN32_LAYER_TIMESTAMP", False)};
    XChangeProperty(display, id, probe.property, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event;
    XIfEvent(display, &event, IsTimestampEvent, reinterpret_cast<XPointer>(&probe));

    XRaiseWindow(display, id);
    XEvent request;
    std::memset(&request, 0, sizeof(request));
    request.xclient.type = ClientMessage;
    request.xclient.window = id;
    request.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1;  // from an application
    request.xclient.data.l[1] = static_cast<long>(event.xproperty.time);
    request.xclient.data.l[2] = 0;  // no window of ours is active yet
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    return true;
}

bool layer::x11::PointerPosition(int* x, int* y) {
    Display* display = layer::x11::Connection();
    if (display == nullptr) {
        return false;
    }
    Window root = 0;
    Window child = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &windowX,
                       &windowY, &buttons)) {
        return false;  // the pointer is on another screen
    }
    return true;
}
