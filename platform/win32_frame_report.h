// The run's figures the Win32 layer reports for benchmarks and soak runs:
// the moment of the first frame, the frames swapped, and what the program
// left alive at exit (see WIN32_LAYER_REPORT in platform/test_seam.h).
#ifndef WATCH_PLATFORM_WIN32_FRAME_REPORT_H
#define WATCH_PLATFORM_WIN32_FRAME_REPORT_H

#include <stddef.h>

namespace layer {

// Counts one successful SwapBuffers and reports what is due.
void NoteFrameSwapped(void);
// Records how many rendering contexts are alive, for the report at exit.
void NoteRenderContexts(size_t count);
// Called when PeekMessageA hands out an input message: with the report of
// swaps on, the next swap's line tells that input was taken before it.
void NoteInputHandedOut(void);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_FRAME_REPORT_H
