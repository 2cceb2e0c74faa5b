// How the Win32 layer turns endings from outside into close requests: the
// termination signals, a window destroyed by another X client, X protocol
// errors (recorded, never the end of the process), and a message box that is
// open when a termination signal comes.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_seam.h"
#include "platform/win32.h"
#include "tests/layer_fixture.h"
#include "tests/own_programs.h"

// Standard error of the test process, caught in a file while it lives.
class CaughtStandardError {
public:
    CaughtStandardError()
        : path(std::string(BINARY_DIR) + "/platform_endings_stderr_" + std::to_string(getpid()) +
               ".txt") {
        fflush(stderr);
        saved = dup(2);
        int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, 2);
        close(file);
    }
    ~CaughtStandardError() {
        Release();
    }
    // Gives standard error back and returns what was written meanwhile.
    std::string Release() {
        if (saved >= 0) {
            fflush(stderr);
            dup2(saved, 2);
            close(saved);
            saved = -1;
        }
        std::ifstream in(path);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        unlink(path.c_str());
        return written;
    }

private:
    std::string path;
    int saved = -1;
};

// The process ids of this process's children.
static std::vector<pid_t> ChildProcesses() {
    std::vector<pid_t> children;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return children;
    }
    while (dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        std::ifstream in(std::string("/proc/self/task/") + task->d_name + "/children");
        pid_t child = 0;
        while (in >> child) {
            children.push_back(child);
        }
    }
    closedir(tasks);
    return children;
}

class EndingTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        DrainCloses();
    }
    HWND NewWindow() {
        return LayerTest::NewWindow(WS_POPUP, 0, 0, 64, 48);
    }
    // A shown window with a current GL context, as the program makes it.
    HWND NewGlWindow() {
        HWND window = NewWindow();
        HDC dc = window != nullptr ? NewGlDc(window) : nullptr;
        HGLRC context = dc != nullptr ? NewContext(dc) : nullptr;
        if (context == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(wglMakeCurrent(dc, context));
        ShowWindow(window, SW_SHOW);
        return window;
    }
    // The X11 connection and window behind the newest native window.
    static bool NewestNative(Display** display, Window* native) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        for (Uint32 id = 1; id < 5000; ++id) {
            SDL_Window* sdlWindow = SDL_GetWindowFromID(id);
            if (sdlWindow != nullptr && SDL_GetWindowWMInfo(sdlWindow, &info) &&
                info.subsystem == SDL_SYSWM_X11) {
                *display = info.info.x11.display;
                *native = info.info.x11.window;
            }
        }
        return *display != nullptr;
    }
    // Takes every message waiting or arriving within 0.1 s; returns the
    // WM_CLOSE ones.
    std::vector<MSG> DrainCloses() {
        std::vector<MSG> closes;
        for (int pass = 0; pass < 20; ++pass) {
            for (const MSG& msg : DrainOnly({WM_CLOSE})) {
                closes.push_back(msg);
            }
            usleep(5000);
        }
        return closes;
    }
};

// A termination signal while a box is on screen ends the box's child
// process: the box's text goes to standard error, later boxes too, and the
// request reaches the windows. (First of the tests: after a termination
// signal, no box is shown on screen any more in this process.)
TEST_F(EndingTest, TerminationSignalEndsAnOpenMessageBox) {
    HWND window = NewWindow();
    ASSERT_NE(window, nullptr);
    PlatformSetMessageBoxHook(nullptr);
    std::atomic<bool> boxSeen{false};
    std::thread signaller([&boxSeen] {
        for (int tries = 0; tries < 300 && ChildProcesses().empty(); ++tries) {
            usleep(20000);
        }
        boxSeen = !ChildProcesses().empty();
        usleep(300000);  // let the box reach the screen
        kill(getpid(), SIGTERM);
    });
    CaughtStandardError caught;
    EXPECT_EQ(MessageBoxA(nullptr, "Unable to create window!", "Error", MB_OK | MB_ICONERROR),
              IDOK);
    signaller.join();
    EXPECT_EQ(MessageBoxA(nullptr, "Release of DC and RC failed!", "Error", MB_OK | MB_ICONERROR),
              IDOK);
    const std::string written = caught.Release();
    EXPECT_TRUE(boxSeen) << "the box was shown by no child process";
    EXPECT_TRUE(ChildProcesses().empty()) << "the box's child outlived the signal";
    EXPECT_EQ(written, "Error: Unable to create window!\nError: Release of DC and RC failed!\n");
    EXPECT_EQ(DrainCloses().size(), 1u);
}

TEST_F(EndingTest, TerminationSignalsAskEveryWindowToClose) {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        HWND first = NewWindow();
        HWND second = NewWindow();
        ASSERT_TRUE(first != nullptr && second != nullptr);
        EXPECT_TRUE(DrainCloses().empty()) << "no close request without a signal";
        ASSERT_EQ(raise(signalNumber), 0);  // the process goes on
        const std::vector<MSG> closes = DrainCloses();
        ASSERT_EQ(closes.size(), 2u) << "one WM_CLOSE for each window, once";
        EXPECT_EQ(closes[0].hwnd, first);
        EXPECT_EQ(closes[1].hwnd, second);
        // The windows close: the close is done, and the next signal is a
        // new request.
        EXPECT_TRUE(DestroyWindow(first));
        EXPECT_TRUE(DestroyWindow(second));
        windows.clear();
    }
}

// A close asked by a signal that does not end (the program is stuck, or
// ignores it): a second signal ends the process at once, and a single one
// after a few seconds, each as the signal ends a process by default.
TEST_F(EndingTest, AStuckCloseEndsOnASecondSignalOrAfterItsGrace) {
    // Each death test runs in a new start of this program; under an emulator,
    // which cannot start one, in a fork of it.
    GTEST_FLAG_SET(death_test_style, std::string(EMULATOR).empty() ? "threadsafe" : "fast");
    EXPECT_EXIT(
        {
            NewWindow();
            raise(SIGTERM);
            DrainCloses();  // the close request, left unanswered
            raise(SIGINT);
            _exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
    const time_t started = time(nullptr);
    EXPECT_EXIT(
        {
            NewWindow();
            raise(SIGHUP);
            DrainCloses();
            for (;;) {
                pause();
            }
        },
        testing::KilledBySignal(SIGHUP), "");
    const time_t waited = time(nullptr) - started;
    EXPECT_GE(waited, 4) << "ended before its grace";
    EXPECT_LE(waited, 10) << "ended long after its grace";
}

// Another client destroys the native window: the calls that wait for the
// server fail, the window is asked to close with one line on standard error,
// and the layer's own teardown of it goes through without an X error shown.
TEST_F(EndingTest, WindowDestroyedByAnotherClientIsAskedToClose) {
    HWND window = NewGlWindow();
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    Display* display = nullptr;
    Window native = 0;
    ASSERT_TRUE(NewestNative(&display, &native));
    CaughtStandardError caught;
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, native);
    XSync(other, False);
    XCloseDisplay(other);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(dc);
    EXPECT_FALSE(wglMakeCurrent(dc, contexts.back())) << "made current on a window that is gone";
    EXPECT_FALSE(SwapBuffers(dc));
    const std::vector<MSG> closes = DrainCloses();
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].hwnd, window);
    EXPECT_TRUE(wglMakeCurrent(dc, nullptr));
    EXPECT_TRUE(DestroyWindow(window));
    windows.clear();
    EXPECT_TRUE(DrainCloses().empty());
    const std::string written = caught.Release();
    EXPECT_EQ(written, "The window \"" + title + "\" was destroyed by another program; closing.\n");
}

// An X protocol error is recorded and shown; it does not end the process,
// and it is not blamed on the next call.
TEST_F(EndingTest, XErrorIsShownNotFatal) {
    HWND window = NewGlWindow();
    ASSERT_NE(window, nullptr);
    Display* display = nullptr;
    Window native = 0;
    ASSERT_TRUE(NewestNative(&display, &native));
    CaughtStandardError caught;
    XMapWindow(display, 0x3fffff0);  // an id that names no window
    EXPECT_TRUE(wglMakeCurrent(GetDC(window), contexts.back()))
        << "an earlier request's error is not the call's";
    const std::string written = caught.Release();
    EXPECT_NE(written.find("X error: BadWindow"), std::string::npos) << written;
    EXPECT_NE(written.find("on 0x3fffff0"), std::string::npos) << written;
    EXPECT_TRUE(DrainCloses().empty()) << "an error about no window of ours closes nothing";
}
