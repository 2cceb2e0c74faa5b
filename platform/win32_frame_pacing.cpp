// Frame pacing of the Win32 layer. Each context made current is asked to
// wait for the display's refresh at every swap (swap interval 1, which
// Windows drivers do by default). Where the driver does not (software GL
// offers no swap control, and some drivers accept the request and still do
// not wait), the layer keeps frames to the display's refresh rate itself:
// when the program looks for messages and none waits, PeekMessageA waits for
// input until the next frame is due, so a message is still handled the
// moment it comes and no frame is drawn sooner than one refresh after the
// last.
//
// WIN32_LAYER_PACING=0 in the environment, or PlatformSetFramePacing(0),
// turns the pacing off: swap interval 0, and frames drawn whenever the
// program asks, for benchmarks that time frames rather than the display.
#include "platform/win32_frame_pacing.h"


#include <cstdlib>
#include <cstring>

#include "platform/posix_time.h"
#include "platform/test_seam.h"
#include "platform/win32_gl_driver.h"

// What the pacing knows and decides, for the window that is drawn to.
static struct {
    int enabled = -1;          // pacing on (1) or off (0); -1 until the environment is read
    bool driverWaits = false;  // the current context agreed to swap interval 1 and is trusted
    int earlySwaps = 0;        // swaps in a row that came less than half a refresh after the last
    long long lastSwapNs = 0;  // when the last swap returned, ns of CLOCK_MONOTONIC; 0 before any
    long long nextDueNs = 0;   // when the next frame may be drawn; 0 when it may be drawn at once
    long long periodNs = 0;    // one refresh of the display the window is on, ns
} pacingState;

// A driver that agreed to wait is taken at its word until this many swaps in
// a row have come sooner than half a refresh apart.
static const int earlySwapsToDistrust = 8;
// The refresh rate assumed when the display does not tell its own, Hz.
static const int defaultRefreshRate = 60;

static bool PacingEnabled(void) {
    if (pacingState.enabled < 0) {
        const char* value = std::getenv("WIN32_LAYER_PACING");
        pacingState.enabled = value != nullptr && std::strcmp(value, "0") == 0 ? 0 : 1;
    }
    return pacingState.enabled == 1;
}

// One refresh of the display that holds most of the window, in ns: the rate
// of the display's current mode (from XRandR on X11), or 60 Hz when the
// display does not say.
static long long RefreshPeriodNs(SDL_Window* window) {
    SDL_DisplayMode mode = {};
    const int display = SDL_GetWindowDisplayIndex(window);
    int rate = 0;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
        rate = mode.refresh_rate;
    }
    return 1000000000LL / (rate > 0 ? rate : defaultRefreshRate);
}

void layer::AskForSwapInterval(void) {
    pacingState.earlySwaps = 0;
    pacingState.nextDueNs = 0;
    const bool on = PacingEnabled();
    pacingState.driverWaits = layer::SetGlSwapInterval(on ? 1 : 0) == 0 && on;
}

void layer::PaceAfterSwap(SDL_Window* window) {
    if (!PacingEnabled()) {
        return;
    }
    const long long now = layer::posix::MonotonicNs();
    pacingState.periodNs = RefreshPeriodNs(window);
    if (pacingState.driverWaits) {
        const long long sinceLast = now - pacingState.lastSwapNs;
        const bool early = pacingState.lastSwapNs != 0 && sinceLast < pacingState.periodNs / 2;
        pacingState.earlySwaps = early ? pacingState.earlySwaps + 1 : 0;
        pacingState.driverWaits = pacingState.earlySwaps < earlySwapsToDistrust;
    }
    pacingState.lastSwapNs = now;
    if (pacingState.driverWaits) {
        pacingState.nextDueNs = 0;
        return;
    }
    // One refresh after the frame that was just due; a frame that came late
    // (or the first) lets the next be drawn at once rather than catch up.
    const long long due = pacingState.nextDueNs + pacingState.periodNs;
    pacingState.nextDueNs = pacingState.nextDueNs != 0 && due > now ? due : now;
}

bool layer::WaitForNextFrame(void) {
    if (pacingState.nextDueNs == 0 || !PacingEnabled()) {
        return false;
    }
    const long long left = pacingState.nextDueNs - layer::posix::MonotonicNs();
    if (left <= 0) {
        return false;
    }
    // SDL waits in whole milliseconds: round up, so the wait ends at or just
    // after the moment the frame is due.
    const int milliseconds = static_cast<int>((left + 999999) / 1000000);
    return SDL_WaitEventTimeout(nullptr, milliseconds) == 1;
}

void PlatformSetFramePacing(int on) {
    pacingState.enabled = on ? 1 : 0;
    if (layer::GlContextCurrent()) {
        layer::AskForSwapInterval();  // the context already current follows at once
    } else {
        pacingState.earlySwaps = 0;
        pacingState.nextDueNs = 0;
        pacingState.driverWaits = false;
    }
}
