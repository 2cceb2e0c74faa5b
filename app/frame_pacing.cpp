// Frame pacing of the program: frames that come sooner than half a refresh
// apart, several in a row, are kept to the display's refresh.
#include "app/frame_pacing.h"

const int earlySwapsToPace = 8;

// The refresh rate assumed when the display does not tell its own, Hz.
static const int defaultRefreshRate = 60;

static PacingState pacing;  // the program's one window's

PacingWay NoteSwap(PacingState* state, int64_t now, int64_t period, bool composed) {
    const bool early = state->lastSwap != 0 && now - state->lastSwap < period / 2;
    state->lastSwap = now;
    state->earlySwaps = early ? state->earlySwaps + 1 : 0;
    if (state->earlySwaps >= earlySwapsToPace && state->way != PacingWay::timed) {
        state->way =
            state->way == PacingWay::display && composed ? PacingWay::flush : PacingWay::timed;
        state->earlySwaps = 0;
        state->nextDue = 0;
    }
    if (state->way == PacingWay::timed) {
        // One refresh after the frame that was just due; a frame that came
        // late (or the first) lets the next come one refresh from now.
        const int64_t due = state->nextDue + period;
        state->nextDue = state->nextDue != 0 && due > now ? due : now + period;
    }
    return state->way;
}

static int64_t Now(void) {
    LARGE_INTEGER count = {};
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

static int64_t Frequency(void) {
    LARGE_INTEGER frequency = {};
    return QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 ? frequency.QuadPart
                                                                           : 1000;
}

// One refresh of the main display, in counter ticks.
static int64_t RefreshPeriod(void) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    int rate = defaultRefreshRate;
    // 0 and 1 stand for the hardware's default rate.
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) &&
        mode.dmDisplayFrequency > 1) {
        rate = static_cast<int>(mode.dmDisplayFrequency);
    }
    return Frequency() / rate;
}

static bool DesktopComposes(void) {
    BOOL enabled = FALSE;
    return DwmIsCompositionEnabled(&enabled) == S_OK && enabled;
}

void PaceSwappedFrame(void) {
    const int64_t period = RefreshPeriod();
    // Whether the desktop composes is asked only when it matters.
    const bool composed = pacing.way == PacingWay::display &&
                          pacing.earlySwaps + 1 >= earlySwapsToPace && DesktopComposes();
    if (NoteSwap(&pacing, Now(), period, composed) == PacingWay::flush) {
        DwmFlush();
        pacing.lastSwap = Now();  // the frame counts as shown once the flush returns
    }
}

DWORD PacingRestMs(void) {
    if (pacing.way != PacingWay::timed || pacing.nextDue == 0) {
        return 0;
    }
    const int64_t left = pacing.nextDue - Now();
    if (left <= 0) {
        return 0;
    }
    const int64_t frequency = Frequency();
    return static_cast<DWORD>((left * 1000 + frequency - 1) / frequency);  // rounded up
}

void ResetFramePacing(void) {
    pacing = PacingState();
}
