// How the tests start the build's own programs (the test program again, the
// asset tools, the close-request tool): directly, or, in a cross build whose
// programs this machine cannot run itself, through the emulator the build
// names (EMULATOR, a command of plain words; empty for none). The emulator
// starts no program of the target's itself, so every such start goes
// through it.
#ifndef WATCH_TESTS_OWN_PROGRAMS_H
#define WATCH_TESTS_OWN_PROGRAMS_H

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#ifndef EMULATOR
#define EMULATOR ""
#endif

// The shell command that runs `program` (a path or a quoted path, followed
// by its arguments as the caller writes them).
inline std::string OwnProgramCommand(const std::string& program) {
    const std::string emulator = EMULATOR;
    return emulator.empty() ? program : emulator + " " + program;
}

// execv() of one of the build's programs: path, its argv[0] and arguments.
// Returns only when the start failed, as execv does.
inline int ExecOwnProgram(const std::string& path, const std::vector<std::string>& argv) {
    std::vector<std::string> words;
    std::istringstream emulator(EMULATOR);
    for (std::string word; emulator >> word;) {
        words.push_back(word);
    }
    const bool emulated = !words.empty();
    if (emulated) {
        // qemu's -0 gives the program its own argv[0].
        words.push_back("-0");
        words.push_back(argv.empty() ? path : argv[0]);
        words.push_back(path);
        words.insert(words.end(), argv.begin() + (argv.empty() ? 0 : 1), argv.end());
    } else {
        words = argv.empty() ? std::vector<std::string>{path} : argv;
    }
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(&word[0]);
    }
    pointers.push_back(nullptr);
    return execv(emulated ? pointers[0] : path.c_str(), pointers.data());
}

// The path of the running test program itself (under an emulator, the
// emulated program's, not the emulator's).
inline std::string SelfPath() {
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    return length > 0 ? std::string(self, length) : std::string();
}

#endif  // WATCH_TESTS_OWN_PROGRAMS_H
