// The start of SDL's X11 video: the steps in their order, in StartVideo.
// What each buys was measured with bench/startup_bench, the first swap of
// this build against the same build without the step, in one run (see
// docs/benchmarks.md, "Start-up").
#include "platform/x11_start.h"

#include "platform/posix_process.h"
#include "platform/x11_connection.h"
#include "platform/x11_glx.h"

#include <SDL.h>
#include <X11/Xlib.h>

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
        // and video start, which it hides: without the thread the first
        // swap came 7 ms later with a warm shader cache, 10 ms with a cold
        // one (startup_bench 30). The watch notices a server dying
        // meanwhile, when both threads may be waiting on it: it mends a
        // hang, and costs nothing measurable.
        if (connection != nullptr) {
            layer::x11::StartDriverThread(layer::glx::LoadDriver);
        }
        setHints(driver);
        // SDL's start: SDL's video on the connection handed over (10-14 ms
        // of atoms, input extensions and the keyboard, timed at the layer's
        // steps), then the surface's own work in the driver's shadow (the
        // window's icon decoded).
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
