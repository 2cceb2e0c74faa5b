// The Win32 layer tests' shared fixture, their own X servers and their
// child runs of the test program (see layer_fixture.h).
#include "tests/layer_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/test_seam.h"
#include "tests/gl_support.h"
#include "tests/own_programs.h"

// Gives each test a freshly registered window class whose procedure records the messages it
// receives, and runs separate Xvfb servers and child copies of the test program. SetUp must
// register the class before NewWindow can use it. NewWindow and NewContext list their handles so
// that TearDown can release them. A child started by StartSelf is reaped by WaitChild, while an
// Xvfb, not being a child, is followed through /proc instead.
const char* const LayerTest::className = "LayerTest";
std::vector<Seen> LayerTest::seen;
WNDPROC LayerTest::answer = DefWindowProcA;

// Records before answering, so messages sent while `answer` runs land in `seen` after the one that
// caused them.
LRESULT CALLBACK LayerTest::RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back({window, message, wParam, lParam});
    return answer(window, message, wParam, lParam);
}

void LayerTest::SetUp() {
    seen.clear();
    answer = DefWindowProcA;
    PlatformClearFaults();
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    // Discards messages still queued from earlier work, undispatched, so the test starts with an
    // empty queue.
    Drain();
}

void LayerTest::TearDown() {
    PlatformClearFaults();
    // Contexts go before the windows they draw to, and none may be current while it is deleted.
    wglMakeCurrent(nullptr, nullptr);
    for (HGLRC context : contexts) {
        wglDeleteContext(context);
    }
    for (HWND window : windows) {
        DestroyWindow(window);
    }
    // Unregistering fails while a window of the class exists, so this also catches windows missing
    // from the list.
    EXPECT_TRUE(UnregisterClassA(className, GetModuleHandleA(nullptr)))
        << "a window of the class is left";
    answer = DefWindowProcA;
}

HWND LayerTest::NewWindow(DWORD style, int x, int y, int width, int height) {
    // The counter gives each window its own title, and `title` keeps only the latest, so Native
    // looks for the newest window.
    title = "layer test " + std::to_string(++titleCount);
    HWND window = CreateWindowExA(0, className, title.c_str(), style, x, y, width, height, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(window, nullptr) << "no display? DISPLAY="
                               << (getenv("DISPLAY") ? getenv("DISPLAY") : "unset")
                               << "; SDL says: " << SDL_GetError();
    if (window != nullptr) {
        windows.push_back(window);
    }
    return window;
}

HDC LayerTest::NewGlDc(HWND window) {
    HDC dc = window != nullptr ? GetDC(window) : nullptr;
    if (dc == nullptr) {
        ADD_FAILURE() << "no device context";
        return nullptr;
    }
    PIXELFORMATDESCRIPTOR request = ProgramPixelFormatRequest();
    const int format = ChoosePixelFormat(dc, &request);
    EXPECT_GT(format, 0);
    EXPECT_TRUE(SetPixelFormat(dc, format, &request));
    return dc;
}

HGLRC LayerTest::NewContext(HDC dc) {
    HGLRC context = wglCreateContext(dc);
    EXPECT_NE(context, nullptr);
    if (context != nullptr) {
        contexts.push_back(context);
    }
    return context;
}

// For a window the test destroys itself: off the list, it is not destroyed again in TearDown. An
// unlisted handle changes nothing.
void LayerTest::Forget(HWND window) {
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] == window) {
            windows.erase(windows.begin() + static_cast<long>(i));
            return;
        }
    }
}

SDL_Window* LayerTest::Native() const {
    // SDL numbers its windows from 1, so probing ids finds the window without access to the
    // layer's own records.
    for (Uint32 id = 1; id < 5000; ++id) {
        SDL_Window* native = SDL_GetWindowFromID(id);
        if (native != nullptr && title == SDL_GetWindowTitle(native)) {
            return native;
        }
    }
    return nullptr;
}

std::vector<MSG> LayerTest::Drain() {
    std::vector<MSG> taken;
    MSG msg;
    // The cap ends the loop even if new messages keep arriving.
    while (taken.size() < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        taken.push_back(msg);
    }
    return taken;
}

// Messages of other kinds are removed from the queue too, and are lost.
std::vector<MSG> LayerTest::DrainOnly(std::initializer_list<UINT> kinds) {
    std::vector<MSG> kept;
    for (const MSG& msg : Drain()) {
        for (UINT kind : kinds) {
            if (msg.message == kind) {
                kept.push_back(msg);
            }
        }
    }
    return kept;
}

// Dispatches whatever comes before the wanted message but hands that one back undispatched. Gives
// up after 200 waits of 10 ms, about 2 seconds, leaving `found` untouched.
bool LayerTest::WaitFor(UINT message, MSG* found) {
    for (int tries = 0; tries < 200; ++tries) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == message) {
                *found = msg;
                return true;
            }
            DispatchMessageA(&msg);
        }
        usleep(10000);
    }
    return false;
}

PrivateServer::PrivateServer(const std::vector<std::string>& options) {
    std::string command = "'" SOURCE_DIR "/scripts/start_xvfb.sh' -screen 0 640x480x24";
    for (const std::string& option : options) {
        command += " '" + option + "'";  // the tests' options are plain words
    }
    // The script prints the display number and the server's process id.
    FILE* started = popen(command.c_str(), "r");
    if (started == nullptr) {
        return;
    }
    int number = -1;
    long pid = -1;
    // Both numbers must parse: "99 1234" gives display ":99" and process 1234. Otherwise neither
    // member is set.
    if (fscanf(started, "%d %ld", &number, &pid) == 2 && number >= 0 && pid > 0) {
        display_ = ":" + std::to_string(number);
        pid_ = static_cast<pid_t>(pid);
    }
    pclose(started);
}

// Whether `pid` is still an Xvfb that has not ended. The server is not a
// child of this process: once ended, it waits as a zombie for its new parent
// to reap it.
static bool XvfbRunning(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    const size_t name = text.find('(');
    // Searches from the end because a process name may itself contain a parenthesis. In "1234
    // (Xvfb) S" the name spans 5 to 10 and the state follows; a Z there, or an unreadable file,
    // gives false.
    const size_t end = text.rfind(')');
    return name != std::string::npos && end != std::string::npos && end > name &&
           text.compare(name, end - name + 1, "(Xvfb)") == 0 && text.compare(end, 3, ") Z") != 0;
}

PrivateServer::~PrivateServer() {
    // Checking the name first keeps the signal from a different program that has since been given
    // the same process id.
    if (pid_ <= 0 || !XvfbRunning(pid_)) {
        return;
    }
    kill(pid_, SIGTERM);
    for (int tries = 0; tries < 200 && XvfbRunning(pid_); ++tries) {
        usleep(50000);
    }
}

pid_t StartSelf(const std::string& display, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, const std::string& errorPath) {
    pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        // Applied after the lines above, so a caller's entry can override them.
        for (const std::string& entry : environment) {
            // putenv keeps the pointer rather than copying the text, so each entry needs storage
            // that outlives the loop.
            putenv(strdup(entry.c_str()));
        }
        if (!errorPath.empty()) {
            int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(error, 2);
        }
        std::vector<std::string> words = {"test"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        ExecOwnProgram(SelfPath(), words);
        // Reached only if the program could not be started; _exit skips the exit handlers and
        // buffered output inherited from the parent.
        _exit(127);
    }
    return child;
}

// Polls every 50 ms, so 3 seconds means 60 tries. Returns the exit status, or -1 if a signal ended
// the child or time ran out; a late child is killed and then reaped.
int WaitChild(pid_t child, int seconds) {
    for (int tries = 0; tries < seconds * 20; ++tries) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(50000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

// Minutes east of UTC that GetLocalTime shows now (taken again when a
// minute boundary falls between the two readings).
int LocalMinutesEastOfUtc() {
    for (;;) {
        const time_t before = time(nullptr);
        SYSTEMTIME local = {};
        GetLocalTime(&local);
        const time_t after = time(nullptr);
        if (before / 60 != after / 60) {
            continue;
        }
        struct tm utc = {};
        gmtime_r(&before, &utc);
        const int difference = (local.wHour * 60 + local.wMinute) - (utc.tm_hour * 60 + utc.tm_min);
        // Only times of day are compared, so a date change between the two clocks must be wrapped
        // into -720 to 719. Local 00:30 against 19:00 UTC gives -1110, then 1050 after the
        // remainder steps, and finally 330.
        return ((difference + 720) % 1440 + 1440) % 1440 - 720;
    }
}
