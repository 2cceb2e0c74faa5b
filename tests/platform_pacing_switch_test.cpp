// The frame pacing's switch, on a driver that does not wait for the display
// (llvmpipe): on unless WIN32_LAYER_PACING is "0" as the program starts,
// and PlatformSetFramePacing turns it off and on again at once. Paced, a
// look for messages right after a swap waits until the next frame is due;
// unpaced, it returns at once. Each environment is a child run of this
// program on the test's display.
#include <gtest/gtest.h>

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/test_seam.h"
#include "platform/win32.h"
#include "tests/gl_support.h"
#include "tests/layer_fixture.h"

static double NowMs() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// "paced" when the median of nine empty looks right after a swap waits at
// least half a refresh, else "free".
static std::string PacingSeen() {
    double refresh = 1000.0 / 60;
    SDL_DisplayMode mode = {};
    const int display = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(PlatformDriverWindow()));
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        refresh = 1000.0 / mode.refresh_rate;
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    std::vector<double> waits;
    for (int frame = 0; frame < 9; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(wglGetCurrentDC());
        const double start = NowMs();
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        waits.push_back(NowMs() - start);
    }
    std::sort(waits.begin(), waits.end());
    return waits[4] >= refresh / 2 ? "paced" : "free";
}

// The child's side: what it sees as started, after PlatformSetFramePacing(0)
// and after PlatformSetFramePacing(1), to PACING_TEST_REPORT.
// (Disabled: only the starts of this program below run it.)
TEST(PacingSwitchTest, DISABLED_ChildReport) {
    const char* report = getenv("PACING_TEST_REPORT");
    if (report == nullptr) {
        GTEST_SKIP() << "run by PacingSwitchTest.EnvironmentAndSeamTurnIt";
    }
    ASSERT_TRUE(OpenGlTestContext(64, 64));
    ASSERT_NE(PlatformDriverSwapInterval(), 1) << "this driver waits itself: nothing to test";
    std::string seen = PacingSeen();
    PlatformSetFramePacing(0);
    seen += " " + PacingSeen();
    PlatformSetFramePacing(1);
    seen += " " + PacingSeen();
    std::ofstream(report) << seen;
}

TEST(PacingSwitchTest, EnvironmentAndSeamTurnIt) {
    const char* display = getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "no X display";
    struct Case {
        const char* setting;  // WIN32_LAYER_PACING=..., or nullptr for unset
        const char* seen;
    };
    const Case cases[] = {
        {nullptr, "paced free paced"},
        {"WIN32_LAYER_PACING=0", "free free paced"},
        {"WIN32_LAYER_PACING=1", "paced free paced"},
        {"WIN32_LAYER_PACING=", "paced free paced"},
    };
    const std::string report = std::string(BINARY_DIR) + "/platform_pacing_switch_test_report";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "unset");
        std::remove(report.c_str());
        std::vector<std::string> environment = {"PACING_TEST_REPORT=" + report};
        if (c.setting != nullptr) {
            environment.push_back(c.setting);
        }
        // Unset in the child unless the case sets it (putenv of the bare
        // name removes it in glibc).
        if (c.setting == nullptr) {
            environment.push_back("WIN32_LAYER_PACING");
        }
        const pid_t child =
            StartSelf(display, {"--gtest_filter=PacingSwitchTest.DISABLED_ChildReport",
                                "--gtest_also_run_disabled_tests"}, environment, "");
        ASSERT_EQ(WaitChild(child, 60), 0) << "the child's report within a minute";
        std::ifstream in(report);
        std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(seen, c.seen);
    }
}
