// The Win32 layer on X servers unlike the test display, each started by the
// test itself: one where a window manager has put the window in a frame it
// has not mapped yet when the window is focused, one without GLX, and one
// whose fonts SDL's message boxes cannot use. The layer talks to one display
// a process, so each case runs in a child process of this program on its own
// server.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/test_seam.h"
#include "platform/win32.h"
#include "tests/gl_support.h"
#include "tests/layer_fixture.h"

// ------------------------------------------------------------ in the parent

static std::string ReadText(const std::string& path) {
    // Streaming the buffer (not iterating it) turns a failed read, such as
    // /proc/<pid>/stat of a process that ends meanwhile, into a short text
    // instead of an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a child run of this program did.
struct ChildResult {
    int exitCode;       // -1 when it did not exit by itself in time
    std::string error;  // what it wrote to standard error
};

// Starts this program again as a child that runs the case `caseName` (see
// ChildPart) on `display`, with the extra environment given as NAME=value.
static pid_t StartChild(const char* caseName, const std::string& display,
                        std::vector<std::string> environment, const std::string& errorPath) {
    environment.push_back(std::string("PLATFORM_OTHER_DISPLAY_CASE=") + caseName);
    return StartSelf(display, {}, environment, errorPath);
}

static ChildResult RunChild(const char* caseName, const std::string& display,
                            const std::vector<std::string>& environment = {}) {
    // A file of this process's own: tests running side by side run cases of
    // the same name.
    const std::string errorPath = std::string(BINARY_DIR) + "/platform_other_displays_" +
                                  caseName + "_" + std::to_string(getpid()) + ".stderr";
    pid_t child = StartChild(caseName, display, environment, errorPath);
    const int code = WaitChild(child, 60);
    const std::string error = ReadText(errorPath);
    unlink(errorPath.c_str());
    return {code, error};
}

// ------------------------------------------------------------- in the child

static int xErrors = 0;  // X errors since the child's handler was set

static int CountXError(Display*, XErrorEvent* error) {
    ++xErrors;
    printf("X error %d of request %d\n", error->error_code, error->request_code);
    return 0;
}

static int focusMessages = 0;  // WM_SETFOCUS messages the window has had

static LRESULT CALLBACK FocusCountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS) {
        ++focusMessages;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A hidden window with the program's pixel format and a current context, as
// the program makes it; NULL (and a line on standard output) on failure.
static HWND OpenGlWindow(WNDPROC procedure) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "OtherDisplay";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "OtherDisplay", "other display", WS_OVERLAPPEDWINDOW, 0, 0,
                                  320, 240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    HDC dc = window != nullptr ? GetDC(window) : nullptr;
    PIXELFORMATDESCRIPTOR request = ProgramPixelFormatRequest();
    const int format = dc != nullptr ? ChoosePixelFormat(dc, &request) : 0;
    HGLRC context =
        format != 0 && SetPixelFormat(dc, format, &request) ? wglCreateContext(dc) : nullptr;
    if (context == nullptr || !wglMakeCurrent(dc, context)) {
        printf("no OpenGL window on %s\n", getenv("DISPLAY"));
        return nullptr;
    }
    return window;
}

// Whether a _NET_ACTIVE_WINDOW request for `target` reached the root window
// (where `own` listens) by now.
static bool ActivationAsked(Display* own, Window target) {
    const Atom activeWindow = XInternAtom(own, "_NET_ACTIVE_WINDOW", False);
    XSync(own, False);
    bool asked = false;
    while (XPending(own) > 0) {
        XEvent event;
        XNextEvent(own, &event);
        asked = asked || (event.type == ClientMessage && event.xclient.window == target &&
                          event.xclient.message_type == activeWindow);
    }
    return asked;
}

// The child's part of FocusWaitsUntilTheWindowManagerShowsTheFrame.
static int RunFocusBeforeFrameMapped() {
    Display* own = XOpenDisplay(nullptr);
    if (own == nullptr) {
        printf("cannot open %s\n", getenv("DISPLAY"));
        return 1;
    }
    const Window root = DefaultRootWindow(own);
    // What SDL takes for a running window manager: the root's
    // _NET_SUPPORTING_WM_CHECK names a window that names itself. Nothing
    // redirects the mapping of windows, so the test plays the manager's part.
    Window check = XCreateSimpleWindow(own, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(own, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window holder : {root, check}) {
        XChangeProperty(own, holder, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&check), 1);
    }
    XSelectInput(own, root, SubstructureNotifyMask);
    XSync(own, False);

    HWND window = OpenGlWindow(FocusCountingProc);
    if (window == nullptr) {
        return 1;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(PlatformDriverWindow()), &info)) {
        printf("no X11 window behind the context\n");
        return 1;
    }
    const Window native = info.info.x11.window;
    // As a reparenting window manager does: the window goes into a frame
    // that is mapped only later, so once shown it is mapped but not viewable.
    Window frame = XCreateSimpleWindow(own, root, 0, 0, 400, 300, 0, 0, 0);
    XReparentWindow(own, native, frame, 0, 0);
    XSync(own, False);
    XSetErrorHandler(CountXError);

    int failures = 0;
    ShowWindow(window, SW_SHOW);
    XWindowAttributes attributes = {};
    XGetWindowAttributes(own, native, &attributes);
    if (attributes.map_state != IsUnviewable) {
        printf("the window is not in the state a manager leaves it in (%d)\n",
               attributes.map_state);
        return 1;
    }
    SetFocus(window);
    XSync(info.info.x11.display, False);
    if (xErrors != 0) {
        printf("focusing a window that is not viewable yet made %d X errors\n", xErrors);
        ++failures;
    }
    if (focusMessages != 1) {
        printf("%d WM_SETFOCUS, expected 1\n", focusMessages);
        ++failures;
    }
    if (!ActivationAsked(own, native)) {
        printf("the window manager was not asked to activate the window\n");
        ++failures;
    }

    // Once the frame shows, focusing takes effect at once.
    XMapWindow(own, frame);
    XSync(own, False);
    SetFocus(nullptr);
    SetFocus(window);
    XSync(info.info.x11.display, False);
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(own, &focused, &revert);
    if (focused != native || xErrors != 0 || focusMessages != 2) {
        printf("a viewable window: focus 0x%lx (expected 0x%lx), %d X errors, %d WM_SETFOCUS\n",
               focused, native, xErrors, focusMessages);
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

static std::vector<std::string> boxTexts;  // texts of the boxes the program showed

static int RecordBox(HWND, const char* text, const char*, UINT) {
    boxTexts.push_back(text);
    return IDOK;
}

// The child's part of NoGlxMeansNoPixelFormat.
static int RunNoGlx() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "NoGlx";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "NoGlx", "no GLX", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) {
        printf("no window: the display does not answer\n");
        return 1;
    }
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(request);
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 32;
    request.cDepthBits = 16;
    SetLastError(0);
    const int format = ChoosePixelFormat(GetDC(window), &request);
    int failures = 0;
    if (format != 0 || GetLastError() != ERROR_INVALID_PIXEL_FORMAT) {
        printf("ChoosePixelFormat gave %d with error %u, expected 0 and %d\n", format,
               unsigned(GetLastError()), ERROR_INVALID_PIXEL_FORMAT);
        ++failures;
    }
    DestroyWindow(window);
    UnregisterClassA("NoGlx", GetModuleHandleA(nullptr));

    // The program reports the step that failed, as on Windows.
    PlatformSetMessageBoxHook(RecordBox);
    if (CreateMainWindow(800, 600, false, 32) || boxTexts.empty() ||
        boxTexts.back() != "Unable to find a suitable pixel format") {
        printf("the program's last box says \"%s\"\n",
               boxTexts.empty() ? "" : boxTexts.back().c_str());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

// The child's part of the message box cases: one box (BOX_COUNT boxes when
// set) whose icon, text and caption come from the environment, shown with
// PATH set by the test. Its owner is a shown window, so that SDL tries only
// its own X11 box (a box without an owner it may first offer to zenity
// itself). Exit code 0 when MessageBoxA returned IDOK every time.
static int RunMessageBox() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "BoxOwner";
    RegisterClassA(&windowClass);
    HWND owner = CreateWindowExA(0, "BoxOwner", "box owner", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    if (owner == nullptr) {
        printf("no window\n");
        return 1;
    }
    ShowWindow(owner, SW_SHOW);
    if (getenv("BOX_FOLDER") != nullptr && chdir(getenv("BOX_FOLDER")) != 0) {
        printf("no folder %s\n", getenv("BOX_FOLDER"));
        return 1;
    }
    const UINT type = static_cast<UINT>(strtoul(getenv("BOX_TYPE"), nullptr, 0));
    const int count = getenv("BOX_COUNT") != nullptr ? atoi(getenv("BOX_COUNT")) : 1;
    // The program's boxes have no owner (SDL then has more ways to try).
    const bool ownerless = getenv("BOX_NO_OWNER") != nullptr;
    int answered = 0;
    for (int box = 0; box < count; ++box) {
        answered += MessageBoxA(ownerless ? nullptr : owner, getenv("BOX_TEXT"),
                                getenv("BOX_CAPTION"), type) == IDOK;
    }
    return answered == count ? 0 : 1;
}

// In a child, runs the child's part instead of the tests (once main has
// started, so that the layer's own state exists), and ends without the exit
// handlers.
class ChildPart : public testing::Environment {
public:
    void SetUp() override {
        const std::string name = getenv("PLATFORM_OTHER_DISPLAY_CASE");
        int code = 2;
        if (name == "focus") {
            code = RunFocusBeforeFrameMapped();
        } else if (name == "noglx") {
            code = RunNoGlx();
        } else if (name == "box") {
            code = RunMessageBox();
        }
        fflush(stdout);
        fflush(stderr);
        _exit(code);
    }
};
static testing::Environment* const childPart =
    getenv("PLATFORM_OTHER_DISPLAY_CASE") != nullptr
        ? testing::AddGlobalTestEnvironment(new ChildPart)
        : nullptr;

// -------------------------------------------------------------- the tests

TEST(OtherDisplayTest, FocusWaitsUntilTheWindowManagerShowsTheFrame) {
    PrivateServer server({});
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ChildResult result = RunChild("focus", server.Display());
    EXPECT_EQ(result.exitCode, 0) << "see the child's lines above; standard error:\n"
                                  << result.error;
}

TEST(OtherDisplayTest, NoGlxMeansNoPixelFormat) {
    PrivateServer server({"-extension", "GLX"});
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ChildResult result = RunChild("noglx", server.Display());
    EXPECT_EQ(result.exitCode, 0) << "see the child's lines above; standard error:\n"
                                  << result.error;
}

// A folder of stand-ins for zenity and xmessage. Each records its arguments
// (NUL-separated) in <folder>/<name>.args and ends with the status given.
class FakeTools {
public:
    FakeTools() {
        std::string pattern = std::string(BINARY_DIR) + "/box_tools_XXXXXX";
        folder_ = mkdtemp(&pattern[0]) != nullptr ? pattern : "";
    }
    ~FakeTools() {
        for (const std::string& file : files_) {
            unlink(file.c_str());
        }
        rmdir(folder_.c_str());
    }
    // A stand-in that runs `body` (shell) after recording its arguments.
    void Add(const std::string& name, const std::string& body) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path)
            << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args\"\n"
            << body << "\n";
        chmod(path.c_str(), 0755);
        files_.push_back(path);
        files_.push_back(path + ".args");
    }
    // The arguments a stand-in was called with, or {"(not run)"}.
    std::vector<std::string> Arguments(const std::string& name) const {
        const std::string path = folder_ + "/" + name + ".args";
        if (access(path.c_str(), F_OK) != 0) {
            return {"(not run)"};
        }
        std::vector<std::string> arguments;
        std::string text = ReadText(path);
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\0', start);
            arguments.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return arguments;
    }
    const std::string& Folder() const {
        return folder_;
    }

private:
    std::string folder_;
    std::vector<std::string> files_;
};

// Text that a shell would expand or split, to prove that none is involved.
const char* const boxText = "Can't \"find\" $(touch injected) - x.bmp; *";
// What zenity does where GTK cannot open the display: a warning, and the
// exit status of a dismissed box.
const char* const cannotOpen =
    "echo \"(zenity:7): Gtk-WARNING **: cannot open display: $DISPLAY\" >&2; exit 1";
const std::vector<std::string> notRun = {"(not run)"};

struct BoxCase {
    const char* what;
    const char* zenity;    // shell body of the zenity stand-in; NULL for none
    const char* xmessage;  // same for xmessage
    UINT type;
    std::vector<std::string> zenityArguments;
    std::vector<std::string> xmessageArguments;
    bool onStandardError;
};

TEST(OtherDisplayTest, BoxesSdlCannotShowGoToZenityXmessageOrStandardError) {
    // SDL's X11 box needs a font only the X core font packages provide.
    PrivateServer server({"-fp", "built-ins"});
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string text = boxText;
    auto zenityCall = [&text](const char* kind) {
        return std::vector<std::string>{kind, "--no-markup", "--title=BMP Texture",
                                        "--text=" + text};
    };
    const std::vector<std::string> xmessageCall = {"-title", "BMP Texture", "-center", "-buttons",
                                                   "OK:101", "-default",    "OK",      text};
    const BoxCase cases[] = {
        {"xmessage only, OK pressed", nullptr, "exit 101", MB_OK | MB_ICONERROR, notRun,
         xmessageCall, false},
        {"zenity before xmessage: an error", "exit 0", "exit 101", MB_OK | MB_ICONERROR,
         zenityCall("--error"), notRun, false},
        {"zenity: a warning", "exit 0", nullptr, MB_OK | MB_ICONEXCLAMATION,
         zenityCall("--warning"), notRun, false},
        {"zenity: information", "exit 0", nullptr, MB_OK, zenityCall("--info"), notRun, false},
        {"zenity closed: answered", "exit 1", "exit 101", MB_OK, zenityCall("--info"), notRun,
         false},
        {"zenity fails, xmessage shows it", "exit 255", "exit 101", MB_OK, zenityCall("--info"),
         xmessageCall, false},
        {"zenity cannot open the display: no answer", cannotOpen, "exit 101", MB_OK,
         zenityCall("--info"), xmessageCall, false},
        {"zenity cannot open the display, no xmessage", cannotOpen, nullptr, MB_OK,
         zenityCall("--info"), notRun, true},
        {"xmessage not answered with OK", nullptr, "exit 1", MB_OK, notRun, xmessageCall, true},
        {"neither installed", nullptr, nullptr, MB_OK, notRun, notRun, true},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTools tools;
        ASSERT_FALSE(tools.Folder().empty());
        if (c.zenity != nullptr) {
            tools.Add("zenity", c.zenity);
        }
        if (c.xmessage != nullptr) {
            tools.Add("xmessage", c.xmessage);
        }
        ChildResult result =
            RunChild("box", server.Display(),
                     {"PATH=" + tools.Folder(), "BOX_TEXT=" + text, "BOX_CAPTION=BMP Texture",
                      "BOX_TYPE=" + std::to_string(c.type)});
        EXPECT_EQ(result.exitCode, 0) << "MessageBoxA did not return IDOK in time";
        EXPECT_EQ(tools.Arguments("zenity"), c.zenityArguments);
        EXPECT_EQ(tools.Arguments("xmessage"), c.xmessageArguments);
        const std::string line = "BMP Texture: " + text + "\n";
        const bool written = result.error.find(line) != std::string::npos;
        EXPECT_EQ(written, c.onStandardError) << "standard error:\n" << result.error;
    }
    EXPECT_NE(access("injected", F_OK), 0) << "a shell ran the text";
}

static int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// Waits up to `seconds` for the next window titled `title` to be mapped
// (`mapped`) or, for an earlier one, to be unmapped or destroyed, as told
// by the events of the root window (which `display` listens to); returns
// that window, or 0 on time-out. Events keep the order of things even when
// a new box is given the number of one just gone.
static Window NextWindowEvent(Display* display, const char* title, bool mapped, Window earlier,
                              int seconds) {
    const time_t deadline = time(nullptr) + seconds;
    while (time(nullptr) <= deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (mapped && event.type == MapNotify) {
                // The title as set, in whichever encoding: an ASCII title
                // reads the same in each.
                XTextProperty name = {};
                const bool named =
                    XGetWMName(display, event.xmap.window, &name) != 0 && name.value != nullptr &&
                    std::string(reinterpret_cast<char*>(name.value), name.nitems) == title;
                XFree(name.value);
                if (named) {
                    return event.xmap.window;
                }
            } else if (!mapped && event.type == UnmapNotify && event.xunmap.window == earlier) {
                return earlier;
            } else if (!mapped && event.type == DestroyNotify &&
                       event.xdestroywindow.window == earlier) {
                return earlier;
            }
        }
        pollfd waiting = {ConnectionNumber(display), POLLIN, 0};
        poll(&waiting, 1, 100);
    }
    return 0;
}

// SDL's own box (the X core fonts are there) is answered by a real key press
// on it, as a person answers the program's failure boxes: the first with
// Return, the second with Escape.
TEST(OtherDisplayTest, ReturnOrEscapeAnswersTheSdlBox) {
    PrivateServer server({});
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    Display* display = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(display, nullptr);
    const XErrorHandler saved = XSetErrorHandler(IgnoreXError);  // a window may go while named
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    FakeTools noTools;  // PATH holds neither zenity nor xmessage
    const std::string errorPath = std::string(BINARY_DIR) + "/platform_other_displays_keys.stderr";
    pid_t child = StartChild(
        "box", server.Display(),
        {"PATH=" + noTools.Folder(), "BOX_TEXT=Unable to create window!", "BOX_CAPTION=Error",
         "BOX_TYPE=" + std::to_string(MB_OK | MB_ICONERROR), "BOX_COUNT=2"},
        errorPath);
    bool answered = true;
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        const Window box = NextWindowEvent(display, "Error", true, 0, 30);
        if (box == 0) {
            ADD_FAILURE() << "no box shown; standard error:\n" << ReadText(errorPath);
            answered = false;
            break;
        }
        XSetInputFocus(display, box, RevertToParent, CurrentTime);
        XSync(display, False);
        const std::string press = "DISPLAY=" + server.Display() + " xdotool key " + key;
        EXPECT_EQ(system(press.c_str()), 0) << press;
        if (NextWindowEvent(display, "Error", false, box, 5) == 0) {
            ADD_FAILURE() << "the box stayed open after " << key;
            answered = false;
            break;
        }
    }
    // A box left open is not waited for: the child is ended at once.
    EXPECT_EQ(WaitChild(child, answered ? 10 : 0), 0) << "MessageBoxA did not return IDOK";
    const std::string error = ReadText(errorPath);
    EXPECT_EQ(error.find("Error: Unable to create window!"), std::string::npos)
        << "the box went to standard error instead:\n"
        << error;
    XCloseDisplay(display);
    XSetErrorHandler(saved);
}

// Helpers are taken only from the absolute folders of PATH: an empty entry,
// "." or a relative one names the current folder, where someone may have put
// a zenity or xmessage of their own. SDL's own fallback to zenity (tried for
// a box without an owner when SDL's box cannot be drawn) finds none either.
TEST(OtherDisplayTest, BoxHelpersComeOnlyFromAbsoluteFoldersOfPath) {
    PrivateServer server({"-fp", "built-ins"});
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    FakeTools planted;  // the current folder of the box's program
    planted.Add("zenity", "exit 0");
    planted.Add("xmessage", "exit 101");
    FakeTools installed;
    installed.Add("xmessage", "exit 101");
    const std::string folder = installed.Folder();
    const std::string plantedName = planted.Folder().substr(planted.Folder().rfind('/') + 1);
    for (const std::string& path :
         {":" + folder, ".:" + folder, folder + ":", folder + "::/nonexistent",
          "../" + plantedName + ":" + folder}) {
        SCOPED_TRACE("PATH=" + path);
        ChildResult result =
            RunChild("box", server.Display(),
                     {"PATH=" + path, "BOX_FOLDER=" + planted.Folder(), "BOX_NO_OWNER=1",
                      "BOX_TEXT=planted", "BOX_CAPTION=Error", "BOX_TYPE=0"});
        EXPECT_EQ(result.exitCode, 0) << "MessageBoxA did not return IDOK in time";
        EXPECT_EQ(planted.Arguments("zenity"), notRun);
        EXPECT_EQ(planted.Arguments("xmessage"), notRun);
        EXPECT_NE(installed.Arguments("xmessage"), notRun) << "the installed one shows it";
        EXPECT_EQ(result.error.find("Error: planted"), std::string::npos) << result.error;
    }
}

// Whether process `pid` has ended (gone, or a zombie nobody has reaped yet).
static bool Ended(pid_t pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
}

TEST(OtherDisplayTest, ABoxNeverOutlivesTheProgram) {
    PrivateServer server({"-fp", "built-ins"});
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    FakeTools tools;
    const std::string pidFile = tools.Folder() + "/xmessage.pid";
    // A box nobody answers: the stand-in writes its process id and waits.
    tools.Add("xmessage", "echo $$ > \"$0.pid\"; exec /bin/sleep 60");
    const std::string errorPath =
        std::string(BINARY_DIR) + "/platform_other_displays_outlive.stderr";
    pid_t child = StartChild(
        "box", server.Display(),
        {"PATH=" + tools.Folder(), "BOX_TEXT=waiting", "BOX_CAPTION=Error", "BOX_TYPE=0"},
        errorPath);
    pid_t box = 0;
    for (int tries = 0; tries < 400 && box == 0; ++tries) {
        box = static_cast<pid_t>(atoi(ReadText(pidFile).c_str()));
        usleep(50000);
    }
    ASSERT_GT(box, 0) << "the box was never shown: " << ReadText(errorPath);
    EXPECT_FALSE(Ended(box)) << "the box ended by itself";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    bool ended = false;
    for (int tries = 0; tries < 100 && !ended; ++tries) {
        ended = Ended(box);
        usleep(20000);
    }
    EXPECT_TRUE(ended) << "the box (process " << box << ") outlived the program";
    if (!ended) {
        kill(box, SIGKILL);
    }
    unlink(pidFile.c_str());
}
