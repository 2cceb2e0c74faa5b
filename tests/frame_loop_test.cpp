// The frame loop and its clock: the running average, its long-run behaviour,
// and which pass of the loop ends it, draws, or toggles.
#include <gtest/gtest.h>

#include <fenv.h>
#include <string.h>

#include <vector>

#include "app/frame_loop.h"
#include "app/frame_pacing.h"
#include "app/key_table.h"
#include "app/main_window.h"
#include "core/shared_state.h"
#include "platform/test_seam.h"
#include "scene/scene.h"

struct ClockCase {
    int64_t previous;
    int64_t raw;
    int64_t expected;
};

TEST(SmoothedClockTest, RunningAverageMovesHalfWay) {
    const int64_t day = 86400000;
    const ClockCase cases[] = {
        {0, 0, 0},
        {0, 1, 0},  // the first frame takes half the raw time, rounded down
        {100, 117, 108},
        {0, 17, 8},
        {108, 134, 121},
        {day - 10, day, day - 5},
        // Past 12.4 days the sum no longer fits 32 bits; past 24.8 days the raw
        // time itself does not. Neither may wrap or turn negative.
        {(int64_t(1) << 30) + 5, (int64_t(1) << 30) + 21, (int64_t(1) << 30) + 13},
        {(int64_t(1) << 31) + 50, (int64_t(1) << 31) + 100, (int64_t(1) << 31) + 75},
        {(int64_t(1) << 32) + 4, (int64_t(1) << 32) + 8, (int64_t(1) << 32) + 6},
    };
    for (const ClockCase& c : cases) {
        EXPECT_EQ(NextElapsedMs(c.previous, c.raw), c.expected)
            << "previous " << c.previous << ", raw " << c.raw;
    }
}

TEST(SmoothedClockTest, RawTimeCrossesTheTickCounterWrap) {
    EXPECT_EQ(AdvanceRawMs(1000, 0xFFFFFFF0u, 0x10u), 1032);
    EXPECT_EQ(AdvanceRawMs(0, 5, 5), 0);
    EXPECT_EQ(AdvanceRawMs((int64_t(1) << 32) - 1, 0xFFFFFFFFu, 0u), int64_t(1) << 32);
}

// Sixty days of frames one minute apart, starting just before the tick
// counter wraps: the clock never decreases, never jumps and trails the true
// time by about one interval.
TEST(SmoothedClockTest, SixtyDaysOfFramesStaySmooth) {
    const DWORD minute = 60000;
    DWORD tick = 0xFFFF0000u;
    int64_t raw = 0;
    int64_t clock = 0;
    for (int frame = 1; frame <= 60 * 24 * 60; ++frame) {
        const DWORD next = tick + minute;
        raw = AdvanceRawMs(raw, tick, next);
        tick = next;
        const int64_t previous = clock;
        clock = NextElapsedMs(clock, raw);
        ASSERT_GE(clock, previous) << "frame " << frame;
        ASSERT_LE(clock, raw) << "frame " << frame;
        if (frame > 1) {
            ASSERT_LE(raw - clock, int64_t(minute)) << "frame " << frame;
        }
    }
    EXPECT_EQ(raw, int64_t(60) * 24 * 60 * minute);
}

// --- The loop itself, run on a real window; a hook after each SwapBuffers
// --- plays the part of the user.

struct LoopRun {
    int swaps = 0;
    std::vector<int64_t> clock;   // elapsedMs at each swap
    std::vector<bool> wireframe;  // the flag at each swap (toggles apply after a swap)
    void (*onSwap)(int) = nullptr;
};
static LoopRun run;

static int IgnoreBox(HWND, const char* text, const char* caption, UINT) {
    ADD_FAILURE() << "unexpected box " << caption << ": " << text;
    return IDOK;
}

static void RecordSwap(int64_t) {
    ++run.swaps;
    run.clock.push_back(elapsedMs);
    run.wireframe.push_back(wireframe);
    if (run.onSwap != nullptr) {
        run.onSwap(run.swaps);
    }
    if (run.swaps > 2000) {
        PostQuitMessage(99);  // never hang a test
    }
}

static int RunProgram(void (*onSwap)(int)) {
    run = LoopRun();
    run.onSwap = onSwap;
    elapsedMs = 0;
    memset(keyDown, 0, sizeof(keyDown));
    NoteKeysSeenByFrame();  // and no key-up held back from an earlier case
    mainWindow = nullptr;
    deviceContext = nullptr;
    renderContext = nullptr;
    appInstance = GetModuleHandleA(nullptr);
    PlatformSetMessageBoxHook(IgnoreBox);
    PlatformSetSwapHook(RecordSwap);
    const int result = ProgramMain(appInstance, nullptr, nullptr, SW_SHOWDEFAULT);
    PlatformSetSwapHook(nullptr);
    PlatformSetMessageBoxHook(nullptr);
    PlatformSetTickCountOffset(0);
    return result;
}

static void Post(UINT message, WPARAM wParam) {
    PostMessageA(mainWindow, message, wParam, 0);
}

TEST(FrameLoopTest, QuitMessageEndsTheLoopOnThePassThatRetrievesIt) {
    const int result = RunProgram([](int swap) {
        if (swap == 1) {
            PostQuitMessage(7);
        }
    });
    EXPECT_EQ(run.swaps, 1) << "a frame was drawn after WM_QUIT";
    EXPECT_EQ(result, 7) << "ProgramMain returns the quit message's wParam";
}

TEST(FrameLoopTest, CloseRequestEndsTheLoopWithZero) {
    const int result = RunProgram([](int swap) {
        if (swap == 1) {
            Post(WM_CLOSE, 0);
        }
    });
    EXPECT_EQ(run.swaps, 1);
    EXPECT_EQ(result, 0);
}

TEST(FrameLoopTest, EscapeStillDrawsItsFrameButTogglesNothing) {
    RunProgram([](int swap) {
        if (swap == 1) {
            Post(WM_KEYDOWN, 'W');
            Post(WM_KEYDOWN, VK_ESCAPE);
        }
    });
    EXPECT_EQ(run.swaps, 2) << "the pass that finds Escape draws and swaps";
    EXPECT_FALSE(wireframe) << "ProcessToggleKeys ran on the Escape pass";
    EXPECT_TRUE(keyDown['W']);
}

// A tap shorter than a frame still counts: its key-up waits for a frame to
// have seen its key-down, so a slow frame loses no press of the user's.
TEST(FrameLoopTest, KeyPressedAndReleasedBetweenFramesStillActs) {
    RunProgram([](int swap) {
        if (swap == 1) {
            Post(WM_KEYDOWN, 'W');
            Post(WM_KEYUP, 'W');
        }
        if (swap == 4) {
            Post(WM_KEYDOWN, VK_ESCAPE);
            Post(WM_KEYUP, VK_ESCAPE);
        }
    });
    EXPECT_EQ(run.swaps, 5) << "Escape pressed and released between frames must quit";
    EXPECT_FALSE(run.wireframe[1]);
    EXPECT_TRUE(run.wireframe[2]) << "a W tap between frames flips once";
    EXPECT_TRUE(run.wireframe[3]) << "and only once";
    EXPECT_FALSE(keyDown['W']);
}

TEST(FrameLoopTest, TwoPressesBetweenFramesFlipOnce) {
    RunProgram([](int swap) {
        if (swap == 1) {
            Post(WM_KEYDOWN, 'W');
            Post(WM_KEYDOWN, 'W');
        }
        if (swap == 3) {
            PostQuitMessage(0);
        }
    });
    ASSERT_EQ(run.swaps, 3);
    EXPECT_FALSE(run.wireframe[1]) << "a toggle takes effect after the frame that finds it";
    EXPECT_TRUE(run.wireframe[2]);
}

TEST(FrameLoopTest, MessagesComeBeforeFrames) {
    static int dispatchedBeforeSecondFrame = 0;
    RunProgram([](int swap) {
        if (swap == 1) {
            PlatformResetCallCounts();
            for (int i = 0; i < 50; ++i) {
                Post(WM_MOUSEMOVE, 0);
            }
        }
        if (swap == 2) {
            dispatchedBeforeSecondFrame = PlatformCallCount("DispatchMessageA");
            PostQuitMessage(0);
        }
    });
    EXPECT_GE(dispatchedBeforeSecondFrame, 50);
}

// A process that starts with floating-point traps on still runs with them
// masked: a division by zero in a frame gives an infinity instead of SIGFPE.
TEST(FrameLoopTest, FloatingPointExceptionsAreMaskedForTheWholeRun) {
    static int trapsDuringFrame = -1;
    static double quotient = 0.0;
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    RunProgram([](int) {
        trapsDuringFrame = fegetexcept();
        volatile double zero = 0.0;
        quotient = 1.0 / zero;
        PostQuitMessage(0);
    });
    const int trapsAfterwards = fegetexcept();
    fedisableexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(trapsDuringFrame, 0) << "traps enabled while a frame was drawn";
    EXPECT_EQ(trapsAfterwards, 0) << "the run ended with traps enabled again";
    EXPECT_TRUE(quotient > 1e308) << "1 / 0 gave " << quotient;
}

// The rest left before the next frame, across the tick counter's wrap too.
TEST(FrameLoopTest, RestLeftCountsDownAcrossTheTickWrap) {
    const struct {
        DWORD lastSwap, delay, tick, left;
    } cases[] = {
        {1000, 30, 1000, 30}, {1000, 30, 1029, 1},
        {1000, 30, 1030, 0},  {1000, 30, 5000, 0},
        {1000, 0, 1000, 0},   {0xFFFFFFF0u, 30, 0xFFFFFFF0u + 20, 10},  // across the wrap
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RestLeftMs(c.lastSwap, c.delay, c.tick), c.left)
            << c.lastSwap << " + " << c.delay << " at " << c.tick;
    }
}

// Resting a minute after its first frame, the loop still handles at once
// the close that comes meanwhile, and draws no second frame.
TEST(FrameLoopTest, MessagesEndTheRestBetweenFrames) {
    run = LoopRun();
    run.onSwap = [](int swap) {
        if (swap == 1) {
            Post(WM_CLOSE, 0);
        }
    };
    memset(keyDown, 0, sizeof(keyDown));
    appInstance = GetModuleHandleA(nullptr);
    PlatformSetMessageBoxHook(IgnoreBox);
    PlatformSetSwapHook(RecordSwap);
    ASSERT_TRUE(CreateMainWindow(800, 600, false, 32));
    const DWORD start = GetTickCount();
    const int result = RunFrameLoop(nullptr, 60000);
    const DWORD took = GetTickCount() - start;
    DestroyMainWindow(false);
    PlatformSetSwapHook(nullptr);
    PlatformSetMessageBoxHook(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(run.swaps, 1);
    EXPECT_LT(took, 50000u) << "the close waited for the rest to end";
}

// Frames that come faster than the display shows them are kept to its
// refresh: by DwmFlush where the desktop composes, by a timed wait where it
// does not or where the flush does not hold them; frames at the display's
// own pace are left alone.
TEST(FramePacingTest, EarlyFramesTurnToTheFlushThenToTheTimedWait) {
    const int64_t period = 1000;  // one refresh, in counter ticks
    struct Case {
        int64_t interval;  // ticks between swaps
        bool composed;
        PacingWay wayAfterTen;
    } cases[] = {
        {1000, true, PacingWay::display},  // the swap waits for the display
        {600, false, PacingWay::display},  // slower than half a refresh: not early
        {400, false, PacingWay::timed},
        {400, true, PacingWay::flush},
    };
    for (const Case& c : cases) {
        PacingState state;
        PacingWay way = PacingWay::display;
        for (int swap = 1; swap <= earlySwapsToPace + 2; ++swap) {
            way = NoteSwap(&state, swap * c.interval, period, c.composed);
        }
        EXPECT_EQ(way, c.wayAfterTen) << "every " << c.interval << " ticks";
    }
    // A flush that does not hold the frames either gives way to the timed wait.
    PacingState state;
    int64_t now = 0;
    for (int swap = 0; swap < 3 * earlySwapsToPace; ++swap) {
        now += 100;
        NoteSwap(&state, now, period, true);
    }
    EXPECT_EQ(state.way, PacingWay::timed);
    // Timed: each next frame one refresh after the last one due.
    const int64_t due = state.nextDue;
    NoteSwap(&state, due, period, true);
    EXPECT_EQ(state.nextDue, due + period);
    // A frame that comes late sets the next one a refresh after itself.
    NoteSwap(&state, due + 5 * period, period, true);
    EXPECT_EQ(state.nextDue, due + 6 * period);
}

// The real loop over the tick counter's wrap, its clock driven through the
// tick seam: the counter starts 300 ms before its wrap and every swap moves
// it 50 ms on, so the wrap comes within a few frames however slow the machine
// is. The loop reads the counter once a frame, somewhere between two swaps,
// so each frame's raw time lies between bounds the swaps know; the smoothed
// clock must lie between those bounds run through the same running average
// (it is monotone in both arguments). A jump over the wrap breaks the upper
// bound, a clock that stops or restarts there the lower one.
struct DrivenCounter {
    DWORD offset = 0;                 // what the seam adds to the real counter
    DWORD atStart = 0;                // the counter just before the loop started
    DWORD atFirstSwap = 0;            // at the first swap, before it was moved on
    DWORD afterPreviousSwap = 0;      // after the previous swap moved it on
    DWORD atLastSwap = 0;
    std::vector<int64_t> rawAtMost;   // each frame's raw ms, at most
    std::vector<int64_t> rawAtLeast;  // and at least
};
static DrivenCounter counter;

static void DriveTheCounter(int swap) {
    const DWORD now = GetTickCount();
    if (swap == 1) {
        counter.atFirstSwap = now;
    }
    counter.atLastSwap = now;
    counter.rawAtMost.push_back(DWORD(now - counter.atStart));
    counter.rawAtLeast.push_back(
        swap == 1 ? 0 : int64_t(DWORD(counter.afterPreviousSwap - counter.atFirstSwap)));
    counter.offset += 50;
    PlatformSetTickCountOffset(counter.offset);
    counter.afterPreviousSwap = GetTickCount();
    if (swap == 30) {
        PostQuitMessage(0);
    }
}

TEST(FrameLoopTest, ClockRisesSmoothlyAcrossTheTickWrap) {
    counter = DrivenCounter();
    PlatformSetTickCountOffset(0);
    counter.offset = 0u - GetTickCount() - 300u;  // wraps 300 ms from now
    PlatformSetTickCountOffset(counter.offset);
    counter.atStart = GetTickCount();
    RunProgram(DriveTheCounter);
    ASSERT_EQ(run.clock.size(), 30u);
    EXPECT_LT(counter.atLastSwap, counter.atStart) << "the counter did not wrap";
    int64_t atMost = 0;
    int64_t atLeast = 0;
    for (size_t i = 0; i < run.clock.size(); ++i) {
        atMost = NextElapsedMs(atMost, counter.rawAtMost[i]);
        atLeast = NextElapsedMs(atLeast, counter.rawAtLeast[i]);
        EXPECT_LE(run.clock[i], atMost) << "frame " << i + 1;
        EXPECT_GE(run.clock[i], atLeast) << "frame " << i + 1;
        if (i > 0) {
            EXPECT_GE(run.clock[i], run.clock[i - 1]) << "frame " << i + 1;
        }
    }
    EXPECT_GE(run.clock.back(), 29 * 50 / 2) << "the driven time did not reach the clock";
}
