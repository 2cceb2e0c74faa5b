// Endings that come from outside the program, turned into the close request
// a Windows program knows: WM_CLOSE posted to its windows, which its window
// procedure answers (the watch with PostQuitMessage), so that the frame loop
// ends and the program tears down and exits as it does on any close.
//
//   - SIGTERM, SIGINT and SIGHUP. The handler only raises a flag (and ends a
//     message box's child process, which would otherwise stay on screen);
//     PeekMessageA turns the flag into WM_CLOSE.
//   - A window destroyed from outside (by another X client): its
//     DestroyNotify, or an error that names it as no window, asks that
//     window to close.
//   - A lost X connection: Xlib's I/O error handler and exit handler record it
//     instead of ending the process; every window is asked to close and the
//     layer stops talking to the display.
//
// X protocol errors are recorded (and shown on standard error) instead of
// ending the process as Xlib's default handler does; the calls of the layer
// that wait for the server's answer fail when one arrives.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "platform/layer_internal.h"

// Errors Xlib reports on a window that no longer exists.
static const unsigned char xBadWindow = 3;
static const unsigned char xBadDrawable = 9;

static volatile sig_atomic_t terminationSignal = 0;  // signal number caught, 0 for none
static bool signalsCaught = false;                   // the handlers are installed
static Display* xDisplay = nullptr;                  // SDL's X11 connection, once a window has one
static int glxFirstError = -1;                       // GLX's first error code on it, -1 without GLX
static bool displayLost = false;                     // the X connection broke
static bool displayLossTold = false;                 // the windows have been asked to close for it
static unsigned long xErrorCount = 0;                // X protocol errors since the start
static int xErrorsShown = 0;                         // of them written to standard error
static const int xErrorsToShow = 20;                 // more are only counted

static bool windowLostBefore = false;  // another client destroyed one of the windows

// Asynchronous-signal-safe: remembers the request and ends a message box's
// child process, so that the box's caller goes on and the request is seen.
static void OnTerminationSignal(int signalNumber) {
    terminationSignal = signalNumber;
    layer::EndMessageBoxes();
}

void layer::CatchTerminationSignals(void) {
    if (signalsCaught) {
        return;
    }
    signalsCaught = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signalNumber, &action, nullptr);
    }
}

// Marks a window whose native window another X client destroyed: it is
// asked to close by the next PostCloseRequests, and the layer stops drawing
// to it.
static void NoteWindowLost(PlatformWindow* record) {
    if (record->nativeLost) {
        return;
    }
    record->nativeLost = true;
    windowLostBefore = true;
    std::fprintf(stderr, "The window \"%s\" was destroyed by another program; closing.\n",
                 record->title.c_str());
    std::fflush(stderr);
}

// The live window whose native window has this X id, or NULL.
static PlatformWindow* FindWindowOfNativeId(unsigned long nativeId) {
    for (PlatformWindow* record : layer::windows) {
        if (nativeId != 0 && record->nativeId == nativeId) {
            return record;
        }
    }
    return nullptr;
}

// Xlib's error handler: counts and shows the error; returning lets the
// program go on (Xlib's default handler would end the process). An error
// saying that one of the program's own windows is no window is how its
// destruction by another client often shows first.
static int RecordXError(Display* display, XErrorEvent* error) {
    ++xErrorCount;
    // GLX's own: GLXBadDrawable, GLXBadCurrentDrawable and GLXBadWindow.
    const int glxError = glxFirstError >= 0 ? error->error_code - glxFirstError : -1;
    const bool noSuchWindow = error->error_code == xBadWindow ||
                              error->error_code == xBadDrawable || glxError == 2 ||
                              glxError == 11 || glxError == 12;
    if (noSuchWindow) {
        PlatformWindow* record = FindWindowOfNativeId(error->resourceid);
        if (record != nullptr) {
            NoteWindowLost(record);
            return 0;
        }
        if (windowLostBefore) {
            // The echo of a loss already told: SDL and GL go on asking
            // after the window for a moment, under ids of their own too.
            return 0;
        }
    }
    if (xErrorsShown >= xErrorsToShow) {
        return 0;
    }
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text));
    std::fprintf(stderr, "X error: %s (request %u.%u on 0x%lx)\n", text,
                 static_cast<unsigned>(error->request_code),
                 static_cast<unsigned>(error->minor_code), error->resourceid);
    if (++xErrorsShown == xErrorsToShow) {
        std::fprintf(stderr, "X error: further errors are not shown\n");
    }
    std::fflush(stderr);
    return 0;
}

// Xlib's I/O error handler, called when the connection breaks.
static int RecordDisplayLoss(Display* display) {
    if (!displayLost) {
        displayLost = true;
        std::fprintf(stderr, "The connection to the X display %s was lost; closing.\n",
                     DisplayString(display));
        std::fflush(stderr);
    }
    return 0;
}

// Called by Xlib after the I/O error handler; Xlib's own would end the
// process. Returning leaves the connection marked broken: further requests
// on it do nothing.
static void ContinueAfterDisplayLoss(Display*, void*) {}

void layer::WatchNativeWindow(HWND window) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr || record->sdlWindow == nullptr) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(record->sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    record->nativeId = static_cast<unsigned long>(info.info.x11.window);
    if (xDisplay == nullptr) {
        xDisplay = info.info.x11.display;
        XSetIOErrorExitHandler(xDisplay, ContinueAfterDisplayLoss, nullptr);
        int major = 0;
        int firstEvent = 0;
        int firstError = 0;
        if (XQueryExtension(xDisplay, "GLX", &major, &firstEvent, &firstError)) {
            glxFirstError = firstError;
        }
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // for DestroyNotify
    }
}

void layer::CatchXErrors(void) {
    // Before SDL starts: SDL's own handler passes every error on to the one
    // it found (which would otherwise be Xlib's, ending the process), puts
    // that one back after each of its own error traps and when it shuts
    // down, so this one stays for the whole run, the last requests that
    // SDL_Quit sends included.
    static bool caught = false;
    if (!caught) {
        caught = true;
        XSetErrorHandler(RecordXError);
        XSetIOErrorHandler(RecordDisplayLoss);
    }
}

unsigned long layer::XErrorMark(void) {
    // Errors of requests made before are not the coming call's.
    if (xDisplay != nullptr && !displayLost) {
        XSync(xDisplay, False);
    }
    return xErrorCount;
}

bool layer::XErrorsSince(unsigned long mark) {
    if (xDisplay != nullptr && !displayLost) {
        XSync(xDisplay, False);
    }
    return xErrorCount != mark;
}

bool layer::DisplayLost(void) {
    return displayLost;
}

void layer::NoteNativeEvent(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& event = message.msg.x11.event;
    if (event.type == DestroyNotify) {
        PlatformWindow* record = FindWindowOfNativeId(event.xdestroywindow.window);
        if (record != nullptr) {
            NoteWindowLost(record);
        }
    }
}

void layer::NoteQuitEvent(void) {
    // With SDL's signal handlers off and no quit on the last window's close,
    // SDL reports a quit only when its Wayland connection breaks.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "wayland") == 0 && !displayLost) {
        displayLost = true;
        std::fprintf(stderr, "The connection to the Wayland display was lost; closing.\n");
        std::fflush(stderr);
    }
}

void layer::PostCloseRequests(void) {
    // A window lost to another client is asked once, whatever else happens.
    for (PlatformWindow* record : layer::windows) {
        if (record->nativeLost && !record->lossTold && !record->destroying &&
            layer::QueueMessage(record, WM_CLOSE, 0, 0)) {
            record->lossTold = true;
        }
    }
    const bool signalled = terminationSignal != 0;
    const bool lost = displayLost && !displayLossTold;
    if ((!signalled && !lost) || layer::windows.empty()) {
        return;  // kept until there is a window to ask
    }
    bool posted = true;
    for (PlatformWindow* record : layer::windows) {
        if (!record->destroying) {
            posted = layer::QueueMessage(record, WM_CLOSE, 0, 0) && posted;
        }
    }
    if (posted) {  // a full queue keeps the request for a later pass
        terminationSignal = 0;
        displayLossTold = displayLossTold || lost;
    }
}
