// The process entry of the Win32 layer: main() hands the command line to the
// program's WinMain, as a Windows C runtime does, and returns its result.
#include <string>

#include "platform/win32.h"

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

// Runs the program: WinMain(executable, no previous instance, command line,
// SW_SHOWDEFAULT). argc/argv: the process arguments.
// The layer's first call (GetModuleHandleA here) starts it: from then on
// every ending from outside is a close request.
int main(int argc, char** argv) {
    std::string commandLine = CommandLineOf(argc, argv);
    return WinMain(GetModuleHandleA(nullptr), nullptr, &commandLine[0], SW_SHOWDEFAULT);
}
