// Frame pacing of the Win32 layer: swap interval 1 where the driver honours
// it, and otherwise frames kept to the display's refresh rate by the layer.
#ifndef WATCH_PLATFORM_WIN32_FRAME_PACING_H
#define WATCH_PLATFORM_WIN32_FRAME_PACING_H

#include <SDL.h>

namespace layer {

// Asks the context just made current to wait for the display's refresh at
// each swap (swap interval 1), unless pacing is off.
void AskForSwapInterval(void);
// Called after each swap of `window`: learns whether the driver waited and,
// when it does not, when the next frame is due.
void PaceAfterSwap(SDL_Window* window);
// Called by PeekMessageA when no message waits: waits for input until the
// next frame is due. True when input came first (it waits in SDL's queue),
// false once the frame is due (at once when it already is).
bool WaitForNextFrame(void);

}  // namespace layer

#endif  // WATCH_PLATFORM_WIN32_FRAME_PACING_H
