// The start of SDL's video in the Win32 layer: on the display the environment
// names (and the X screen it names) and no other, with SDL's own endings
// turned off, and its shut-down at exit; the desktop's scale; and the
// display's loss, as the X11 backend or SDL's Wayland driver reports it.
#include "platform/win32_video.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix_environment.h"
#include "platform/posix_process.h"
#include "platform/win32_gl_driver.h"
#include "platform/win32_icon.h"
#include "platform/win32_window_records.h"
#include "platform/x11_connection.h"
#include "platform/x11_start.h"

// Whether SDL's video runs, and what became of the display.
static struct {
    bool started = false;      // SDL video runs
    bool unavailable = false;  // SDL video could not start
    bool waylandLost = false;  // the Wayland connection broke
} videoState;

// Shuts SDL down at process exit, once the program has destroyed its windows.
// A process that ends with a window still alive, and so usually its GL
// context bound to it (as a test may), leaves both to the system: by then the
// GL driver's own exit handlers have run, and closing the display would make
// it tear the context down a second time and wait forever on its worker
// threads.
static void ShutDownSdl(void) {
    if (!layer::posix::InProgramProcess()) {
        return;  // a box's child ending: SDL is the program's
    }
    if (!layer::Windows().empty() || layer::DisplayLost()) {
        return;  // after a lost display, SDL would wait on it for ever
    }
    // The GL driver that ChoosePixelFormat had SDL load to see whether the
    // display offers OpenGL (under any video driver but X11, whose GL the
    // layer calls itself) is let go first: SDL frees its driver data only
    // when the last load is undone, and SDL_Quit does not undo loads.
    SDL_GL_UnloadLibrary();
    SDL_Quit();
}

// Whether an environment variable is set to something.
static bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

bool layer::DisplayNamed(void) {
    return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

// The X screen DISPLAY names (":0.1" names 1), 0 when it names none.
static int ScreenOfDisplayName(void) {
    const char* name = std::getenv("DISPLAY");
    const char* colon = name != nullptr ? std::strrchr(name, ':') : nullptr;
    const char* dot = colon != nullptr ? std::strchr(colon, '.') : nullptr;
    return dot != nullptr ? std::atoi(dot + 1) : 0;
}

// SDL's settings for the program, before its video starts (the first calls
// into SDL, which load it), and the video driver to use (NULL: the one
// SDL_VIDEODRIVER names).
static void SetSdlHints(const char* driver) {
    // The program alone decides when it ends: no signal handlers, no quit
    // when the last window closes; the mouse is captured only by SetCapture.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // SDL makes its X11 windows on the screen of the first display it lists,
    // screen 0, whatever screen DISPLAY names (":0.1"); without XRandR it
    // lists the named screen alone.
    if (ScreenOfDisplayName() != 0) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
    }
    if (driver != nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    }
}

// The surface's work while the GL driver loads: the window's icon decoded.
static void DecodeIconWhileDriverLoads(void) {
    layer::ExecutableIcon();
}

// Starts SDL's video with one driver (NULL: the one SDL_VIDEODRIVER names):
// the X11 backend's start for X11, SDL's own for any other. SDL's start
// talks to the display at length; a server that dies meanwhile makes it
// fail (see CallDriver).
static bool StartVideoWith(const char* driver) {
    const char* named = driver != nullptr ? driver : std::getenv("SDL_VIDEODRIVER");
    if (named != nullptr && layer::posix::SameIgnoringCase(named, "x11")) {
        return layer::x11::StartVideo(driver, SetSdlHints, DecodeIconWhileDriverLoads);
    }
    bool started = false;
    auto start = [driver, &started] {
        SetSdlHints(driver);
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    };
    return layer::CallDriver(start) && started;
}

// Starts SDL's video on the display the environment names: the X11 driver
// for DISPLAY, then the Wayland driver for WAYLAND_DISPLAY, and no other.
// Left to itself SDL would go on to its offscreen driver when the named
// display cannot be reached, and windows would seem to be made where nobody
// can see them. A driver the user chose with SDL_VIDEODRIVER is used as is.
static bool StartVideoDriver(void) {
    if (Named("SDL_VIDEODRIVER")) {
        return StartVideoWith(nullptr);
    }
    const struct {
        const char* variable;
        const char* driver;
    } realDrivers[] = {{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}};
    for (const auto& real : realDrivers) {
        if (Named(real.variable) && StartVideoWith(real.driver)) {
            return true;
        }
    }
    return false;
}

// The X11 desktop's scale: Xft.dpi of the X resource database over 96 (what
// GNOME and KDE set), replaced by GDK_SCALE or else QT_SCALE_FACTOR when the
// user sets one. Never below 1: a desktop of fewer dots per inch gets the
// window of a 96-dpi one.
static double X11DesktopScale(void) {
    double scale = layer::x11::XftScale();
    for (const char* variable : {"GDK_SCALE", "QT_SCALE_FACTOR"}) {
        const char* value = std::getenv(variable);
        const double chosen = value != nullptr ? std::atof(value) : 0;
        if (chosen > 0) {
            scale = chosen;
            break;
        }
    }
    return std::min(std::max(scale, 1.0), 8.0);
}

// The scale, no larger than leaves the program a screen of 800 x 600 of its
// units (the size of a Windows desktop at its smallest), so that a window of
// that size fits the screen it opens on; the screen is SDL's first display.
static double ScaleThatFits(double scale) {
    SDL_Rect screen = {};
    if (SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0) {
        scale = std::min(scale, std::min(screen.w / 800.0, screen.h / 600.0));
    }
    return std::max(scale, 1.0);
}

bool layer::EnsureVideo(void) {
    if (videoState.started) {
        return true;
    }
    if (videoState.unavailable) {
        return false;
    }
    // Without any display to talk to, don't let SDL probe for one (it could
    // pick a console driver): there is simply no video.
    if (!layer::DisplayNamed() && !Named("SDL_VIDEODRIVER")) {
        videoState.unavailable = true;
        return false;
    }
    if (!StartVideoDriver()) {
        videoState.unavailable = true;
        return false;
    }
    std::atexit(ShutDownSdl);
    videoState.started = true;
    const bool x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    layer::ChooseGlDriver(x11);
    layer::SetWindowScale(x11 ? ScaleThatFits(X11DesktopScale()) : 1.0);
    SDL_StopTextInput();  // characters come from TranslateMessage, not from an IME
    return true;
}

bool layer::VideoStarted(void) {
    return videoState.started;
}

double layer::BoxScale(void) {
    if (videoState.started) {
        return layer::WindowScale();
    }
    return Named("DISPLAY") ? X11DesktopScale() : 1.0;
}

bool layer::DisplayLost(void) {
    return layer::x11::DisplayLost() || videoState.waylandLost;
}

bool layer::DisplayAnswers(void) {
    return !layer::DisplayLost() && layer::x11::DisplayAnswers();
}

bool layer::CallDriver(void (*call)(void*), void* data) {
    if (layer::posix::CallGuarded(call, data, layer::x11::ConnectionBroken)) {
        return true;
    }
    layer::x11::NoteConnectionBroken();
    return false;
}

void layer::NoteQuitEvent(void) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "wayland") == 0 && !layer::DisplayLost()) {
        videoState.waylandLost = true;
        std::fprintf(stderr, "The connection to the Wayland display was lost; closing.\n");
        std::fflush(stderr);
    }
}
