// The start of SDL's X11 video: the steps in their order, in StartVideo.
// How much each buys was measured with bench/startup_bench (see
// docs/benchmarks.md, "Start-up"), against the same build without the step.
#include "platform/x11_start.h"

#include "platform/posix_process.h"
#include "platform/x11_connection.h"
#include "platform/x11_glx.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <vector>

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

static void InternAtomsAhead(Display* display) {
    if (layer::x11::DisplayLost()) {
        return;
    }
    std::vector<char*> names;
    for (const char* name : atomsAhead) {
        names.push_back(const_cast<char*>(name));  // Xlib does not change them
    }
    std::vector<Atom> atoms(names.size());
    XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data());
}

bool layer::x11::StartVideo(const char* driver, void (*setHints)(const char* driver),
                            void (*whileDriverLoads)(void)) {
    // XInitThreads first, before any other Xlib call: the connection opened
    // here is used from two threads at once (the GL driver's and this one).
    // Debian's libX11 1.8 makes every connection thread-safe by itself;
    // another would not. It costs nothing measurable.
    layer::x11::InitThreads();
    // Xlib's errors and the loss of a connection, even while SDL opens it,
    // become the layer's to report instead of ending the process.
    layer::x11::CatchErrors();
    layer::x11::AdoptConnections(true);
    bool started = false;
    auto steps = [driver, setHints, whileDriverLoads, &started] {
        // The early connection: opened here and handed to SDL's first
        // XOpenDisplay, so that the GL driver can load for SDL's own
        // connection before SDL is even loaded (the driver's set-up is per
        // connection: on a connection of its own, SDL's would pay most of
        // it again).
        Display* connection = layer::x11::OpenConnectionEarly();
        // The driver's thread and its watch: the GL driver's load (libGL,
        // Mesa's GLX, the DRI driver and LLVM, and their set-up for the
        // connection: 40-60 ms, most of the start) runs beside SDL's load
        // and video start (16-22 ms together), which it hides; the watch
        // notices a server dying meanwhile, when both threads may be
        // waiting on it (it mends a hang, and costs nothing measurable).
        if (connection != nullptr) {
            layer::x11::StartDriverThread(layer::glx::LoadDriver);
        }
        setHints(driver);
        // The atoms: the 44 that SDL's video, its windows (and Xlib for
        // them) and the layer intern one round trip at a time, in one
        // request; each of those round trips would wait behind the
        // driver's requests on the one connection.
        if (connection != nullptr) {
            InternAtomsAhead(connection);
        }
        // SDL's start: SDL's video on the connection handed over (10-14 ms
        // of atoms, input extensions and the keyboard), then the surface's
        // own work in the driver's shadow (the window's icon decoded).
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (started) {
            whileDriverLoads();
        }
        // The join: the layer's GL calls come after the driver's load; the
        // early connection is closed if SDL did not take it.
        layer::x11::WaitForDriverThread();
    };
    auto run = [](void* data) { (*static_cast<decltype(steps)*>(data))(); };
    const bool whole = layer::posix::CallGuarded(run, &steps, layer::x11::ConnectionBroken);
    if (!whole) {
        layer::x11::NoteConnectionBroken();  // the server died under SDL or the driver
    }
    layer::x11::AdoptConnections(false);
    return whole && started;
}
