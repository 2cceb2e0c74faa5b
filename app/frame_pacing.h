// Frames kept to the display's refresh where the swap does not wait for it:
// the program asks for no swap interval of its own, and where frames still
// come faster than the display shows them (software GL, a driver that does
// not wait), it waits for the desktop's next composition (DwmFlush) where
// the desktop composes, else until one refresh after the last frame.
#ifndef WATCH_APP_FRAME_PACING_H
#define WATCH_APP_FRAME_PACING_H

#include <stdint.h>

#include "platform/win32.h"

enum class PacingWay {
    display,  // the swap waits for the display: nothing to add
    flush,    // each swap is followed by DwmFlush
    timed,    // each frame waits until one refresh after the last
};

struct PacingState {
    PacingWay way = PacingWay::display;
    int64_t lastSwap = 0;  // counter ticks at the last swap, 0 before any
    int64_t nextDue = 0;   // timed: when the next frame may be drawn, 0 at once
    int earlySwaps = 0;    // swaps in a row that came sooner than half a refresh
};

// How many early swaps in a row make the pacing take the next way.
extern const int earlySwapsToPace;

// One swap at `now` (counter ticks), one refresh being `period` ticks:
// counts whether it came early and, after earlySwapsToPace early ones in a
// row, turns from the display's own waiting to DwmFlush (when `composed`)
// or to the timed wait, and from DwmFlush that did not hold to the timed
// wait. Returns the way the frame just swapped is to be paced.
PacingWay NoteSwap(PacingState* state, int64_t now, int64_t period, bool composed);

// After a swap: paces the frame as NoteSwap says (DwmFlush waits here; the
// timed wait is the loop's, through PacingRestMs).
void PaceSwappedFrame(void);
// The ms until the next frame may be drawn under the timed wait, 0 when it
// may be drawn now.
DWORD PacingRestMs(void);
// Forgets what was learnt: a new window or context starts trusting the display.
void ResetFramePacing(void);

#endif
