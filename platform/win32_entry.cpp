// The process entry of the Win32 layer: main() hands the command line to the
// program's WinMain, as a Windows C runtime does, and returns its result.
// XScreenSaver starts a hack with options of its own; they become the
// arguments Windows gives a screen saver (see platform/win32.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32.h"
#include "platform/x11_window.h"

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
            *line = PreviewOf(id);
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
            *line = PreviewOf(id);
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
int main(int argc, char** argv) {
    const HINSTANCE executable = GetModuleHandleA(nullptr);
    std::string commandLine;
    bool badId = false;
    if (!HackCommandLine(argc, argv, &commandLine, &badId)) {
        commandLine = CommandLineOf(argc, argv);
    }
    if (badId) {
        return 1;
    }
    return WinMain(executable, nullptr, &commandLine[0], SW_SHOWDEFAULT);
}
