// The Win32 layer with no display at all: windows cannot be made but nothing
// hangs or crashes, classes and the queue still work, message boxes go to
// standard error. Also what needs a fresh process, which the tests run this
// program again for: faults asked for through WIN32_LAYER_FAIL, and the local
// time under faketime.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/test_seam.h"
#include "platform/win32.h"
#include "tests/own_programs.h"

// Forgets every display, before the layer first looks for one.
static void NoDisplay() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
}

// The child's part of EnvironmentFaultsHitTheNamedCalls, run instead of the
// tests when PLATFORM_FAULT_CHILD is set: exit code 0 when every faulted
// call failed and the others did not.
static int RunFaultChild() {
    NoDisplay();
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "FaultChild";
    if (RegisterClassA(&windowClass) != 0) {
        fprintf(stderr, "the first RegisterClassA did not fail\n");
        return 1;
    }
    if (RegisterClassA(&windowClass) == 0) {
        fprintf(stderr, "the second RegisterClassA failed\n");
        return 1;
    }
    DWORD ticks[3] = {GetTickCount(), GetTickCount(), GetTickCount()};
    if (ticks[0] == 0 || ticks[1] != 0 || ticks[2] == 0) {
        fprintf(stderr, "GetTickCount gave %u %u %u, expected the second to fail\n",
                unsigned(ticks[0]), unsigned(ticks[1]), unsigned(ticks[2]));
        return 1;
    }
    if (PlatformCallCount("GetTickCount") != 3 || PlatformCallCount("RegisterClassA") != 2) {
        fprintf(stderr, "calls were not counted\n");
        return 1;
    }
    if (!UnregisterClassA("FaultChild", nullptr)) {
        fprintf(stderr, "UnregisterClassA failed without a fault\n");
        return 1;
    }
    return 0;
}

// The child's part of LocalTimeFollowsFaketime, run instead of the tests
// when PLATFORM_TIME_CHILD is set: prints GetLocalTime as YYYY-MM-DD hh:mm.
static int RunTimeChild() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    printf("%04d-%02d-%02d %02d:%02d\n", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
    fflush(stdout);
    return 0;
}

// In a child, runs the child's part instead of the tests (once main has
// started, so that the layer's own state exists).
class ChildPart : public testing::Environment {
public:
    void SetUp() override {
        _exit(getenv("PLATFORM_TIME_CHILD") != nullptr ? RunTimeChild() : RunFaultChild());
    }
};
static testing::Environment* const childPart =
    getenv("PLATFORM_FAULT_CHILD") != nullptr || getenv("PLATFORM_TIME_CHILD") != nullptr
        ? testing::AddGlobalTestEnvironment(new ChildPart)
        : nullptr;

class NoDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        NoDisplay();
    }
};

TEST_F(NoDisplayTest, WindowsCannotBeMadeButClassesAndTheQueueWork) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "OpenGL";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    SetLastError(0);
    EXPECT_EQ(CreateWindowExA(0, "OpenGL", "no display", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr),
              nullptr);
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_TRUE(UnregisterClassA("OpenGL", GetModuleHandleA(nullptr)));

    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    // What the program's clean-up calls on handles that were never set.
    EXPECT_FALSE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_FALSE(wglDeleteContext(nullptr));

    ASSERT_TRUE(PostMessageA(nullptr, WM_USER, 1, 2));
    PostQuitMessage(3);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(3));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_NE(GetTickCount(), 0u);
}

TEST_F(NoDisplayTest, MessageBoxWritesCaptionAndTextToStandardError) {
    std::string path = std::string(BINARY_DIR) + "/platform_no_display_stderr.txt";
    fflush(stderr);
    int saved = dup(2);
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    close(file);
    int answer = MessageBoxA(nullptr, "Unable to create window!", "Error", MB_OK | MB_ICONERROR);
    int second = MessageBoxA(nullptr, "File not found in resource - x.bmp", "BMP Texture", MB_OK);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(second, IDOK);
    std::ifstream in(path);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written,
              "Error: Unable to create window!\nBMP Texture: File not found in resource - x.bmp\n");
}

TEST(EnvironmentFaultTest, EnvironmentFaultsHitTheNamedCalls) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("PLATFORM_FAULT_CHILD", "1", 1);
        setenv("WIN32_LAYER_FAIL", "RegisterClassA, GetTickCount:2,NoSuchCall:1", 1);
        ExecOwnProgram(SelfPath(), {"platform_no_display_test"});
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's message above";
}

TEST(ChildClockTest, LocalTimeFollowsFaketime) {
    const std::string self = SelfPath();
    ASSERT_FALSE(self.empty());
    // libfaketime preloaded directly (as the faketime command does), the
    // build's own architecture's: the clock starts at that time and runs on.
    std::string command = std::string("PLATFORM_TIME_CHILD=1 TZ=UTC0 LD_PRELOAD=") +
                          FAKETIME_LIBRARY + " FAKETIME='@2020-01-02 03:04:05' " +
                          "DONT_FAKE_MONOTONIC=1 " + OwnProgramCommand("'" + self + "'") + " 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[4096];
    size_t length = 0;
    while ((length = fread(buffer, 1, sizeof(buffer), child)) > 0) {
        output.append(buffer, length);
    }
    int status = pclose(child);
    EXPECT_EQ(status, 0) << "is " << FAKETIME_LIBRARY << " installed? " << output;
    // The child's last line (gtest's banner comes before it).
    const std::string expected = "2020-01-02 03:04\n";
    EXPECT_TRUE(output.size() >= expected.size() &&
                output.compare(output.size() - expected.size(), expected.size(), expected) == 0)
        << output;
}
