// The X11 backend of the Win32 layer: Xlib's error and I/O error handlers,
// the watch over the native windows (DestroyNotify, errors naming them), and
// the few requests the surface needs (WM_CLASS, the icon, whether a window
// can take the focus, activation with the server's time, waiting for the
// server's answers), and the questions about foreign windows (another
// program's, which the layer draws on) on a connection of the backend's own,
// and about the desktop itself (its scale, the X core fonts it has) on a
// short one of each question's own.
// Xlib is linked directly: it is the library SDL's X11 driver loaded, with
// the one connection SDL opened.
//
// X protocol errors are recorded (and shown on standard error) instead of
// ending the process as Xlib's default handler does; the calls of the layer
// that wait for the server's answer fail when one arrives. A lost connection
// is recorded by the I/O error handler and exit handler instead of ending
// the process; a window destroyed by another client, by its DestroyNotify or
// by an error that names it as no window. Every connection SDL opens while
// its video starts is adopted the moment it exists (see XOpenDisplay), so a
// server that dies during the start-up is a failure the program reports,
// not an exit. In a child forked from the program (SDL's box), the handlers
// stay quiet and a broken connection just ends the child.
//
// To start sooner, the backend opens SDL's connection itself just before
// SDL's video starts and hands it to SDL's first XOpenDisplay; the GL driver
// is loaded for it on a thread of its own meanwhile (see LoadGlDriverOn).
#include "platform/x11_display.h"

#include "platform/posix_process.h"

#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef SDL_VIDEO_DRIVER_X11
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

// Errors Xlib reports on a window that no longer exists.
static const unsigned char xBadWindow = 3;
static const unsigned char xBadDrawable = 9;
// More errors than this are only counted, not shown.
static const int xErrorsToShow = 20;

// A native window the backend watches: the X11 side of a window record.
struct X11Window {
    SDL_Window* native;  // SDL's window
    unsigned long id;    // its X window id
    std::string title;   // the window's title, for the line that tells of its loss
    bool lost;           // another client destroyed it
    bool lossTold;       // the surface has passed the loss on as a close request
};

// Everything the backend knows of the X connection.
static struct {
    bool errorsCaught = false;  // Xlib's error handlers are ours
    pid_t programProcess = 0;   // the program's process id, when the handlers became ours
    bool adopting = false;      // SDL's video is starting: the connections opened are adopted
    sigjmp_buf openReturn;              // where a connection lost while opening resumes
    bool windowsWatched = false;        // the connection of the watched windows is known
    Display* display = nullptr;         // SDL's X11 connection, from the start of its video
    bool glxAsked = false;              // whether the server offers GLX has been asked
    int glxFirstError = -1;             // GLX's first error code on it, -1 without GLX
    std::atomic<bool> displayLost{false};        // the connection broke
    std::atomic<unsigned long> errorCount{0};    // X protocol errors since the start
    int errorsShown = 0;                // of them written to standard error
    bool windowLostBefore = false;      // another client destroyed one of the windows
    std::vector<X11Window> windows;     // the watched native windows, oldest first
    Display* foreignDisplay = nullptr;  // the backend's own connection, for foreign windows
    bool foreignDisplayTried = false;   // it has been opened, or could not be
    Display* handedOver = nullptr;      // opened before SDL's video, for SDL's first opening
    bool driverLoadStarted = false;     // the GL driver's load on it runs, or ran until joined
    pthread_t driverLoad;               // its thread
    bool watchStarted = false;          // the watch over the connection meanwhile runs
    pthread_t watch;                    // its thread
    int watchWake = -1;                 // an eventfd that wakes it when the load is over
    std::atomic<bool> loadOver{false};  // the load is over (or never began): the watch ends
} x11State;

// An adopted connection is being opened on this thread (see XOpenDisplay).
static thread_local volatile sig_atomic_t openingHere = 0;

// The watched window behind a native window, or NULL.
static X11Window* FindWatched(SDL_Window* native) {
    for (X11Window& watched : x11State.windows) {
        if (native != nullptr && watched.native == native) {
            return &watched;
        }
    }
    return nullptr;
}

// The watched window of this X id, or NULL.
static X11Window* FindWatchedId(unsigned long id) {
    for (X11Window& watched : x11State.windows) {
        if (id != 0 && watched.id == id) {
            return &watched;
        }
    }
    return nullptr;
}

// The X display and window behind a native window, or false when it is not
// an X11 window.
bool layer::x11::NativeWindowIds(SDL_Window* native, Display** display, unsigned long* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (native == nullptr || !SDL_GetWindowWMInfo(native, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    *display = info.info.x11.display;
    *window = info.info.x11.window;
    return true;
}

// Marks a watched window that another X client destroyed: the surface asks
// it to close and stops drawing to it.
static void NoteWindowLost(X11Window* watched) {
    if (watched->lost) {
        return;
    }
    watched->lost = true;
    x11State.windowLostBefore = true;
    std::fprintf(stderr, "The window \"%s\" was destroyed by another program; closing.\n",
                 watched->title.c_str());
    std::fflush(stderr);
}

// Xlib's error handler: counts and shows the error; returning lets the
// program go on (Xlib's default handler would end the process). An error
// saying that one of the program's own windows is no window is how its
// destruction by another client often shows first.
static int RecordXError(Display* display, XErrorEvent* error) {
    if (getpid() != x11State.programProcess) {
        return 0;  // a box's child: its errors are SDL's concern
    }
    if (display == x11State.foreignDisplay) {
        return 0;  // a foreign window asked about is gone: the query says so
    }
    ++x11State.errorCount;
    // GLX's own: GLXBadDrawable, GLXBadCurrentDrawable and GLXBadWindow.
    const int glxError =
        x11State.glxFirstError >= 0 ? error->error_code - x11State.glxFirstError : -1;
    const bool noSuchWindow = error->error_code == xBadWindow ||
                              error->error_code == xBadDrawable || glxError == 2 ||
                              glxError == 11 || glxError == 12;
    if (noSuchWindow) {
        X11Window* watched = FindWatchedId(error->resourceid);
        if (watched != nullptr) {
            NoteWindowLost(watched);
            return 0;
        }
        if (x11State.windowLostBefore) {
            // The echo of a loss already told: SDL and GL go on asking
            // after the window for a moment, under ids of their own too.
            return 0;
        }
    }
    if (x11State.errorsShown >= xErrorsToShow) {
        return 0;
    }
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text));
    std::fprintf(stderr, "X error: %s (request %u.%u on 0x%lx)\n", text,
                 static_cast<unsigned>(error->request_code),
                 static_cast<unsigned>(error->minor_code), error->resourceid);
    if (++x11State.errorsShown == xErrorsToShow) {
        std::fprintf(stderr, "X error: further errors are not shown\n");
    }
    std::fflush(stderr);
    return 0;
}

// Records the loss of the connection, with its line on standard error (once).
static void NoteDisplayLoss(Display* display) {
    if (!x11State.displayLost.exchange(true)) {
        std::fprintf(stderr, "The connection to the X display %s was lost; closing.\n",
                     DisplayString(display));
        std::fflush(stderr);
        layer::posix::GiveLostDisplayItsGrace();
    }
}

// Xlib's I/O error handler, called when a connection breaks. In a box's
// child (SDL forks one for its box) the child just ends: its box is gone,
// and the program's messages and exit handlers are not its to run.
static int RecordDisplayLoss(Display* display) {
    if (getpid() != x11State.programProcess) {
        _exit(255);  // what SDL takes for a box that could not be shown
    }
    NoteDisplayLoss(display);
    if (openingHere) {
        openingHere = 0;
        siglongjmp(x11State.openReturn, 1);  // see XOpenDisplay below
    }
    return 0;
}

// Called by Xlib after the I/O error handler; Xlib's own would end the
// process. Returning leaves the connection marked broken: further requests
// on it do nothing.
static void ContinueAfterDisplayLoss(Display*, void*) {}

// Waits for the server to answer every request made so far, while the
// connection lives.
static void SyncWithServer(void) {
    if (x11State.display != nullptr && !x11State.displayLost) {
        XSync(x11State.display, False);
    }
}

// Asks once whether the server offers GLX on SDL's connection, and GLX's
// first error code (for the errors that name no window: see RecordXError).
static void AskForGlx(void) {
    Display* display = x11State.display;
    if (x11State.glxAsked || display == nullptr || x11State.displayLost) {
        return;
    }
    x11State.glxAsked = true;
    int major = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (XQueryExtension(display, "GLX", &major, &firstEvent, &firstError)) {
        x11State.glxFirstError = firstError;
    }
}

// Loads the GL driver for one connection: the first GLX request on it makes
// GL's dispatch library load Mesa's GLX and DRI driver (LLVM with it) and set
// the driver up for the connection's screens, about half of the time to the
// first frame. It runs on a thread of its own on the connection SDL's video
// is then handed, while SDL's video starts on it, so the two overlap; the
// GLX backend's windows and contexts later find it ready for that
// connection. (The driver's set-up is per connection: on a connection of
// its own, they would pay most of it again.)
static void LoadGlDriverOn(void* connection) {
    Display* display = static_cast<Display*>(connection);
    int rgba[] = {GLX_RGBA, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), rgba);
    if (visual != nullptr) {
        XFree(visual);
    }
}

// Wakes the watch over the connection (see WatchConnection).
static void WakeWatch(void) {
    const uint64_t wake = 1;
    if (write(x11State.watchWake, &wake, sizeof(wake)) < 0) {
        // cannot fail on a fresh eventfd; the watch still ends at its next look
    }
}

// The thread of LoadGlDriverOn, guarded like every call into the driver: a
// server that dies meanwhile abandons the load. Once the load is over the
// watch ends, as only the thread that waits for the load can still be
// waiting on the server: it goes at once, beside this thread's own end,
// rather than after it.
static void* LoadGlDriver(void* connection) {
    layer::posix::CallGuarded(LoadGlDriverOn, connection, layer::x11::ConnectionBroken);
    x11State.loadOver = true;
    if (x11State.watchStarted) {
        WakeWatch();
    }
    return nullptr;
}

// Watches the connection while the driver loads, until WaitForGlDriver: a
// server that dies now can leave both threads waiting for ever on replies to
// requests sent on the one connection, neither learning that it broke. The
// socket's hang-up shows here; the loss is recorded and told, and its close
// has the grace of every lost display's (posix::GiveLostDisplayItsGrace).
// The driver's thread wakes it through x11State.watchWake the moment the
// load is over: its end is on the way to the first frame.
static void* WatchConnection(void* connection) {
    Display* display = static_cast<Display*>(connection);
    struct pollfd watched[2] = {{ConnectionNumber(display), POLLRDHUP, 0},
                                {x11State.watchWake, POLLIN, 0}};
    while (!x11State.loadOver && !x11State.displayLost) {
        watched[0].revents = 0;
        if (poll(watched, 2, 100) > 0 &&
            (watched[0].revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0) {
            NoteDisplayLoss(display);
        }
    }
    uint64_t wakes = 0;
    if (read(x11State.watchWake, &wakes, sizeof(wakes)) < 0) {
        // nothing to take (EAGAIN): the watch ended on the display's loss
    }
    return nullptr;
}

// Takes a connection SDL opened over: its loss no longer ends the process.
// The first is SDL's own, which its windows use.
static void AdoptConnection(Display* display) {
    XSetIOErrorExitHandler(display, ContinueAfterDisplayLoss, nullptr);
    if (x11State.display == nullptr) {
        x11State.display = display;
    }
}

// Xlib's XOpenDisplay, as every library of the process calls it: while SDL's
// video starts, each connection it opens is adopted the moment it exists.
// Xlib reads a connection's exit handler before it calls the I/O error
// handler, and SDL offers no hook between opening its connections and its
// first requests on them, so a server that dies in that moment would
// otherwise end the process with Xlib's exit status 1. A server that dies
// while XOpenDisplay itself still talks to it makes the opening fail: the
// I/O error handler returns to here instead of to Xlib, which would exit.
extern "C" Display* XOpenDisplay(const char* name) {
    using Opener = Display* (*)(const char*);
    static const Opener open = reinterpret_cast<Opener>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    if (open == nullptr) {
        return nullptr;
    }
    if (!x11State.adopting || getpid() != x11State.programProcess) {
        return open(name);
    }
    const char* named = std::getenv("DISPLAY");
    if (x11State.handedOver != nullptr &&
        (name == nullptr || (named != nullptr && std::strcmp(name, named) == 0))) {
        Display* display = x11State.handedOver;  // adopted when it was opened
        x11State.handedOver = nullptr;
        return display;
    }
    Display* volatile display = nullptr;
    if (sigsetjmp(x11State.openReturn, 0) == 0) {
        openingHere = 1;
        display = open(name);
    }
    openingHere = 0;
    if (display != nullptr) {
        AdoptConnection(display);
    }
    return display;
}

// Xlib's XOpenIM, as every library of the process calls it: there is no
// input method. The program takes keys as they are pressed and
// TranslateMessage makes their characters, so SDL's X11 video opens none
// (whose start would read the locale's compose table, thousands of lines in
// a UTF-8 locale) and its windows make no input context (two round trips
// each, on the way to the first frame). The arguments are Xlib's own.
extern "C" XIM XOpenIM(Display*, struct _XrmHashBucketRec*, char*, char*) {
    return nullptr;
}

// Xlib's XCloseDisplay, as every library of the process calls it: SDL's own
// connection (which SDL closes when its video fails to start, or at the end)
// waits for the GL driver's load on it to end first.
extern "C" int XCloseDisplay(Display* display) {
    using Closer = int (*)(Display*);
    static const Closer close = reinterpret_cast<Closer>(dlsym(RTLD_NEXT, "XCloseDisplay"));
    if (display != nullptr && display == x11State.display) {
        layer::x11::WaitForGlDriver();
        x11State.display = nullptr;
    }
    return close != nullptr ? close(display) : 0;
}

void layer::x11::AdoptConnections(bool adopting) {
    x11State.adopting = adopting;
}

void layer::x11::OpenConnectionEarly(void) {
    if (x11State.display != nullptr || !x11State.adopting) {
        return;  // SDL's connection exists already, or would not be adopted
    }
    x11State.handedOver = XOpenDisplay(nullptr);  // adopted: the first, SDL's to be
}

void layer::x11::LoadGlDriverEarly(void) {
    Display* display = x11State.handedOver;
    if (display == nullptr || x11State.driverLoadStarted || x11State.displayLost) {
        return;
    }
    x11State.loadOver = false;
    if (x11State.watchWake < 0) {
        x11State.watchWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    // The watch starts first, so that it is known to run when the load ends.
    x11State.watchStarted = x11State.watchWake >= 0 &&
                            pthread_create(&x11State.watch, nullptr, WatchConnection, display) == 0;
    x11State.driverLoadStarted =
        pthread_create(&x11State.driverLoad, nullptr, LoadGlDriver, display) == 0;
    if (!x11State.driverLoadStarted && x11State.watchStarted) {
        x11State.loadOver = true;
        WakeWatch();
        pthread_join(x11State.watch, nullptr);
        x11State.watchStarted = false;
    }
}

// The atoms SDL's X11 video interns one by one as it starts (its window
// manager hints, drag and drop, the clipboard, the keyboard layout, the
// monitors' EDID), those of each window it makes, and the backend's own.
// All are atoms SDL makes when they do not exist yet (the ones it only looks
// up, such as _MOTIF_WM_HINTS, are left out: asking here would make them);
// names SDL does not ask for cost nothing but their place in the request.
// clang-format off
static const char* const atomsAhead[] = {
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_NAME", "WM_LOCALE_NAME",
    "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FOCUSED",
    "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_NAME", "_NET_WM_ICON_NAME",
    "_NET_WM_ICON", "_NET_WM_PING", "_NET_WM_WINDOW_OPACITY", "_NET_WM_USER_TIME",
    "_NET_ACTIVE_WINDOW", "_NET_FRAME_EXTENTS", "_SDL_WAKEUP", "UTF8_STRING", "PRIMARY",
    "XdndEnter", "XdndPosition", "XdndStatus", "XdndTypeList", "XdndActionCopy", "XdndDrop",
    "XdndFinished", "XdndSelection", "XKLAVIER_STATE", "_NET_SUPPORTING_WM_CHECK", "EDID",
    "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "STRING", "XdndAware",
    "WIN32_LAYER_TIMESTAMP"};
// clang-format on

void layer::x11::InternAtomsAhead(void) {
    Display* display = x11State.handedOver;
    if (display == nullptr || x11State.displayLost) {
        return;
    }
    std::vector<char*> names;
    for (const char* name : atomsAhead) {
        names.push_back(const_cast<char*>(name));  // Xlib does not change them
    }
    std::vector<Atom> atoms(names.size());
    XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data());
}

void layer::x11::WaitForGlDriver(void) {
    if (x11State.driverLoadStarted) {
        AskForGlx();  // asked while the load runs, instead of with the first window
        x11State.driverLoadStarted = false;
        pthread_join(x11State.driverLoad, nullptr);  // whose end woke the watch
    }
    x11State.loadOver = true;
    if (x11State.watchStarted) {
        x11State.watchStarted = false;
        pthread_join(x11State.watch, nullptr);
    }
    Display* unused = x11State.handedOver;
    if (unused != nullptr) {  // SDL did not ask for it
        x11State.handedOver = nullptr;
        if (x11State.display == unused) {
            x11State.display = nullptr;
        }
        XCloseDisplay(unused);
    }
}

bool layer::x11::ConnectionBroken(void) {
    if (x11State.displayLost) {
        return true;
    }
    if (x11State.display == nullptr) {
        return false;
    }
    struct pollfd connection = {ConnectionNumber(x11State.display), POLLRDHUP, 0};
    return poll(&connection, 1, 0) == 1 &&
           (connection.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

void layer::x11::NoteConnectionBroken(void) {
    if (x11State.display != nullptr) {
        NoteDisplayLoss(x11State.display);
    }
}

bool layer::x11::DisplayAnswers(void) {
    SyncWithServer();  // a broken connection shows here
    return !x11State.displayLost;
}

void layer::x11::CatchErrors(void) {
    // Before SDL starts: SDL's own handler passes every error on to the one
    // it found (which would otherwise be Xlib's, ending the process), puts
    // that one back after each of its own error traps and when it shuts
    // down, so this one stays for the whole run, the last requests that
    // SDL_Quit sends included.
    if (!x11State.errorsCaught) {
        x11State.errorsCaught = true;
        x11State.programProcess = getpid();
        XSetErrorHandler(RecordXError);
        XSetIOErrorHandler(RecordDisplayLoss);
    }
}

bool layer::x11::GlxOffered(void) {
    AskForGlx();
    return x11State.glxFirstError >= 0;
}

void layer::x11::WatchWindow(SDL_Window* native, const char* title) {
    Display* display = nullptr;
    Window id = 0;
    if (!layer::x11::NativeWindowIds(native, &display, &id)) {
        return;
    }
    x11State.windows.push_back(
        X11Window{native, static_cast<unsigned long>(id), title, false, false});
    if (!x11State.windowsWatched) {
        x11State.windowsWatched = true;
        x11State.display = display;
        XSetIOErrorExitHandler(display, ContinueAfterDisplayLoss, nullptr);
        AskForGlx();
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // for DestroyNotify
    }
}

void layer::x11::ForgetWindow(SDL_Window* native) {
    std::vector<X11Window>& windows = x11State.windows;
    windows.erase(
        std::remove_if(windows.begin(), windows.end(),
                       [native](const X11Window& watched) { return watched.native == native; }),
        windows.end());
}

bool layer::x11::WindowLost(SDL_Window* native) {
    const X11Window* watched = FindWatched(native);
    return watched != nullptr && watched->lost;
}

bool layer::x11::LossUntold(SDL_Window* native) {
    const X11Window* watched = FindWatched(native);
    return watched != nullptr && watched->lost && !watched->lossTold;
}

void layer::x11::NoteLossTold(SDL_Window* native) {
    X11Window* watched = FindWatched(native);
    if (watched != nullptr) {
        watched->lossTold = true;
    }
}

unsigned long layer::x11::ErrorMark(void) {
    SyncWithServer();  // errors of requests made before are not the coming call's
    return x11State.errorCount;
}

bool layer::x11::ErrorsSince(unsigned long mark) {
    SyncWithServer();
    return x11State.errorCount != mark;
}

bool layer::x11::DisplayLost(void) {
    return x11State.displayLost;
}

Display* layer::x11::Connection(void) {
    return x11State.displayLost ? nullptr : x11State.display;
}

SDL_Window* layer::x11::WatchedWindowOfId(unsigned long id) {
    X11Window* watched = FindWatchedId(id);
    return watched != nullptr ? watched->native : nullptr;
}

void layer::x11::NoteEvent(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& event = message.msg.x11.event;
    if (event.type == DestroyNotify) {
        X11Window* watched = FindWatchedId(event.xdestroywindow.window);
        if (watched != nullptr) {
            NoteWindowLost(watched);
        }
    }
}

void layer::x11::SetClassName(SDL_Window* native, const char* className) {
    Display* display = nullptr;
    Window id = 0;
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
    Window id = 0;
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
    if (!x11State.foreignDisplayTried) {
        x11State.foreignDisplayTried = true;
        layer::x11::CatchErrors();
        x11State.foreignDisplay = XOpenDisplay(nullptr);
        if (x11State.foreignDisplay != nullptr) {
            XSetIOErrorExitHandler(x11State.foreignDisplay, ContinueAfterDisplayLoss, nullptr);
        }
    }
    return x11State.displayLost ? nullptr : x11State.foreignDisplay;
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
    return true;
}

void layer::x11::FollowForeignWindow(SDL_Window* native) {
    Display* display = nullptr;
    Window id = 0;
    XWindowAttributes attributes = {};
    if (x11State.displayLost || !layer::x11::NativeWindowIds(native, &display, &id) ||
        XGetWindowAttributes(display, id, &attributes) == 0) {
        return;
    }
    XSelectInput(display, id, attributes.your_event_mask | StructureNotifyMask);
}

void layer::x11::SetIcon(SDL_Window* native, const std::vector<unsigned long>& icon) {
    Display* display = nullptr;
    Window id = 0;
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
    Window id = 0;
    if (x11State.displayLost || !layer::x11::NativeWindowIds(native, &display, &id)) {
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

// The value of Xft.dpi in a resource database's text ("Xft.dpi:\t192"), or 0.
static double XftDpiOf(const char* resources) {
    const char* const name = "Xft.dpi:";
    for (const char* line = resources; line != nullptr && *line != '\0';) {
        if (std::strncmp(line, name, std::strlen(name)) == 0) {
            return std::atof(line + std::strlen(name));
        }
        line = std::strchr(line, '\n');
        line = line != nullptr ? line + 1 : nullptr;
    }
    return 0;
}

// A connection's Xft.dpi over 96, as its server's resources were when it
// opened; 0 when they do not say.
static double XftScaleOf(Display* display) {
    const double dpi = XftDpiOf(XResourceManagerString(display));
    return dpi > 0 ? dpi / 96.0 : 0;
}

double layer::x11::XftScale(void) {
    // SDL's connection, once there is one: it opened moments ago.
    if (x11State.display != nullptr && !x11State.displayLost) {
        return XftScaleOf(x11State.display);
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    const double scale = XftScaleOf(display);
    XCloseDisplay(display);
    return scale;
}

std::string layer::x11::FontOfPixelSize(int pixels) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return "";
    }
    // The installed regular Latin-1 fonts, by their pixel size (the seventh
    // field of the name): the largest not above the size asked for, else
    // the smallest above it.
    int count = 0;
    char** names = XListFonts(display, "-*-*-medium-r-normal--*-*-*-*-*-*-iso8859-1", 4000, &count);
    std::string best;
    int bestSize = 0;
    for (int i = 0; i < count; ++i) {
        const char* field = names[i];
        for (int dashes = 0; dashes < 7 && field != nullptr; ++dashes) {
            field = std::strchr(field + 1, '-');
        }
        const int size = field != nullptr ? std::atoi(field + 1) : 0;
        if (size <= 0) {
            continue;  // a scalable font's name: no size of its own
        }
        const bool better =
            best.empty() || (size <= pixels ? (bestSize > pixels || size > bestSize)
                                            : (bestSize > pixels && size < bestSize));
        if (better) {
            best = names[i];
            bestSize = size;
        }
    }
    if (names != nullptr) {
        XFreeFontNames(names);
    }
    XCloseDisplay(display);
    return best;
}

#else  // an SDL without its X11 driver: there is never an X11 window

void layer::x11::AdoptConnections(bool) {}
void layer::x11::OpenConnectionEarly(void) {}
void layer::x11::LoadGlDriverEarly(void) {}
void layer::x11::InternAtomsAhead(void) {}
void layer::x11::WaitForGlDriver(void) {}
bool layer::x11::ConnectionBroken(void) {
    return false;
}
void layer::x11::NoteConnectionBroken(void) {}
bool layer::x11::DisplayAnswers(void) {
    return true;
}
void layer::x11::CatchErrors(void) {}
bool layer::x11::GlxOffered(void) {
    return false;
}
void layer::x11::WatchWindow(SDL_Window*, const char*) {}
void layer::x11::ForgetWindow(SDL_Window*) {}
bool layer::x11::WindowLost(SDL_Window*) {
    return false;
}
bool layer::x11::LossUntold(SDL_Window*) {
    return false;
}
void layer::x11::NoteLossTold(SDL_Window*) {}
unsigned long layer::x11::ErrorMark(void) {
    return 0;
}
bool layer::x11::ErrorsSince(unsigned long) {
    return false;
}
bool layer::x11::DisplayLost(void) {
    return false;
}
_XDisplay* layer::x11::Connection(void) {
    return nullptr;
}
bool layer::x11::NativeWindowIds(SDL_Window*, _XDisplay**, unsigned long*) {
    return false;
}
SDL_Window* layer::x11::WatchedWindowOfId(unsigned long) {
    return nullptr;
}
void layer::x11::NoteEvent(const SDL_SysWMmsg&) {}
void layer::x11::SetClassName(SDL_Window*, const char*) {}
bool layer::x11::CanTakeFocusNow(SDL_Window*) {
    return true;
}
unsigned long layer::x11::RootWindowId(void) {
    return 0;
}
bool layer::x11::ForeignWindowSize(unsigned long, int*, int*) {
    return false;
}
void layer::x11::FollowForeignWindow(SDL_Window*) {}
void layer::x11::SetIcon(SDL_Window*, const std::vector<unsigned long>&) {}
bool layer::x11::Activate(SDL_Window*) {
    return false;
}
double layer::x11::XftScale(void) {
    return 0;
}
std::string layer::x11::FontOfPixelSize(int) {
    return "";
}

#endif  // SDL_VIDEO_DRIVER_X11
