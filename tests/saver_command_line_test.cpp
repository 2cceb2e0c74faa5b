// The program started as XScreenSaver starts a hack, or as Windows starts a
// screen saver's preview: the options that name another client's window
// (--window-id ID, --root with XSCREENSAVER_WINDOW, in hexadecimal or
// decimal, with one dash or two) make the watch draw inside that window
// until it goes; --window-id naming no window ends the program at once with
// status 1 and a line saying so.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layer_fixture.h"
#include "tests/own_programs.h"

// The test runs on an X server of its own: the host windows are read back
// pixel by pixel, which other tests' windows on a shared display would cover.
class OwnDisplay : public testing::Environment {
public:
    void SetUp() override {
        server = new PrivateServer({});
        ASSERT_NE(server->Display(), "") << "no Xvfb of the test's own";
        setenv("DISPLAY", server->Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override { delete server; }
    PrivateServer* server = nullptr;
};
static testing::Environment* const ownDisplay = testing::AddGlobalTestEnvironment(new OwnDisplay);

// A window of another client, played by the test's own connection, black,
// at x (windows side by side: what another covers is not drawn).
static Window NewHostWindow(Display* display, int x) {
    const Window host =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, 0, 160, 120, 0, 0, 0);
    XMapWindow(display, host);
    XSync(display, False);
    return host;
}

// Whether anything but the host's black background shows in it: the watch
// draws into the window it is given.
static bool DrawnIn(Display* display, Window window) {
    XImage* image = XGetImage(display, window, 0, 0, 160, 120, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    bool drawn = false;
    for (int y = 0; y < 120 && !drawn; y += 4) {
        for (int x = 0; x < 160 && !drawn; x += 4) {
            drawn = XGetPixel(image, x, y) != 0;
        }
    }
    XDestroyImage(image);
    return drawn;
}

// The program with these arguments and extra environment entries.
// Its standard error goes to the file at errorPath.
static pid_t StartProgram(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment,
                          const std::string& errorPath) {
    const pid_t child = fork();
    if (child == 0) {
        const int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(error, 2);
        for (const std::string& entry : environment) {
            putenv(strdup(entry.c_str()));
        }
        std::vector<std::string> words = {BINARY_DIR "/velquist"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        ExecOwnProgram(words[0], words);
        _exit(127);
    }
    return child;
}

// The child's exit code once it ends within `seconds`, or 128 plus the
// signal that ended it, as a shell reports it; -1 (and the child killed)
// when it does not end.
static int ExitCode(pid_t child, int seconds) {
    for (int tries = 0; tries < seconds * 20; ++tries) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(50000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

static std::string Hex(Window id) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", static_cast<unsigned long>(id));
    return text;
}

static std::string HexUpper(Window id) {
    char text[32];
    std::snprintf(text, sizeof(text), "0X%lX", static_cast<unsigned long>(id));
    return text;
}

// Stands for the host window's id (H: hexadecimal, D: decimal, U: upper-case
// hexadecimal) or the other window's (O, hexadecimal) in a case's words.
static std::string Fill(const std::string& word, Window host, Window other) {
    if (word == "$H") return Hex(host);
    if (word == "$U") return HexUpper(host);
    if (word == "$D") return std::to_string(host);
    if (word == "+$D") return "+" + std::to_string(host);
    if (word == "$D!") return std::to_string(host) + "!";
    if (word == "0$D") return "0" + std::to_string(host);
    if (word == "$O") return Hex(other);
    return word;
}

struct HackCase {
    std::vector<std::string> arguments;
    const char* screensaverWindow;  // XSCREENSAVER_WINDOW, nullptr for unset
    const char* refusal;  // nullptr: draws in the host; else what the program says
                          // as it ends at once with 1, drawing nowhere
};

TEST(SaverCommandLineTest, OptionsNamingAWindowDrawInItOthersEndAtOnce) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    const HackCase cases[] = {
        {{"--window-id", "$H"}, nullptr, nullptr},
        {{"-window-id", "$D"}, nullptr, nullptr},
        {{"--window-id", "$U"}, nullptr, nullptr},
        {{"--window-id", "0$D"}, nullptr, nullptr},  // decimal, a leading zero and all
        {{"--root"}, "$H", nullptr},
        {{"-root"}, "$D", nullptr},
        {{"--window-id", "$H", "--root"}, "$O", nullptr},  // the first option decides
        {{"-root", "--window-id", "$O"}, "$H", nullptr},
        {{"/p", "$D"}, nullptr, nullptr},  // as Windows starts a preview
        {{"--window-id"}, nullptr, "--window-id needs a window id"},
        {{"--window-id", "0x"}, nullptr, "no window with the id \"0x\""},
        {{"--window-id", "12ab"}, nullptr, "no window with the id \"12ab\""},
        {{"--window-id", "+$D"}, nullptr, "no window with the id \"+"},
        {{"--window-id", "$D!"}, nullptr, "no window with the id"},  // a number, then more
        {{"--window-id", "-1"}, nullptr, "no window with the id \"-1\""},
        {{"--window-id", "0"}, nullptr, "no window with the id \"0\""},
        {{"--root"}, "nonsense", nullptr},  // not a window: the root window, drawn over
    };
    for (const HackCase& c : cases) {
        const Window host = NewHostWindow(display, 0);
        const Window other = NewHostWindow(display, 200);
        std::vector<std::string> arguments;
        std::string shown;
        for (const std::string& word : c.arguments) {
            arguments.push_back(Fill(word, host, other));
            shown += word + " ";
        }
        std::vector<std::string> environment = {"XSCREENSAVER_WINDOW="};
        if (c.screensaverWindow != nullptr) {
            environment[0] += Fill(c.screensaverWindow, host, other);
        } else {
            environment = {};
        }
        SCOPED_TRACE(shown + (c.screensaverWindow ? std::string("with XSCREENSAVER_WINDOW ") +
                                                        c.screensaverWindow
                                                  : std::string()));
        const std::string errorPath = BINARY_DIR "/saver_command_line_test_errors.txt";
        const pid_t program = StartProgram(arguments, environment, errorPath);
        if (c.screensaverWindow != nullptr && std::string(c.screensaverWindow) == "nonsense") {
            // Drawn in the root window, over the whole screen: its far
            // corner turns the watch's clear colour (0.2, 0.2, 0.4); a
            // termination signal ends it with 0.
            const Window root = DefaultRootWindow(display);
            const int x = DisplayWidth(display, DefaultScreen(display)) - 3;
            const int y = DisplayHeight(display, DefaultScreen(display)) - 3;
            bool drawn = false;
            for (int tries = 0; tries < 30 * 20 && !drawn; ++tries) {
                XImage* corner = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
                drawn = corner != nullptr && XGetPixel(corner, 0, 0) == 0x333366;
                if (corner != nullptr) {
                    XDestroyImage(corner);
                }
                if (!drawn) {
                    usleep(50000);
                }
            }
            EXPECT_TRUE(drawn) << "the root window's corner not the clear colour within 30 s";
            EXPECT_FALSE(DrawnIn(display, host));
            kill(program, SIGTERM);
            // As XScreenSaver's own hacks end: by the signal, after the teardown.
            EXPECT_EQ(ExitCode(program, 30), 128 + SIGTERM) << "the end after SIGTERM";
        } else if (c.refusal == nullptr) {
            bool drawn = false;
            for (int tries = 0; tries < 30 * 20 && !drawn; ++tries) {
                drawn = DrawnIn(display, host);
                if (!drawn) {
                    usleep(50000);
                }
            }
            EXPECT_TRUE(drawn) << "nothing drawn in the host within 30 s";
            EXPECT_FALSE(DrawnIn(display, other)) << "drawn in the other window";
            XDestroyWindow(display, host);
            XSync(display, False);
            EXPECT_EQ(ExitCode(program, 30), 0) << "the end once the host window went";
        } else {
            EXPECT_EQ(ExitCode(program, 30), 1) << "the end at once";
            EXPECT_FALSE(DrawnIn(display, host));
            std::ifstream in(errorPath);
            std::ostringstream said;
            said << in.rdbuf();
            EXPECT_NE(said.str().find(c.refusal), std::string::npos) << said.str();
            XDestroyWindow(display, host);
        }
        XDestroyWindow(display, other);
        XSync(display, False);
    }
    XCloseDisplay(display);
}
