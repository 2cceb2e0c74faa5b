// The frame loop: one window message per pass, or, when the queue is empty,
// one frame. Keeps the smoothed millisecond clock that drives the sway and the
// gear train.
#include "app/frame_loop.h"

#include <cfenv>

#include "app/main_window.h"
#include "app/view_control.h"
#include "core/shared_state.h"
#include "scene/scene.h"

int64_t elapsedMs = 0;  // smoothed ms since the loop began, advanced once per drawn frame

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

int RunFrameLoop(bool (*beforeFrame)(void)) {
    const DWORD startTick = GetTickCount();
    DWORD lastTick = startTick;  // tick count at the previous drawn frame
    int64_t rawMs = 0;           // true ms since startTick, in 64 bits
    bool done = false;
    MSG msg = {};
    while (!done) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                done = true;
            } else {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else if (beforeFrame != nullptr && !beforeFrame()) {
            done = true;
        } else {
            const DWORD tick = GetTickCount();
            rawMs = AdvanceRawMs(rawMs, lastTick, tick);
            lastTick = tick;
            elapsedMs = NextElapsedMs(elapsedMs, rawMs);
            DrawFrame();
            SwapBuffers(deviceContext);
            if (keyDown[VK_ESCAPE]) {
                done = true;
            } else {
                ProcessToggleKeys();
            }
        }
    }
    return static_cast<int>(msg.wParam);
}
