// Frame pacing of the Win32 layer on a driver that does not wait for the
// display (llvmpipe): a loop of PeekMessageA and SwapBuffers draws one frame
// a refresh, input that comes while PeekMessageA waits is handed out at
// once, and with pacing off frames come as fast as they are drawn.
#include <gtest/gtest.h>

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/test_seam.h"
#include "platform/win32.h"
#include "tests/gl_support.h"

static double NowMs() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// One refresh of the display the test's window is on, ms (60 Hz when the
// display does not tell).
static double RefreshMs() {
    SDL_DisplayMode mode = {};
    const int display = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(PlatformDriverWindow()));
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        return 1000.0 / mode.refresh_rate;
    }
    return 1000.0 / 60;
}

static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program's loop for `milliseconds`: every message taken, and a frame
// (a clear and a swap) whenever none waits. Returns the frames drawn.
static int RunLoop(double milliseconds) {
    const double end = NowMs() + milliseconds;
    int frames = 0;
    MSG msg;
    while (NowMs() < end) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        } else {
            glClear(GL_COLOR_BUFFER_BIT);
            EXPECT_TRUE(SwapBuffers(wglGetCurrentDC()));
            ++frames;
        }
    }
    return frames;
}

class PacingTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenGlTestContext());
        int driverSwapInterval = PlatformDriverSwapInterval();
        ASSERT_NE(driverSwapInterval, 1) << "this driver waits itself: nothing here to test";
        PlatformSetFramePacing(1);
        RunLoop(50);  // whatever earlier tests left in the queue
    }
    void TearDown() override { PlatformSetFramePacing(1); }
};

TEST_F(PacingTest, LoopDrawsOneFrameARefresh) {
    const double refresh = RefreshMs();
    const double start = NowMs();
    const int frames = RunLoop(500);
    EXPECT_LE(frames, (NowMs() - start) / refresh + 2) << "refresh " << refresh << " ms";
    // Nor does it wait longer than a refresh after a swap (a median, as a
    // busy machine may draw late).
    std::vector<double> waits;
    for (int frame = 0; frame < 9; ++frame) {
        ASSERT_TRUE(SwapBuffers(wglGetCurrentDC()));
        const double swapped = NowMs();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        waits.push_back(NowMs() - swapped);
    }
    EXPECT_LT(Median(waits), refresh * 1.2) << "refresh " << refresh << " ms";
}

// A mouse move that comes while PeekMessageA waits for the next frame is
// handed out at once, not when the frame is due; the frame itself is still
// not due before its time. A busy machine may run the mover only after the
// frame was due: such a try proves nothing and is left out.
TEST_F(PacingTest, InputWhileWaitingIsHandedOutAtOnce) {
    const double refresh = RefreshMs();
    const Uint32 windowId = SDL_GetWindowID(static_cast<SDL_Window*>(PlatformDriverWindow()));
    int handedOut = 0;             // moves handed out before their frame was due
    int leftWaiting = 0;           // moves that came during the wait and were not handed out
    std::vector<double> frameDue;  // from the frame's swap to the next frame's turn, ms
    for (int attempt = 0; attempt < 9; ++attempt) {
        RunLoop(refresh * 3);
        MSG msg = {};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        const double swapping = NowMs();  // the next frame is due one refresh after this
        ASSERT_TRUE(SwapBuffers(wglGetCurrentDC()));
        const double swapped = NowMs();
        std::atomic<double> movedAt(0);
        std::thread mover([windowId, swapped, &movedAt] {
            while (NowMs() < swapped + 1) {
            }
            SDL_Event event = {};
            event.type = SDL_MOUSEMOTION;
            event.motion.windowID = windowId;
            event.motion.x = 10;
            event.motion.y = 20;
            movedAt = NowMs();
            SDL_PushEvent(&event);
        });
        const BOOL got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        const double returned = NowMs();
        mover.join();
        if (got) {
            EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
            ++handedOut;
        } else if (movedAt < returned - 2) {
            ++leftWaiting;
        }
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        frameDue.push_back(NowMs() - swapping);
    }
    // The X server passes SDL's wake-up on, and a busy one may hold it past
    // the frame's time now and then; a layer that does not wake holds every one.
    EXPECT_GT(handedOut, 0);
    EXPECT_GE(2 * handedOut, leftWaiting) << handedOut << " moves handed out at once";
    EXPECT_GE(Median(frameDue), refresh * 0.9) << "the frame is due one refresh after the last";
}

// With pacing off, nothing waits: an empty PeekMessageA right after a swap
// returns at once, and the context does not wait for the display either.
TEST_F(PacingTest, NothingWaitsWithPacingOff) {
    const double refresh = RefreshMs();
    PlatformSetFramePacing(0);
    std::vector<double> peeks;
    for (int attempt = 0; attempt < 9; ++attempt) {
        RunLoop(5);
        ASSERT_TRUE(SwapBuffers(wglGetCurrentDC()));
        MSG msg;
        const double start = NowMs();
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        peeks.push_back(NowMs() - start);
    }
    EXPECT_LT(Median(peeks), refresh / 4) << "refresh " << refresh << " ms";
    EXPECT_EQ(PlatformDriverSwapInterval(), 0);
}

// A loop that has not drawn for a while finds its next frame due at once.
TEST_F(PacingTest, NoWaitWithoutFrames) {
    RunLoop(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    MSG msg;
    const double start = NowMs();
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_LT(NowMs() - start, RefreshMs() / 4);
}
