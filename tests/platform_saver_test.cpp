// What the Win32 layer gives a screen saver: named mutexes that tell a second
// copy it is not the first, the executable's path, windows of other X clients
// seen through their handles, moving a window, and the screen's metrics.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/win32.h"

// Calls the Win32 layer directly and checks return values, last-error codes and filled buffers.
// The tests share no fixture, so they make their own mutexes, windows and classes and give them up
// again. Handles are followed through their whole life: made, used, closed or destroyed, then
// tried once more to see them refused. The foreign window comes from a separate Xlib connection,
// while the moved one belongs to the layer and reports its size through a window procedure that
// writes two file-level variables.
TEST(CreateMutexTest, ASecondHandleOfANameFindsItTaken) {
    const char* const name = "platform saver test mutex";
    // Plants a stale error code, so the success read below must have been set by CreateMutexA
    // itself.
    SetLastError(ERROR_INVALID_PARAMETER);
    HANDLE first = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    // The first handle is still open here. The call succeeds either way, so the last error is the
    // one sign of a second copy and has to be read before another call changes it.
    HANDLE second = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(second, nullptr) << "a taken name still gives a handle";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_FALSE(CloseHandle(first)) << "a closed handle closes once";

    // Works as a new name because both handles above are closed; one left open would still hold
    // it.
    HANDLE again = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "closing gave the name back";
    CloseHandle(again);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, nullptr), nullptr) << "unnamed mutexes are not offered";
}

// Whether a file or folder exists at `path`.
static bool Exists(const std::string& path) {
    struct stat found = {};
    return lstat(path.c_str(), &found) == 0;
}

// A named mutex's lock lives only where no one but the user can make or
// change it: XDG_RUNTIME_DIR when it is the user's own, else a folder of the
// user's own with mode 0700 in TMPDIR. Where another user could have made
// that folder first (here: one others may write in, or a link), no lock is
// taken rather than one someone else holds.
TEST(CreateMutexTest, TheLockIsOnlyWhereTheUserAloneCanMakeIt) {
    char scratch[] = BINARY_DIR "/tests/mutex-folders-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string root = scratch;
    const std::string own = "/win32-layer-" + std::to_string(getuid());
    const std::string lockFile = "/win32-layer-mutex-lock_test";
    for (const char* folder : {"/private", "/open", "/temp", "/squatted", "/linked", "/target"}) {
        ASSERT_EQ(mkdir((root + folder).c_str(), 0700), 0) << folder;
    }
    chmod((root + "/open").c_str(), 0777);
    ASSERT_EQ(mkdir((root + "/squatted" + own).c_str(), 0700), 0);
    chmod((root + "/squatted" + own).c_str(), 0777);  // as another user would leave it
    ASSERT_EQ(symlink((root + "/target").c_str(), (root + "/linked" + own).c_str()), 0);

    const struct {
        const char* runtime;    // XDG_RUNTIME_DIR below root, or NULL for unset
        const char* temporary;  // TMPDIR below root
        const char* lockAt;     // where the lock file is then, or NULL for no lock
    } cases[] = {
        {"/private", "/temp", "/private"},
        {"/open", "/temp", "/temp/win32-layer-"},
        {nullptr, "/temp", "/temp/win32-layer-"},
        {nullptr, "/squatted", nullptr},
        {nullptr, "/linked", nullptr},
    };
    for (const auto& place : cases) {
        const std::string what = std::string(place.runtime ? place.runtime : "(unset)") + ", " +
                                 place.temporary;
        if (place.runtime != nullptr) {
            setenv("XDG_RUNTIME_DIR", (root + place.runtime).c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        setenv("TMPDIR", (root + place.temporary).c_str(), 1);
        HANDLE mutex = CreateMutexA(nullptr, FALSE, "lock test");
        if (place.lockAt == nullptr) {
            EXPECT_EQ(mutex, nullptr) << what;
            EXPECT_FALSE(Exists(root + place.temporary + own + lockFile)) << what;
            continue;
        }
        ASSERT_NE(mutex, nullptr) << what;
        std::string folder = root + place.lockAt;
        if (folder.back() == '-') {
            folder += std::to_string(getuid());
            struct stat made = {};
            ASSERT_EQ(stat(folder.c_str(), &made), 0) << what;
            EXPECT_EQ(made.st_mode & 0777, 0700u) << what;
        }
        EXPECT_TRUE(Exists(folder + lockFile)) << what << ": no lock in " << folder;
        EXPECT_FALSE(Exists(root + "/open" + lockFile)) << what;
        CloseHandle(mutex);
    }
    unsetenv("TMPDIR");
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(GetModuleFileNameTest, GivesThePathTheProcessWasStartedBy) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, strlen(path));
    EXPECT_NE(std::string(path).find("platform_saver_test"), std::string::npos) << path;

    // Filled without a zero, so the terminator must come from the call. Five bytes take four
    // characters and the zero, yet the result is 5, the buffer's size, which marks the cut.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), DWORD(sizeof(small)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(path, 4)) << "cut short, with its zero";
}

// A window of another X client: this test's own connection plays one.
TEST(ForeignWindowTest, AnotherClientsWindowIsAWindowOfItsSize) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 230, 170,
                                             0, 0, 0);
    // Xlib queues requests. Without the sync the layer could ask about the window before the
    // server has made it.
    XSync(display, False);
    // The handle's value is the X window id itself, widened to pointer size.
    HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(other));
    EXPECT_TRUE(IsWindow(handle));
    RECT area = {};
    ASSERT_TRUE(GetClientRect(handle, &area));
    EXPECT_EQ(area.right, 230);
    EXPECT_EQ(area.bottom, 170);

    XDestroyWindow(display, other);
    // Again needed before asking, or the server might still know the window.
    XSync(display, False);
    EXPECT_FALSE(IsWindow(handle)) << "a destroyed window is none";
    EXPECT_FALSE(GetClientRect(handle, &area));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(uintptr_t(0x1fffffff))));
    XCloseDisplay(display);
}

static LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Starts at -1, which a 16-bit half of lParam cannot give, so a WM_SIZE that never came shows up
// as a failure.
static int lastSizeWidth = -1;   // client width of the last WM_SIZE, px
static int lastSizeHeight = -1;  // client height of the last WM_SIZE, px

// Keeps the latest size, so what creating and showing the window reported is overwritten by the
// move.
static LRESULT CALLBACK SizeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) {
        lastSizeWidth = LOWORD(lParam);
        lastSizeHeight = HIWORD(lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(MoveWindowTest, ANewSizeComesAsTheClientSize) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = SizeProc;
    windowClass.lpszClassName = "MoveWindowTest";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "MoveWindowTest", "moved", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                                  200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    // The frame takes 8 px of the width and 27 px of the height: 408 x 327 outside leaves 400 x
    // 300 inside. No message loop runs before the checks, so WM_SIZE must arrive during the call.
    ASSERT_TRUE(MoveWindow(window, 10, 10, 408, 327, TRUE));
    EXPECT_EQ(lastSizeWidth, 400) << "the outer size less the frame";
    EXPECT_EQ(lastSizeHeight, 300);
    RECT area = {};
    GetClientRect(window, &area);
    EXPECT_EQ(area.right, 400);
    EXPECT_EQ(area.bottom, 300);

    // A child of one of the layer's own windows is still refused.
    WNDCLASSA childClass = {};
    // The child gets a registered class with a working procedure, so the refusal below cannot be
    // blamed on the class.
    childClass.lpfnWndProc = PlainProc;
    childClass.lpszClassName = "MoveWindowTestChild";
    ASSERT_NE(RegisterClassA(&childClass), 0);
    EXPECT_EQ(CreateWindowExA(0, "MoveWindowTestChild", "", WS_CHILD, 0, 0, 10, 10, window,
                              nullptr, nullptr, nullptr),
              nullptr);
    DestroyWindow(window);
    EXPECT_FALSE(MoveWindow(window, 0, 0, 1, 1, TRUE));
    // Classes go after the window, as Windows refuses to unregister a class that still has one.
    UnregisterClassA("MoveWindowTest", nullptr);
    UnregisterClassA("MoveWindowTestChild", nullptr);
}

TEST(GetSystemMetricsTest, TheVirtualScreenHoldsTheMainMonitor) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    EXPECT_GE(GetSystemMetrics(SM_CMONITORS), 1);
    // The main monitor starts at 0,0, so the virtual screen's origin is zero or negative. A 1280
    // px monitor left of a 1920 px main one gives left -1280 and width 3200, whose sum just
    // reaches 1920.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    EXPECT_LE(left, 0);
    EXPECT_LE(top, 0);
    EXPECT_GE(left + GetSystemMetrics(SM_CXVIRTUALSCREEN), width);
    EXPECT_GE(top + GetSystemMetrics(SM_CYVIRTUALSCREEN), height);
    EXPECT_EQ(GetSystemMetrics(12345), 0);
}
