// The program's life: create the window, run the frame loop with its
// millisecond clock, tear everything down. The screen saver runs the same
// loop on its own window.
#ifndef WATCH_APP_FRAME_LOOP_H
#define WATCH_APP_FRAME_LOOP_H

#include <stdint.h>

#include "platform/win32.h"

// One step of the running average: (previous + raw) / 2, rounding toward zero.
int64_t NextElapsedMs(int64_t previous, int64_t raw);

// Adds the milliseconds between two GetTickCount readings to a running total.
int64_t AdvanceRawMs(int64_t rawMs, DWORD previousTick, DWORD tick);

// Masks the floating-point exceptions for the rest of the run, creates the
// window, runs the frame loop until WM_QUIT or Escape, tears the window
// down. Returns 0 when the window could not be made, otherwise the wParam of
// the last message retrieved.
int ProgramMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// The frame loop on the window that has been made: each pass dispatches one
// message or, with the queue empty, draws and swaps one frame, ending on
// WM_QUIT or after the frame that finds Escape down. beforeFrame, when not
// nullptr, is asked on each pass that would draw and ends the loop instead
// by returning false; afterDraw, when not nullptr, draws over each frame
// before its swap. With a frameDelayMs, the loop rests that long after each
// swap before it draws again, handling the messages that come meanwhile.
// Returns the wParam of the last message retrieved.
int RunFrameLoop(bool (*beforeFrame)(void), DWORD frameDelayMs = 0,
                 void (*afterDraw)(void) = nullptr);

// Whether a frame rests `delayMs` after the swap at `lastSwapTick` is still
// resting at `tick`, and if so how many ms are left (across the tick
// counter's wrap).
DWORD RestLeftMs(DWORD lastSwapTick, DWORD delayMs, DWORD tick);

#endif
