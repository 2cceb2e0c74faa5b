// The X11 backend's connection: Xlib's error and I/O error handlers, the
// connections SDL opens adopted as they open, Xlib's functions the program
// puts in front of Xlib's own (see x11_connection.h), the connection opened
// before SDL's video and the GL driver's thread on it, its loss, error
// marks, and the desktop's Xft.dpi and X core fonts. Xlib is linked
// directly: it is the library SDL's X11 driver uses, with the one
// connection SDL opened.
//
// X protocol errors are recorded (and shown on standard error) instead of
// ending the process as Xlib's default handler does; the calls of the layer
// that wait for the server's answer fail when one arrives. A lost connection
// is recorded by the I/O error handler and exit handler instead of ending
// the process. Every connection SDL opens while its video starts is adopted
// the moment it exists (see XOpenDisplay), so a server that dies during the
// start-up is a failure the program reports, not an exit. In a child forked
// from the program (SDL's box), the handlers stay quiet and a broken
// connection just ends the child.
#include "platform/x11_connection.h"

#include "platform/posix_process.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Errors Xlib reports on a window that no longer exists.
static const unsigned char xBadWindow = 3;
static const unsigned char xBadDrawable = 9;
// More errors than this are only counted, not shown.
static const int xErrorsToShow = 20;

// Everything the backend knows of the X connection.
static struct {
    bool errorsCaught = false;  // Xlib's error handlers are ours
    pid_t programProcess = 0;   // the program's process id, when the handlers became ours
    bool adopting = false;      // SDL's video is starting: the connections opened are adopted
    sigjmp_buf openReturn;              // where a connection lost while opening resumes
    bool windowsSeen = false;           // the connection of SDL's windows is known
    Display* display = nullptr;         // SDL's X11 connection, from the start of its video
    bool glxAsked = false;              // whether the server offers GLX has been asked
    int glxFirstError = -1;             // GLX's first error code on it, -1 without GLX
    std::atomic<bool> displayLost{false};        // the connection broke
    std::atomic<unsigned long> errorCount{0};    // X protocol errors since the start
    int errorsShown = 0;                // of them written to standard error
    bool (*windowGone)(unsigned long) = nullptr;  // told of errors that name no window
    Display* quietDisplay = nullptr;    // a connection whose errors are its caller's own
    Display* handedOver = nullptr;      // opened before SDL's video, for SDL's first opening
    void (*load)(Display*) = nullptr;   // what the driver's thread runs on it
    bool driverLoadStarted = false;     // the driver's thread runs, or ran until joined
    pthread_t driverLoad;               // that thread
    bool watchStarted = false;          // the watch over the connection meanwhile runs
    pthread_t watch;                    // its thread
    int watchWake = -1;                 // an eventfd that wakes it when the load is over
    std::atomic<bool> loadOver{false};  // the load is over (or never began): the watch ends
} x11State;

// An adopted connection is being opened on this thread (see XOpenDisplay).
static thread_local volatile sig_atomic_t openingHere = 0;
// A native window is being shown on this thread (see XIfEvent).
static thread_local bool showingHere = false;

// Xlib's error handler: counts and shows the error; returning lets the
// program go on (Xlib's default handler would end the process). An error
// saying that one of the program's own windows is no window is how its
// destruction by another client often shows first: the window watch is
// told of it (see OnNoSuchWindow).
static int RecordXError(Display* display, XErrorEvent* error) {
    if (getpid() != x11State.programProcess) {
        return 0;  // a box's child: its errors are SDL's concern
    }
    if (display == x11State.quietDisplay) {
        return 0;  // its caller's question says so
    }
    ++x11State.errorCount;
    // GLX's own: GLXBadDrawable, GLXBadCurrentDrawable and GLXBadWindow.
    const int glxError =
        x11State.glxFirstError >= 0 ? error->error_code - x11State.glxFirstError : -1;
    const bool noSuchWindow = error->error_code == xBadWindow ||
                              error->error_code == xBadDrawable || glxError == 2 ||
                              glxError == 11 || glxError == 12;
    if (noSuchWindow && x11State.windowGone != nullptr &&
        x11State.windowGone(error->resourceid)) {
        return 0;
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

// Wakes the watch over the connection (see WatchConnection).
static void WakeWatch(void) {
    const uint64_t wake = 1;
    if (write(x11State.watchWake, &wake, sizeof(wake)) < 0) {
        // cannot fail on a fresh eventfd; the watch still ends at its next look
    }
}

// Runs the load of StartDriverThread on its connection.
static void RunLoad(void* connection) {
    x11State.load(static_cast<Display*>(connection));
}

// The driver's thread, guarded like every call into the driver: a server
// that dies meanwhile abandons the load. Once the load is over the
// watch ends, as only the thread that waits for the load can still be
// waiting on the server: it goes at once, beside this thread's own end,
// rather than after it.
static void* DriverThread(void* connection) {
    layer::posix::CallGuarded(RunLoad, connection, layer::x11::ConnectionBroken);
    x11State.loadOver = true;
    if (x11State.watchStarted) {
        WakeWatch();
    }
    return nullptr;
}

// Watches the connection while the driver loads, until WaitForDriverThread: a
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

// Xlib's XGetAtomName, as every library of the process calls it: an atom
// the server does not know (BadAtom, which the error handler records and
// lets pass) has the empty name instead of none. Any client can send the
// program's windows a message naming such atoms (a drag's types), and SDL
// compares the name it gets without looking for NULL. The name is Xlib's
// kind of memory: the caller frees it with XFree.
extern "C" char* XGetAtomName(Display* display, Atom atom) {
    using Namer = char* (*)(Display*, Atom);
    static const Namer name = reinterpret_cast<Namer>(dlsym(RTLD_NEXT, "XGetAtomName"));
    char* known = name != nullptr ? name(display, atom) : nullptr;
    if (known != nullptr) {
        return known;
    }
    return static_cast<char*>(std::calloc(1, 1));
}

// Xlib's XIfEvent, as every library of the process calls it. While a
// native window is shown (see TakeMapWithoutWaiting), the event SDL waits
// for is the window's MapNotify, which only the window manager's consent brings: it is
// taken when it is there already, and otherwise not waited for (the event
// given back is empty; SDL does not read it).
extern "C" int XIfEvent(Display* display, XEvent* event,
                        Bool (*predicate)(Display*, XEvent*, XPointer), XPointer argument) {
    using Waiter = int (*)(Display*, XEvent*, Bool (*)(Display*, XEvent*, XPointer), XPointer);
    static const Waiter wait = reinterpret_cast<Waiter>(dlsym(RTLD_NEXT, "XIfEvent"));
    if (showingHere) {
        if (!XCheckIfEvent(display, event, predicate, argument)) {
            std::memset(event, 0, sizeof(*event));
        }
        return 0;
    }
    return wait != nullptr ? wait(display, event, predicate, argument) : 0;
}

// Xlib's XCloseDisplay, as every library of the process calls it: SDL's own
// connection (which SDL closes when its video fails to start, or at the end)
// waits for the GL driver's load on it to end first.
extern "C" int XCloseDisplay(Display* display) {
    using Closer = int (*)(Display*);
    static const Closer close = reinterpret_cast<Closer>(dlsym(RTLD_NEXT, "XCloseDisplay"));
    if (display != nullptr && display == x11State.display) {
        layer::x11::WaitForDriverThread();
        x11State.display = nullptr;
    }
    return close != nullptr ? close(display) : 0;
}

void layer::x11::AdoptConnections(bool adopting) {
    x11State.adopting = adopting;
}

Display* layer::x11::OpenConnectionEarly(void) {
    if (x11State.display != nullptr || !x11State.adopting) {
        return nullptr;  // SDL's connection exists already, or would not be adopted
    }
    x11State.handedOver = XOpenDisplay(nullptr);  // adopted: the first, SDL's to be
    return x11State.handedOver;
}

void layer::x11::StartDriverThread(void (*load)(Display*)) {
    Display* display = x11State.handedOver;
    if (display == nullptr || x11State.driverLoadStarted || x11State.displayLost) {
        return;
    }
    x11State.load = load;
    x11State.loadOver = false;
    if (x11State.watchWake < 0) {
        x11State.watchWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    // The watch starts first, so that it is known to run when the load ends.
    x11State.watchStarted = x11State.watchWake >= 0 &&
                            pthread_create(&x11State.watch, nullptr, WatchConnection, display) == 0;
    x11State.driverLoadStarted =
        pthread_create(&x11State.driverLoad, nullptr, DriverThread, display) == 0;
    if (!x11State.driverLoadStarted && x11State.watchStarted) {
        x11State.loadOver = true;
        WakeWatch();
        pthread_join(x11State.watch, nullptr);
        x11State.watchStarted = false;
    }
}

void layer::x11::WaitForDriverThread(void) {
    if (x11State.driverLoadStarted) {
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

void layer::x11::InitThreads(void) {
    static const bool threads = XInitThreads() != 0;
    (void)threads;
}

void layer::x11::UseConnectionOfWindows(Display* display) {
    if (!x11State.windowsSeen) {
        x11State.windowsSeen = true;
        x11State.display = display;
        XSetIOErrorExitHandler(display, ContinueAfterDisplayLoss, nullptr);
        AskForGlx();
    }
}

void layer::x11::TakeMapWithoutWaiting(bool showing) {
    showingHere = showing;
}

void layer::x11::OnNoSuchWindow(bool (*windowGone)(unsigned long id)) {
    x11State.windowGone = windowGone;
}

Display* layer::x11::OpenQuietConnection(void) {
    layer::x11::InitThreads();
    layer::x11::CatchErrors();
    Display* display = XOpenDisplay(nullptr);
    if (display != nullptr) {
        XSetIOErrorExitHandler(display, ContinueAfterDisplayLoss, nullptr);
        x11State.quietDisplay = display;
    }
    return display;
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
    layer::x11::InitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    const double scale = XftScaleOf(display);
    XCloseDisplay(display);
    return scale;
}

std::string layer::x11::FontOfPixelSize(int pixels) {
    layer::x11::InitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return "";
    }
    int count = 0;
    char** names = XListFonts(display, "-*-*-medium-r-normal--*-*-*-*-*-*-iso8859-1", 4000, &count);
    std::vector<std::string> installed;
    for (int i = 0; i < count; ++i) {
        installed.emplace_back(names[i]);
    }
    if (names != nullptr) {
        XFreeFontNames(names);
    }
    XCloseDisplay(display);
    return layer::x11::FontNearestPixelSize(installed, pixels);
}

// The pixel size of an X core font's name: the number after its seventh
// dash ("-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1" is 13
// pixels, 120 tenths of a point); 0 for a scalable font's name (whose sizes
// are 0) or a name with fewer fields.
static int PixelSizeOfFontName(const std::string& name) {
    size_t field = 0;
    for (int dashes = 0; dashes < 7; ++dashes) {
        field = name.find('-', field);
        if (field == std::string::npos) {
            return 0;
        }
        ++field;
    }
    return std::atoi(name.c_str() + field);
}

std::string layer::x11::FontNearestPixelSize(const std::vector<std::string>& names, int pixels) {
    // The largest not above the size asked for, else the smallest above it.
    std::string best;
    int bestSize = 0;
    for (const std::string& name : names) {
        const int size = PixelSizeOfFontName(name);
        if (size <= 0) {
            continue;  // a scalable font's name: no size of its own
        }
        const bool better =
            best.empty() || (size <= pixels ? (bestSize > pixels || size > bestSize)
                                            : (bestSize > pixels && size < bestSize));
        if (better) {
            best = name;
            bestSize = size;
        }
    }
    return best;
}
