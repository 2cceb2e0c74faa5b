// The process entry of the Win32 layer: main() hands the command line to the
// program's WinMain, as a Windows C runtime does, and returns its result.
// XScreenSaver starts a hack with options of its own; they become the
// arguments Windows gives a screen saver (see platform/win32.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32.h"
#include "platform/posix_process.h"
#include "platform/x11_window.h"

// Whether the process runs as a hack (one of XScreenSaver's options came).
static bool runningAsHack = false;

// At the very end of the exit, after every other exit handler: a hack asked
// to end by a signal has torn down and now ends by that signal, as the
// daemon's own hacks do, so that the daemon logs an ending by SIGTERM rather
// than an exit; the windowed program keeps its exit code.
static void EndHackAsSignalled(void) {
    const int signalNumber = layer::posix::FirstEndingSignal();
    if (runningAsHack && signalNumber != 0) {
        layer::posix::EndAsSignalled(signalNumber);
    }
}

// The command line as WinMain gets it: the arguments after the program name,
// separated by spaces (arguments containing spaces are quoted).
static std::string CommandLineOf(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        std::string argument(argv[i]);
        bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
        line += quote ? "\"" + argument + "\"" : argument;
    }
    return line;
}

// An X window id as XScreenSaver writes one: hexadecimal after "0x", else
// decimal. 0 for anything else.
static unsigned long WindowIdOf(const char* text) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    if (*text == '\0' || *text == '-' || *text == '+') {
        return 0;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(text, &end, base);
    return *end == '\0' ? id : 0;
}

// The preview argument for a window id: "/p ID", or "/p" alone for no window.
static std::string PreviewOf(unsigned long id) {
    return id != 0 ? "/p " + std::to_string(id) : "/p";
}

// XScreenSaver's frame options, --delay MICROSECONDS and --fps (or with one
// dash), as the screen saver reads them after its own arguments; a delay
// that is not a plain number is left out.
static std::string FrameOptionsOf(int argc, char** argv) {
    std::string options;
    for (int i = 1; i < argc; ++i) {
        const std::string option(argv[i]);
        if (option == "--fps" || option == "-fps") {
            options += " --fps";
        } else if ((option == "--delay" || option == "-delay") && i + 1 < argc) {
            const std::string value(argv[++i]);
            if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
                options += " --delay " + value;
            }
        }
    }
    return options;
}

// Whether the arguments carry one of XScreenSaver's options for a hack, and
// if so the command line they stand for: --root or -root draws on the window
// in XSCREENSAVER_WINDOW (else on the root window), --window-id ID or
// -window-id ID on that window, both as the preview of a Windows screen
// saver does; --window runs the program's own window. The first such option
// decides. An ID that names no window (missing, 0, not a number, no window
// of the display) is written to standard error and *badId set.
static bool HackCommandLine(int argc, char** argv, std::string* line, bool* badId) {
    for (int i = 1; i < argc; ++i) {
        const std::string option(argv[i]);
        if (option == "--root" || option == "-root") {
            unsigned long id = WindowIdOf(std::getenv("XSCREENSAVER_WINDOW"));
            if (id == 0) {
                id = layer::x11::RootWindowId();
            }
            *line = PreviewOf(id) + FrameOptionsOf(argc, argv);
            return true;
        }
        if (option == "--window-id" || option == "-window-id") {
            const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
            const unsigned long id = WindowIdOf(value);
            int width = 0;
            int height = 0;
            if (id == 0 || !layer::x11::ForeignWindowSize(id, &width, &height)) {
                std::fprintf(stderr,
                             value != nullptr ? "%s: no window with the id \"%s\"\n"
                                              : "%s: %s needs a window id\n",
                             argv[0], value != nullptr ? value : option.c_str());
                std::fflush(stderr);
                *badId = true;
            }
            *line = PreviewOf(id) + FrameOptionsOf(argc, argv);
            return true;
        }
        if (option == "--window" || option == "-window") {
            line->clear();
            return true;
        }
    }
    return false;
}

// Runs the program: WinMain(executable, no previous instance, command line,
// SW_SHOWDEFAULT). argc/argv: the process arguments.
// The layer's first call (GetModuleHandleA here) starts it: from then on
// every ending from outside is a close request.
// A hack ended by a signal ends by it once the exit is done (registered
// before the layer's own exit handlers, so it runs after them).
int main(int argc, char** argv) {
    std::atexit(EndHackAsSignalled);
    const HINSTANCE executable = GetModuleHandleA(nullptr);
    std::string commandLine;
    bool badId = false;
    if (HackCommandLine(argc, argv, &commandLine, &badId)) {
        runningAsHack = !commandLine.empty();
    } else {
        commandLine = CommandLineOf(argc, argv);
    }
    if (badId) {
        return 1;
    }
    return WinMain(executable, nullptr, &commandLine[0], SW_SHOWDEFAULT);
}
