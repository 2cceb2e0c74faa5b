// The Win32 layer's windows and message queue: the messages sent on create,
// show, focus and close and their order; the queue's order of posted
// messages, WM_QUIT and input; the window manager's close request; sizes and
// the frame; classes and device contexts.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/test_seam.h"
#include "platform/win32.h"
#include "tests/layer_fixture.h"
#include "tests/own_programs.h"

// Every allocation through operator new in this test program is counted,
// so a test can tell that a stretch of calls allocates nothing. (The
// replacements pair malloc with free; the compiler, seeing new and free meet
// after inlining, would warn of a mismatch that is none.)
static std::atomic<long> allocations{0};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Allocations from any thread land in the same counter; relaxed order is enough because only the
// total is read, and nothing else is synchronised through it. Memory taken with malloc directly,
// as C libraries do, does not pass here and is not counted.
void* operator new(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the next check would report as out of memory, while
    // operator new must return a usable pointer for size 0. One byte is asked for instead.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}
// Forwards to the single-object form, so an array allocation is counted exactly once and fails
// with the same bad_alloc.
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
// The compiler may choose the sized forms on its own, so they are replaced too; free needs no
// size.
void operator delete(void* memory, size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, size_t) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop

// These three outlive a single test. The two answers are set before a window is created and reset
// by SetUp, so one test's refusal does not reach the next.
static LRESULT createResult = 0;     // what the procedure answers to WM_CREATE
static bool refuseNcCreate = false;  // the procedure answers FALSE to WM_NCCREATE
static int createdWidth = 0;         // cx of the CREATESTRUCTA that WM_CREATE carried

// The fixture's procedure answers as a window that can refuse its creation.
static LRESULT CALLBACK CreationAnswers(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // FALSE here ends the creation before WM_CREATE is sent, so createResult plays no part in that
    // case.
    if (message == WM_NCCREATE && refuseNcCreate) {
        return FALSE;
    }
    if (message == WM_CREATE) {
        // The width is copied out at once because the CREATESTRUCTA is only good while the message
        // is being handled.
        createdWidth = reinterpret_cast<const CREATESTRUCTA*>(lParam)->cx;
        return createResult;
    }
    // Everything else needs the default handling: the close tests rely on it to turn Alt+F4 into
    // SC_CLOSE, SC_CLOSE into WM_CLOSE and WM_CLOSE into destruction.
    return DefWindowProcA(window, message, wParam, lParam);
}

static std::string MessageName(UINT message) {
    switch (message) {
        case WM_CREATE:
            return "WM_CREATE";
        case WM_DESTROY:
            return "WM_DESTROY";
        case WM_SIZE:
            return "WM_SIZE";
        case WM_SETFOCUS:
            return "WM_SETFOCUS";
        case WM_KILLFOCUS:
            return "WM_KILLFOCUS";
        case WM_CLOSE:
            return "WM_CLOSE";
        case WM_QUIT:
            return "WM_QUIT";
        case WM_SHOWWINDOW:
            return "WM_SHOWWINDOW";
        case WM_NCCREATE:
            return "WM_NCCREATE";
        case WM_NCDESTROY:
            return "WM_NCDESTROY";
        case WM_KEYDOWN:
            return "WM_KEYDOWN";
        case WM_SYSKEYDOWN:
            return "WM_SYSKEYDOWN";
        case WM_SYSCOMMAND:
            return "WM_SYSCOMMAND";
        case WM_CHAR:
            return "WM_CHAR";
        default:
            // Messages without a case show up as their number, so WM_USER + 1 reads "message 1025"
            // (1024 + 1).
            return "message " + std::to_string(message);
    }
}

class WindowTest : public LayerTest {
protected:
    // The answer is installed after the base set-up has run, so nothing done there can replace it.
    void SetUp() override {
        createResult = 0;
        refuseNcCreate = false;
        LayerTest::SetUp();
        answer = CreationAnswers;
    }
    // The names of the messages the procedure was sent, in order.
    static std::vector<std::string> SeenNames() {
        std::vector<std::string> names;
        for (const Seen& s : seen) {
            names.push_back(MessageName(s.message));
        }
        return names;
    }
};

TEST_F(WindowTest, CreateShowFocusAndCloseSendTheirMessagesInOrder) {
    HWND window = NewWindow(WS_OVERLAPPEDWINDOW, 10, 20, 300, 200);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SeenNames(), (std::vector<std::string>{"WM_NCCREATE", "WM_CREATE"}));
    EXPECT_EQ(seen[0].window, window);
    EXPECT_EQ(createdWidth, 300);
    EXPECT_EQ(Native(), nullptr) << "the native window waits for the pixel format or a show";

    seen.clear();
    // The return value is the earlier visibility, not success: FALSE for the first show, TRUE for
    // the repeated one below.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW)) << "it was hidden";
    // An ASSERT, because the lines after it index seen[0] and seen[1], which must exist.
    ASSERT_EQ(SeenNames(), (std::vector<std::string>{"WM_SHOWWINDOW", "WM_SIZE"}));
    EXPECT_EQ(seen[0].wParam, WPARAM(TRUE));
    EXPECT_EQ(seen[1].wParam, WPARAM(SIZE_RESTORED));
    // WM_SIZE carries the client size, width in the low word and height in the high word. The
    // frame takes 4 pixels left and right, 23 above and 4 below, so 300 x 200 outside leaves 292 x
    // 173.
    EXPECT_EQ(LOWORD(seen[1].lParam), 300 - 8);
    EXPECT_EQ(HIWORD(seen[1].lParam), 200 - 27);
    SDL_Window* native = Native();
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN);
    seen.clear();
    EXPECT_TRUE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(seen.empty()) << "showing a shown window sends nothing";

    EXPECT_EQ(SetFocus(window), nullptr);
    HWND other = NewWindow(WS_POPUP, 400, 0, 50, 50);
    seen.clear();
    // SetFocus returns the previous holder. The loser is told first, and each message's wParam
    // names the other window: the one gaining focus in WM_KILLFOCUS, the one losing it in
    // WM_SETFOCUS.
    EXPECT_EQ(SetFocus(other), window);
    ASSERT_EQ(SeenNames(), (std::vector<std::string>{"WM_KILLFOCUS", "WM_SETFOCUS"}));
    EXPECT_EQ(seen[0].window, window);
    EXPECT_EQ(seen[0].wParam, reinterpret_cast<WPARAM>(other));
    EXPECT_EQ(seen[1].window, other);
    EXPECT_EQ(seen[1].wParam, reinterpret_cast<WPARAM>(window));
    seen.clear();
    EXPECT_EQ(SetFocus(other), other);
    EXPECT_TRUE(seen.empty()) << "focusing the focus window sends nothing";

    // Alt+F4 through the default procedure: SC_CLOSE, WM_CLOSE, destruction.
    seen.clear();
    // Bit 29 of a key message's lParam says that Alt is held. The low word is the repeat count and
    // bits 16 to 23 are the scan code, so the two sends below differ in this bit alone.
    const LPARAM altDown = LPARAM(1) << 29;
    SendMessageA(window, WM_SYSKEYDOWN, VK_F4, 1 | (0x3E << 16));  // F4 without Alt
    EXPECT_EQ(SeenNames(), (std::vector<std::string>{"WM_SYSKEYDOWN"}));
    seen.clear();
    SendMessageA(window, WM_SYSKEYDOWN, VK_F4, 1 | (0x3E << 16) | altDown);
    // SendMessageA is synchronous and each step is sent from within the one before, so the whole
    // chain is recorded when it returns. No WM_KILLFOCUS appears because the focus is with the
    // other window.
    EXPECT_EQ(SeenNames(), (std::vector<std::string>{"WM_SYSKEYDOWN", "WM_SYSCOMMAND", "WM_CLOSE",
                                                     "WM_DESTROY", "WM_NCDESTROY"}));
    EXPECT_EQ(seen[1].wParam, WPARAM(SC_CLOSE));
    Forget(window);
    // The other window still exists, but it was never shown and so has no native window to be
    // found here.
    EXPECT_EQ(Native(), nullptr) << "the native window went with it";
    // Cleared first, so that the code read below must have been set by DestroyWindow. The calls
    // after it check that a handle to a destroyed window is refused with a failure result.
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
}

TEST_F(WindowTest, RefusedCreationReturnsNullAndLeavesNoWindow) {
    // WM_CREATE answered with -1 refuses the window after WM_NCCREATE has succeeded, so the
    // half-made window is taken down with both WM_DESTROY and WM_NCDESTROY.
    createResult = -1;
    HWND window = CreateWindowExA(0, className, "refused", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(SeenNames(),
              (std::vector<std::string>{"WM_NCCREATE", "WM_CREATE", "WM_DESTROY", "WM_NCDESTROY"}));
    createResult = 0;
    // Refused one step earlier, the window never saw WM_CREATE and therefore gets no WM_DESTROY,
    // just the WM_NCDESTROY that pairs with WM_NCCREATE.
    refuseNcCreate = true;
    seen.clear();
    EXPECT_EQ(CreateWindowExA(0, className, "refused", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(SeenNames(), (std::vector<std::string>{"WM_NCCREATE", "WM_NCDESTROY"}));
    // TearDown's UnregisterClassA proves no window of the class is left.
}

TEST_F(WindowTest, QueueGivesPostedMessagesThenQuitThenInput) {
    HWND window = NewWindow(WS_POPUP, 0, 0, 64, 64);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ShowWindow(window, SW_SHOW) == FALSE);
    SDL_Window* native = Native();
    ASSERT_NE(native, nullptr);

    // The key goes in first and the posted messages last, the reverse of the order expected below,
    // so arrival order alone could not pass this test.
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SDL_GetWindowID(native);
    key.key.state = SDL_PRESSED;
    // Only the scancode is filled in; the key symbol stays 0. The 'W' and 'w' expected below must
    // therefore come from the scancode.
    key.key.keysym.scancode = SDL_SCANCODE_W;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;  // SDL's own quit never reaches the program
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    PostMessageA(window, WM_USER + 1, 11, 0);
    PostQuitMessage(5);
    PostMessageA(nullptr, WM_USER + 2, 22, 0);  // a thread message, posted after the quit

    MSG msg;
    // The loop below must then hand out this same message again as its first.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1)) << "PM_NOREMOVE only looks";
    std::vector<std::string> order;
    std::vector<MSG> taken;
    // PeekMessageA returns TRUE for WM_QUIT as well, unlike GetMessageA, so the quit does not end
    // the loop. The limit of 20 keeps a queue that never runs dry from hanging the test.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && taken.size() < 20) {
        taken.push_back(msg);
        order.push_back(MessageName(msg.message));
    }
    // The message posted after PostQuitMessage still comes before WM_QUIT: the quit is held back
    // until no posted message is left, and input waits behind both.
    ASSERT_EQ(order,
              (std::vector<std::string>{"message 1025", "message 1026", "WM_QUIT", "WM_KEYDOWN"}));
    EXPECT_EQ(taken[0].hwnd, window);
    EXPECT_EQ(taken[0].wParam, WPARAM(11));
    EXPECT_EQ(taken[1].hwnd, nullptr);
    EXPECT_EQ(taken[2].hwnd, nullptr);
    EXPECT_EQ(taken[2].wParam, WPARAM(5));
    EXPECT_EQ(taken[3].hwnd, window);
    // The virtual key of a letter is its capital's ASCII code whatever Shift does; the character
    // below is lower case because no modifier is down.
    EXPECT_EQ(taken[3].wParam, WPARAM('W'));

    // Dispatching calls the procedure; translating a key-down queues its
    // character right behind it.
    seen.clear();
    EXPECT_TRUE(TranslateMessage(&taken[3]));
    EXPECT_EQ(DispatchMessageA(&taken[3]), 0);
    // WM_CHAR is missing here because translating posts it rather than sending it; it has to be
    // fetched from the queue.
    EXPECT_EQ(SeenNames(), (std::vector<std::string>{"WM_KEYDOWN"}));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_CHAR));
    EXPECT_EQ(msg.wParam, WPARAM('w'));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT is handed out once";
}

TEST_F(WindowTest, WindowManagerCloseRequestArrivesAsScClose) {
    HWND window = NewWindow(WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    SDL_Window* native = Native();
    ASSERT_NE(native, nullptr);
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the structure the caller was built with, so
    // it must be set before the query.
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(native, &info));
    // info.info is a union; its x11 member may be read only once the subsystem is known to be X11.
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);

    // The X11 class is the window class name; the title is the window name.
    std::string command = "xprop -id " +
                          std::to_string(static_cast<unsigned long>(info.info.x11.window)) +
                          " WM_CLASS WM_NAME";
    // xprop connects as a client of its own, so it reports what the X server holds, not what this
    // process believes it has set.
    FILE* xprop = popen(command.c_str(), "r");
    ASSERT_NE(xprop, nullptr);
    char buffer[512] = {};
    // fread collects output that arrives in pieces until xprop closes its end or the buffer is
    // full, so a single call is enough before pclose.
    size_t length = fread(buffer, 1, sizeof(buffer) - 1, xprop);
    pclose(xprop);
    std::string properties(buffer, length);
    // WM_CLASS is a pair, instance name and class name, and the window class name is expected in
    // both.
    EXPECT_NE(properties.find("WM_CLASS(STRING) = \"" + std::string(className) + "\", \"" +
                              className + "\""),
              std::string::npos)
        << properties;
    EXPECT_NE(properties.find(title), std::string::npos) << properties;

    // A real WM_DELETE_WINDOW, as a window manager sends it.
    command = OwnProgramCommand(std::string(BINARY_DIR) + "/tests/send_close_request " +
                                std::to_string(static_cast<unsigned long>(info.info.x11.window)));
    ASSERT_EQ(system(command.c_str()), 0) << command;
    MSG msg;
    // The helper has ended by now, but its message still travels through the X server, so it is
    // waited for instead of being read with a single peek.
    ASSERT_TRUE(WaitFor(WM_SYSCOMMAND, &msg)) << "no WM_SYSCOMMAND after the close request";
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.wParam, WPARAM(SC_CLOSE));
    seen.clear();
    // The request is a queued message, so the window stays alive until this dispatch; the default
    // procedure then closes and destroys it.
    DispatchMessageA(&msg);
    EXPECT_EQ(SeenNames(), (std::vector<std::string>{"WM_SYSCOMMAND", "WM_CLOSE", "WM_DESTROY",
                                                     "WM_NCDESTROY"}));
    Forget(window);
    // SDL raises a quit event by itself when its last window is asked to close; that must not
    // surface as the program's WM_QUIT.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "no WM_QUIT of SDL's own";
}

TEST_F(WindowTest, ResizingAndMinimisingSendTheClientSize) {
    HWND window = NewWindow(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    SDL_Window* native = Native();
    ASSERT_NE(native, nullptr);
    seen.clear();
    // Resized through SDL, not through a Win32 call, so the layer can learn of the new size only
    // from the events that follow.
    SDL_SetWindowSize(native, 250, 120);
    // The size change comes back from the X server; then one WM_SIZE.
    MSG msg;
    std::vector<Seen> sizes;
    // Waits at most about 2 seconds (100 times 20 ms) and stops at the first WM_SIZE.
    for (int tries = 0; tries < 100 && sizes.empty(); ++tries) {
        usleep(20000);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
        for (const Seen& s : seen) {
            if (s.message == WM_SIZE) {
                sizes.push_back(s);
            }
        }
    }
    // A further 100 ms gives a surplus WM_SIZE time to arrive; without it the count of one below
    // would prove little.
    usleep(100000);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
    // seen was never cleared and still holds the earlier messages, so the list is rebuilt from the
    // start; keeping the old entries would count the first WM_SIZE twice.
    sizes.clear();
    for (const Seen& s : seen) {
        if (s.message == WM_SIZE) {
            sizes.push_back(s);
        }
    }
    ASSERT_EQ(sizes.size(), 1u) << "one WM_SIZE after the resize";
    EXPECT_EQ(sizes[0].wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(sizes[0].lParam), 250);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 120);
    RECT client = {};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 250);
    EXPECT_EQ(client.bottom, 120);

    // The events are pushed by hand, so the test needs no window manager to carry out a real
    // minimise and restore.
    for (Uint8 event : {Uint8(SDL_WINDOWEVENT_MINIMIZED), Uint8(SDL_WINDOWEVENT_RESTORED)}) {
        SDL_Event pushed = {};
        pushed.type = SDL_WINDOWEVENT;
        pushed.window.windowID = SDL_GetWindowID(native);
        pushed.window.event = event;
        SDL_PushEvent(&pushed);
    }
    seen.clear();
    // The single call works through both events and sends their WM_SIZE straight to the procedure,
    // with no dispatch; its return value does not matter here.
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    ASSERT_EQ(SeenNames(), (std::vector<std::string>{"WM_SIZE", "WM_SIZE"}));
    EXPECT_EQ(seen[0].wParam, WPARAM(SIZE_MINIMIZED));
    EXPECT_EQ(seen[0].lParam, 0);
    EXPECT_EQ(seen[1].wParam, WPARAM(SIZE_RESTORED));
    // The native window was not really changed, so the restored size is still the one from the
    // resize above.
    EXPECT_EQ(LOWORD(seen[1].lParam), 250);
}

// For the framed styles 800 - 792 = 8 is 4 pixels on each side, and 600 - 573 = 27 is 23 above
// plus 4 below, which puts the client area at (4, 23).
struct SizeCase {
    const char* what;
    DWORD style;
    int clientWidth, clientHeight;  // of an 800 x 600 outer window at (0, 0)
    int clientX, clientY;           // where the client area lands on the screen
};

TEST_F(WindowTest, OuterSizeIncludesTheFrameOfFramedStyles) {
    const SizeCase cases[] = {
        {"overlapped window", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 792, 573, 4,
         23},
        {"plain overlapped (gets a caption)", WS_OVERLAPPED, 792, 573, 4, 23},
        {"popup", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 800, 600, 0, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        HWND window = NewWindow(c.style, 0, 0, 800, 600);
        ASSERT_NE(window, nullptr);
        // Starts at -1 so that the zeros expected for left and top must have been written by the
        // call.
        RECT client = {-1, -1, -1, -1};
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.left, 0);
        EXPECT_EQ(client.top, 0);
        EXPECT_EQ(client.right, c.clientWidth);
        EXPECT_EQ(client.bottom, c.clientHeight);
        ShowWindow(window, SW_SHOW);
        int x = -1, y = -1, width = 0, height = 0;
        SDL_GetWindowPosition(Native(), &x, &y);
        SDL_GetWindowSize(Native(), &width, &height);
        EXPECT_EQ(width, c.clientWidth) << "the native window is the client area";
        EXPECT_EQ(height, c.clientHeight);
        EXPECT_EQ(x, c.clientX);
        EXPECT_EQ(y, c.clientY);
        // AdjustWindowRectEx turns the client rectangle back into the outer one.
        RECT outer = client;
        // A window created as WS_OVERLAPPED is given a caption, but AdjustWindowRectEx works from
        // the style it is passed, so the caption has to be added here to get the same frame.
        DWORD style = c.style == WS_OVERLAPPED ? WS_OVERLAPPED | WS_CAPTION : c.style;
        ASSERT_TRUE(AdjustWindowRectEx(&outer, style, FALSE, 0));
        EXPECT_EQ(outer.right - outer.left, 800);
        EXPECT_EQ(outer.bottom - outer.top, 600);
        // The client rectangle starts at (0, 0), so the frame reaches into negative coordinates:
        // (0, 0, 792, 573) becomes (-4, -23, 796, 577), which is 800 x 600 again.
        EXPECT_EQ(outer.left, -c.clientX);
        EXPECT_EQ(outer.top, -c.clientY);
        // Each case removes its window before the next, since Native() takes no argument that
        // could tell two of them apart.
        DestroyWindow(window);
        Forget(window);
    }
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_POPUP, FALSE, 0));
}

TEST_F(WindowTest, ClassesAreCopiedComparedWithoutCaseAndKeptWhileInUse) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "layertest";  // the fixture's class, other case
    SetLastError(0);
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    // Three refusals follow: a class without a procedure, one without a name, and no structure at
    // all.
    windowClass.lpfnWndProc = nullptr;
    windowClass.lpszClassName = "NoProcedure";
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = nullptr;
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    EXPECT_EQ(RegisterClassA(nullptr), 0);

    // The name is copied: the caller's buffer may change afterwards.
    char name[] = "Copied";
    windowClass.lpszClassName = name;
    ATOM atom = RegisterClassA(&windowClass);
    EXPECT_NE(atom, 0);
    // Six characters, just as long as "Copied", so the copy fits the array. Creating by "COPIED"
    // below then succeeds only if the layer kept its own copy and ignores case.
    strcpy(name, "XXXXXX");
    HWND window = CreateWindowExA(0, "COPIED", "copied", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA("copied", nullptr)) << "a window of it still exists";
    EXPECT_NE(GetLastError(), 0u);
    // With its last window gone the class can be unregistered, once; the second attempt finds no
    // such class.
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA("Copied", nullptr));
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA("Copied", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_EQ(CreateWindowExA(0, "Copied", "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
}

TEST_F(WindowTest, EachWindowHasOneDeviceContext) {
    HWND first = NewWindow(WS_POPUP, 0, 0, 10, 10);
    HWND second = NewWindow(WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    HDC dc = GetDC(first);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDC(first), dc);
    EXPECT_NE(GetDC(second), dc);
    EXPECT_EQ(ReleaseDC(first, dc), 1);
    EXPECT_EQ(GetDC(first), dc) << "an own DC outlives ReleaseDC";
    // A context can be released only through the window it belongs to: the wrong window and a null
    // one both give 0.
    EXPECT_EQ(ReleaseDC(second, dc), 0);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    // Windows would return the screen's context for a null window; this layer is expected to give
    // none.
    EXPECT_EQ(GetDC(nullptr), nullptr);
}

// Window calls made to fail once: no effect, then the same call works.
TEST_F(WindowTest, InjectedFaultsFailOneCallWithoutEffect) {
    // The calls are plain function pointers, so the lambdas capture nothing; the window made by
    // the first step reaches the later ones through the HWND pointer. The order matters: create,
    // use, destroy, unregister, and finally register the class again so that it exists when the
    // test ends.
    struct Step {
        const char* name;
        bool (*call)(HWND*);
    };
    const Step steps[] = {
        {"CreateWindowExA",
         [](HWND* w) {
             *w = CreateWindowExA(0, className, "fault", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
             return *w != nullptr;
         }},
        {"GetDC", [](HWND* w) { return GetDC(*w) != nullptr; }},
        {"ShowWindow",
         [](HWND* w) {
             // ShowWindow returns the earlier visibility, so its failure shows only in a second
             // call. With the fault, the first call does nothing and the second finds the window
             // still hidden and returns FALSE, though it does show it.
             ShowWindow(*w, SW_SHOW);
             return ShowWindow(*w, SW_SHOW) != FALSE;  // TRUE once it is shown
         }},
        {"PostMessageA", [](HWND* w) { return PostMessageA(*w, WM_USER, 0, 0) != FALSE; }},
        {"PeekMessageA",
         [](HWND*) {
             MSG msg;
             // Takes the message that the previous step posted on its second, successful run; the
             // failing run must leave it in the queue.
             return PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
         }},
        {"ReleaseDC", [](HWND* w) { return ReleaseDC(*w, GetDC(*w)) == 1; }},
        {"DestroyWindow", [](HWND* w) { return DestroyWindow(*w) != FALSE; }},
        {"UnregisterClassA", [](HWND*) { return UnregisterClassA(className, nullptr) != FALSE; }},
        {"RegisterClassA",
         [](HWND*) {
             WNDCLASSA windowClass = {};
             windowClass.lpfnWndProc = RecordingProc;
             windowClass.lpszClassName = className;
             return RegisterClassA(&windowClass) != 0;
         }},
    };
    HWND window = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        seen.clear();
        PlatformFailCall(step.name, 1);
        EXPECT_FALSE(step.call(&window));
        // ShowWindow is exempt because its step calls it twice: the second call is not faulted and
        // sends the show messages.
        if (std::string(step.name) != "ShowWindow") {
            // The text after << is evaluated only when the expectation fails, so seen[0] is not
            // touched while seen is empty.
            EXPECT_TRUE(seen.empty()) << "a failed call sent " << MessageName(seen[0].message);
        }
        EXPECT_TRUE(step.call(&window)) << "the fault had an effect";
    }
}

// The posted-message queue holds 10,000 messages, as Windows' does: one
// more is refused with ERROR_NOT_ENOUGH_QUOTA, and room made by taking one
// takes one again. Nothing is lost or reordered.
TEST_F(WindowTest, PostedQueueRefusesPastTenThousand) {
    HWND window = NewWindow(WS_POPUP, 0, 0, 64, 64);
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 10000; ++i) {
        // Window and thread messages alternate, and wParam carries the running number that later
        // proves the order across both kinds.
        ASSERT_TRUE(PostMessageA(i % 2 == 0 ? window : nullptr, WM_USER, i, 0)) << "post " << i;
    }
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(window, WM_USER, 10000, 0));
    EXPECT_EQ(GetLastError(), 1816u);
    EXPECT_FALSE(PostMessageA(nullptr, WM_USER, 10000, 0)) << "thread messages count too";
    MSG msg;
    // Removes number 0 and makes room for exactly one: 10000 is accepted, 10001 is refused, and
    // the queue now holds 1 to 10000.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(PostMessageA(window, WM_USER, 10000, 0));
    EXPECT_FALSE(PostMessageA(window, WM_USER, 10001, 0));
    WPARAM expected = 1;
    // The null window takes both window and thread messages, and the range lets only WM_USER
    // through. Expected ends one past the last number taken, hence 10001.
    while (PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE)) {
        ASSERT_EQ(msg.wParam, expected);
        ++expected;
    }
    EXPECT_EQ(expected, 10001u);
}

// Taking and dispatching messages allocates nothing once the queues have
// warmed up: posted messages, key input with its typed characters, the fault
// seam's count of every call.
TEST_F(WindowTest, MessagesPassWithoutAllocating) {
    HWND window = NewWindow(WS_POPUP, 0, 0, 64, 64);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    SDL_Window* native = Native();
    ASSERT_NE(native, nullptr);
    // Each pass empties the queue before the next begins, so it never grows with the count and the
    // warm-up reaches the same depth as the measured run.
    auto round = [window, native](int count) {
        for (int i = 0; i < count; ++i) {
            PostMessageA(window, WM_USER, i, 0);
            SDL_Event key = {};
            key.type = SDL_KEYDOWN;
            key.key.windowID = SDL_GetWindowID(native);
            key.key.state = SDL_PRESSED;
            key.key.keysym.scancode = SDL_SCANCODE_W;
            SDL_PushEvent(&key);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // For the key-down this queues the WM_CHAR, which the same inner loop then
                // fetches, so a pass dispatches three messages.
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    };
    // The recording itself must not allocate: room for 10000 entries covers the 3000 expected with
    // plenty to spare, and clear() keeps the capacity.
    seen.reserve(10000);
    round(100);
    seen.clear();
    const long before = allocations.load();
    round(1000);
    EXPECT_EQ(allocations.load() - before, 0);
    size_t passed = 0;  // other windows on the display may move the focus meanwhile
    for (const Seen& s : seen) {
        // Each comparison adds 0 or 1, so focus and other stray messages are left out of the sum:
        // 1000 passes of three messages make 3000.
        passed += s.message == WM_USER || s.message == WM_KEYDOWN || s.message == WM_CHAR;
    }
    EXPECT_EQ(passed, 3000u) << "each round: the posted message, the key and its character";
}
