// The frame loop: one window message per pass, or, when the queue is empty,
// one frame. Keeps the smoothed millisecond clock that drives the sway and the
// gear train.
#include "app/frame_loop.h"

#include <cfenv>

#include "app/frame_pacing.h"
#include "app/main_window.h"
#include "app/view_control.h"
#include "core/shared_state.h"
#include "scene/scene.h"

int64_t elapsedMs = 0;  // smoothed ms since the loop began, advanced once per drawn frame

// Whether the program keeps its frames to the display's refresh itself: on
// Windows, where the swap interval may not hold. The Win32 layer of other
// systems paces the frames it swaps (and can be told not to, for benchmarks).
#ifdef _WIN32
static const bool programPacesFrames = true;
#else
static const bool programPacesFrames = false;
#endif

int64_t NextElapsedMs(int64_t previous, int64_t raw) {
    return (previous + raw) / 2;
}

int64_t AdvanceRawMs(int64_t rawMs, DWORD previousTick, DWORD tick) {
    // The unsigned difference of two tick counts is right across the tick
    // counter's 49.7-day wrap, so the sum keeps growing smoothly.
    return rawMs + static_cast<DWORD>(tick - previousTick);
}

int ProgramMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Floating-point exceptions stay masked for the whole run, whatever the
    // process started with: an invalid operation, a division by zero or an
    // overflow gives a NaN or an infinity and the program goes on.
    std::fenv_t callerEnvironment;
    std::feholdexcept(&callerEnvironment);

    if (!CreateMainWindow(800, 600, false, 32)) {
        return 0;
    }
    const int result = RunFrameLoop(nullptr);
    DestroyMainWindow(false);
    return result;
}

DWORD RestLeftMs(DWORD lastSwapTick, DWORD delayMs, DWORD tick) {
    const DWORD since = tick - lastSwapTick;
    return since < delayMs ? delayMs - since : 0;
}

int RunFrameLoop(bool (*beforeFrame)(void), DWORD frameDelayMs, void (*afterDraw)(void)) {
    const DWORD startTick = GetTickCount();
    DWORD lastTick = startTick;  // tick count at the previous drawn frame
    DWORD swapTick = startTick;  // tick count after the previous swap
    bool swapped = false;        // a frame has been swapped
    int64_t rawMs = 0;           // true ms since startTick, in 64 bits
    bool done = false;
    MSG msg = {};
    if (programPacesFrames) {
        ResetFramePacing();
    }
    while (!done) {
        DWORD restMs =
            swapped && frameDelayMs > 0 ? RestLeftMs(swapTick, frameDelayMs, GetTickCount()) : 0;
        if (programPacesFrames && restMs == 0) {
            restMs = PacingRestMs();
        }
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                done = true;
            } else {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else if (restMs > 0) {
            // Resting between frames (the delay asked for, or until the
            // display's next refresh): wake for a message, or draw when it is over.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, restMs, QS_ALLINPUT);
        } else if (beforeFrame != nullptr && !beforeFrame()) {
            done = true;
        } else {
            const DWORD tick = GetTickCount();
            rawMs = AdvanceRawMs(rawMs, lastTick, tick);
            lastTick = tick;
            elapsedMs = NextElapsedMs(elapsedMs, rawMs);
            DrawFrame();
            if (afterDraw != nullptr) {
                afterDraw();
            }
            SwapBuffers(deviceContext);
            if (programPacesFrames) {
                PaceSwappedFrame();
            }
            swapTick = GetTickCount();
            swapped = true;
            if (keyDown[VK_ESCAPE]) {
                done = true;
            } else {
                ProcessToggleKeys();
            }
        }
    }
    return static_cast<int>(msg.wParam);
}
